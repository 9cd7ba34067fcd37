// The panel layout record, the Resize layout and full-screen mode.

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "controls/uc_scroll.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/twips.h"

using namespace flumo;

namespace {

// Designed left and top of the 15 panel controls, in the record's order.
constexpr int gi_design[15][2] = {
    {240, 4800},  {240, 5040},  {240, 5280},  {8400, 4680}, {1200, 4800},
    {1200, 5040}, {1200, 5280}, {7800, 4680}, {6720, 4800}, {6720, 5040},
    {6720, 5280}, {8400, 5400}, {3000, 5760}, {4080, 5760}, {7680, 5760}};

} // namespace

// Checks where the window puts its canvas and the 15 controls below it, first as recorded at
// construction, then after resizing, at the minimum size, after InitWorld and in and out of full
// screen. Expected values come from the design table in twips, or from geometry read before the
// action and compared after it. Each test row gets a fresh window, so sizes and states do not
// carry over. Geometry that follows a show or a resize is polled, because it may settle only once
// events have run.
class tst_w_main_layout : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // The scale must be set before the window is built, since construction already turns the
        // design into pixels and fills the record.
        settwipsperpixel(15, 15);
        io_window = std::make_unique<w_main>();
    }
    void cleanup() { io_window.reset(); }

    void recordoffsets_data();
    void recordoffsets();
    void recordscalars();
    void recordotherdpi();
    void layout_data();
    void layout();
    void minimum_data();
    void minimum();
    void recordafterresize();
    void fullscreen_data();
    void fullscreen();
    void canvaskeysoutsidefullscreen();

private:
    // A failed check in here returns from the helper only; the calling test runs on and is still
    // reported as failed.
    void showwindow() {
        io_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(io_window.get()));
    }
    // Every panel control sits at its designed offset from Label1, in pixels.
    void checkpanel() {
        // Offsets are taken from Label1, so the check holds wherever the panel has been moved. The
        // divisions are exact at 15 twips per pixel: cb_close gives (7680 - 240) / 15 = 496 across
        // and (5760 - 4800) / 15 = 64 down.
        const QPoint lo_ref = io_window->Label1->pos();
        for (int li_i = 0; li_i < 15; ++li_i) {
            const QWidget* lo_control = io_window->uf_panelcontrol(li_i);
            const QPoint lo_offset((gi_design[li_i][0] - 240) / 15, (gi_design[li_i][1] - 4800) / 15);
            QCOMPARE(lo_control->pos() - lo_ref, lo_offset);
        }
    }
    std::unique_ptr<w_main> io_window;
};

void tst_w_main_layout::recordoffsets_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("control");
    QTest::addColumn<float>("dx");
    QTest::addColumn<float>("dy");
    // Both arrays follow the row order of gi_design, and the index is also the argument of
    // uf_panelcontrol, so a reordering has to be made in all of them. The offsets are the designed
    // positions less Label1's 240 and 4800; Label4, for instance, gives 8400 - 240 = 8160 and 4680
    // - 4800 = -120.
    const char* const ls_names[15] = {"Label1",        "Label2",     "Label3",  "Label4",
                                      "scroll_gravity", "scroll_drag", "scroll_k", "scroll_amp",
                                      "label_gravity", "Label_drag", "Label_k", "Label_amp",
                                      "cb_animate",    "cb_cancel",  "cb_close"};
    const float ld_offsets[15][2] = {{0, 0},      {0, 240},    {0, 480},    {8160, -120}, {960, 0},
                                     {960, 240},  {960, 480},  {7560, -120}, {6480, 0},   {6480, 240},
                                     {6480, 480}, {8160, 600}, {2760, 960},  {3840, 960}, {7440, 960}};
    for (int li_i = 0; li_i < 15; ++li_i) {
        QTest::newRow(ls_names[li_i]) << li_i << QString::fromLatin1(ls_names[li_i])
                                      << ld_offsets[li_i][0] << ld_offsets[li_i][1];
    }
}

void tst_w_main_layout::recordoffsets() {
    QFETCH(int, entry);
    QFETCH(QString, control);
    QFETCH(float, dx);
    QFETCH(float, dy);
    QCOMPARE(io_window->uf_panelcontrol(entry)->objectName(), control);
    QCOMPARE(io_window->ia_panel[entry][0], dx);
    QCOMPARE(io_window->ia_panel[entry][1], dy);
}

void tst_w_main_layout::recordscalars() {
    const w_main& lo_w = *io_window;
    QVERIFY(lo_w.ib_layoutrecorded);
    QCOMPARE(lo_w.id_refx, 240.0f);
    QCOMPARE(lo_w.id_refy, 4800.0f);
    // The right edge is Label4's: 8400 plus 65 pixels of 15 twips is 9375. The bottom is that of
    // the buttons: 5760 plus 26 * 15 is 6150.
    QCOMPARE(lo_w.id_panelright, 9375.0f);
    QCOMPARE(lo_w.id_panelbottom, 6150.0f);
    QCOMPARE(lo_w.id_gap, 225.0f);
    // Outer height: the designed client area plus the menu bar.
    const float ld_outer = 6255.0f + 15.0f * lo_w.menuBar()->sizeHint().height();
    QCOMPARE(float(lo_w.uf_outerheight()), ld_outer);
    QCOMPARE(lo_w.id_bottommargin, ld_outer - 6150.0f);
    // The 3750 is a canvas of 2175, the gap of 225 and the panel's own height of 6150 - 4800 =
    // 1350.
    QCOMPARE(lo_w.id_minheight, lo_w.id_bottommargin + 3750.0f);
    // The panel's width, 9375 - 240, is also the narrowest outer width.
    QCOMPARE(lo_w.id_minwidth, 9135.0f);
}

// At 120 DPI the same design in twips: every measure within one pixel.
void tst_w_main_layout::recordotherdpi() {
    // The window made by init was built at 15 twips per pixel, so it is dropped and a new one
    // built after the scale changes. The next init sets 15 again.
    io_window.reset();
    settwipsperpixel(12, 12);
    io_window = std::make_unique<w_main>();
    const w_main& lo_w = *io_window;
    QCOMPARE(lo_w.pb_main->geometry(), QRect(10, 0, 821, 381)); // 9855/12 = 821.25, 4575/12 = 381.25
    QCOMPARE(lo_w.cb_close->geometry(), QRect(640, 480, 65, 32)); // 390/12 = 32.5 to even
    // A single position may be off by one rounded pixel, 12 twips. Measures taken between two
    // rounded positions get twice that, 24.
    QVERIFY(qAbs(lo_w.id_refx - 240.0f) <= 12);
    QVERIFY(qAbs(lo_w.id_refy - 4800.0f) <= 12);
    QVERIFY(qAbs(lo_w.id_minwidth - 9135.0f) <= 24);
    QVERIFY(qAbs(lo_w.id_gap - 225.0f) <= 24);
    for (int li_i = 0; li_i < 15; ++li_i) {
        QVERIFY(qAbs(lo_w.ia_panel[li_i][0] - (gi_design[li_i][0] - 240)) <= 24);
        QVERIFY(qAbs(lo_w.ia_panel[li_i][1] - (gi_design[li_i][1] - 4800)) <= 24);
    }
    io_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(io_window.get()));
    QCOMPARE(io_window->centralWidget()->size(), QSize(842, 521)); // 842.5 and 521.25
}

void tst_w_main_layout::layout_data() {
    QTest::addColumn<QSize>("size"); // client width, height in pixels; empty = as opened
    // A default QSize is -1 by -1 and so not valid, which makes layout() skip its resize. The
    // designed client area is 674 by 417 pixels, so "wider" and "taller" each change one dimension
    // alone.
    QTest::newRow("as opened") << QSize();
    QTest::newRow("wider") << QSize(1000, 417);
    QTest::newRow("taller") << QSize(674, 700);
    QTest::newRow("larger") << QSize(1200, 760);
    QTest::newRow("odd") << QSize(777, 555);
}

void tst_w_main_layout::layout() {
    QFETCH(QSize, size);
    w_main& lo_w = *io_window;
    showwindow();
    const int li_menubar = lo_w.menuBar()->height();
    // The rows give the client size, while resize() sets the whole window, so the height of the
    // bars has to be added.
    if (size.isValid()) {
        // The toolbar and the status bar lie outside the client area too.
        lo_w.resize(size.width(), size.height() + li_menubar + lo_w.uf_barsize().height());
        QTRY_COMPARE(lo_w.centralWidget()->size(), size);
    }
    // Waits until the layout has followed the window; the positions read below would otherwise be
    // stale. The 16 pixels are 8 on the left and 8 on the right, 240 twips together.
    QTRY_COMPARE(lo_w.pb_main->width(), lo_w.width() - 16);
    const QSize lo_client = lo_w.centralWidget()->size();

    // The canvas: 120 twips from the left, 240 short of the outer right edge
    // (the side borders count 120), from the top to 225 twips above Label1.
    QCOMPARE(lo_w.pb_main->x(), 8);
    QCOMPARE(lo_w.pb_main->y(), 0);
    QCOMPARE(lo_w.pb_main->width(), lo_client.width() - 16);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 to get the edge. The 15
    // pixels are the gap of 225 twips.
    QCOMPARE(lo_w.pb_main->geometry().bottom() + 1 + 15, lo_w.Label1->y());
    // The panel keeps its designed distance from the bottom (105 twips)...
    QCOMPARE(lo_w.cb_close->geometry().bottom() + 1, lo_client.height() - 7);
    // ...is centred in the outer width (9135 twips wide)...
    QVERIFY(qAbs(2 * lo_w.Label1->x() + 609 - (lo_client.width() + 8)) <= 1);
    // ...and keeps its arrangement and sizes.
    checkpanel();
    QCOMPARE(lo_w.cb_close->size(), QSize(52, 26));
    QCOMPARE(lo_w.scroll_amp->size(), QSize(33, 65));
    QCOMPARE(lo_w.Label4->size(), QSize(65, 17));
    // The World's box is the canvas.
    QTRY_COMPARE(lo_w.io_canvas.Width(), 15.0f * lo_w.pb_main->width());
    QTRY_COMPARE(lo_w.io_canvas.Height(), 15.0f * lo_w.pb_main->height());
}

void tst_w_main_layout::minimum_data() {
    QTest::addColumn<bool>("withhint"); // the window's minimum size in force, else only the Resize rule
    QTest::newRow("window minimum") << true;
    QTest::newRow("Resize correction") << false;
}

void tst_w_main_layout::minimum() {
    QFETCH(bool, withhint);
    w_main& lo_w = *io_window;
    showwindow();
    if (!withhint) {
        // With the limit lifted Qt accepts 100 by 100, so the window has to grow back by its own
        // resize handling. In the other row Qt already holds the size at the minimum.
        lo_w.setMinimumSize(0, 0);
    }
    lo_w.resize(100, 100);
    // 9135 twips outer, less the side borders; the canvas 2175 twips high.
    QTRY_COMPARE(lo_w.width(), 601);
    QTRY_COMPARE(lo_w.pb_main->height(), 145);
    QCOMPARE(float(lo_w.uf_outerwidth()), lo_w.id_minwidth);
    QCOMPARE(float(lo_w.uf_outerheight()), lo_w.id_minheight);
    // At this width the panel fills the outer width exactly, so centring leaves nothing on the
    // left.
    QCOMPARE(lo_w.Label1->x(), 0);
    QCOMPARE(lo_w.pb_main->width(), 601 - 16);
    QCOMPARE(lo_w.cb_close->geometry().bottom() + 1, lo_w.centralWidget()->height() - 7);
    checkpanel();
}

// After New (InitWorld) at another size the record follows the controls'
// present positions, and the layout keeps working from it.
void tst_w_main_layout::recordafterresize() {
    w_main& lo_w = *io_window;
    showwindow();
    lo_w.resize(900, 650);
    QTRY_COMPARE(lo_w.size(), QSize(900, 650));
    QTRY_COMPARE(lo_w.pb_main->width(), 900 - 16);
    // Kept from before InitWorld: the minimum is made of distances between controls and edges, so
    // recording it again at a larger window must not change it.
    const float ld_minheight = lo_w.id_minheight;
    lo_w.InitWorld();
    QCOMPARE(lo_w.id_refx, float(15 * lo_w.Label1->x()));
    QCOMPARE(lo_w.id_refy, float(15 * lo_w.Label1->y()));
    QCOMPARE(lo_w.id_minwidth, 9135.0f);
    QCOMPARE(lo_w.id_minheight, ld_minheight);
    const QRect lo_canvas = lo_w.pb_main->geometry();
    // Going smaller and back must give the same canvas to the pixel; a layout that built on its
    // own last result could drift here.
    lo_w.resize(700, 500);
    QTRY_COMPARE(lo_w.pb_main->width(), 700 - 16);
    lo_w.resize(900, 650);
    QTRY_COMPARE(lo_w.pb_main->geometry(), lo_canvas);
    checkpanel();
}

void tst_w_main_layout::fullscreen_data() {
    QTest::addColumn<bool>("maximized"); // state before full screen
    QTest::addColumn<bool>("viaesc");    // leave with Esc on the canvas, else a double-click
    QTest::newRow("double-click") << false << false;
    QTest::newRow("Esc") << false << true;
    QTest::newRow("maximized, Esc") << true << true;
}

void tst_w_main_layout::fullscreen() {
    QFETCH(bool, maximized);
    QFETCH(bool, viaesc);
    w_main& lo_w = *io_window;
    showwindow();
    lo_w.resize(800, 520);
    QTRY_COMPARE(lo_w.pb_main->width(), 800 - 16);
    if (maximized) {
        lo_w.m_maximize->trigger();
        QTRY_VERIFY(lo_w.isMaximized());
        QTRY_COMPARE(lo_w.pb_main->width(), lo_w.width() - 16);
    }
    // Read only after the waits above, since these rectangles are what leaving full screen has to
    // restore.
    const QRect lo_window = lo_w.geometry();
    const QRect lo_canvas = lo_w.pb_main->geometry();
    const QRect lo_screen = lo_w.screen()->geometry();

    lo_w.m_fullscreen->trigger();
    // The flag is checked at once because it changes within the trigger, while the window system
    // may apply the new state later, so that is polled.
    QVERIFY(lo_w.ib_fullscreen);
    QTRY_VERIFY(lo_w.isFullScreen());
    QTRY_COMPARE(lo_w.geometry(), lo_screen);
    QTRY_COMPARE(lo_w.pb_main->geometry(), QRect(QPoint(0, 0), lo_screen.size()));
    // Measured from the window itself, this shows that no menu bar or margin is left above or
    // beside the canvas.
    QCOMPARE(lo_w.pb_main->mapTo(&lo_w, QPoint(0, 0)), QPoint(0, 0));
    QTRY_COMPARE(lo_w.io_canvas.Width(), 15.0f * lo_screen.width());
    QCOMPARE(lo_w.windowTitle(), QString());
    QVERIFY(lo_w.menuBar()->isHidden());
    for (const QMenu* lo_menu : {lo_w.m_file, lo_w.m_world, lo_w.m_help}) {
        QVERIFY(!lo_menu->menuAction()->isVisible());
    }
    for (int li_i = 0; li_i < 15; ++li_i) {
        QVERIFY2(lo_w.uf_panelcontrol(li_i)->isHidden(),
                 qPrintable(lo_w.uf_panelcontrol(li_i)->objectName()));
    }
    // The canvas as it stood before full screen, kept in twips, hence the factor of 15.
    QCOMPARE(float(lo_w.id_savedleft), 15.0f * lo_canvas.x());
    QCOMPARE(float(lo_w.id_savedwidth), 15.0f * lo_canvas.width());
    QCOMPARE(lo_w.ii_savedheight, 15 * lo_canvas.height());

    // Set so that the check after leaving can tell that the way back cleared it.
    lo_w.ib_saved = true;
    // Qt matches a window's shortcuts only while that window is active, so without this the count
    // of 0 below would prove nothing.
    QApplication::setActiveWindow(&lo_w);
    QVERIFY(QTest::qWaitForWindowActive(&lo_w));
    QTRY_VERIFY(lo_w.pb_main->hasFocus());
    // The hidden menus' shortcuts are gone with them.
    QObject::disconnect(lo_w.m_load, &QAction::triggered, &lo_w, nullptr);
    QSignalSpy lo_load(lo_w.m_load, &QAction::triggered);
    QTest::keyClick(lo_w.pb_main, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(lo_load.count(), 0);
    if (viaesc) {
        QTest::keyClick(lo_w.pb_main, Qt::Key_Escape);
    } else {
        QTest::mouseDClick(lo_w.pb_main, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    }

    QVERIFY(!lo_w.ib_fullscreen);
    QTRY_VERIFY(!lo_w.isFullScreen());
    // Leaving has to return to the state before full screen, maximized or normal, and not simply
    // to a normal window.
    QTRY_COMPARE(lo_w.isMaximized(), maximized);
    QTRY_COMPARE(lo_w.geometry(), lo_window);
    QTRY_COMPARE(lo_w.pb_main->geometry(), lo_canvas);
    QCOMPARE(lo_w.windowTitle(), QStringLiteral("Flumo!"));
    QVERIFY(!lo_w.menuBar()->isHidden());
    for (const QMenu* lo_menu : {lo_w.m_file, lo_w.m_world, lo_w.m_help}) {
        QVERIFY(lo_menu->menuAction()->isVisible());
    }
    for (int li_i = 0; li_i < 15; ++li_i) {
        QVERIFY(!lo_w.uf_panelcontrol(li_i)->isHidden());
    }
    checkpanel();
    // The sliders were shown again and re-read: the World counts as changed.
    QVERIFY(!lo_w.ib_saved);
    QCOMPARE(lo_w.Label_k->text(), QStringLiteral("0.20"));

    // Back in normal mode a resize lays out the panel again.
    if (!maximized) {
        lo_w.resize(700, 480);
        QTRY_COMPARE(lo_w.pb_main->width(), 700 - 16);
        checkpanel();
    }
}

void tst_w_main_layout::canvaskeysoutsidefullscreen() {
    w_main& lo_w = *io_window;
    showwindow();
    QApplication::setActiveWindow(&lo_w);
    QVERIFY(QTest::qWaitForWindowActive(&lo_w));
    const QRect lo_window = lo_w.geometry();
    const QRect lo_canvas = lo_w.pb_main->geometry();
    lo_w.pb_main->setFocus();
    QTest::keyClick(lo_w.pb_main, Qt::Key_Escape);
    QTest::mouseDClick(lo_w.pb_main, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    // Lets a queued resize or change of state arrive before the checks, which look for the absence
    // of any change and so have nothing to wait for.
    QCoreApplication::processEvents();
    QVERIFY(!lo_w.ib_fullscreen);
    QVERIFY(!lo_w.isFullScreen());
    QCOMPARE(lo_w.geometry(), lo_window);
    QCOMPARE(lo_w.pb_main->geometry(), lo_canvas);
    QCOMPARE(lo_w.windowTitle(), QStringLiteral("Flumo!"));
    QVERIFY(!lo_w.menuBar()->isHidden());
}

QTEST_MAIN(tst_w_main_layout)
#include "tst_w_main_layout.moc"
