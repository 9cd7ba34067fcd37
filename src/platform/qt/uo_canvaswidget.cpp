#include "platform/qt/uo_canvaswidget.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "platform/qt/mousecodes.h"
#include "platform/qt/uo_paintthread.h"
#include "platform/qt/uo_rasterpool.h"
#include "platform/twips.h"

namespace flumo {
namespace {

QColor uf_qcolor(uo_rgb ao_rgb) {
    return QColor(ao_rgb.ii_red, ao_rgb.ii_green, ao_rgb.ii_blue);
}

int uf_pixel(double ad_twips, double ad_pixelspertwip) {
    return uf_rasterpixel(ad_twips, ad_pixelspertwip);
}

} // namespace

uo_canvaswidget::uo_canvaswidget(QWidget* apb_parent) : QWidget(apb_parent) {
    // Every paint fills its whole area, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    io_frame.setSingleShot(true);
    io_frame.setTimerType(Qt::PreciseTimer);
    connect(&io_frame, &QTimer::timeout, this, &uo_canvaswidget::frameelapsed);
    io_overlaytimer.setSingleShot(true);
    connect(&io_overlaytimer, &QTimer::timeout, this, &uo_canvaswidget::hideoverlay);
    io_scene = std::make_shared<uo_rasterscene>();
    io_idle.setSingleShot(true);
    connect(&io_idle, &QTimer::timeout, this, &uo_canvaswidget::idle);
    // The paint thread only tells; the window's thread takes the picture.
    io_painter = std::make_unique<uo_paintthread>([this] {
        QMetaObject::invokeMethod(this, [this] { landed(); }, Qt::QueuedConnection);
    });
    layoutview();
}

uo_canvaswidget::~uo_canvaswidget() {
    // The paint thread goes first: nothing may call back into a widget
    // being taken apart.
    io_painter.reset();
    setcanvas(nullptr);
}

void uo_canvaswidget::setcanvas(uo_canvas* ao_canvas) {
    if (io_canvas) {
        io_canvas->setonchange({});
    }
    io_canvas = ao_canvas;
    if (io_canvas) {
        io_canvas->setonchange([this] { canvaschanged(); });
        followsize();
        // Changes made before the callback was there were never announced.
        canvaschanged();
    }
    update();
}

void uo_canvaswidget::followsize() {
    if (io_canvas && ib_follow) {
        io_canvas->setsize(static_cast<float>(width()) * uf_twipsperpixelx(),
                           static_cast<float>(height()) * uf_twipsperpixely());
    }
}

void uo_canvaswidget::addlayer(ge_layer ae_layer, std::function<void(QPainter&)> ao_paint) {
    io_layers.push_back(uo_layer{ae_layer, std::move(ao_paint)});
    update();
}

void uo_canvaswidget::paintlayers(QPainter& ao_painter, ge_layer ae_layer) {
    for (const uo_layer& lo_layer : io_layers) {
        if (lo_layer.ie_layer == ae_layer) {
            ao_painter.save();
            lo_layer.io_paint(ao_painter);
            ao_painter.restore();
        }
    }
}


void uo_canvaswidget::setemptyhint(const QString& as_text, std::function<bool()> ao_isempty) {
    is_emptyhint = as_text;
    io_isempty = std::move(ao_isempty);
    update();
}

bool uo_canvaswidget::uf_emptyhintshown() const {
    return !is_emptyhint.isEmpty() && io_isempty && io_isempty();
}

void uo_canvaswidget::showoverlay(const QString& as_text, int ai_ms) {
    is_overlay = as_text;
    io_overlaytimer.start(ai_ms);
    update();
}

void uo_canvaswidget::hideoverlay() {
    io_overlaytimer.stop();
    if (!is_overlay.isEmpty()) {
        is_overlay.clear();
        update();
    }
}

// The words go over the canvas after it is painted. A paint of part of the
// widget clips them like everything else.
void uo_canvaswidget::paintwords(QPainter& ao_painter) {
    const bool lb_hint = uf_emptyhintshown();
    if (!lb_hint && is_overlay.isEmpty()) {
        return;
    }
    ao_painter.setRenderHint(QPainter::Antialiasing, true);
    ao_painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QRect lo_inner = rect().adjusted(24, 24, -24, -24);
    if (lb_hint) {
        ao_painter.setPen(QColor(140, 140, 140));
        ao_painter.setFont(font());
        ao_painter.drawText(lo_inner, Qt::AlignCenter | Qt::TextWordWrap, is_emptyhint);
    }
    if (!is_overlay.isEmpty()) {
        QFont lo_font = font();
        lo_font.setPointSizeF(lo_font.pointSizeF() * 1.25);
        ao_painter.setFont(lo_font);
        const QFontMetrics lo_metrics(lo_font);
        QRect lo_box = lo_metrics.boundingRect(
            lo_inner, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, is_overlay);
        lo_box.adjust(-16, -10, 16, 10);
        lo_box.moveTop(lo_inner.top());
        ao_painter.setPen(Qt::NoPen);
        ao_painter.setBrush(QColor(0, 0, 0, 170));
        ao_painter.drawRoundedRect(lo_box, 8, 8);
        ao_painter.setPen(Qt::white);
        ao_painter.drawText(lo_box, Qt::AlignCenter | Qt::TextWordWrap, is_overlay);
    }
}

void uo_canvaswidget::paintcanvas(QPainter& ao_painter, const QRect& ao_area) {
    paintcanvas(ao_painter, ao_area, true);
}

void uo_canvaswidget::paintcanvas(QPainter& ao_painter, const QRect& ao_area, bool ab_ground) {
    if (ab_ground) {
        ao_painter.fillRect(ao_area, Qt::white);
    }
    if (!io_canvas) {
        return;
    }
    ao_painter.setRenderHint(QPainter::Antialiasing, false);
    ao_painter.setClipRect(ao_area);
    const double ld_sx = 1.0 / uf_twipsperpixelx();
    const double ld_sy = 1.0 / uf_twipsperpixely();

    // Lines first, one drawLines call per colour and width. Consecutive lines
    // mostly share a colour, so the batch of the previous line is tried first.
    for (uo_linebatch& lo_batch : io_batches) {
        lo_batch.io_lines.clear();
    }
    std::size_t li_batch = 0;
    for (const uo_line& lo_line : io_canvas->uf_lines()) {
        if (!lo_line.ib_live || !lo_line.ib_visible) {
            continue;
        }
        // An end at infinity (a hand-edited World file, until the first step
        // puts its mass back inside the walls) has no line to draw.
        if (!std::isfinite(lo_line.id_x1 + lo_line.id_y1 + lo_line.id_x2 + lo_line.id_y2)) {
            continue;
        }
        const std::int16_t li_width = std::max<std::int16_t>(1, lo_line.ii_width);
        if (li_batch >= io_batches.size() ||
            !(io_batches[li_batch].io_colour == lo_line.io_colour) ||
            io_batches[li_batch].ii_width != li_width) {
            li_batch = 0;
            while (li_batch < io_batches.size() &&
                   !(io_batches[li_batch].io_colour == lo_line.io_colour &&
                     io_batches[li_batch].ii_width == li_width)) {
                ++li_batch;
            }
            if (li_batch == io_batches.size()) {
                io_batches.push_back(uo_linebatch{lo_line.io_colour, li_width, {}});
            }
        }
        io_batches[li_batch].io_lines.emplace_back(lo_line.id_x1 * ld_sx, lo_line.id_y1 * ld_sy,
                                                   lo_line.id_x2 * ld_sx, lo_line.id_y2 * ld_sy);
    }
    ao_painter.setBrush(Qt::NoBrush);
    for (const uo_linebatch& lo_batch : io_batches) {
        if (lo_batch.io_lines.empty()) {
            continue;
        }
        QPen lo_pen(uf_qcolor(lo_batch.io_colour));
        lo_pen.setWidth(lo_batch.ii_width);
        ao_painter.setPen(lo_pen);
        ao_painter.drawLines(lo_batch.io_lines.data(), static_cast<int>(lo_batch.io_lines.size()));
    }
    // Colours seldom seen again (a World of many colours) do not pile up.
    if (io_batches.size() > 16) {
        io_batches.erase(
            std::remove_if(io_batches.begin(), io_batches.end(),
                           [](const uo_linebatch& ao_b) { return ao_b.io_lines.empty(); }),
            io_batches.end());
    }

    // Circles over the lines, in slot order, each a stamp of a circle drawn
    // once per size and colours: far cheaper than rasterising every ellipse.
    const qreal ld_ratio = ao_painter.device()->devicePixelRatioF();
    if (ld_ratio != id_stampratio) {
        io_stamps.clear();
        id_stampratio = ld_ratio;
    }
    const QPixmap* lo_last = nullptr;
    int li_lastw = -1, li_lasth = -1;
    uo_rgb lo_lastfill, lo_lastborder;
    for (const uo_circle& lo_circle : io_canvas->uf_circles()) {
        if (!lo_circle.ib_live || !lo_circle.ib_visible) {
            continue;
        }
        const int li_w = std::max(1, uf_pixel(lo_circle.id_width, ld_sx));
        const int li_h = std::max(1, uf_pixel(lo_circle.id_height, ld_sy));
        const QRect lo_box(uf_pixel(lo_circle.id_left, ld_sx), uf_pixel(lo_circle.id_top, ld_sy),
                           li_w, li_h);
        if (!lo_box.intersects(ao_area)) {
            continue;
        }
        if (!lo_last || li_w != li_lastw || li_h != li_lasth ||
            !(lo_circle.io_fill == lo_lastfill) || !(lo_circle.io_border == lo_lastborder)) {
            lo_last = &uf_stamp(li_w, li_h, lo_circle.io_fill, lo_circle.io_border);
            li_lastw = li_w;
            li_lasth = li_h;
            lo_lastfill = lo_circle.io_fill;
            lo_lastborder = lo_circle.io_border;
        }
        ao_painter.drawPixmap(lo_box.topLeft(), *lo_last);
    }
}

const QPixmap& uo_canvaswidget::uf_stamp(int ai_width, int ai_height, uo_rgb ao_fill,
                                         uo_rgb ao_border) {
    for (const uo_stamp& lo_stamp : io_stamps) {
        if (lo_stamp.ii_width == ai_width && lo_stamp.ii_height == ai_height &&
            lo_stamp.io_fill == ao_fill && lo_stamp.io_border == ao_border) {
            return lo_stamp.io_pixmap;
        }
    }
    if (io_stamps.size() >= 64) {
        io_stamps.clear();
    }
    QPixmap lo_pixmap(QSize(ai_width, ai_height) * id_stampratio);
    lo_pixmap.setDevicePixelRatio(id_stampratio);
    lo_pixmap.fill(Qt::transparent);
    {
        QPainter lo_painter(&lo_pixmap);
        lo_painter.setRenderHint(QPainter::Antialiasing, true);
        lo_painter.setPen(QPen(uf_qcolor(ao_border), 1));
        lo_painter.setBrush(uf_qcolor(ao_fill));
        // The 1-pixel border lies inside the box: its centre line is half a
        // pixel in from each edge.
        lo_painter.drawEllipse(QRectF(0.5, 0.5, ai_width - 1.0, ai_height - 1.0));
    }
    io_stamps.push_back(uo_stamp{ai_width, ai_height, ao_fill, ao_border, std::move(lo_pixmap)});
    return io_stamps.back().io_pixmap;
}

void uo_canvaswidget::resizeEvent(QResizeEvent* ao_event) {
    QWidget::resizeEvent(ao_event);
    followsize();
    layoutview();
}

// Qt turns the second press of a double click into this event. A left double
// click is DblClick in place of that press; with another button it stays a
// plain press, so every release still follows a press.
void uo_canvaswidget::mouseDoubleClickEvent(QMouseEvent* ao_event) {
    if (ib_panning || uf_panstart(ao_event)) {
        return;
    }
    if (ao_event->button() == Qt::LeftButton) {
        emit DblClick();
    } else {
        mousePressEvent(ao_event);
    }
}

void uo_canvaswidget::keyPressEvent(QKeyEvent* ao_event) {
    if (ao_event->key() == Qt::Key_Space && !ao_event->isAutoRepeat()) {
        ib_space = true;
        setCursor(Qt::OpenHandCursor);
    }
    const QString ls_text = ao_event->text();
    int li_code = 0;
    if (!ls_text.isEmpty() && ls_text.at(0).unicode() != 0) {
        li_code = ls_text.at(0).unicode();
    } else {
        switch (ao_event->key()) {
        case Qt::Key_Escape:
            li_code = 27;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            li_code = 13;
            break;
        case Qt::Key_Backspace:
            li_code = 8;
            break;
        case Qt::Key_Tab:
            li_code = 9;
            break;
        default:
            break;
        }
    }
    if (li_code == 0) {
        QWidget::keyPressEvent(ao_event);
        return;
    }
    emit KeyPress(li_code);
}

} // namespace flumo
