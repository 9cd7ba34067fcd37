// The canvas widget's view: zoom, origin, the World's size, the scroll bars,
// and the mouse in World twips (pans included).
#include "platform/qt/uo_canvaswidget.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "platform/qt/mousecodes.h"
#include "platform/twips.h"

namespace flumo {
namespace {

// One zoom step, so two steps double or halve the zoom.
constexpr double gd_root2 = 1.4142135623730951;

// ad_zoom, or the power of sqrt 2 it lies within a hair of.
double uf_snapped(double ad_zoom) {
    // Counts the sqrt 2 steps from zoom 1, rounded to the nearest: 2.83 gives 3, 0.35 gives -3.
    const double ld_steps = std::round(std::log(ad_zoom) / std::log(gd_root2));
    const int li_steps = static_cast<int>(ld_steps);
    // li_steps / 2 truncates towards zero, so the odd half step left over has the sign of
    // li_steps: 3 becomes sqrt 2 * 2, and -3 becomes 1 / sqrt 2 * 0.5, about 0.354.
    const double ld_power =
        std::ldexp(li_steps % 2 == 0 ? 1.0 : (li_steps > 0 ? gd_root2 : 1.0 / gd_root2), li_steps / 2);
    // Two steps in from 1 multiply to 2.0000000000000004, which becomes 2 here, so rounding errors
    // do not pile up over many steps. A zoom between the powers, such as 1.1, is returned
    // unchanged.
    return std::fabs(ld_power - ad_zoom) <= 1e-9 * ld_power ? ld_power : ad_zoom;
}

} // namespace

// The origin counts zoomed pixels, so it comes off after scaling. At 15 twips per pixel, zoom 2
// and origin 100, 1500 twips are 100 pixels, zoomed 200, shown at 100.
QPointF uo_canvaswidget::uf_pixelat(double ad_x, double ad_y) const {
    return QPointF(ad_x / uf_twipsperpixelx() * id_zoom - io_origin.x(),
                   ad_y / uf_twipsperpixely() * id_zoom - io_origin.y());
}

// The exact inverse of uf_pixelat, undone in the opposite order; the mouse events get their World
// position here. A change to one needs the same change in the other.
QPointF uo_canvaswidget::uf_twipsat(QPointF ao_pixel) const {
    return QPointF((ao_pixel.x() + io_origin.x()) / id_zoom * uf_twipsperpixelx(),
                   (ao_pixel.y() + io_origin.y()) / id_zoom * uf_twipsperpixely());
}

// Uses the scale of uf_view(), the one the picture is drawn with, so the scroll ranges agree with
// what is painted. Without a canvas it answers the widget's own size, for which layoutview() shows
// no bars.
QSize uo_canvaswidget::uf_worldpixels() const {
    if (!io_canvas) {
        return size();
    }
    const uo_rasterview lo_view = uf_view();
    return QSize(std::max(0, uf_rasterpixel(io_canvas->Width(), lo_view.id_sx)),
                 std::max(0, uf_rasterpixel(io_canvas->Height(), lo_view.id_sy)));
}

// The smaller ratio wins so that both sides fit: a World of 1600 x 600 pixels in a widget of 800 x
// 600 gives min(0.5, 1) = 0.5. The clamp comes last, so a World too large for gd_minzoom still
// does not fit whole. An empty World would divide by zero and gets 1.
double uo_canvaswidget::uf_fitzoom() const {
    if (!io_canvas || io_canvas->Width() <= 0 || io_canvas->Height() <= 0) {
        return 1;
    }
    const double ld_x = width() / (io_canvas->Width() / uf_twipsperpixelx());
    const double ld_y = height() / (io_canvas->Height() / uf_twipsperpixely());
    return std::clamp(std::min(ld_x, ld_y), gd_minzoom, gd_maxzoom);
}

void uo_canvaswidget::setzoom(double ad_zoom, QPointF ao_at) {
    // std::clamp lets NaN through, and it would then stay in id_zoom and spoil every later
    // conversion. Infinities are ignored too, not clamped.
    if (!std::isfinite(ad_zoom)) {
        return;
    }
    const double ld_zoom = std::clamp(ad_zoom, gd_minzoom, gd_maxzoom);
    // The World point under ao_at stays there.
    const double ld_x = (ao_at.x() + io_origin.x()) / id_zoom;
    const double ld_y = (ao_at.y() + io_origin.y()) / id_zoom;
    id_zoom = ld_zoom;
    // From zoom 1 to 2 at pixel 200 with origin 100: the point lies at 300, then at 600, so the
    // origin becomes 400 and the point is still at pixel 200.
    io_origin = QPoint(static_cast<int>(std::lround(ld_x * ld_zoom - ao_at.x())),
                       static_cast<int>(std::lround(ld_y * ld_zoom - ao_at.y())));
    // Needs the new zoom and origin in place, since it limits the origin to the World's new pixel
    // size; near an edge the point under ao_at may therefore move. The signal follows once both
    // are settled.
    layoutview();
    canvaschanged();
    emit viewchanged();
}

void uo_canvaswidget::setzoom(double ad_zoom) {
    setzoom(ad_zoom, QPointF(width() / 2.0, height() / 2.0));
}

// Negative steps zoom out. Snapping comes before the limits that setzoom() applies.
void uo_canvaswidget::zoomsteps(int ai_steps, QPointF ao_at) {
    setzoom(uf_snapped(id_zoom * std::pow(gd_root2, ai_steps)), ao_at);
}

void uo_canvaswidget::zoomsteps(int ai_steps) {
    zoomsteps(ai_steps, QPointF(width() / 2.0, height() / 2.0));
}

void uo_canvaswidget::setorigin(QPoint ao_origin) {
    const QPoint lo_was = io_origin;
    io_origin = ao_origin;
    layoutview();
    // Compared after layoutview() has limited the origin, so scrolling on at the World's edge asks
    // for no picture and emits nothing.
    if (io_origin != lo_was) {
        canvaschanged();
        emit viewchanged();
    }
}

// With ab_follow the two sizes are ignored and followsize() decides. Without a canvas only
// ib_follow is kept.
void uo_canvaswidget::setworldsize(bool ab_follow, double ad_width, double ad_height) {
    ib_follow = ab_follow;
    if (io_canvas) {
        if (ib_follow) {
            followsize();
        } else {
            io_canvas->setsize(static_cast<float>(ad_width), static_cast<float>(ad_height));
        }
    }
    layoutview();
    canvaschanged();
}

// Scroll bars where the World at this zoom is wider or taller than what the
// widget shows beside them; the origin kept so that no more of the outside
// shows than must.
void uo_canvaswidget::layoutview() {
    // A call that arrives while the bars are being placed returns here instead of starting the
    // layout again inside itself.
    if (ib_layingout) {
        return;
    }
    ib_layingout = true;
    // The bars are made on the first layout and belong to the widget as its children. Until then
    // both pointers are null, which uf_panstart() allows for.
    if (!io_hbar) {
        io_hbar = new QScrollBar(Qt::Horizontal, this);
        io_vbar = new QScrollBar(Qt::Vertical, this);
        io_hbar->hide();
        io_vbar->hide();
        // Each bar changes its own axis and passes the other on as it stands.
        connect(io_hbar, &QScrollBar::valueChanged, this,
                [this](int ai_x) { setorigin(QPoint(ai_x, io_origin.y())); });
        connect(io_vbar, &QScrollBar::valueChanged, this,
                [this](int ai_y) { setorigin(QPoint(io_origin.x(), ai_y)); });
    }
    const QSize lo_world = uf_worldpixels();
    const int li_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool lb_h = lo_world.width() > width();
    bool lb_v = lo_world.height() > height();
    // A bar takes room from the other axis. With an 800 x 600 widget, 16 pixel bars and a World of
    // 790 x 700, the height needs a bar, only 784 pixels of width remain, and so the width needs
    // one too. The vertical test must come second, as it reads the updated lb_h.
    lb_h = lb_h || (lb_v && lo_world.width() > width() - li_bar);
    lb_v = lb_v || (lb_h && lo_world.height() > height() - li_bar);
    const int li_vieww = width() - (lb_v ? li_bar : 0);
    const int li_viewh = height() - (lb_h ? li_bar : 0);
    // The last origin that still fills the view: 790 - 784 = 6 in that case, and 0 where the World
    // fits, which pins the origin to 0.
    const int li_maxx = std::max(0, lo_world.width() - li_vieww);
    const int li_maxy = std::max(0, lo_world.height() - li_viewh);
    io_origin = QPoint(std::clamp(io_origin.x(), 0, li_maxx), std::clamp(io_origin.y(), 0, li_maxy));
    // Ranging a bar may move its value; the origin is set here, not by it.
    const QSignalBlocker lo_hquiet(io_hbar);
    const QSignalBlocker lo_vquiet(io_vbar);
    io_hbar->setVisible(lb_h);
    io_vbar->setVisible(lb_v);
    if (lb_h) {
        // li_vieww stops short of the vertical bar, so the two do not overlap in the corner.
        io_hbar->setGeometry(0, height() - li_bar, li_vieww, li_bar);
        io_hbar->setRange(0, li_maxx);
        // A page is one view and a single step a twentieth of it, both at least 1 so that a tiny
        // widget can still scroll.
        io_hbar->setPageStep(std::max(1, li_vieww));
        io_hbar->setSingleStep(std::max(1, li_vieww / 20));
        io_hbar->setValue(io_origin.x());
    }
    if (lb_v) {
        io_vbar->setGeometry(width() - li_bar, 0, li_bar, li_viewh);
        io_vbar->setRange(0, li_maxy);
        io_vbar->setPageStep(std::max(1, li_viewh));
        io_vbar->setSingleStep(std::max(1, li_viewh / 20));
        io_vbar->setValue(io_origin.y());
    }
    // Each path through the layout must reach this line, or later calls would all return at the
    // guard.
    ib_layingout = false;
}

void uo_canvaswidget::mousePressEvent(QMouseEvent* ao_event) {
    // A pan has the first claim on the press; one that starts a pan emits no MouseDown.
    if (uf_panstart(ao_event)) {
        return;
    }
    const int li_button = uf_buttoncode(ao_event->button());
    if (li_button == 0) {
        return;
    }
    const QPointF lo_at = uf_twipsat(ao_event->position());
    emit MouseDown(li_button, uf_shiftcode(ao_event->modifiers()), lo_at.x(), lo_at.y());
}

void uo_canvaswidget::mouseMoveEvent(QMouseEvent* ao_event) {
    if (ib_panning) {
        // Old position minus new: dragging 10 pixels to the left raises the origin by 10, so the
        // World follows the pointer.
        const QPointF lo_by = io_panfrom - ao_event->position();
        io_panfrom = ao_event->position();
        scrollby(lo_by.toPoint());
        return;
    }
    const QPointF lo_at = uf_twipsat(ao_event->position());
    // A move has no button of its own in Qt, so the buttons held down are reported, where press
    // and release report the one that changed.
    emit MouseMove(uf_buttoncode(ao_event->buttons()), uf_shiftcode(ao_event->modifiers()),
                   lo_at.x(), lo_at.y());
}

void uo_canvaswidget::mouseReleaseEvent(QMouseEvent* ao_event) {
    if (ib_panning) {
        // The pan lasts until the last button is up. Releases during it emit no MouseUp, in
        // keeping with the press that was held back.
        if (ao_event->buttons() == Qt::NoButton) {
            ib_panning = false;
            unsetCursor();
        }
        return;
    }
    const int li_button = uf_buttoncode(ao_event->button());
    if (li_button == 0) {
        return;
    }
    const QPointF lo_at = uf_twipsat(ao_event->position());
    emit MouseUp(li_button, uf_shiftcode(ao_event->modifiers()), lo_at.x(), lo_at.y());
}

// Middle-drag, or a left drag with Space held, scrolls, where there is
// something to scroll to; where the whole World is in view both are the
// plain presses they always were.
bool uo_canvaswidget::uf_panstart(const QMouseEvent* ao_event) {
    // Also false before the first layout, when there are no bars yet.
    const bool lb_scrolls = (io_hbar && io_hbar->isVisible()) || (io_vbar && io_vbar->isVisible());
    if (lb_scrolls && (ao_event->button() == Qt::MiddleButton ||
                       (ao_event->button() == Qt::LeftButton && ib_space))) {
        ib_panning = true;
        io_panfrom = ao_event->position();
        setCursor(Qt::ClosedHandCursor);
        return true;
    }
    return false;
}

void uo_canvaswidget::keyReleaseEvent(QKeyEvent* ao_event) {
    // A held key repeats as release and press pairs; only the real release counts.
    if (ao_event->key() == Qt::Key_Space && !ao_event->isAutoRepeat()) {
        ib_space = false;
        // During a pan the closed hand stays until mouseReleaseEvent() ends it.
        if (!ib_panning) {
            unsetCursor();
        }
    }
    QWidget::keyReleaseEvent(ao_event);
}

void uo_canvaswidget::focusOutEvent(QFocusEvent* ao_event) {
    ib_space = false; // its release goes elsewhere now
    QWidget::focusOutEvent(ao_event);
}

// Ctrl+wheel zooms one sqrt 2 step per notch at the pointer; the wheel
// scrolls down and up, with Shift across.
void uo_canvaswidget::wheelEvent(QWheelEvent* ao_event) {
    const QPoint lo_angle = ao_event->angleDelta();
    if (ao_event->modifiers() & Qt::ControlModifier) {
        // Qt reports 120 units for one notch of a common wheel.
        const int li_notches = lo_angle.y() / 120;
        if (li_notches != 0) {
            zoomsteps(li_notches, ao_event->position());
        }
        ao_event->accept();
        return;
    }
    // A purely sideways wheel scrolls across without Shift.
    const bool lb_across = (ao_event->modifiers() & Qt::ShiftModifier) || lo_angle.y() == 0;
    // With Shift the turn may arrive on either axis; x is taken if it has a value, otherwise y.
    const int li_delta = lb_across && lo_angle.x() != 0 ? lo_angle.x() : lo_angle.y();
    // A notch moves a tenth of the view, and turning up lowers the origin: at height 600, 120
    // gives -60. Multiplying before dividing keeps part notches: 30 gives -15.
    const int li_pixels = -li_delta * std::max(1, (lb_across ? width() : height()) / 10) / 120;
    scrollby(lb_across ? QPoint(li_pixels, 0) : QPoint(0, li_pixels));
    ao_event->accept();
}

} // namespace flumo
