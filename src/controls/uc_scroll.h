#pragma once
// The bare slider every setting is entered with: a white strip (light grey
// while disabled) with no border and one black one-pixel marker line at the
// current position. It follows the left mouse button and raises ValueChanged
// whenever its value is set, by code or by the mouse, and whenever it is
// shown. The mapping itself lives in uc_scrollmap.
//
// The host places it with setGeometry in pixels; W, H and the pointer are
// taken in the control's own twips (pixels times the screen's twips per
// pixel), as uc_scrollmap expects.

#include "controls/uc_scrollmap.h"

#include <QWidget>

#include <cstdint>
#include <map>
#include <string>

namespace flumo {

class uc_scroll : public QWidget {
    Q_OBJECT

  public:
    explicit uc_scroll(QWidget* apb_parent = nullptr);

    // Builds the control from a form design: keys "orientation", "min",
    // "max", "scalemode", "value", "position" and "enabled" (non-zero = true),
    // applied in that order, a missing key reading as its default (1, 0,
    // 1000, 0, 0, true); a missing "position" leaves the one the value gave.
    // The value is normalised at the end and raises ValueChanged, so where
    // both "value" and "position" are given the position decides. A design
    // whose "min" is not below its "max" gets the range 0..1000.
    void ReadProperties(const std::map<std::string, double>& ao_design);

    std::int16_t Value() const;
    // Limited to Min..Max and rounded; repaints and raises ValueChanged, even
    // when the value stays the same.
    void Value(double ad_n);
    std::int16_t Min() const;
    // Refused unless it stays below Max; never moves the position.
    void Min(double ad_n);
    std::int16_t Max() const;
    // Refused unless it stays above Min; never moves the position.
    void Max(double ad_n);
    std::int16_t Orientation() const;
    void Orientation(double ad_n);
    std::int16_t ScaleMode() const;
    void ScaleMode(double ad_n);
    // The control's own enabled state; while disabled it takes no mouse input
    // and is grey.
    bool Enabled() const;
    void Enabled(bool ab_enabled);

    const uc_scrollmap& uf_map() const;

    QSize sizeHint() const override;

  signals:
    void ValueChanged();

  protected:
    void paintEvent(QPaintEvent* ao_event) override;
    void mousePressEvent(QMouseEvent* ao_event) override;
    void mouseMoveEvent(QMouseEvent* ao_event) override;
    void mouseReleaseEvent(QMouseEvent* ao_event) override;
    void showEvent(QShowEvent* ao_event) override;

  private:
    // The common mouse handler. ai_button: 1 left, 2 right, 4 middle, or'ed
    // when several are held; ad_x, ad_y in twips.
    void TrackMouse(int ai_button, double ad_x, double ad_y);

    uc_scrollmap io_map;
};

} // namespace flumo
