// Zoom, scroll and the World's own size: editing lands where the pointer is
// at any zoom and origin, the view never changes the World, and a size of
// the World's own holds its walls and goes into the file's two reserved
// settings fields while a World that follows the window keeps today's bytes.
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>
#include <memory>

#include "dialogs/frmWorldSize.h"
#include "editinput.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_testask.h"
#include "platform/twips.h"
#include "worldfile/uo_worlddata.h"

using namespace flumo;

class tst_w_main_view : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { settwipsperpixel(15, 15); }
    void init();
    void cleanup();
    void editsatthepointer_data();
    void editsatthepointer();
    void zoomsteps();
    void wheelandpan();
    void viewleavestheworld();
    void worldsize();
    void worldsizefile_data();
    void worldsizefile();
    void worldsizedialog();

  private:
    std::unique_ptr<uo_testask> io_ask;
    std::unique_ptr<w_main> io_window;
    // A right click at widget pixel ao_at choosing "Add &Mass" from the pop-up.
    void addmassat(QPoint ao_at);
};

void tst_w_main_view::init() {
    io_ask = std::make_unique<uo_testask>();
    setask(io_ask.get());
    io_window = std::make_unique<w_main>();
    io_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(io_window.get()));
}

void tst_w_main_view::cleanup() {
    io_window->ib_saved = true;
    io_window.reset();
    setask(nullptr);
    io_ask.reset();
}

void tst_w_main_view::addmassat(QPoint ao_at) {
    io_ask->io_onpopup.push_back([this](QMenu*) { io_window->m_addmass->trigger(); });
    QTest::mouseClick(io_window->pb_main, Qt::RightButton, Qt::NoModifier, ao_at);
}

// A mass added, a mass dragged: at 141 %, 50 % and 100 %, scrolled or not,
// each lands in World twips exactly under the pointer.
void tst_w_main_view::editsatthepointer_data() {
    QTest::addColumn<int>("steps"); // of sqrt 2
    QTest::addColumn<QPoint>("scroll");
    QTest::newRow("100 %") << 0 << QPoint(0, 0);
    QTest::newRow("141 %") << 1 << QPoint(0, 0);
    QTest::newRow("141 %, scrolled") << 1 << QPoint(37, 22);
    QTest::newRow("50 %") << -2 << QPoint(0, 0);
    QTest::newRow("400 %, scrolled") << 4 << QPoint(1500, 600);
}

void tst_w_main_view::editsatthepointer() {
    QFETCH(int, steps);
    QFETCH(QPoint, scroll);
    uo_canvaswidget& lo_canvas = *io_window->pb_main;
    for (int li = 0; li < std::abs(steps); ++li) {
        (steps > 0 ? io_window->m_zoomin : io_window->m_zoomout)->trigger();
    }
    QCOMPARE(lo_canvas.uf_zoom(), std::pow(std::sqrt(2.0), steps));
    lo_canvas.setorigin(scroll);
    QCOMPARE(lo_canvas.uf_origin(), scroll);
    const double ld_w = io_window->io_canvas.Width(), ld_h = io_window->io_canvas.Height();

    const QPoint lo_at(101, 57);
    addmassat(lo_at);
    QCOMPARE(io_window->io_masses->Count(), 1);
    // The pop-up opened at the pointer.
    QCOMPARE(io_ask->io_popups.back().io_globalpos, io_window->pb_main->mapToGlobal(lo_at));
    const auto lo_mass = io_window->io_masses->Item(" 0");
    const double ld_zoom = lo_canvas.uf_zoom();
    QCOMPARE(lo_mass->id_x, (lo_at.x() + scroll.x()) / ld_zoom * 15.0);
    QCOMPARE(lo_mass->id_y, (lo_at.y() + scroll.y()) / ld_zoom * 15.0);
    // Its circle is drawn under the pointer.
    const QPointF lo_drawn = lo_canvas.uf_pixelat(lo_mass->id_x, lo_mass->id_y);
    QVERIFY(std::abs(lo_drawn.x() - lo_at.x()) < 1e-9 && std::abs(lo_drawn.y() - lo_at.y()) < 1e-9);

    // Dragged with the left button, it follows the pointer in World twips.
    const QPoint lo_to = lo_at + QPoint(40, 25);
    QTest::mousePress(io_window->pb_main, Qt::LeftButton, Qt::NoModifier, lo_at);
    QTest::mouseMove(io_window->pb_main, lo_to);
    QTest::mouseRelease(io_window->pb_main, Qt::LeftButton, Qt::NoModifier, lo_to);
    QCOMPARE(lo_mass->id_x, (lo_to.x() + scroll.x()) / ld_zoom * 15.0);
    QCOMPARE(lo_mass->id_y, (lo_to.y() + scroll.y()) / ld_zoom * 15.0);
    // The walls are what they were at 100 %.
    QCOMPARE(io_window->io_canvas.Width(), ld_w);
    QCOMPARE(io_window->io_canvas.Height(), ld_h);
}

// Steps of sqrt 2 land on its powers exactly, both ways, and stop at the
// ends; Actual Size is 100 % with nothing scrolled in a World that follows
// the window, and Fit World shows all of a larger one.
void tst_w_main_view::zoomsteps() {
    uo_canvaswidget& lo_canvas = *io_window->pb_main;
    io_window->m_zoomin->trigger();
    io_window->m_zoomin->trigger();
    QCOMPARE(lo_canvas.uf_zoom(), 2.0);
    QVERIFY(lo_canvas.uf_hbar()->isVisible() && lo_canvas.uf_vbar()->isVisible());
    for (int li = 0; li < 5; ++li) {
        io_window->m_zoomout->trigger();
    }
    QCOMPARE(lo_canvas.uf_zoom(), std::sqrt(0.5) / 2);
    QVERIFY(!lo_canvas.uf_hbar()->isVisible());
    io_window->m_actualsize->trigger();
    QCOMPARE(lo_canvas.uf_zoom(), 1.0);
    QCOMPARE(lo_canvas.uf_origin(), QPoint(0, 0));
    QVERIFY(!lo_canvas.uf_hbar()->isVisible() && !lo_canvas.uf_vbar()->isVisible());
    for (int li = 0; li < 40; ++li) {
        io_window->m_zoomin->trigger();
    }
    QCOMPARE(lo_canvas.uf_zoom(), uo_canvaswidget::gd_maxzoom);

    io_window->setworldsize(true, 200000, 100000);
    io_window->m_fitworld->trigger();
    const QSize lo_world = lo_canvas.uf_worldpixels();
    QVERIFY(lo_world.width() <= lo_canvas.width() && lo_world.height() <= lo_canvas.height());
    QVERIFY(lo_world.width() >= lo_canvas.width() - 1 || lo_world.height() >= lo_canvas.height() - 1);
    QCOMPARE(lo_canvas.uf_origin(), QPoint(0, 0));
}

// Ctrl+wheel zooms about the pointer; the wheel, a middle drag and a left
// drag with Space held scroll, and none of them reaches the World.
void tst_w_main_view::wheelandpan() {
    uo_canvaswidget& lo_canvas = *io_window->pb_main;
    const QPointF lo_at(200, 120);
    const QPointF lo_world = lo_canvas.uf_twipsat(lo_at);
    const auto lf_wheel = [&](int ai_delta, Qt::KeyboardModifiers ae_mods) {
        QWheelEvent lo_event(lo_at, lo_canvas.mapToGlobal(lo_at), QPoint(), QPoint(0, ai_delta),
                             Qt::NoButton, ae_mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&lo_canvas, &lo_event);
    };
    lf_wheel(240, Qt::ControlModifier);
    QCOMPARE(lo_canvas.uf_zoom(), 2.0);
    // The World point under the pointer stays under it, to the pixel.
    const QPointF lo_now = lo_canvas.uf_pixelat(lo_world.x(), lo_world.y());
    QVERIFY(std::abs(lo_now.x() - lo_at.x()) <= 0.5 && std::abs(lo_now.y() - lo_at.y()) <= 0.5);
    const QPoint lo_origin = lo_canvas.uf_origin();
    lf_wheel(-120, Qt::NoModifier);
    QVERIFY(lo_canvas.uf_origin().y() > lo_origin.y());
    QCOMPARE(lo_canvas.uf_origin().x(), lo_origin.x());

    // A middle drag moves the view with the pointer, and is no click.
    io_window->AddMass(3000, 1500, false, {});
    io_window->clearselection();
    const QPoint lo_from = lo_canvas.uf_origin();
    QTest::mousePress(&lo_canvas, Qt::MiddleButton, Qt::NoModifier, QPoint(300, 150));
    QTest::mouseMove(&lo_canvas, QPoint(260, 130));
    QTest::mouseRelease(&lo_canvas, Qt::MiddleButton, Qt::NoModifier, QPoint(260, 130));
    QCOMPARE(lo_canvas.uf_origin(), lo_from + QPoint(40, 20));
    // Space and a left drag: the same, and no mass is dragged or selected.
    lo_canvas.setFocus();
    QTest::keyPress(&lo_canvas, Qt::Key_Space);
    QTest::mousePress(&lo_canvas, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(&lo_canvas, QPoint(130, 110));
    QTest::mouseRelease(&lo_canvas, Qt::LeftButton, Qt::NoModifier, QPoint(130, 110));
    QTest::keyRelease(&lo_canvas, Qt::Key_Space);
    QCOMPARE(lo_canvas.uf_origin(), lo_from + QPoint(10, 10));
    QVERIFY(!io_window->ib_dragging);
    QCOMPARE(io_window->io_masses->Item(" 0")->id_x, 3000.0);
}

// Zooming and scrolling change no mass, no wall and no saved byte.
void tst_w_main_view::viewleavestheworld() {
    io_window->AddMass(1500, 900, false, {});
    io_window->AddMass(3000, 900, true, {});
    io_window->AddSpring(io_window->io_masses->Item(" 0"), io_window->io_masses->Item(" 1"));
    QString ls_error;
    QByteArray lo_before;
    {
        QBuffer lo_buffer(&lo_before);
        lo_buffer.open(QIODevice::WriteOnly);
        QVERIFY(io_window->uf_writeworldto(lo_buffer, ls_error));
    }
    io_window->ib_saved = true;
    io_window->m_zoomin->trigger();
    io_window->pb_main->scrollby(QPoint(30, 40));
    io_window->m_zoomout->trigger();
    io_window->m_zoomout->trigger();
    io_window->m_fitworld->trigger();
    QByteArray lo_after;
    {
        QBuffer lo_buffer(&lo_after);
        lo_buffer.open(QIODevice::WriteOnly);
        QVERIFY(io_window->uf_writeworldto(lo_buffer, ls_error));
    }
    QCOMPARE(lo_after, lo_before);
    QVERIFY(io_window->ib_saved);
}

// A size of the World's own holds its walls whatever the window does; back
// to following, the walls are the canvas's again.
void tst_w_main_view::worldsize() {
    uo_canvaswidget& lo_canvas = *io_window->pb_main;
    io_window->ib_saved = true;
    io_window->setworldsize(true, 1000000, 1000000);
    QVERIFY(!io_window->ib_saved);
    QCOMPARE(io_window->io_canvas.Width(), 1000000.0f);
    QCOMPARE(io_window->io_canvas.Height(), 1000000.0f);
    QVERIFY(lo_canvas.uf_hbar()->isVisible() && lo_canvas.uf_vbar()->isVisible());
    io_window->resize(io_window->width() + 120, io_window->height() + 80);
    QApplication::processEvents();
    QCOMPARE(io_window->io_canvas.Width(), 1000000.0f);
    // A mass far out stays there: the walls are the World's.
    const auto lo_mass = io_window->AddMass(700000, 650000, false, {});
    QCOMPARE(lo_mass->id_x, 700000.0);
    // The bars reach the whole World.
    QCOMPARE(lo_canvas.uf_hbar()->maximum() + lo_canvas.uf_hbar()->pageStep(),
             lo_canvas.uf_worldpixels().width());

    io_window->setworldsize(false, 0, 0);
    QCOMPARE(io_window->io_canvas.Width(), static_cast<float>(lo_canvas.width() * 15.0));
    QVERIFY(!lo_canvas.uf_hbar()->isVisible());
    // New goes back to following the window.
    io_window->setworldsize(true, 50000, 40000);
    io_window->ib_saved = true;
    io_window->m_new->trigger();
    QCOMPARE(io_window->io_world.ii_worldwidth, 0);
    QCOMPARE(io_window->io_canvas.Width(), static_cast<float>(lo_canvas.width() * 15.0));
}

// The settings line: "0,0" while the walls follow the window, the sides
// otherwise, each within 16 bits; and reading it back sets the walls.
void tst_w_main_view::worldsizefile_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("readwidth");
    QTest::addColumn<int>("readheight");
    QTest::newRow("follow") << 0 << 0 << ".2,1,0,.25,.1,1,1,0,0\r\n" << 0 << 0;
    QTest::newRow("small") << 20000 << 9000 << ".2,1,0,.25,.1,1,1,20000,9000\r\n" << 20000 << 9000;
    QTest::newRow("a million") << 1000000 << 1000000 << ".2,1,0,.25,.1,1,1,-10000,-10000\r\n"
                               << 1000000 << 1000000;
    QTest::newRow("kept in hundreds") << 32768 << 123456 << ".2,1,0,.25,.1,1,1,-328,-1235\r\n"
                                      << 32800 << 123500;
    QTest::newRow("largest") << 4000000 << 32767 << ".2,1,0,.25,.1,1,1,-32768,32767\r\n"
                             << 3276800 << 32767;
}

void tst_w_main_view::worldsizefile() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, fields);
    QFETCH(int, readwidth);
    QFETCH(int, readheight);
    io_window->setworldsize(width > 0, width, height);
    io_window->AddMass(1500, 900, false, {});
    QTemporaryDir lo_dir;
    const std::string ls_path = lo_dir.filePath(QStringLiteral("w.flm")).toStdString();
    io_window->SaveWorld(ls_path);
    QFile lo_file(QString::fromStdString(ls_path));
    QVERIFY(lo_file.open(QIODevice::ReadOnly));
    const QByteArray lo_bytes = lo_file.readAll();
    QCOMPARE(lo_bytes.split('\n').value(1) + '\n', fields.toLatin1());
    if (width == 0) {
        // Byte for byte what a World written before there were sizes holds.
        QCOMPARE(lo_bytes, QByteArray("\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n"
                                      "#TRUE#,#TRUE#,#FALSE#\r\n\"mass\"\r\n\" 0\",1500,900,0,0,"
                                      "#FALSE#\r\n\"...\"\r\n"));
    }

    // Read back into a window that follows: the walls come from the file
    // before the masses are placed.
    io_window->ib_saved = true;
    io_window->m_new->trigger();
    QVERIFY(io_window->uf_openpath(QString::fromStdString(ls_path)));
    QCOMPARE(io_window->io_world.ii_worldwidth, readwidth);
    QCOMPARE(io_window->io_world.ii_worldheight, readheight);
    QCOMPARE(io_window->pb_main->uf_followswidget(), readwidth == 0);
    if (readwidth > 0) {
        QCOMPARE(io_window->io_canvas.Width(), static_cast<float>(readwidth));
        QCOMPARE(io_window->io_canvas.Height(), static_cast<float>(readheight));
    }

    // A reader that takes the two fields as reserved integers reads the
    // rest of the file as before.
    uo_worldsettings lo_before;
    const uo_worldread lo_read = uf_readworld(std::string_view(lo_bytes.data(),
                                                               static_cast<std::size_t>(lo_bytes.size())),
                                              lo_before);
    QCOMPARE(lo_read.ie_end, ge_readend::complete);
    QCOMPARE(lo_read.io_records.size(), std::size_t{1});
}

// The dialog offers the present choice and gives the walls the chosen size.
void tst_w_main_view::worldsizedialog() {
    io_ask->io_ondialog.push_back([](QDialog* ao_dialog) {
        auto* lo_dialog = qobject_cast<frmWorldSize*>(ao_dialog);
        if (!lo_dialog || !lo_dialog->opt_follow->isChecked() || lo_dialog->txt_width->isEnabled()) {
            return int(QDialog::Rejected);
        }
        lo_dialog->opt_fixed->setChecked(true);
        lo_dialog->txt_width->setValue(48000);
        lo_dialog->txt_height->setValue(30000);
        return int(QDialog::Accepted);
    });
    io_window->m_worldsize->trigger();
    QCOMPARE(io_window->io_world.ii_worldwidth, 48000);
    QCOMPARE(io_window->io_world.ii_worldheight, 30000);
    QCOMPARE(io_window->io_canvas.Width(), 48000.0f);
    // Cancel changes nothing.
    io_ask->io_ondialog.push_back([](QDialog* ao_dialog) {
        auto* lo_dialog = qobject_cast<frmWorldSize*>(ao_dialog);
        if (lo_dialog && lo_dialog->opt_fixed->isChecked() && lo_dialog->txt_width->value() == 48000) {
            lo_dialog->opt_follow->setChecked(true);
        }
        return int(QDialog::Rejected);
    });
    io_window->m_worldsize->trigger();
    QCOMPARE(io_window->io_world.ii_worldwidth, 48000);
}

QTEST_MAIN(tst_w_main_view)
#include "tst_w_main_view.moc"
