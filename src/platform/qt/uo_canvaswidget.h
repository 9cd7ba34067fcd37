#pragma once
// The widget that shows a uo_canvas: every circle and line of the canvas is
// painted by this one widget, none is a widget or scene item of its own, so a
// World of ten thousand masses costs one paint, not ten thousand items.
//
// Painting is rate-capped. Masses and springs change their canvas objects as
// often as the simulation steps; the widget paints at most once per display
// frame (gi_frameinterval ms), and never because a step happened. The first
// change after a paint starts a single-shot timer that runs out no sooner than
// one frame after that paint; the paint then shows whatever the canvas holds.
//
// Units: the canvas is in twips, the widget in device-independent pixels; the
// screen's twips per pixel (platform/twips.h) convert between them, here and
// nowhere else. Mouse positions leave this widget in twips.

#include <QElapsedTimer>
#include <QLineF>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/uo_canvas.h"

class QPainter;

namespace flumo {

class uo_canvaswidget : public QWidget {
    Q_OBJECT

  public:
    // One display frame, the least time between two paints, in milliseconds.
    static constexpr int gi_frameinterval = 16;

    explicit uo_canvaswidget(QWidget* apb_parent = nullptr);
    ~uo_canvaswidget() override;

    // Shows ao_canvas (not owned; nullptr shows an empty white surface). The
    // canvas must outlive the widget or be replaced before it goes: the
    // widget installs the canvas's change callback and removes it again. The
    // canvas takes the widget's present size at once and after every resize.
    void setcanvas(uo_canvas* ao_canvas);
    uo_canvas* uf_canvas() const { return io_canvas; }

    // Paints synchronously now, into the widget's backing store and on
    // screen, whatever the frame timer says (benchmarks; nothing else needs it).
    void paintnow();

    // Paints the canvas into any paint device, with the widget's own drawing
    // (white background, lines, then circles), clipped to ao_area in pixels.
    void paintcanvas(QPainter& ao_painter, const QRect& ao_area);

    // Paints done so far, each a full pass over the canvas (test hook).
    std::int64_t uf_paints() const { return ii_paints; }

    // Words drawn by the widget itself over the canvas, never canvas objects:
    // neither paintcanvas nor anything that reads the canvas sees them.
    //
    // The empty hint: as_text in grey in the middle of the widget whenever
    // ao_isempty() is true. The widget asks at every paint; whatever makes
    // the answer change (the first mass, the last one gone) also changes the
    // canvas, which brings that paint.
    void setemptyhint(const QString& as_text, std::function<bool()> ao_isempty);
    bool uf_emptyhintshown() const;
    // A note in a dark box near the top for ai_ms milliseconds; a second one
    // replaces the first and starts the time again.
    void showoverlay(const QString& as_text, int ai_ms);
    void hideoverlay();
    // The note shown now; empty when none.
    const QString& uf_overlay() const { return is_overlay; }
    // Runs out when the note is due to go (tests trigger it instead of waiting).
    QTimer& uf_overlaytimer() { return io_overlaytimer; }

    // The window's own drawing under or over the World (a grid, a selection
    // rectangle, trails), painted on screen only: never by paintcanvas, so
    // no export and nothing that reads the canvas sees it. Layers paint in
    // widget pixels, in the order they were added, after the white ground
    // (behind) or after the circles and before the words (above); a layer
    // that wants the World's twips maps them through uf_pixelat. Whatever
    // changes what a layer draws asks for a paint with update().
    enum class ge_layer { behind, above };
    void addlayer(ge_layer ae_layer, std::function<void(QPainter&)> ao_paint);
    // The widget pixel at which the World's twips (ad_x, ad_y) are drawn.
    QPointF uf_pixelat(double ad_x, double ad_y) const;

  signals:
    // Positions in twips: the pointer's pixel position times twips per pixel.
    // Buttons: 1 left, 2 right, 4 middle. Shift state: 1 Shift, 2 Ctrl, 4 Alt.
    // After a press on this widget, the moves and the release come here also
    // while the pointer is outside it.
    void MouseDown(int ai_button, int ai_shift, double ad_x, double ad_y);
    // ai_button is the set of buttons held (0 for none: moves are tracked
    // without a button too).
    void MouseMove(int ai_button, int ai_shift, double ad_x, double ad_y);
    void MouseUp(int ai_button, int ai_shift, double ad_x, double ad_y);
    // A double click arrives as MouseDown, MouseUp, DblClick, MouseUp: the
    // second press is the double click.
    void DblClick();
    // Character code of a key pressed while the widget has focus (27 Esc,
    // 13 Enter, 8 Backspace, 9 Tab); keys without a character send nothing.
    void KeyPress(int ai_keyascii);

  protected:
    void paintEvent(QPaintEvent* ao_event) override;
    void resizeEvent(QResizeEvent* ao_event) override;
    void mousePressEvent(QMouseEvent* ao_event) override;
    void mouseMoveEvent(QMouseEvent* ao_event) override;
    void mouseReleaseEvent(QMouseEvent* ao_event) override;
    void mouseDoubleClickEvent(QMouseEvent* ao_event) override;
    void keyPressEvent(QKeyEvent* ao_event) override;

  private:
    void canvaschanged();
    void frameelapsed();
    void followsize();
    void paintwords(QPainter& ao_painter);
    // ab_ground false: the white ground is already there, with what lies behind.
    void paintcanvas(QPainter& ao_painter, const QRect& ao_area, bool ab_ground);
    const QPixmap& uf_stamp(int ai_width, int ai_height, uo_rgb ao_fill, uo_rgb ao_border);

    // Lines of one colour and width, drawn with one drawLines call.
    struct uo_linebatch {
        uo_rgb io_colour;
        std::int16_t ii_width = 1;
        std::vector<QLineF> io_lines;
    };
    // A circle of one pixel size and colours, drawn once and then stamped.
    struct uo_stamp {
        int ii_width = 0, ii_height = 0;
        uo_rgb io_fill, io_border;
        QPixmap io_pixmap;
    };

    uo_canvas* io_canvas = nullptr;
    QTimer io_frame;             // single shot: the next paint is due
    QElapsedTimer io_sincepaint; // since the last paint began
    std::int64_t ii_paints = 0;
    std::vector<uo_linebatch> io_batches; // kept between paints for their capacity
    std::vector<uo_stamp> io_stamps;
    qreal id_stampratio = 0; // device pixel ratio the stamps were drawn for

    void paintlayers(QPainter& ao_painter, ge_layer ae_layer);
    struct uo_layer {
        ge_layer ie_layer;
        std::function<void(QPainter&)> io_paint;
    };
    std::vector<uo_layer> io_layers;

    QString is_emptyhint;
    std::function<bool()> io_isempty;
    QString is_overlay;
    QTimer io_overlaytimer; // single shot: the note goes
};

} // namespace flumo
