// Seeing the physics in the window: the toolbar follows the panel's buttons
// and the World menu, slow motion spreads its steps evenly and paints each,
// the graphs' samples and the status bar's distance are those of a headless
// run of the same World, the bars keep the canvas's size, trails stay off
// the canvas.

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/uo_quantityfile.h"
#include "mainwindow/uo_graphdock.h"
#include "mainwindow/uo_trails.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_testask.h"
#include "platform/qt/uo_testclock.h"
#include "platform/twips.h"
#include "playrun.h"

using namespace flumo;
using flumo::testplay::play;

namespace {

constexpr std::int64_t gi_second = 1'000'000'000;

// A box on springs with two muscles that walks, and a fixed mass holding
// nothing: every quantity moves.
void buildwalker(w_main& ao_window) {
    const auto lo_a = ao_window.AddMass(2000, 3600, false, {});
    const auto lo_b = ao_window.AddMass(2900, 3600, false, {});
    const auto lo_c = ao_window.AddMass(2900, 4400, false, {});
    const auto lo_d = ao_window.AddMass(2000, 4400, false, {});
    ao_window.AddMass(8000, 800, true, {});
    ao_window.AddSpring(lo_a, lo_b);
    ao_window.AddSpring(lo_b, lo_c);
    ao_window.AddSpring(lo_c, lo_d);
    ao_window.AddSpring(lo_d, lo_a);
    ao_window.AddSpring(lo_a, lo_c)->uf_setphase(0, true);
    ao_window.AddSpring(lo_b, lo_d)->uf_setphase(1.6, true);
    lo_b->uf_setvel(25, -40);
}

// Lines of a CSV by step (the header left out).
std::map<std::int64_t, std::string> uf_rows(const std::string& as_csv) {
    std::map<std::int64_t, std::string> lo_rows;
    std::istringstream lo_in(as_csv);
    std::string ls_line;
    std::getline(lo_in, ls_line);
    while (std::getline(lo_in, ls_line)) {
        lo_rows[std::stoll(ls_line.substr(0, ls_line.find(',')))] = ls_line + "\n";
    }
    return lo_rows;
}

// Field ai_index (0 the step) of a CSV line, as a number.
double uf_field(const std::string& as_row, int ai_index) {
    std::istringstream lo_in(as_row);
    std::string ls_field;
    for (int li = 0; li <= ai_index; ++li) {
        std::getline(lo_in, ls_field, ',');
    }
    return std::stod(ls_field);
}

} // namespace

class tst_w_main_physicsview : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { settwipsperpixel(15, 15); }
    void init();
    void cleanup();

    void viewmenu();
    void toolbarfollowsbuttons();
    void speedchoice_data();
    void speedchoice();
    void slowmotion_data();
    void slowmotion();
    void samplesareheadless();
    void timezero();
    void barskeepcanvas_data();
    void barskeepcanvas();
    void fullscreenhidesbars();
    void trails();

  private:
    std::unique_ptr<uo_testask> io_ask;
    std::unique_ptr<uo_testclock> io_clock;
    std::unique_ptr<w_main> io_window;
};

void tst_w_main_physicsview::init() {
    io_ask = std::make_unique<uo_testask>();
    setask(io_ask.get());
    io_clock = std::make_unique<uo_testclock>();
    setclock(io_clock.get());
    io_window = std::make_unique<w_main>();
    io_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(io_window.get()));
}

void tst_w_main_physicsview::cleanup() {
    io_window.reset();
    setclock(nullptr);
    io_clock.reset();
    setask(nullptr);
    io_ask.reset();
}

void tst_w_main_physicsview::viewmenu() {
    w_main& lo_w = *io_window;
    QStringList ls_items;
    for (const QAction* lo_item : lo_w.m_view->actions()) {
        if (lo_item->objectName().startsWith(QStringLiteral("m_view"))) {
            ls_items << lo_item->text() + (lo_item->isChecked() ? "+" : "-");
        }
    }
    QCOMPARE(ls_items, (QStringList{"&Toolbar+", "Status &Bar+", "&Graphs-", "T&rails-"}));
    QVERIFY(lo_w.tb_main->isVisible());
    QVERIFY(lo_w.sb_main->isVisible());
    QVERIFY(!lo_w.dk_graphs->isVisible());
    QStringList ls_tools;
    for (const QAction* lo_item : lo_w.tb_main->actions()) {
        if (!lo_item->text().isEmpty()) {
            ls_tools << lo_item->text();
        }
    }
    QCOMPARE(ls_tools.mid(0, 4), (QStringList{"Play", "Pause", "Step", "Reset"}));
    QVERIFY(!lo_w.m_tbplay->icon().isNull());
}

// Play and Pause as the panel's buttons, Step and Reset as the World menu's
// items: idle, running, stopped, and after the last mass went.
void tst_w_main_physicsview::toolbarfollowsbuttons() {
    w_main& lo_w = *io_window;
    const auto lf_same = [&lo_w](const char* as_when) {
        QVERIFY2(lo_w.m_tbplay->isEnabled() == lo_w.cb_animate->isEnabled(), as_when);
        QVERIFY2(lo_w.m_tbpause->isEnabled() == lo_w.cb_cancel->isEnabled(), as_when);
        QVERIFY2(lo_w.m_tbstep->isEnabled() == lo_w.m_step->isEnabled(), as_when);
        QVERIFY2(lo_w.m_tbreset->isEnabled() == lo_w.m_reset->isEnabled(), as_when);
    };
    lf_same("at start");
    QVERIFY(!lo_w.m_tbplay->isEnabled());
    buildwalker(lo_w);
    lf_same("with masses");
    QVERIFY(lo_w.m_tbplay->isEnabled() && !lo_w.m_tbpause->isEnabled());

    // Play from the toolbar, Pause from the toolbar after 5 steps.
    int li_steps = 0;
    bool lb_checked = false;
    io_clock->io_ondispatch = [&] {
        if (++li_steps == 5) {
            lf_same("running");
            lb_checked = !lo_w.m_tbplay->isEnabled() && lo_w.m_tbpause->isEnabled();
            lo_w.m_tbpause->trigger();
        }
    };
    lo_w.m_tbplay->trigger();
    io_clock->io_ondispatch = nullptr;
    QVERIFY(lb_checked);
    QCOMPARE(li_steps, 5);
    lf_same("stopped");
    QVERIFY(lo_w.m_tbreset->isEnabled());

    // Step and Reset act as the menu's items do.
    const std::int64_t li_before = lo_w.io_analysis.uf_steps();
    lo_w.m_tbstep->trigger();
    QCOMPARE(lo_w.io_analysis.uf_steps(), li_before + 1);
    lf_same("stepped");
    lo_w.m_reset->setEnabled(true); // as after a run, whatever the step left
    lf_same("reset offered");

    for (const auto& lo_mass : lo_w.io_masses->NewEnum()) {
        const std::string ls_name = lo_mass->Name();
        lo_w.RemoveMass(ls_name);
    }
    lo_w.setworldhasmasses(false);
    lf_same("emptied");
    QVERIFY(!lo_w.m_tbplay->isEnabled());
}

void tst_w_main_physicsview::speedchoice_data() {
    QTest::addColumn<int>("index"); // of the toolbar's choice, slowest first
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("slowmotion");
    QTest::newRow("1/8") << 0 << "Slow Motion 1/&8" << 300 << 8;
    QTest::newRow("Slow") << 1 << "&Slow" << 60 << 1;
    QTest::newRow("1/4") << 2 << "Slow Motion 1/&4" << 300 << 4;
    QTest::newRow("1/2") << 3 << "Slow Motion 1/&2" << 300 << 2;
    QTest::newRow("Normal") << 4 << "&Normal" << 300 << 1;
    QTest::newRow("Fast") << 5 << "&Fast" << 1200 << 1;
    QTest::newRow("Full speed") << 6 << "F&ull speed" << 0 << 1;
}

// The toolbar's choice and the Speed menu stay in step both ways.
void tst_w_main_physicsview::speedchoice() {
    QFETCH(int, index);
    QFETCH(QString, item);
    QFETCH(int, rate);
    QFETCH(int, slowmotion);
    w_main& lo_w = *io_window;
    QCOMPARE(lo_w.cbo_speed->count(), 7);
    QCOMPARE(lo_w.cbo_speed->currentIndex(), 4);
    const auto lf_checked = [&lo_w] {
        for (const QAction* lo_action : lo_w.m_speed->actions()) {
            if (lo_action->isChecked()) {
                return lo_action->text();
            }
        }
        return QString();
    };
    // From the toolbar...
    lo_w.cbo_speed->setCurrentIndex(index);
    emit lo_w.cbo_speed->activated(index);
    QCOMPARE(lo_w.ii_stepspersecond, rate);
    QCOMPARE(lo_w.ii_slowmotion, slowmotion);
    QCOMPARE(lf_checked(), item);
    // ...and from the menu, after another choice.
    lo_w.m_speedfast->trigger();
    QCOMPARE(lo_w.cbo_speed->currentIndex(), 5);
    for (QAction* lo_action : lo_w.m_speed->actions()) {
        if (lo_action->text() == item) {
            lo_action->trigger();
        }
    }
    QCOMPARE(lo_w.cbo_speed->currentIndex(), index);
    QCOMPARE(lo_w.ii_stepspersecond, rate);
    QCOMPARE(lo_w.ii_slowmotion, slowmotion);
}

void tst_w_main_physicsview::slowmotion_data() {
    QTest::addColumn<int>("divisor");
    QTest::newRow("1/2") << 2;
    QTest::newRow("1/4") << 4;
    QTest::newRow("1/8") << 8;
}

// Steps begin at n x divisor / 300 s from the first, to the nanosecond the
// count gives, so N seconds hold 300 N / divisor steps; every step painted.
void tst_w_main_physicsview::slowmotion() {
    QFETCH(int, divisor);
    w_main& lo_w = *io_window;
    lo_w.setslowmotion(divisor);
    buildwalker(lo_w);
    const std::int64_t li_start = io_clock->uf_now();
    const std::int64_t li_paints = lo_w.pb_main->uf_paints();
    std::vector<std::int64_t> la_times;
    std::vector<std::int64_t> la_paints;
    play(lo_w, *io_clock, [&](int) {
        la_times.push_back(io_clock->uf_now() - li_start);
        la_paints.push_back(lo_w.pb_main->uf_paints() - li_paints);
        return la_times.back() < 2 * gi_second;
    });
    QCOMPARE(static_cast<int>(la_times.size()), 600 / divisor + 1);
    for (std::size_t li = 0; li < la_times.size(); ++li) {
        // The hook runs in the wait after step n + 1, which began at n periods.
        QCOMPARE(la_times[li], static_cast<std::int64_t>(li) * divisor * gi_second / 300);
        // The step's own paint, before its wait.
        QVERIFY(la_paints[li] >= static_cast<std::int64_t>(li + 1));
    }
    QCOMPARE(la_times.back(), 2 * gi_second);
    // Normal again: the same count, steps a period of 1/300 s apart.
    lo_w.setspeed(w_main::gi_normalspeed);
    QCOMPARE(lo_w.ii_slowmotion, 1);
}

// The graphs' samples, as the window took them while the World ran, are
// rows of the CSV a headless run of the same World file writes; the status
// bar shows the distance of its last row.
void tst_w_main_physicsview::samplesareheadless() {
    w_main& lo_w = *io_window;
    buildwalker(lo_w);
    QTemporaryDir lo_dir;
    const QString ls_world = lo_dir.filePath(QStringLiteral("walker.flm"));
    lo_w.SaveWorld(ls_world.toStdString());
    // As a user does: open the World just saved, open the graphs.
    lo_w.ClearWorld(false);
    lo_w.is_filename = ls_world.toStdString();
    lo_w.LoadWorld(ls_world.toStdString());
    lo_w.m_viewgraphs->trigger();
    QVERIFY(lo_w.dk_graphs->isVisible());

    constexpr int li_steps = 900;
    play(lo_w, *io_clock, [&](int ai_step) {
        // The canvas is painted now and then, as the display would.
        if (ai_step % 7 == 3) {
            lo_w.pb_main->paintnow();
        }
        return ai_step < li_steps;
    });
    QCOMPARE(lo_w.io_analysis.uf_steps(), std::int64_t{li_steps});
    const std::vector<uo_sample>& la_samples = lo_w.dk_graphs->uf_samples();
    // Time zero, and one sample per paint.
    QCOMPARE(la_samples.front().ii_step, std::int64_t{0});
    QVERIFY(la_samples.size() > li_steps / 7 && la_samples.size() < li_steps / 2);

    uo_headlessrun lo_run;
    lo_run.is_input = ls_world.toStdString();
    lo_run.is_output = lo_dir.filePath(QStringLiteral("after.flm")).toStdString();
    lo_run.ii_steps = li_steps;
    // The walls where the window has them.
    lo_run.id_width = lo_w.io_canvas.Width();
    lo_run.id_height = lo_w.io_canvas.Height();
    std::ostringstream lo_out, lo_err;
    const QString ls_csv = lo_dir.filePath(QStringLiteral("q.csv"));
    QCOMPARE(uf_runwithquantities(lo_run, ls_csv.toStdString(), lo_out, lo_err), gi_headlessdone);
    QFile lo_file(ls_csv);
    QVERIFY(lo_file.open(QIODevice::ReadOnly));
    const std::map<std::int64_t, std::string> lo_rows = uf_rows(lo_file.readAll().toStdString());
    QCOMPARE(lo_rows.size(), std::size_t{li_steps + 1});
    for (const uo_sample& lo_sample : la_samples) {
        QCOMPARE(QString::fromStdString(uf_csvrow(lo_sample)),
                 QString::fromStdString(lo_rows.at(lo_sample.ii_step)));
    }
    // The run went somewhere, and the status bar says how far.
    lo_w.updatestatus();
    const double ld_distance = uf_field(lo_rows.at(li_steps), 6);
    QVERIFY2(std::abs(ld_distance) > 1, qPrintable(QString::number(ld_distance)));
    QCOMPARE(uf_csvnumber(lo_w.id_statusdistance), uf_csvnumber(ld_distance));
    QVERIFY2(lo_w.Label_distance->text().startsWith(
                 QStringLiteral("Distance: %1 twips (").arg(ld_distance, 0, 'f', 0)),
             qPrintable(lo_w.Label_distance->text()));
    QCOMPARE(lo_w.Label_time->text(), QStringLiteral("Time: 3.00 s"));

    // Export CSV writes the samples shown, in the headless run's form.
    io_ask->io_files.push_back(lo_dir.filePath(QStringLiteral("shown.csv")));
    lo_w.dk_graphs->cb_exportcsv->click();
    QFile lo_shown(lo_dir.filePath(QStringLiteral("shown.csv")));
    QVERIFY(lo_shown.open(QIODevice::ReadOnly));
    const std::string ls_shown = lo_shown.readAll().toStdString();
    QCOMPARE(QString::fromStdString(ls_shown), QString::fromStdString(lo_w.dk_graphs->uf_csv()));
    QVERIFY(ls_shown.starts_with(uf_csvheader()));
    QCOMPARE(uf_rows(ls_shown).size(), la_samples.size());
}

// New, Open and Reset start the clock, the distance and the graphs again.
void tst_w_main_physicsview::timezero() {
    w_main& lo_w = *io_window;
    buildwalker(lo_w);
    lo_w.m_viewgraphs->trigger();
    play(lo_w, *io_clock, [](int ai_step) { return ai_step < 60; });
    lo_w.updatestatus();
    QCOMPARE(lo_w.Label_time->text(), QStringLiteral("Time: 0.20 s"));
    QVERIFY(lo_w.id_statusdistance != 0);
    QVERIFY(lo_w.m_reset->isEnabled());
    lo_w.m_reset->trigger();
    QCOMPARE(lo_w.io_analysis.uf_steps(), std::int64_t{0});
    QCOMPARE(lo_w.Label_time->text(), QStringLiteral("Time: 0.00 s"));
    QCOMPARE(lo_w.id_statusdistance, 0.0);
    QVERIFY(lo_w.dk_graphs->uf_samples().empty());
    // The next run starts its samples at time zero again.
    play(lo_w, *io_clock, [](int ai_step) { return ai_step < 10; });
    QCOMPARE(lo_w.dk_graphs->uf_samples().front().ii_step, std::int64_t{0});
    lo_w.ClearWorld(false);
    QCOMPARE(lo_w.io_analysis.uf_steps(), std::int64_t{0});
    QVERIFY(!lo_w.io_analysis.uf_started());
}

void tst_w_main_physicsview::barskeepcanvas_data() {
    QTest::addColumn<QString>("item");
    QTest::newRow("toolbar") << "m_viewtoolbar";
    QTest::newRow("status bar") << "m_viewstatus";
    QTest::newRow("graphs") << "m_viewgraphs";
}

// Showing or hiding a bar changes the window by the bar and leaves the
// canvas (the World's walls) and the panel as they were.
void tst_w_main_physicsview::barskeepcanvas() {
    QFETCH(QString, item);
    w_main& lo_w = *io_window;
    QAction* lo_item = lo_w.findChild<QAction*>(item);
    QVERIFY(lo_item);
    const QRect lo_canvas = lo_w.pb_main->geometry();
    const QPoint lo_panel = lo_w.cb_close->pos();
    const QSize lo_client = lo_w.centralWidget()->size();
    const QSize lo_window = lo_w.size();
    for (int li_round = 0; li_round < 2; ++li_round) {
        lo_item->trigger();
        QTRY_COMPARE(lo_w.centralWidget()->size(), lo_client);
        QVERIFY(lo_w.size() != lo_window);
        QCOMPARE(lo_w.pb_main->geometry(), lo_canvas);
        QCOMPARE(lo_w.cb_close->pos(), lo_panel);
        QCOMPARE(lo_w.io_canvas.Height(), 15.0f * lo_canvas.height());
        lo_item->trigger();
        QTRY_COMPARE(lo_w.size(), lo_window);
        QTRY_COMPARE(lo_w.centralWidget()->size(), lo_client);
        QCOMPARE(lo_w.pb_main->geometry(), lo_canvas);
    }
}

void tst_w_main_physicsview::fullscreenhidesbars() {
    w_main& lo_w = *io_window;
    lo_w.m_viewgraphs->trigger();
    QTRY_VERIFY(lo_w.dk_graphs->isVisible());
    const QRect lo_canvas = lo_w.pb_main->geometry();
    lo_w.m_fullscreen->trigger();
    QVERIFY(lo_w.tb_main->isHidden() && lo_w.sb_main->isHidden() && lo_w.dk_graphs->isHidden());
    QTRY_COMPARE(lo_w.pb_main->size(), lo_w.size());
    lo_w.LeaveFullScreen();
    QVERIFY(lo_w.tb_main->isVisible() && lo_w.sb_main->isVisible() && lo_w.dk_graphs->isVisible());
    QTRY_COMPARE(lo_w.pb_main->geometry(), lo_canvas);
    QVERIFY(lo_w.m_viewtoolbar->isChecked() && lo_w.m_viewgraphs->isChecked());
}

// Trails keep a simulated second of the free masses, off the canvas.
void tst_w_main_physicsview::trails() {
    w_main& lo_w = *io_window;
    buildwalker(lo_w);
    const std::size_t li_circles = lo_w.io_canvas.uf_circles().size();
    const std::size_t li_lines = lo_w.io_canvas.uf_lines().size();
    play(lo_w, *io_clock, [&](int ai_step) { return ai_step < 30; });
    QCOMPARE(lo_w.io_trails->uf_frames(), std::size_t{0}); // off: nothing kept
    lo_w.m_viewtrails->trigger();
    play(lo_w, *io_clock, [&](int ai_step) {
        lo_w.pb_main->paintnow();
        return ai_step < 400;
    });
    // A frame per painted step, a second's worth: 300 steps and the one
    // that bounds them.
    QCOMPARE(lo_w.io_trails->uf_frames(), std::size_t{301});
    QCOMPARE(lo_w.io_trails->uf_masses(), std::size_t{4}); // the free ones
    QCOMPARE(lo_w.io_canvas.uf_circles().size(), li_circles);
    QCOMPARE(lo_w.io_canvas.uf_lines().size(), li_lines);
    // A mass more: every trail starts again.
    lo_w.AddMass(5000, 2000, false, {});
    lo_w.m_step->trigger();
    QCOMPARE(lo_w.io_trails->uf_frames(), std::size_t{1});
    QCOMPARE(lo_w.io_trails->uf_masses(), std::size_t{5});
    lo_w.m_viewtrails->trigger();
    QCOMPARE(lo_w.io_trails->uf_frames(), std::size_t{0});
}

QTEST_MAIN(tst_w_main_physicsview)
#include "tst_w_main_physicsview.moc"
