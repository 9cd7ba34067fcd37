#include "controls/uc_scroll.h"

#include "platform/twips.h"

#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>

#include <algorithm>

namespace flumo {
namespace {

// The design size, in twips.
constexpr double gd_designwidth = 3555.0;
constexpr double gd_designheight = 300.0;

// Qt's buttons as the mouse handlers count them: 1 left, 2 right, 4 middle.
int uf_buttoncode(Qt::MouseButtons ao_buttons) {
    return (ao_buttons & Qt::LeftButton ? 1 : 0) | (ao_buttons & Qt::RightButton ? 2 : 0) |
           (ao_buttons & Qt::MiddleButton ? 4 : 0);
}

// A length in twips to the nearest pixel row or column inside ai_pixels.
int uf_pixel(double ad_twips, float ad_twipsperpixel, int ai_pixels) {
    const auto li_pixel = uf_round(ad_twips / ad_twipsperpixel);
    // The Max end of a horizontal slider and the Min end of a vertical one
    // fall one pixel past the last column or row; keep the marker visible.
    return static_cast<int>(std::clamp<std::int64_t>(li_pixel, 0, std::max(ai_pixels - 1, 0)));
}

} // namespace

uc_scroll::uc_scroll(QWidget* apb_parent) : QWidget(apb_parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void uc_scroll::ReadProperties(const std::map<std::string, double>& ao_design) {
    const auto lf_read = [&ao_design](const char* as_key, double ad_default) {
        const auto lo_it = ao_design.find(as_key);
        return lo_it == ao_design.end() ? ad_default : lo_it->second;
    };
    io_map.setorientation(lf_read("orientation", 1));
    if (!io_map.setrange(lf_read("min", 0), lf_read("max", 1000))) {
        io_map.setrange(0, 1000);
    }
    ScaleMode(lf_read("scalemode", 0));
    Value(lf_read("value", 0));
    // A design written from a live control stores a position whenever it is
    // not 0; one that gives only a value keeps that value.
    if (const auto lo_it = ao_design.find("position"); lo_it != ao_design.end()) {
        io_map.SetPosition(lo_it->second);
    }
    Enabled(lf_read("enabled", 1) != 0);
    Value(io_map.uf_PositionToValue());
}

std::int16_t uc_scroll::Value() const {
    return io_map.uf_PositionToValue();
}

void uc_scroll::Value(double ad_n) {
    io_map.setvalue(ad_n);
    update();
    emit ValueChanged();
}

std::int16_t uc_scroll::Min() const {
    return io_map.ii_min;
}

void uc_scroll::Min(double ad_n) {
    if (io_map.setmin(ad_n)) {
        update();
    }
}

std::int16_t uc_scroll::Max() const {
    return io_map.ii_max;
}

void uc_scroll::Max(double ad_n) {
    if (io_map.setmax(ad_n)) {
        update();
    }
}

std::int16_t uc_scroll::Orientation() const {
    return io_map.ii_orientation;
}

void uc_scroll::Orientation(double ad_n) {
    io_map.setorientation(ad_n);
    update();
}

std::int16_t uc_scroll::ScaleMode() const {
    return io_map.ii_scalemode;
}

void uc_scroll::ScaleMode(double ad_n) {
    io_map.setscalemode(ad_n);
}

bool uc_scroll::Enabled() const {
    return isEnabledTo(parentWidget());
}

void uc_scroll::Enabled(bool ab_enabled) {
    // Qt repaints on every change of the enabled state; paintEvent picks the
    // background from it.
    setEnabled(ab_enabled);
}

const uc_scrollmap& uc_scroll::uf_map() const {
    return io_map;
}

QSize uc_scroll::sizeHint() const {
    return {static_cast<int>(uf_round(gd_designwidth / uf_twipsperpixelx())),
            static_cast<int>(uf_round(gd_designheight / uf_twipsperpixely()))};
}

void uc_scroll::paintEvent(QPaintEvent*) {
    QPainter lo_painter(this);
    // isEnabled, not Enabled: a slider inside a disabled window is disabled
    // too and looks it.
    lo_painter.fillRect(rect(), isEnabled() ? QColor(255, 255, 255) : QColor(192, 192, 192));
    lo_painter.setPen(QPen(Qt::black, 0));
    const float ld_tppx = uf_twipsperpixelx();
    const float ld_tppy = uf_twipsperpixely();
    const double ld_marker = io_map.uf_marker(width() * ld_tppx, height() * ld_tppy);
    if (io_map.uf_horizontal()) {
        const int li_x = uf_pixel(ld_marker, ld_tppx, width());
        lo_painter.drawLine(li_x, 0, li_x, height() - 1);
    } else {
        const int li_y = uf_pixel(ld_marker, ld_tppy, height());
        lo_painter.drawLine(0, li_y, width() - 1, li_y);
    }
}

// A press and a release report the one button that changed; a move reports
// every button held.
void uc_scroll::mousePressEvent(QMouseEvent* ao_event) {
    TrackMouse(uf_buttoncode(ao_event->button()), ao_event->position().x() * uf_twipsperpixelx(),
               ao_event->position().y() * uf_twipsperpixely());
}

void uc_scroll::mouseMoveEvent(QMouseEvent* ao_event) {
    TrackMouse(uf_buttoncode(ao_event->buttons()), ao_event->position().x() * uf_twipsperpixelx(),
               ao_event->position().y() * uf_twipsperpixely());
}

void uc_scroll::mouseReleaseEvent(QMouseEvent* ao_event) {
    TrackMouse(uf_buttoncode(ao_event->button()), ao_event->position().x() * uf_twipsperpixelx(),
               ao_event->position().y() * uf_twipsperpixely());
}

void uc_scroll::showEvent(QShowEvent* ao_event) {
    // Only the toolkit's own show, once per becoming visible; a window
    // coming back from the task bar sends a second, spontaneous one.
    if (!ao_event->spontaneous()) {
        emit ValueChanged();
    }
}

void uc_scroll::TrackMouse(int ai_button, double ad_x, double ad_y) {
    if (ai_button != 1 || !isEnabled()) {
        return;
    }
    io_map.track(ad_x, ad_y, width() * uf_twipsperpixelx(), height() * uf_twipsperpixely());
    update();
    emit ValueChanged();
}

} // namespace flumo
