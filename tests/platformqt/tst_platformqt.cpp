// The Qt adapter: the canvas widget (mouse and keys in twips, size, painting
// and its frame cap), the clocks and the adapter that asks the user.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

#include "platform/qt/uo_ask.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_clock.h"
#include "platform/qt/uo_testask.h"
#include "platform/qt/uo_testclock.h"
#include "platform/twips.h"

using namespace flumo;

// Sends mouse and key events to a real canvas widget and reads back its signals, paint counter and
// pixels, then runs the scripted and the real clock and ask adapters through uf_clock() and
// uf_ask(). The twips per pixel, the clock and the ask adapter are global: init() sets the first,
// and cleanup() resets all three, so tests leave the removal of their local adapters to it. Tests
// of real dialogs must arm their answer before the call that blocks. The two declarations here let
// the enums serve as table columns.
Q_DECLARE_METATYPE(flumo::ge_buttons)
Q_DECLARE_METATYPE(flumo::ge_answer)

namespace {

// Twips per pixel for these tests: unequal across and down, so a swapped or
// forgotten factor shows.
constexpr float gd_tppx = 12.0f;
// Pixel (10, 20) becomes 120 and 200 twips; with the factors swapped it would be 100 and 240.
constexpr float gd_tppy = 10.0f;

// A window holding a canvas widget away from its corner, so that points
// outside the widget but inside the window exist on every side.
struct uo_window {
    QWidget io_top;
    uo_canvaswidget* io_widget = nullptr;
    uo_canvas io_canvas;
    uo_window() {
        io_top.resize(400, 300);
        io_widget = new uo_canvaswidget(&io_top);
        io_widget->setGeometry(50, 40, 200, 150);
        io_widget->setcanvas(&io_canvas);
    }
    // Members are destroyed in reverse order, so io_canvas goes before io_top, which would delete
    // its child only after that. Deleting the widget here also takes it off its parent's list, so
    // it is not deleted twice.
    ~uo_window() { delete io_widget; } // before the canvas it shows
    // Must succeed before press(), release() or move(): a top-level widget has no QWindow until it
    // is shown, and uf_window() is null till then. False means that the wait timed out.
    bool show() {
        io_top.show();
        return QTest::qWaitForWindowExposed(&io_top);
    }
    // Mouse events go to the window, as the window system sends them, so
    // that Qt picks the widget that receives them; positions are the
    // widget's own pixels.
    QWindow* uf_window() const { return io_top.windowHandle(); }
    // Adds the widget's offset of (50, 40). The widget's pixel (-30, 60) is (20, 100) in the
    // window, and (-120, -60) is (-70, -20), outside it.
    QPoint uf_at(QPoint ao_pos) const { return io_widget->mapTo(&io_top, ao_pos); }
    void press(Qt::MouseButton ae_button, Qt::KeyboardModifiers ae_mod, QPoint ao_pos) const {
        QTest::mousePress(uf_window(), ae_button, ae_mod, uf_at(ao_pos));
    }
    void release(Qt::MouseButton ae_button, Qt::KeyboardModifiers ae_mod, QPoint ao_pos) const {
        QTest::mouseRelease(uf_window(), ae_button, ae_mod, uf_at(ao_pos));
    }
    // No button is passed. After press() QtTest still counts the button as held, which is how a
    // drag reports button 1 in its moves.
    void move(QPoint ao_pos) const { QTest::mouseMove(uf_window(), uf_at(ao_pos)); }
};

// Runs ao_act on the next modal widget as soon as it is shown.
void onmodal(std::function<void(QWidget*)> ao_act) {
    // A dialog's exec() blocks its caller, so the action has to come from a timer that fires
    // inside the dialog's own event loop. Call this before the blocking call, and let ao_act end
    // the dialog, or that call does not return. The timer keeps polling until a modal widget turns
    // up, so each call needs one to follow.
    auto* lo_timer = new QTimer;
    lo_timer->setInterval(10);
    QObject::connect(lo_timer, &QTimer::timeout, [lo_timer, ao_act] {
        if (QWidget* lo_modal = QApplication::activeModalWidget()) {
            // Stopped before the action runs, because the action may start an event loop of its
            // own and a further tick would run it again on the dialog nested there. deleteLater()
            // waits until control is back in the present loop, so the timer and this lambda
            // outlive the action.
            lo_timer->stop();
            lo_timer->deleteLater();
            ao_act(lo_modal);
        }
    });
    lo_timer->start();
}

} // namespace

class tst_platformqt : public QObject {
    Q_OBJECT

  private slots:
    void init() { settwipsperpixel(gd_tppx, gd_tppy); }
    // QtTest calls this after every row, passed or failed. The null pointers bring the program's
    // own clock and ask adapter back; the tests of the real ones rely on that, since the scripted
    // ones live on the stack of the test that installed them.
    void cleanup() {
        settwipsperpixel(15.0f, 15.0f);
        setask(nullptr);
        setclock(nullptr);
    }

    void mousebuttons_data();
    void mousebuttons();
    void dragleavingthewidget_data();
    void dragleavingthewidget();
    void movewithoutbutton();
    void doubleclick();
    void keys_data();
    void keys();
    void focusonclick();
    void sizefollowswidget();
    void paintsonceperframe();
    void paintsthecanvas();
    void paintafterpartialpaint();
    void layersonscreenonly();

    void testclock();
    void realclock();
    void doeventsdeletes();

    void testaskmessages_data();
    void testaskmessages();
    void testaskfilesdialogsbeep();
    void testaskpopup();
    void realmessage_data();
    void realmessage();
    void realfilechooser();
    void realsavechooser();
    void realsavechooserfilter_data();
    void realsavechooserfilter();
    void realpopupanddialog();
};

// ---- mouse and keys ------------------------------------------------------------

void tst_platformqt::mousebuttons_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("shift");
    // Both codes are made of bits: 1, 2 and 4 for the left, right and middle button, and 1, 2 and
    // 4 for Shift, Ctrl and Alt. All three keys together give 1 + 2 + 4 = 7.
    QTest::newRow("left") << Qt::LeftButton << Qt::KeyboardModifiers{} << 1 << 0;
    QTest::newRow("right with Shift")
        << Qt::RightButton << Qt::KeyboardModifiers{Qt::ShiftModifier} << 2 << 1;
    QTest::newRow("middle with Ctrl")
        << Qt::MiddleButton << Qt::KeyboardModifiers{Qt::ControlModifier} << 4 << 2;
    QTest::newRow("left with Alt")
        << Qt::LeftButton << Qt::KeyboardModifiers{Qt::AltModifier} << 1 << 4;
    QTest::newRow("right with all three")
        << Qt::RightButton
        << Qt::KeyboardModifiers{Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier} << 2
        << 7;
}

void tst_platformqt::mousebuttons() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, code);
    QFETCH(int, shift);
    uo_window lo_w;
    QVERIFY(lo_w.show());
    QSignalSpy lo_down(lo_w.io_widget, &uo_canvaswidget::MouseDown);
    QSignalSpy lo_up(lo_w.io_widget, &uo_canvaswidget::MouseUp);
    lo_w.press(button, modifiers, QPoint(10, 20));
    lo_w.release(button, modifiers, QPoint(31, 7));
    QCOMPARE(lo_down.size(), 1);
    QCOMPARE(lo_down[0], (QVariantList{code, shift, 120.0, 200.0}));
    QCOMPARE(lo_up.size(), 1);
    // 31 * 12 = 372 and 7 * 10 = 70. Press and release use different points, so a release that
    // reported the place of the press would fail.
    QCOMPARE(lo_up[0], (QVariantList{code, shift, 372.0, 70.0}));
}

void tst_platformqt::dragleavingthewidget_data() {
    QTest::addColumn<QPoint>("outside"); // in the widget's pixels
    QTest::newRow("left of it, in the window") << QPoint(-30, 60);
    QTest::newRow("below it, in the window") << QPoint(100, 200);
    QTest::newRow("outside the window") << QPoint(-120, -60);
}

void tst_platformqt::dragleavingthewidget() {
    QFETCH(QPoint, outside);
    uo_window lo_w;
    QVERIFY(lo_w.show());
    QSignalSpy lo_move(lo_w.io_widget, &uo_canvaswidget::MouseMove);
    QSignalSpy lo_up(lo_w.io_widget, &uo_canvaswidget::MouseUp);
    // Qt sends the moves and the release to the widget that took the press, wherever the pointer
    // is, so the press must fall inside. Positions outside are passed on unclipped: (-30, 60)
    // arrives as -360 and 600.
    lo_w.press(Qt::LeftButton, {}, QPoint(5, 5));
    lo_w.move(outside);
    lo_w.release(Qt::LeftButton, {}, outside);
    const double ld_x = outside.x() * gd_tppx;
    const double ld_y = outside.y() * gd_tppy;
    // How many moves arrive is left open and only the last one is compared, while the release has
    // to come exactly once.
    QVERIFY(!lo_move.isEmpty());
    QCOMPARE(lo_move.last(), (QVariantList{1, 0, ld_x, ld_y}));
    QCOMPARE(lo_up.size(), 1);
    QCOMPARE(lo_up[0], (QVariantList{1, 0, ld_x, ld_y}));
}

void tst_platformqt::movewithoutbutton() {
    uo_window lo_w;
    QVERIFY(lo_w.show());
    QSignalSpy lo_move(lo_w.io_widget, &uo_canvaswidget::MouseMove);
    lo_w.move(QPoint(40, 30));
    // Qt delivers moves without a button only to a widget with mouse tracking on; without it no
    // signal would come at all.
    QVERIFY(!lo_move.isEmpty());
    QCOMPARE(lo_move.last(), (QVariantList{0, 0, 480.0, 300.0}));
}

void tst_platformqt::doubleclick() {
    uo_window lo_w;
    QVERIFY(lo_w.show());
    QStringList lo_seen;
    QObject::connect(
        lo_w.io_widget, &uo_canvaswidget::MouseDown,
        [&](int ai_b, int, double, double) { lo_seen << QStringLiteral("down %1").arg(ai_b); });
    QObject::connect(lo_w.io_widget, &uo_canvaswidget::MouseUp, [&](int ai_b, int, double, double) {
        lo_seen << QStringLiteral("up %1").arg(ai_b);
    });
    QObject::connect(lo_w.io_widget, &uo_canvaswidget::DblClick, [&] { lo_seen << "dblclick"; });
    // Two presses in quick succession: Qt makes the second one a double click.
    QTest::mouseDClick(lo_w.uf_window(), Qt::LeftButton, {}, lo_w.uf_at(QPoint(20, 20)));
    // The second press comes as DblClick instead of a second MouseDown, but its release is still a
    // MouseUp, so two releases stand against one press.
    QCOMPARE(lo_seen, (QStringList{"down 1", "up 1", "dblclick", "up 1"}));
}

void tst_platformqt::keys_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("code"); // 0: no KeyPress
    QTest::newRow("Esc") << Qt::Key_Escape << Qt::KeyboardModifiers{} << 27;
    QTest::newRow("Enter") << Qt::Key_Return << Qt::KeyboardModifiers{} << 13;
    // The keypad's Enter has a key code and a modifier of its own, yet it must give the same 13 as
    // the main one.
    QTest::newRow("keypad Enter") << Qt::Key_Enter << Qt::KeyboardModifiers{Qt::KeypadModifier}
                                  << 13;
    QTest::newRow("a") << Qt::Key_A << Qt::KeyboardModifiers{} << int('a');
    QTest::newRow("F1 has no character") << Qt::Key_F1 << Qt::KeyboardModifiers{} << 0;
}

void tst_platformqt::keys() {
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, code);
    uo_window lo_w;
    QVERIFY(lo_w.show());
    QSignalSpy lo_keys(lo_w.io_widget, &uo_canvaswidget::KeyPress);
    // Sent straight to the widget, so the result does not hang on which widget has the focus;
    // focusonclick() looks at that.
    QTest::keyClick(lo_w.io_widget, key, modifiers);
    if (code == 0) {
        QVERIFY(lo_keys.isEmpty());
    } else {
        QCOMPARE(lo_keys.size(), 1);
        QCOMPARE(lo_keys[0][0].toInt(), code);
    }
}

void tst_platformqt::focusonclick() {
    uo_window lo_w;
    auto* lo_edit = new QLineEdit(&lo_w.io_top);
    lo_edit->setGeometry(260, 10, 100, 24);
    QVERIFY(lo_w.show());
    // A widget has the focus only while its window is active, so the window comes first. The line
    // edit then takes the focus, which makes the click the one thing that can move it to the
    // canvas widget.
    QApplication::setActiveWindow(&lo_w.io_top);
    lo_edit->setFocus();
    QTRY_VERIFY(lo_edit->hasFocus());
    QTest::mouseClick(lo_w.io_widget, Qt::LeftButton, {}, QPoint(30, 30));
    QTRY_VERIFY(lo_w.io_widget->hasFocus());
}

// ---- size and painting ---------------------------------------------------------

void tst_platformqt::sizefollowswidget() {
    uo_window lo_w;
    // The canvas takes the widget's size when it is set on the widget.
    uo_canvas lo_other;
    // The window is not shown yet, so no resize event has reached the widget and the size must
    // come from setcanvas() itself: 200 * 12 = 2400 wide and 150 * 10 = 1500 high.
    lo_w.io_widget->setcanvas(&lo_other);
    QCOMPARE(lo_other.Width(), 200 * gd_tppx);
    QCOMPARE(lo_other.Height(), 150 * gd_tppy);
    // lo_other is destroyed before lo_w at the end of the test, so the widget has to be back on
    // its own canvas by then.
    lo_w.io_widget->setcanvas(&lo_w.io_canvas);
    QVERIFY(lo_w.show());
    lo_w.io_widget->resize(321, 123);
    // 321 * 12 = 3852 and 123 * 10 = 1230. The wait is on the width alone; the height must have
    // changed in the same step.
    QTRY_COMPARE(lo_w.io_canvas.Width(), 321 * gd_tppx);
    QCOMPARE(lo_w.io_canvas.Height(), 123 * gd_tppy);
    // The canvas no longer shown does not follow.
    QCOMPARE(lo_other.Width(), 200 * gd_tppx);
}

// A World running flat out changes the canvas in every step and dispatches
// events after every step; the widget paints on its frame timer only.
void tst_platformqt::paintsonceperframe() {
    uo_window lo_w;
    const std::int32_t li_circle = lo_w.io_canvas.uf_addcircle("m0");
    lo_w.io_canvas.setcirclebox(li_circle, 0, 0, 100, 100);
    lo_w.io_canvas.setcirclevisible(li_circle, true);
    QVERIFY(lo_w.show());
    // The first picture after showing has to be finished here, or it would count among the paints
    // measured below.
    QTRY_VERIFY(!lo_w.io_canvas.uf_changed());

    // Thousands of changes within one turn of the event loop: no paint yet,
    // then exactly one that takes them all.
    std::int64_t li_paints = lo_w.io_widget->uf_paints();
    for (int li = 0; li < 5000; ++li) {
        // The remainder makes each position differ from the one before, so no step sets a value
        // that is already there.
        lo_w.io_canvas.setcirclepos(li_circle, static_cast<float>(li % 200), 0);
    }
    QCOMPARE(lo_w.io_widget->uf_paints(), li_paints);
    QTRY_VERIFY(!lo_w.io_canvas.uf_changed());
    QCOMPARE(lo_w.io_widget->uf_paints(), li_paints + 1);

    // A loop of steps, one change and one dispatch each: paints stay at one
    // per frame however many steps there are, and do happen while it runs.
    li_paints = lo_w.io_widget->uf_paints();
    std::int64_t li_steps = 0;
    QElapsedTimer lo_clock;
    lo_clock.start();
    while (lo_clock.elapsed() < 300) {
        lo_w.io_canvas.setcirclepos(li_circle, static_cast<float>(li_steps % 200), 0);
        DoEvents();
        ++li_steps;
    }
    // The paints are counted before the time is read, so a delay between the two lines can only
    // raise the limit below and not fail the test.
    const std::int64_t li_painted = lo_w.io_widget->uf_paints() - li_paints;
    // One paint for each full interval, and one more for a frame already due when the clock
    // started. The division takes the interval to be in milliseconds, as elapsed() is.
    const std::int64_t li_frames = lo_clock.elapsed() / uo_canvaswidget::gi_frameinterval + 1;
    // A frame timer starved by the steady dispatching would leave this at 0, which the upper limit
    // alone would let pass.
    QVERIFY2(li_painted >= 2, qPrintable(QString::number(li_painted)));
    QVERIFY2(li_painted <= li_frames,
             qPrintable(QStringLiteral("%1 paints in %2 frames").arg(li_painted).arg(li_frames)));
    // Without more steps than paints the upper limit would show nothing about the frame cap.
    QVERIFY(li_steps > li_painted);

    // paintnow paints at once.
    li_paints = lo_w.io_widget->uf_paints();
    // No event is dispatched between this call and the comparison, so the paint must be done when
    // it returns.
    lo_w.io_widget->paintnow();
    QCOMPARE(lo_w.io_widget->uf_paints(), li_paints + 1);
}

// Geometry in twips lands on the right pixels; lines lie under circles;
// invisible and removed objects are not drawn.
void tst_platformqt::paintsthecanvas() {
    // The widget is never shown: paintcanvas() draws through the painter it is given, here into an
    // image, so the pixels do not come from a window.
    uo_canvaswidget lo_widget;
    uo_canvas lo_canvas;
    lo_widget.resize(100, 100);
    lo_widget.setcanvas(&lo_canvas);
    const std::int32_t li_line = lo_canvas.uf_addline("s0");
    lo_canvas.setlineends(li_line, 0, 50 * gd_tppy, 100 * gd_tppx, 50 * gd_tppy); // y = 50 px
    lo_canvas.setlinecolour(li_line, uo_rgb{0, 0, 255});
    lo_canvas.setlinestyle(li_line, 1, true);
    const std::int32_t li_hidden = lo_canvas.uf_addline("s1");
    // The colour is left unset and the last argument below makes the line invisible. It runs down
    // x = 70, so white at (70, 80) shows that it was skipped.
    lo_canvas.setlineends(li_hidden, 70 * gd_tppx, 0, 70 * gd_tppx, 100 * gd_tppy); // x = 70 px
    lo_canvas.setlinestyle(li_hidden, 1, false);
    const std::int32_t li_circle = lo_canvas.uf_addcircle("m0");
    // In twips this is left 240, top 400, width 240 and height 200, which is pixels 20 to 40
    // across and 40 to 60 down. The centre (30, 50) lies on the blue line, so its colour tells
    // which of the two was drawn last.
    lo_canvas.setcirclebox(li_circle, 20 * gd_tppx, 40 * gd_tppy, 20 * gd_tppx, 20 * gd_tppy);
    lo_canvas.setcirclecolours(li_circle, gc_red, gc_black);
    lo_canvas.setcirclevisible(li_circle, true);
    const std::int32_t li_gone = lo_canvas.uf_addcircle("m1");
    // Centred on pixel (70, 20), which is white below only if the removal keeps the circle out of
    // the picture.
    lo_canvas.setcirclebox(li_gone, 60 * gd_tppx, 10 * gd_tppy, 20 * gd_tppx, 20 * gd_tppy);
    lo_canvas.setcirclevisible(li_gone, true);
    QVERIFY(lo_canvas.uf_remove("m1"));

    QImage lo_image(100, 100, QImage::Format_RGB32);
    // Green is used by nothing else here, so the white read at (5, 5) must have been painted by
    // paintcanvas() and was not there before.
    lo_image.fill(Qt::green);
    {
        // The painter lives in its own block so that it has ended before the pixels are read.
        QPainter lo_painter(&lo_image);
        lo_widget.paintcanvas(lo_painter, lo_image.rect());
    }
    QCOMPARE(lo_image.pixelColor(5, 5), QColor(Qt::white));
    QCOMPARE(lo_image.pixelColor(80, 50), QColor(0, 0, 255)); // the line
    QCOMPARE(lo_image.pixelColor(30, 50), QColor(Qt::red));   // circle over the line
    // Its border at the top, drawn smooth: nearly black.
    QVERIFY(qRed(lo_image.pixel(30, 40)) < 64 && qGreen(lo_image.pixel(30, 40)) < 64);
    QCOMPARE(lo_image.pixelColor(70, 80), QColor(Qt::white)); // the invisible line
    QCOMPARE(lo_image.pixelColor(70, 20), QColor(Qt::white)); // the removed circle
}

// The window's layers lie under and over the World on screen, and never in
// a picture of the canvas.
void tst_platformqt::layersonscreenonly() {
    uo_canvaswidget lo_widget;
    uo_canvas lo_canvas;
    lo_widget.resize(100, 100);
    lo_widget.setcanvas(&lo_canvas);
    const std::int32_t li_circle = lo_canvas.uf_addcircle("m0");
    lo_canvas.setcirclebox(li_circle, 20 * gd_tppx, 40 * gd_tppy, 20 * gd_tppx, 20 * gd_tppy);
    lo_canvas.setcirclecolours(li_circle, gc_red, gc_black);
    lo_canvas.setcirclevisible(li_circle, true);
    QColor lo_ground = Qt::yellow;
    // The layer holds lo_ground by reference: the new colour set further down shows at the next
    // paint without adding the layer again.
    lo_widget.addlayer(uo_canvaswidget::ge_layer::behind, [&](QPainter& ao_p) {
        ao_p.fillRect(QRectF(lo_widget.uf_pixelat(0, 0), lo_widget.uf_pixelat(100 * gd_tppx, 100 * gd_tppy)),
                      lo_ground);
    });
    lo_widget.addlayer(uo_canvaswidget::ge_layer::above, [&](QPainter& ao_p) {
        // Starts at pixel (25, 45) and covers 25 to 28 across and 45 to 48 down. That is inside
        // the circle, so (26, 46) tells the layer from the World, while (35, 50) stays clear of
        // the square and shows the circle.
        ao_p.fillRect(QRectF(lo_widget.uf_pixelat(25 * gd_tppx, 45 * gd_tppy), QSizeF(4, 4)), Qt::blue);
    });

    // grab() goes through the widget's paint event and so takes in the layers; the direct call to
    // paintcanvas() further down does not.
    const QImage lo_screen = lo_widget.grab().toImage();
    QCOMPARE(lo_screen.pixelColor(5, 5), QColor(Qt::yellow));  // behind the World
    QCOMPARE(lo_screen.pixelColor(35, 50), QColor(Qt::red));   // the World over it
    QCOMPARE(lo_screen.pixelColor(26, 46), QColor(Qt::blue));  // over the World
    // What lies behind changes with the layer's update(), though the World
    // did not.
    lo_ground = Qt::cyan;
    lo_widget.update();
    QCOMPARE(lo_widget.grab().toImage().pixelColor(5, 5), QColor(Qt::cyan));

    QImage lo_picture(100, 100, QImage::Format_RGB32);
    {
        QPainter lo_painter(&lo_picture);
        lo_widget.paintcanvas(lo_painter, lo_picture.rect());
    }
    // The two pixels that the layers coloured on screen: the ground is white again, and (26, 46)
    // shows the red of the circle.
    QCOMPARE(lo_picture.pixelColor(5, 5), QColor(Qt::white));
    QCOMPARE(lo_picture.pixelColor(26, 46), QColor(Qt::red));
}

// A paint of part of the widget (a menu closing over it) shows the picture
// there is and makes none: the changes stay pending and a whole picture
// follows.
void tst_platformqt::paintafterpartialpaint() {
    uo_window lo_w;
    QVERIFY(lo_w.show());
    QTRY_VERIFY(!lo_w.io_canvas.uf_changed());
    // Waits for uf_painting() as well as for the changes, so that the counter is at rest when it
    // is read.
    QTRY_VERIFY(!lo_w.io_widget->uf_painting());
    const std::int64_t li_paints = lo_w.io_widget->uf_paints();
    lo_w.io_canvas.uf_addcircle("m0");
    // repaint() paints before it returns, so the next two lines see what this small paint did
    // without any turn of the event loop.
    lo_w.io_widget->repaint(QRect(0, 0, 10, 10));
    QCOMPARE(lo_w.io_widget->uf_paints(), li_paints);
    QVERIFY(lo_w.io_canvas.uf_changed());
    QTRY_VERIFY(!lo_w.io_canvas.uf_changed());
    QCOMPARE(lo_w.io_widget->uf_paints(), li_paints + 1);
}

// ---- clocks --------------------------------------------------------------------

void tst_platformqt::testclock() {
    uo_testclock lo_clock;
    setclock(&lo_clock);
    QCOMPARE(&uf_clock(), &lo_clock);
    QStringList lo_seen;
    lo_clock.io_ondispatch = [&] {
        lo_seen << QStringLiteral("hook at %1").arg(lo_clock.uf_now());
    };
    // A queued call runs only when events are dispatched, so its place in lo_seen shows when
    // dispatchuntil() handles them.
    QMetaObject::invokeMethod(
        this, [&] { lo_seen << "posted"; }, Qt::QueuedConnection);

    // This call handles the posted event, runs the hook at time 0 and then sets the time to 1000.
    // The second call, for 400, runs the hook at 1000 and leaves the time alone, which makes two
    // dispatches in all.
    lo_clock.dispatchuntil(1000);
    QCOMPARE(lo_clock.uf_now(), std::int64_t{1000});
    // A deadline already past leaves the time where it is.
    lo_clock.dispatchuntil(400);
    QCOMPARE(lo_clock.uf_now(), std::int64_t{1000});
    QCOMPARE(lo_clock.ii_dispatches, std::int64_t{2});
    // Pending events first, then the hook, before the time moves on.
    QCOMPARE(lo_seen, (QStringList{"posted", "hook at 0", "hook at 1000"}));

    setclock(nullptr);
    QVERIFY(&uf_clock() != &lo_clock);
}

void tst_platformqt::realclock() {
    uo_clock& lo_clock = uf_clock();
    bool lb_posted = false;
    QMetaObject::invokeMethod(
        this, [&] { lb_posted = true; }, Qt::QueuedConnection);
    // The deadline is already past, and the waiting events must be handled even so; a caller that
    // runs late still gets them.
    lo_clock.dispatchuntil(lo_clock.uf_now() - 1);
    QVERIFY(lb_posted);

    // Waiting for a deadline handles the events that come meanwhile and
    // returns no sooner than the deadline.
    bool lb_timer = false;
    QTimer::singleShot(5, [&] { lb_timer = true; });
    // Has to lie later than the 5 ms timer, or the wait could end before the timer fires.
    const std::int64_t li_deadline = lo_clock.uf_now() + 30'000'000;
    lo_clock.dispatchuntil(li_deadline);
    QVERIFY(lo_clock.uf_now() >= li_deadline);
    QVERIFY(lb_timer);
}

void tst_platformqt::doeventsdeletes() {
    // A QPointer does not own its object and turns null when the object is deleted, so it can be
    // asked afterwards.
    QPointer<QObject> lo_object = new QObject;
    lo_object->deleteLater();
    // A plain processEvents() leaves deletions posted at its own loop level waiting. DoEvents()
    // has to carry them out as well, or objects would pile up through a long loop of steps.
    DoEvents();
    QVERIFY(lo_object.isNull());
}

// ---- asking --------------------------------------------------------------------

void tst_platformqt::testaskmessages_data() {
    QTest::addColumn<ge_buttons>("buttons");
    QTest::addColumn<ge_answer>("unscripted");
    QTest::newRow("OK") << ge_buttons::ok << ge_answer::ok;
    // Cancel is the answer although the box has no such button, which matches the real box left
    // with Esc in realmessage_data().
    QTest::newRow("Yes, No") << ge_buttons::yesno << ge_answer::cancel;
    QTest::newRow("Yes, No, Cancel") << ge_buttons::yesnocancel << ge_answer::cancel;
}

void tst_platformqt::testaskmessages() {
    QFETCH(ge_buttons, buttons);
    QFETCH(ge_answer, unscripted);
    uo_testask lo_ask;
    setask(&lo_ask);
    QCOMPARE(&uf_ask(), &lo_ask);
    // One answer for two questions: the first call uses it up and the second finds none and gets
    // the fallback. The script is not checked against the buttons, so yes comes back even in the
    // row that offers OK alone.
    lo_ask.io_answers = {ge_answer::yes};
    QCOMPARE(uf_ask().uf_message(nullptr, "first?", "Flumo!", buttons, true), ge_answer::yes);
    QCOMPARE(uf_ask().uf_message(nullptr, "second", "Flumo! Error", buttons, false), unscripted);
    QCOMPARE(lo_ask.io_messages.size(), std::size_t{2});
    QCOMPARE(lo_ask.io_messages[0].is_text, QStringLiteral("first?"));
    QCOMPARE(lo_ask.io_messages[0].is_title, QStringLiteral("Flumo!"));
    QCOMPARE(lo_ask.io_messages[0].ie_buttons, buttons);
    QVERIFY(lo_ask.io_messages[0].ib_exclamation);
    QCOMPARE(lo_ask.io_messages[1].is_title, QStringLiteral("Flumo! Error"));
    QVERIFY(!lo_ask.io_messages[1].ib_exclamation);
}

void tst_platformqt::testaskfilesdialogsbeep() {
    uo_testask lo_ask;
    setask(&lo_ask);
    // One path for two choosers: the save chooser takes it, and the open chooser gets an empty
    // string, the same as from a real chooser closed without a choice.
    lo_ask.io_files = {"/tmp/a.flm"};
    QCOMPARE(uf_ask().uf_savefile(nullptr, "Save", "F (*.flm)", "/tmp/start.flm", "flm"),
             QStringLiteral("/tmp/a.flm"));
    QCOMPARE(uf_ask().uf_openfile(nullptr, "Open", "F (*.flm)", ""), QString());
    QCOMPARE(lo_ask.io_choosers.size(), std::size_t{2});
    QVERIFY(lo_ask.io_choosers[0].ib_save);
    QCOMPARE(lo_ask.io_choosers[0].is_start, QStringLiteral("/tmp/start.flm"));
    QCOMPARE(lo_ask.io_choosers[0].is_suffix, QStringLiteral("flm"));
    QVERIFY(!lo_ask.io_choosers[1].ib_save);
    QCOMPARE(lo_ask.io_choosers[1].is_title, QStringLiteral("Open"));

    QDialog lo_dialog;
    QDialog* lo_given = nullptr;
    // The hook stands in for the user, and what it returns becomes the result of uf_exec(). It
    // serves one dialog; the next call finds none and returns 0, the value of QDialog::Rejected.
    // Both dialogs are recorded by class name and neither is shown.
    lo_ask.io_ondialog.push_back([&](QDialog* ao_dialog) {
        lo_given = ao_dialog;
        return 7;
    });
    QCOMPARE(uf_ask().uf_exec(&lo_dialog), 7);
    QCOMPARE(lo_given, &lo_dialog);
    QCOMPARE(uf_ask().uf_exec(&lo_dialog), 0);
    QCOMPARE(lo_ask.io_dialogs, (std::vector<QString>{"QDialog", "QDialog"}));
    QVERIFY(!lo_dialog.isVisible());

    uf_ask().beep();
    uf_ask().beep();
    QCOMPARE(lo_ask.ii_beeps, 2);
}

void tst_platformqt::testaskpopup() {
    uo_testask lo_ask;
    setask(&lo_ask);
    QMenu lo_menu;
    QAction* lo_add = lo_menu.addAction("Add &Mass");
    lo_menu.addSeparator();
    QAction* lo_remove = lo_menu.addAction("&Remove Mass");
    lo_remove->setEnabled(false);
    QStringList lo_ran;
    QObject::connect(lo_add, &QAction::triggered, [&] { lo_ran << "add"; });
    QObject::connect(lo_remove, &QAction::triggered, [&] { lo_ran << "remove"; });

    // An item can be named with or without its ampersand: "Add Mass" finds "Add &Mass". The
    // choices are taken in order, one for each popup, so the third popup below has none.
    lo_ask.choose("Add Mass");
    lo_ask.choose("&Remove Mass");
    uf_ask().popup(&lo_menu, QPoint(3, 4));
    QCOMPARE(lo_ran, QStringList{"add"}); // handlers ran before popup returned
    uf_ask().popup(&lo_menu, QPoint(5, 6));
    QCOMPARE(lo_ran, QStringList{"add"});   // a disabled item cannot be chosen
    uf_ask().popup(&lo_menu, QPoint(7, 8)); // unscripted: dismissed
    QCOMPARE(lo_ran, QStringList{"add"});

    QCOMPARE(lo_ask.io_popups.size(), std::size_t{3});
    QCOMPARE(lo_ask.io_popups[1].io_globalpos, QPoint(5, 6));
    // The separator is an action of the menu too, but it is left out of the record: three entries,
    // two items.
    QCOMPARE(lo_ask.io_popups[0].io_items.size(), std::size_t{2});
    QCOMPARE(lo_ask.io_popups[0].io_items[0].is_text, QStringLiteral("Add &Mass"));
    QVERIFY(lo_ask.io_popups[0].io_items[0].ib_enabled);
    QVERIFY(!lo_ask.io_popups[0].io_items[1].ib_enabled);
}

void tst_platformqt::realmessage_data() {
    QTest::addColumn<ge_buttons>("buttons");
    QTest::addColumn<bool>("exclamation");
    QTest::addColumn<QString>("press"); // button text; empty: Esc; "CLOSE": the window closed
    QTest::addColumn<int>("count");
    QTest::addColumn<ge_answer>("answer");
    QTest::newRow("OK") << ge_buttons::ok << false << "" << 1 << ge_answer::ok;
    QTest::newRow("OK: closed") << ge_buttons::ok << false << "CLOSE" << 1 << ge_answer::ok;
    // The text must carry the ampersand, as the button's own text does. A plain "No" would match
    // no button, and the test would press Esc instead.
    QTest::newRow("Yes, No: No") << ge_buttons::yesno << true << "&No" << 2 << ge_answer::no;
    QTest::newRow("Yes, No: Yes") << ge_buttons::yesno << true << "&Yes" << 2 << ge_answer::yes;
    // Backing out is not No: the caller must be able to abandon its command.
    QTest::newRow("Yes, No: Esc") << ge_buttons::yesno << true << "" << 2 << ge_answer::cancel;
    QTest::newRow("Yes, No: closed")
        << ge_buttons::yesno << true << "CLOSE" << 2 << ge_answer::cancel;
    QTest::newRow("Yes, No, Cancel: Yes")
        << ge_buttons::yesnocancel << true << "&Yes" << 3 << ge_answer::yes;
    QTest::newRow("Yes, No, Cancel: Esc")
        << ge_buttons::yesnocancel << false << "" << 3 << ge_answer::cancel;
    QTest::newRow("Yes, No, Cancel: closed")
        << ge_buttons::yesnocancel << false << "CLOSE" << 3 << ge_answer::cancel;
}

void tst_platformqt::realmessage() {
    QFETCH(ge_buttons, buttons);
    QFETCH(bool, exclamation);
    QFETCH(QString, press);
    QFETCH(int, count);
    QFETCH(ge_answer, answer);
    QString ls_title, ls_text;
    // Starting values that no row expects: if the action meets no message box, the count and the
    // icon fail below.
    int li_buttons = -1;
    QMessageBox::Icon le_icon = QMessageBox::Information;
    // Runs while uf_message() is still blocked. What the box shows is copied into locals here,
    // because it can be reached only while it is up, and compared after the call has returned.
    onmodal([&](QWidget* ao_modal) {
        auto* lo_box = qobject_cast<QMessageBox*>(ao_modal);
        if (!lo_box) {
            // Anything else that is modal is closed as well, so that the blocked call comes back
            // and the test fails instead of hanging.
            ao_modal->close();
            return;
        }
        ls_title = lo_box->windowTitle();
        ls_text = lo_box->text();
        li_buttons = static_cast<int>(lo_box->buttons().size());
        le_icon = lo_box->icon();
        QAbstractButton* lo_press = nullptr;
        for (QAbstractButton* lo_b : lo_box->buttons()) {
            if (lo_b->text() == press) {
                lo_press = lo_b;
            }
        }
        if (lo_press) {
            lo_press->click();
        } else if (press == "CLOSE") {
            lo_box->close();
        } else {
            // Where a real key goes: the widget with the focus, a button.
            QWidget* lo_focus = lo_box->focusWidget();
            QTest::keyClick(lo_focus ? lo_focus : lo_box, Qt::Key_Escape);
        }
    });
    const ge_answer le_got = uf_ask().uf_message(nullptr, "Do you wish to save this World?",
                                                 "Flumo!", buttons, exclamation);
    QCOMPARE(le_got, answer);
    QCOMPARE(ls_title, QStringLiteral("Flumo!"));
    QCOMPARE(ls_text, QStringLiteral("Do you wish to save this World?"));
    QCOMPARE(li_buttons, count);
    QCOMPARE(le_icon, exclamation ? QMessageBox::Warning : QMessageBox::NoIcon);
}

void tst_platformqt::realfilechooser() {
    QString ls_title, ls_filter;
    QStringList lo_filters;
    onmodal([&](QWidget* ao_modal) {
        if (auto* lo_dialog = qobject_cast<QFileDialog*>(ao_modal)) {
            ls_title = lo_dialog->windowTitle();
            lo_filters = lo_dialog->nameFilters();
            ls_filter = lo_dialog->selectedNameFilter();
        }
        ao_modal->close();
    });
    // The filter text is split at ";;" into two entries with the first one selected. Closing the
    // chooser without a choice gives an empty path.
    const QString ls_path = uf_ask().uf_openfile(nullptr, "Open Flumo! World",
                                                 "Flumo! Files (*.flm);;All files (*)", "");
    QVERIFY(ls_path.isEmpty());
    QCOMPARE(ls_title, QStringLiteral("Open Flumo! World"));
    QCOMPARE(lo_filters, (QStringList{"Flumo! Files (*.flm)", "All files (*)"}));
    QCOMPARE(ls_filter, QStringLiteral("Flumo! Files (*.flm)"));
}

// The save chooser adds the suffix before its own replace question, so the
// question names the real file; No returns to the chooser, Yes gives the name
// with its suffix.
void tst_platformqt::realsavechooser() {
    QTemporaryDir lo_dir;
    QVERIFY(lo_dir.isValid());
    {
        QFile lo_old(lo_dir.filePath("world.flm"));
        // Opening for writing creates the file, and its being there is what brings up the replace
        // question.
        QVERIFY(lo_old.open(QIODevice::WriteOnly));
    }
    QStringList lo_questions;
    QString ls_suffix;
    bool lb_backinchooser = false;
    // onmodal() would not do here: the chooser itself is the active modal widget and would be
    // taken at the first tick. This timer passes over it until a message box is on top.
    const auto lf_answer = [&lo_questions](QMessageBox::StandardButton ae_button) {
        // The question is modal over the chooser, inside its accept().
        auto* lo_timer = new QTimer;
        lo_timer->setInterval(10);
        QObject::connect(lo_timer, &QTimer::timeout, [lo_timer, ae_button, &lo_questions] {
            if (auto* lo_box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                lo_timer->stop();
                lo_timer->deleteLater();
                // The text is read before the click, since the click closes the box.
                lo_questions << lo_box->text();
                lo_box->button(ae_button)->click();
            }
        });
        lo_timer->start();
    };
    onmodal([&](QWidget* ao_modal) {
        auto* lo_dialog = qobject_cast<QFileDialog*>(ao_modal);
        if (!lo_dialog) {
            ao_modal->close();
            return;
        }
        ls_suffix = lo_dialog->defaultSuffix();
        // The object name belongs to Qt's own file dialog; a chooser of the desktop would have no
        // such child.
        auto* lo_name = lo_dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(lo_name);
        lo_name->setText("world");
        // Armed before accept(), which does not return until the replace question is answered.
        lf_answer(QMessageBox::No);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // cast still reaches the chooser's own accept(), where the question is asked.
        static_cast<QDialog*>(lo_dialog)->accept(); // as the Save button does
        // Read between the two attempts: after No the chooser must still be open for the second
        // accept() to have any meaning.
        lb_backinchooser = lo_dialog->isVisible();
        lf_answer(QMessageBox::Yes);
        static_cast<QDialog*>(lo_dialog)->accept(); // as the Save button does
    });
    const QString ls_path = uf_ask().uf_savefile(
        nullptr, "Save Flumo! World", "Flumo! Files (*.flm);;All files (*)", lo_dir.path(), "flm");
    QCOMPARE(ls_suffix, QStringLiteral("flm"));
    QVERIFY(lb_backinchooser);
    QCOMPARE(lo_questions.size(), 2);
    QVERIFY2(lo_questions[0].contains("world.flm"), qPrintable(lo_questions[0]));
    QCOMPARE(QFileInfo(ls_path).absoluteFilePath(),
             QFileInfo(lo_dir.filePath("world.flm")).absoluteFilePath());
}

// A bare name gets the suffix of the filter the user picked in the chooser,
// and the caller's default under a filter for any file.
void tst_platformqt::realsavechooserfilter_data() {
    QTest::addColumn<int>("downs"); // key presses down the list of filters
    QTest::addColumn<QString>("name");
    QTest::newRow("first filter") << 0 << "pic.png";
    // One key press moves from the PNG to the SVG filter, so "pic" becomes "pic.svg" although the
    // caller passes "png". Two presses reach the filter for any file, which names no suffix, and
    // "png" applies again.
    QTest::newRow("second filter") << 1 << "pic.svg";
    QTest::newRow("any file") << 2 << "pic.png";
}

void tst_platformqt::realsavechooserfilter() {
    QFETCH(int, downs);
    QFETCH(QString, name);
    // The fresh folder holds no picture, so accept() raises no replace question, which nothing
    // here would answer.
    QTemporaryDir lo_dir;
    QVERIFY(lo_dir.isValid());
    onmodal([&](QWidget* ao_modal) {
        auto* lo_dialog = qobject_cast<QFileDialog*>(ao_modal);
        if (!lo_dialog) {
            ao_modal->close();
            return;
        }
        auto* lo_types = lo_dialog->findChild<QComboBox*>("fileTypeCombo");
        QVERIFY(lo_types);
        for (int li_i = 0; li_i < downs; ++li_i) {
            // A key press also sends the signals of a choice made by the user, which setting the
            // index from code would not all do.
            QTest::keyClick(lo_types, Qt::Key_Down); // as the user picks a filter
        }
        auto* lo_name = lo_dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(lo_name);
        lo_name->setText("pic");
        static_cast<QDialog*>(lo_dialog)->accept();
    });
    const QString ls_path = uf_ask().uf_savefile(
        nullptr, "Export Picture", "PNG Pictures (*.png);;SVG Pictures (*.svg);;All files (*)",
        lo_dir.path(), "png");
    QCOMPARE(QFileInfo(ls_path).fileName(), name);
}

void tst_platformqt::realpopupanddialog() {
    QMenu lo_menu;
    QAction* lo_add = lo_menu.addAction("Add &Mass");
    bool lb_ran = false;
    QObject::connect(lo_add, &QAction::triggered, [&] { lb_ran = true; });
    // A menu is a popup and not a modal widget, so onmodal() would not find it; a plain timer
    // fires inside the menu's event loop instead. trigger() runs the handler but leaves the menu
    // open, and close() is what lets popup() return.
    QTimer::singleShot(50, [&] {
        lo_add->trigger();
        lo_menu.close();
    });
    uf_ask().popup(&lo_menu, QPoint(20, 20));
    QVERIFY(lb_ran);

    QDialog lo_dialog;
    onmodal([](QWidget* ao_modal) {
        if (auto* lo_d = qobject_cast<QDialog*>(ao_modal)) {
            lo_d->accept();
        }
    });
    QCOMPARE(uf_ask().uf_exec(&lo_dialog), int(QDialog::Accepted));
}

// Makes a QApplication, without which no widget can be created.
QTEST_MAIN(tst_platformqt)
#include "tst_platformqt.moc"
