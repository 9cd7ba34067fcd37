#pragma once
// The widget that shows a uo_canvas: every circle and line of the canvas is
// painted by this one widget, none is a widget or scene item of its own, so a
// World of ten thousand masses costs one paint, not ten thousand items.
//
// Painting is rate-capped and off the window's thread. Masses and springs
// change their canvas objects as often as the simulation steps; the widget
// makes a picture at most once per display frame (gi_frameinterval ms), and
// never because a step happened. The first change after a picture starts a
// single-shot timer that runs out no sooner than one frame after that
// picture began; the widget then copies what the canvas holds (between two
// steps, the window's thread waiting for the copy only) and hands the copy to
// its paint thread, which draws it (uo_raster, the same pixels QPainter
// draws) while the World steps on. The finished picture is put on screen by
// an ordinary paint. A paint the widget did not ask for itself (an expose, a
// grab, update()) that finds the canvas changed since its picture draws a
// new one at once on the window's thread, so the screen never shows an old
// World to anyone who looks without waiting.
//
// The view: the World is shown at a zoom (1 is 100 %: one pixel per
// 1/uf_twipsperpixel twips, as everything was before there was a zoom),
// scrolled to an origin (the World pixel at the widget's top left, whole
// pixels), with scroll bars wherever the World at that zoom is larger than
// the widget, and grey beyond the walls. The walls are the canvas's size: the
// widget's own size in twips (following the window, the default), or a size
// of the World's own that resizing leaves alone. Zooming and scrolling change
// what is seen, never the canvas.
//
// Units: the canvas is in twips, the widget in device-independent pixels; the
// screen's twips per pixel (platform/twips.h) and the view convert between
// them, here and nowhere else. Mouse positions leave this widget in World
// twips at any zoom and origin. Middle-drag, and a left drag with Space
// held, scroll the view and are not passed on; Ctrl+wheel zooms at the
// pointer, the wheel scrolls.

#include <QElapsedTimer>
#include <QImage>
#include <QLineF>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/qt/uo_raster.h"
#include "platform/uo_canvas.h"

class QPainter;
class QScrollBar;

namespace flumo {

class uo_paintthread;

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

    // Makes a picture now on this thread and puts it on screen, whatever the
    // frame timer says (benchmarks; nothing else needs it).
    void paintnow();

    // Paints the canvas with QPainter into any paint device at 100 % from
    // the World's origin (white background, lines, then circles), clipped to
    // ao_area in pixels: what pictures and animations export. The widget's
    // own pictures are these pixels, drawn by hand.
    void paintcanvas(QPainter& ao_painter, const QRect& ao_area);

    // Pictures made so far, each a full pass over the canvas (test hook).
    std::int64_t uf_paints() const { return ii_paints; }
    // A picture is under way on the paint thread.
    bool uf_painting() const { return ib_inflight; }

    // ---- the view (uo_canvaswidget_view.cpp) ----
    // Zoom, 1 for 100 %; kept within gd_minzoom to gd_maxzoom.
    static constexpr double gd_minzoom = 1.0 / 256;
    static constexpr double gd_maxzoom = 32;
    double uf_zoom() const { return id_zoom; }
    // Zooms to ad_zoom keeping the World point under ao_at (widget pixels)
    // where it is; the origin is then kept within the World.
    void setzoom(double ad_zoom, QPointF ao_at);
    void setzoom(double ad_zoom); // about the middle of the view
    // Zoom by ai_steps steps of sqrt 2 (negative: out) about ao_at. A zoom
    // that lands within a hair of a power of sqrt 2 is set to it exactly, so
    // two steps in from 100 % are 200 % to the bit.
    void zoomsteps(int ai_steps, QPointF ao_at);
    void zoomsteps(int ai_steps);
    // The largest zoom at which the whole World fits the widget.
    double uf_fitzoom() const;
    // The World pixel at the widget's top left.
    QPoint uf_origin() const { return io_origin; }
    void setorigin(QPoint ao_origin); // kept within the World
    void scrollby(QPoint ao_pixels) { setorigin(io_origin + ao_pixels); }
    // The walls follow the widget (ab_follow, the default) or stand at
    // ad_width x ad_height twips, whatever the widget's size.
    void setworldsize(bool ab_follow, double ad_width = 0, double ad_height = 0);
    bool uf_followswidget() const { return ib_follow; }
    // The World's pixels at the present zoom.
    QSize uf_worldpixels() const;
    // The World's twips at widget pixel ao_pixel (what a mouse event carries).
    QPointF uf_twipsat(QPointF ao_pixel) const;
    // Scroll bars (null until the first layout; hidden when not needed).
    QScrollBar* uf_hbar() const { return io_hbar; }
    QScrollBar* uf_vbar() const { return io_vbar; }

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
    // that wants the World's twips maps them through uf_pixelat, which
    // follows the zoom and the scroll. Whatever changes what a layer draws
    // asks for a paint with update(). Layers behind the World are painted
    // on the window's thread into each picture before the World is drawn
    // over them (so an update() with one present draws a new picture at
    // once); layers above are painted over the picture at every paint.
    enum class ge_layer { behind, above };
    void addlayer(ge_layer ae_layer, std::function<void(QPainter&)> ao_paint);
    // The widget pixel at which the World's twips (ad_x, ad_y) are drawn,
    // at the present zoom and origin.
    QPointF uf_pixelat(double ad_x, double ad_y) const;

  signals:
    // The zoom or the origin changed.
    void viewchanged();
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
    void keyReleaseEvent(QKeyEvent* ao_event) override;
    void wheelEvent(QWheelEvent* ao_event) override;
    void focusOutEvent(QFocusEvent* ao_event) override;

  private:
    void canvaschanged();
    void frameelapsed();
    void followsize();
    void paintwords(QPainter& ao_painter);
    // ab_ground false: the white ground is already there, with what lies behind.
    void paintcanvas(QPainter& ao_painter, const QRect& ao_area, bool ab_ground);
    const QPixmap& uf_stamp(int ai_width, int ai_height, uo_rgb ao_fill, uo_rgb ao_border);

    // Pictures. startpicture copies the canvas and draws it on the paint
    // thread, or here when ab_now (waiting for one under way first).
    void startpicture(bool ab_now);
    void landed(); // the paint thread has finished a picture
    void putonscreen(QImage ao_image, const uo_rasterview& ao_view);
    // What the picture of the present moment would be drawn with.
    uo_rasterview uf_view() const;
    bool uf_stale() const;

    // The view: scroll bars placed and ranged, the origin kept in the World.
    void layoutview();
    bool uf_panstart(const QMouseEvent* ao_event);
    double id_zoom = 1;
    QPoint io_origin;
    bool ib_follow = true;
    QScrollBar* io_hbar = nullptr;
    QScrollBar* io_vbar = nullptr;
    bool ib_space = false;   // Space is held: a left drag pans
    bool ib_panning = false; // a pan drag is under way
    QPointF io_panfrom;      // the pointer where the pan drag last was
    bool ib_layingout = false;

    std::unique_ptr<uo_paintthread> io_painter;
    std::shared_ptr<uo_rasterscene> io_scene; // the copy the paint thread draws from
    QImage io_front;                          // on screen
    QImage io_back;                           // the other buffer, for the next picture
    uo_rasterview io_frontview;               // what io_front was drawn with
    bool ib_inflight = false;                 // a picture is under way
    bool ib_fresh = false;                    // the next paint shows a picture just made
    // A World that stands still for gi_idlems gives back the copy and the
    // spare buffer, which a running World keeps from frame to frame.
    static constexpr int gi_idlems = 2000;
    QTimer io_idle;
    void idle();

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
