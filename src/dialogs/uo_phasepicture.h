#pragma once
// The phase picture of the Spring Properties dialog: a picture box with a
// background colour, lines drawn on it that stay until the background is set
// again, and one retained line object, the phase marker line_phase, that can
// be moved and hidden. Everything is in the picture's own twips, measured
// from the top left inside its sunken border.

#include <QColor>
#include <QFrame>

#include <vector>

#include "platform/uo_canvas.h"

class QMouseEvent;
class QPaintEvent;

namespace flumo {

// One line drawn on the picture, twips, in the colour it was drawn with.
struct uo_drawnline {
    double id_x1 = 0, id_y1 = 0, id_x2 = 0, id_y2 = 0;
    QColor io_colour;
};

class uo_phasepicture : public QFrame {
    Q_OBJECT

  public:
    explicit uo_phasepicture(QWidget* apb_parent = nullptr);

    // Places the picture: left, top, width and height in twips within the
    // parent. Width and Height give those twips back.
    void setplace(double ad_left, double ad_top, double ad_width, double ad_height);
    double Width() const { return id_width; }
    double Height() const { return id_height; }

    // Setting the background clears everything drawn so far.
    void BackColor(const QColor& ao_colour);
    QColor BackColor() const { return io_backcolour; }
    void ForeColor(const QColor& ao_colour) { io_forecolour = ao_colour; }
    QColor ForeColor() const { return io_forecolour; }

    // Draws a line in the foreground colour; it stays until BackColor is set.
    void Line(double ad_x1, double ad_y1, double ad_x2, double ad_y2);
    const std::vector<uo_drawnline>& uf_drawn() const { return io_drawn; }

    // The phase marker: a black one-pixel line object.
    const uo_line& line_phase() const { return io_linephase; }
    void setlinephase(float ad_x1, float ad_y1, float ad_x2, float ad_y2);
    void showlinephase(bool ab_visible);

  signals:
    // The pointer moved over the picture (or, while a button is held after a
    // press on it, anywhere). ai_button: the buttons held, 1 left, 2 right,
    // 4 middle, or'ed; ai_shift: 1 Shift, 2 Ctrl, 4 Alt; ad_x, ad_y in the
    // picture's twips. A disabled picture raises nothing.
    void MouseMove(int ai_button, int ai_shift, double ad_x, double ad_y);

  protected:
    void paintEvent(QPaintEvent* ao_event) override;
    void mouseMoveEvent(QMouseEvent* ao_event) override;

  private:
    double id_width = 0, id_height = 0;
    QColor io_backcolour{192, 192, 192};
    QColor io_forecolour{Qt::black};
    std::vector<uo_drawnline> io_drawn;
    uo_line io_linephase;
};

} // namespace flumo
