// The simulation loop of the main window: runs started with the real Play
// button and paced by the test clock, whose dispatch hook lets a test act
// between two steps (one hook call per step). No test sleeps.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/uc_scroll.h"
#include "editinput.h"
#include "playrun.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_clock.h"
#include "platform/qt/uo_testask.h"
#include "platform/qt/uo_testclock.h"
#include "platform/twips.h"

using namespace flumo;
using namespace flumo::testinput;
using namespace flumo::testplay;

namespace {

constexpr std::int64_t gi_second = 1'000'000'000;

// The state a pause must keep: every mass's motion and the phase.
struct uo_snapshot {
    std::vector<double> ia_values;
    double id_phase = 0;
    std::int16_t ii_direction = 0;
    friend bool operator==(const uo_snapshot&, const uo_snapshot&) = default;
};

uo_snapshot uf_snapshot(const w_main& ao_window) {
    uo_snapshot lo_snap;
    for (const auto& lo_mass : ao_window.io_masses->NewEnum()) {
        lo_snap.ia_values.insert(lo_snap.ia_values.end(), {lo_mass->id_x, lo_mass->id_y,
                                                           lo_mass->id_velX, lo_mass->id_velY});
    }
    lo_snap.id_phase = ao_window.id_phase;
    lo_snap.ii_direction = ao_window.ii_direction;
    return lo_snap;
}

// A small swinging World: a fixed anchor, two free masses, a spring and a
// muscle.
void buildpendulum(w_main& ao_window) {
    const auto lo_anchor = ao_window.AddMass(3000, 600, true, {});
    const auto lo_a = ao_window.AddMass(3900, 900, false, {});
    const auto lo_b = ao_window.AddMass(4500, 1800, false, {});
    ao_window.AddSpring(lo_anchor, lo_a);
    ao_window.AddSpring(lo_a, lo_b)->uf_setphase(1.0, true);
}

} // namespace

class tst_w_main_animate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { settwipsperpixel(15, 15); }
    void init();
    void cleanup();

    void file_commands_unavailable_while_running();
    void pause_keeps_state_data();
    void pause_keeps_state();
    void phase_data();
    void phase();
    void autoreverse_data();
    void autoreverse();
    void autoreverse_held_mass_data();
    void autoreverse_held_mass();
    void lastwall_survives_a_new_world();
    void sliders_read_every_step();
    void drag_while_running();
    void window_commands_while_running();
    void addmass_while_running_leaves_play();
    void remove_every_mass_while_running_data();
    void remove_every_mass_while_running();

    void speed_menu();
    void speed_step_counts_data();
    void speed_step_counts();
    void fullspeed_never_waits();
    void no_catchup_after_a_late_step();
    void short_delays_are_made_up();

private:
    std::unique_ptr<w_main> makewindow();

    std::unique_ptr<uo_testask> io_ask;
    std::unique_ptr<uo_testclock> io_clock;
    std::unique_ptr<w_main> io_window;
};

std::unique_ptr<w_main> tst_w_main_animate::makewindow() {
    auto lo_window = std::make_unique<w_main>();
    lo_window->show();
    if (!QTest::qWaitForWindowExposed(lo_window.get())) {
        return nullptr;
    }
    return lo_window;
}

void tst_w_main_animate::init() {
    io_ask = std::make_unique<uo_testask>();
    setask(io_ask.get());
    io_clock = std::make_unique<uo_testclock>();
    setclock(io_clock.get());
    io_window = makewindow();
    QVERIFY(io_window);
}

void tst_w_main_animate::cleanup() {
    io_window.reset();
    setclock(nullptr);
    io_clock.reset();
    setask(nullptr);
    io_ask.reset();
}

void tst_w_main_animate::file_commands_unavailable_while_running() {
    // New, Load, Save, Play and Exit are not reachable during a run, neither
    // through the menu nor through their shortcuts.
    buildpendulum(*io_window);
    io_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(io_window.get()));
    QSignalSpy lo_new(io_window->m_new, &QAction::triggered);
    QSignalSpy lo_load(io_window->m_load, &QAction::triggered);
    QSignalSpy lo_save(io_window->m_save, &QAction::triggered);
    play(*io_window, *io_clock, [&](int) {
        QTest::keyClick(io_window.get(), Qt::Key_N, Qt::ControlModifier);
        QTest::keyClick(io_window.get(), Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(io_window.get(), Qt::Key_S, Qt::ControlModifier);
        return false;
    });
    QCOMPARE(lo_new.count(), 0);
    QCOMPARE(lo_load.count(), 0);
    QCOMPARE(lo_save.count(), 0);
    QCOMPARE(io_window->io_masses->Count(), 3);
    // After the run the shortcuts work again.
    QTest::keyClick(io_window.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(lo_save.count(), 1);
}

void tst_w_main_animate::pause_keeps_state_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Pause button") << false;
    QTest::newRow("Esc key") << true;
}

void tst_w_main_animate::pause_keeps_state() {
    QFETCH(bool, escape);

    // The same World run 10 steps straight and 4 + 6 steps with a pause.
    auto lo_straight = makewindow();
    QVERIFY(lo_straight);
    buildpendulum(*lo_straight);
    buildpendulum(*io_window);
    play(*lo_straight, *io_clock, [](int ai_steps) { return ai_steps < 10; });

    bool lb_controls = true;
    int li_steps = 0;
    io_clock->io_ondispatch = [&] {
        ++li_steps;
        // During the run: File menu, Play and Close off, Pause on.
        lb_controls = lb_controls && io_window->ib_running && !io_window->m_file->isEnabled() &&
                      !io_window->cb_animate->isEnabled() && !io_window->cb_close->isEnabled() &&
                      io_window->cb_cancel->isEnabled();
        if (li_steps == 4 || li_steps > gi_runaway) {
            if (escape) {
                QTest::keyClick(io_window.get(), Qt::Key_Escape);
            } else {
                QTest::mouseClick(io_window->cb_cancel, Qt::LeftButton);
            }
        }
    };
    if (escape) {
        // Esc is a window shortcut: it needs the window active.
        io_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(io_window.get()));
    }
    QTest::mouseClick(io_window->cb_animate, Qt::LeftButton);
    io_clock->io_ondispatch = nullptr;
    QCOMPARE(li_steps, 4); // the step in progress completes, then the run ends
    QVERIFY(lb_controls);
    QVERIFY(!io_window->ib_running);
    QVERIFY(!io_window->ib_stop);
    QVERIFY(io_window->m_file->isEnabled());
    QVERIFY(io_window->cb_animate->isEnabled());
    QVERIFY(io_window->cb_close->isEnabled());
    QVERIFY(!io_window->cb_cancel->isEnabled());

    play(*io_window, *io_clock, [](int ai_steps) { return ai_steps < 6; });
    QVERIFY(uf_snapshot(*io_window) == uf_snapshot(*lo_straight));
    QVERIFY(uf_snapshot(*io_window).id_phase > 0.49);
}

void tst_w_main_animate::phase_data() {
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("phase");
    // The period is 6.2831854, not 2 pi.
    QTest::newRow("126 steps forward wrap once") << 1 << 126 << 0.0168146;
    QTest::newRow("125 steps forward do not") << 1 << 125 << 6.25;
    QTest::newRow("one step backward") << -1 << 1 << 6.2331854;
}

void tst_w_main_animate::phase() {
    QFETCH(int, direction);
    QFETCH(int, steps);
    QFETCH(double, phase);
    io_window->AddMass(3000, 1500, true, {});
    io_window->ii_direction = static_cast<std::int16_t>(direction);
    play(*io_window, *io_clock, [&](int ai_steps) { return ai_steps < steps; });
    QVERIFY2(std::abs(io_window->id_phase - phase) < 1e-9,
             qPrintable(QString::number(io_window->id_phase, 'g', 12)));
}

void tst_w_main_animate::autoreverse_data() {
    // Per step, where mass A meets a wall ('R' right, 'L' left, '-' none;
    // 'B': A the right wall and B the left wall in the same step), and the
    // direction after each step.
    QTest::addColumn<bool>("autoreverse");
    QTest::addColumn<QString>("walls");
    QTest::addColumn<QString>("directions");
    QTest::addColumn<int>("lastwall");
    QTest::newRow("right wall again and again: once") << true << "RRR" << "---" << 1;
    QTest::newRow("right, then left: twice") << true << "R-L" << "--+" << -1;
    QTest::newRow("left first") << true << "L-R" << "--+" << 1;
    QTest::newRow("both walls in one step: twice") << true << "B" << "+" << -1;
    QTest::newRow("off: never") << false << "RLRB" << "++++" << 0;
}

void tst_w_main_animate::autoreverse() {
    QFETCH(bool, autoreverse);
    QFETCH(QString, walls);
    QFETCH(QString, directions);
    QFETCH(int, lastwall);

    io_window->scroll_gravity->Value(0);
    io_window->scroll_drag->Value(0);
    if (!autoreverse) {
        io_window->m_autoreverse->trigger();
    }
    QCOMPARE(io_window->ib_autoreverse, autoreverse);
    const auto lo_a = io_window->AddMass(3000, 1500, false, {});
    const auto lo_b = io_window->AddMass(3000, 3000, false, {});
    const double ld_right = io_window->io_canvas.Width() - lo_a->Size();
    // Places the masses so that the next step meets the wall(s) of c.
    const auto lf_aim = [&](QChar ac_wall) {
        lo_a->uf_setpos(3000, 1500);
        lo_a->uf_setvel(0, 0);
        lo_b->uf_setpos(3000, 3000);
        lo_b->uf_setvel(0, 0);
        if (ac_wall == 'R' || ac_wall == 'B') {
            lo_a->uf_setpos(ld_right - 10, 1500);
            lo_a->uf_setvel(100, 0);
        }
        if (ac_wall == 'L') {
            lo_a->uf_setpos(60, 1500);
            lo_a->uf_setvel(-100, 0);
        }
        if (ac_wall == 'B') {
            lo_b->uf_setpos(60, 3000);
            lo_b->uf_setvel(-100, 0);
        }
    };
    QString ls_seen;
    lf_aim(walls[0]);
    play(*io_window, *io_clock, [&](int ai_steps) {
        ls_seen += io_window->ii_direction == 1 ? QLatin1Char('+') : QLatin1Char('-');
        if (ai_steps >= walls.size()) {
            return false;
        }
        lf_aim(walls[ai_steps]);
        return true;
    });
    QCOMPARE(ls_seen, directions);
    QCOMPARE(int(io_window->ii_lastwall), lastwall);
}

void tst_w_main_animate::autoreverse_held_mass_data() {
    // Mass A, first in the World, is held against the right wall from the
    // first step of a run; B is at rest in the middle.
    QTest::addColumn<int>("lastwall");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("lastwallafter");
    // The wall the held mass stands at makes no code: code stays 0.
    QTest::newRow("no reversal before: none") << 0 << 1 << 0;
    // The check after the held mass sees code 0, which is neither 2 nor the
    // last reversal's wall.
    QTest::newRow("last reversal at the right wall: code 0 reverses") << 1 << -1 << 0;
}

void tst_w_main_animate::autoreverse_held_mass() {
    QFETCH(int, lastwall);
    QFETCH(int, direction);
    QFETCH(int, lastwallafter);

    io_window->scroll_gravity->Value(0);
    const auto lo_a = io_window->AddMass(3000, 1500, false, {});
    io_window->AddMass(3000, 3000, false, {});
    press(*io_window, Qt::LeftButton, 3000, 1500);
    move(*io_window, io_window->io_canvas.Width() + 3000, 1500);
    QVERIFY(io_window->ib_dragging);
    QCOMPARE(lo_a->id_x, io_window->io_canvas.Width() - lo_a->Size());
    io_window->ii_lastwall = static_cast<std::int16_t>(lastwall);

    // Started by code, so that the held left button stays with the canvas.
    int li_steps = 0;
    io_clock->io_ondispatch = [&] {
        ++li_steps;
        io_window->cb_cancel->click();
    };
    io_window->cb_animate->click();
    io_clock->io_ondispatch = nullptr;
    QCOMPARE(li_steps, 1);
    QCOMPARE(int(io_window->ii_direction), direction);
    QCOMPARE(int(io_window->ii_lastwall), lastwallafter);
    release(*io_window, Qt::LeftButton, io_window->io_canvas.Width() + 3000, 1500);
}

void tst_w_main_animate::lastwall_survives_a_new_world() {
    io_window->scroll_gravity->Value(0);
    auto lo_a = io_window->AddMass(3000, 1500, false, {});
    lo_a->uf_setpos(io_window->io_canvas.Width() - lo_a->Size() - 10, 1500);
    lo_a->uf_setvel(100, 0);
    play(*io_window, *io_clock, [](int) { return false; });
    QCOMPARE(io_window->ii_direction, std::int16_t{-1});
    QCOMPARE(io_window->ii_lastwall, std::int16_t{1});

    io_window->ClearWorld(false);
    QCOMPARE(io_window->ii_direction, std::int16_t{1});
    QCOMPARE(io_window->ii_lastwall, std::int16_t{1});
    io_window->scroll_gravity->Value(0);
    lo_a = io_window->AddMass(3000, 1500, false, {});
    lo_a->uf_setpos(io_window->io_canvas.Width() - lo_a->Size() - 10, 1500);
    lo_a->uf_setvel(100, 0);
    play(*io_window, *io_clock, [](int) { return false; });
    // The same wall as the last reversal: no reversal.
    QCOMPARE(io_window->ii_direction, std::int16_t{1});
}

void tst_w_main_animate::sliders_read_every_step() {
    io_window->scroll_drag->Value(0);
    const auto lo_mass = io_window->AddMass(3000, 600, false, {});
    std::vector<double> la_vely;
    play(*io_window, *io_clock, [&](int ai_steps) {
        la_vely.push_back(lo_mass->id_velY);
        // Moved between two steps: the next step takes it.
        io_window->scroll_gravity->Value(3000);
        io_window->m_gravityactsdown->trigger();
        return ai_steps < 2;
    });
    QCOMPARE(la_vely.size(), std::size_t{2});
    QCOMPARE(la_vely[0], 1.0);
    QCOMPARE(la_vely[1], 1.0 - 3.0);
}

void tst_w_main_animate::drag_while_running() {
    io_window->scroll_gravity->Value(0);
    const auto lo_a = io_window->AddMass(1500, 1500, false, {});
    const auto lo_b = io_window->AddMass(2700, 1500, false, {});
    const auto lo_spring = io_window->AddSpring(lo_a, lo_b);

    bool lb_held = true;
    play(*io_window, *io_clock, [&](int ai_steps) {
        switch (ai_steps) {
        case 1:
            press(*io_window, Qt::LeftButton, 2700, 1500);
            break;
        case 2:
            move(*io_window, 3600, 2100);
            break;
        case 3:
        case 4:
        case 5:
        case 6:
            // Held at the pointer: neither gravity (now on) nor the spring moves it.
            io_window->scroll_gravity->Value(2000);
            lb_held = lb_held && lo_b->id_x == 3600 && lo_b->id_y == 2100;
            break;
        case 7:
            release(*io_window, Qt::LeftButton, 3600, 2100);
            lb_held = lb_held && lo_b->id_velX == 0 && lo_b->id_velY == 0;
            break;
        default:
            return false;
        }
        return true;
    });
    QVERIFY(lb_held);
    // While running the spring stretched instead of taking the new length,
    // and it pulled A toward B and B, once let go, back toward A.
    QCOMPARE(lo_spring->uf_getfreelength(), 1200.0);
    QVERIFY(lo_a->id_velX > 0);
    QVERIFY(lo_a->id_x > 1500);
    QVERIFY(lo_b->id_x < 3600);
    QVERIFY(!io_window->ib_dragging);
}

void tst_w_main_animate::window_commands_while_running() {
    // Full screen in and out (double-click on the canvas) and a smaller
    // window between two steps: the walls move, the run goes on.
    buildpendulum(*io_window);
    const float ld_normalwidth = io_window->io_canvas.Width();
    float ld_fullwidth = 0;
    bool lb_entered = false;
    play(*io_window, *io_clock, [&](int ai_steps) {
        switch (ai_steps) {
        case 2:
            io_window->m_fullscreen->trigger();
            break;
        case 3:
            lb_entered = io_window->ib_fullscreen;
            ld_fullwidth = io_window->io_canvas.Width();
            QTest::mouseDClick(io_window->pb_main, Qt::LeftButton, Qt::NoModifier,
                               uf_pixel(300, 4000));
            break;
        case 4:
            io_window->resize(io_window->width() * 2 / 3, io_window->height());
            break;
        case 40:
            return false;
        }
        return true;
    });
    QVERIFY(lb_entered);
    QVERIFY(!io_window->ib_fullscreen);
    QVERIFY(ld_fullwidth >= ld_normalwidth);
    // Every mass is inside the canvas as it is now.
    for (const auto& lo_mass : io_window->io_masses->NewEnum()) {
        QVERIFY(lo_mass->id_x <= io_window->io_canvas.Width() - lo_mass->Size());
        QVERIFY(lo_mass->id_y <= io_window->io_canvas.Height() - lo_mass->Size());
    }
    QVERIFY(io_window->cb_animate->isEnabled());
}

void tst_w_main_animate::addmass_while_running_leaves_play() {
    // A mass added from the pop-up menu during a run leaves Play and Save as
    // they were: "P&lay" stays off until the run ends, so no second run can
    // start inside the first.
    io_window->AddMass(3000, 1500, true, {});
    bool lb_playoff = true;
    play(*io_window, *io_clock, [&](int ai_steps) {
        if (ai_steps == 2) {
            io_ask->io_onpopup.push_back([&](QMenu*) { io_window->m_addmass->trigger(); });
            click(*io_window, Qt::RightButton, 4500, 3000);
        }
        lb_playoff = lb_playoff && !io_window->cb_animate->isEnabled();
        return ai_steps < 4;
    });
    QCOMPARE(io_window->io_masses->Count(), 2);
    QVERIFY(lb_playoff);
    QVERIFY(io_window->cb_animate->isEnabled());
    QVERIFY(io_window->m_play->isEnabled());
    QVERIFY(io_window->m_save->isEnabled());
}

void tst_w_main_animate::remove_every_mass_while_running_data() {
    QTest::addColumn<bool>("clearworld");
    QTest::newRow("Remove Mass from the pop-up menu") << false;
    QTest::newRow("the World cleared") << true;
}

void tst_w_main_animate::remove_every_mass_while_running() {
    QFETCH(bool, clearworld);
    const std::vector<QPoint> la_points{{1500, 1500}, {2700, 1500}, {2100, 2400}};
    for (const QPoint& lo_at : la_points) {
        io_window->AddMass(lo_at.x(), lo_at.y(), true, {});
    }
    io_window->AddSpring(io_window->io_masses->Item(" 0"), io_window->io_masses->Item(" 1"));
    io_window->AddSpring(io_window->io_masses->Item(" 1"), io_window->io_masses->Item(" 2"));
    io_window->AddSpring(io_window->io_masses->Item(" 2"), io_window->io_masses->Item(" 0"));

    play(*io_window, *io_clock, [&](int ai_steps) {
        if (ai_steps == 3) {
            if (clearworld) {
                io_window->ClearWorld(false);
            } else {
                for (const QPoint& lo_at : la_points) {
                    io_ask->io_onpopup.push_back([&](QMenu*) { io_window->m_removemass->trigger(); });
                    click(*io_window, Qt::RightButton, lo_at.x(), lo_at.y());
                }
            }
        }
        return ai_steps < 8;
    });
    QCOMPARE(io_window->io_masses->Count(), 0);
    QCOMPARE(io_window->io_springs->Count(), 0);
    QCOMPARE(io_window->io_canvas.uf_count(), std::size_t{0});
    // The run ends with the controls of an empty World: nothing to play or save.
    QVERIFY(!io_window->cb_animate->isEnabled());
    QVERIFY(!io_window->m_play->isEnabled());
    QVERIFY(!io_window->m_save->isEnabled());
    QVERIFY(io_window->m_file->isEnabled());

    // An empty World only turns the phase (run directly, since Play is off).
    const double ld_phase = io_window->id_phase;
    int li_dispatches = 0;
    io_clock->io_ondispatch = [&] {
        if (++li_dispatches >= 2) {
            io_window->ib_stop = true;
        }
    };
    io_window->Animate();
    io_clock->io_ondispatch = nullptr;
    QVERIFY(std::abs(io_window->id_phase - (ld_phase + 0.1)) < 1e-12);
}

void tst_w_main_animate::speed_menu() {
    QVERIFY(io_window->m_speed);
    const QList<QAction*> la_world = io_window->m_world->actions();
    const qsizetype li_at = la_world.indexOf(io_window->m_speed->menuAction());
    QVERIFY(li_at >= 2);
    QVERIFY(la_world[li_at - 1]->isSeparator());
    QCOMPARE(la_world[li_at - 2], io_window->m_autoreverse);
    QCOMPARE(io_window->m_speed->title(), QStringLiteral("Spee&d"));

    QStringList ls_captions;
    for (const QAction* lo_item : io_window->m_speed->actions()) {
        QVERIFY(lo_item->isCheckable());
        QVERIFY(lo_item->actionGroup() && lo_item->actionGroup()->isExclusive());
        ls_captions << lo_item->text();
    }
    // Slowest first: slow motion stands among them in order of speed.
    QCOMPARE(ls_captions, (QStringList{"Slow Motion 1/&8", "&Slow", "Slow Motion 1/&4",
                                       "Slow Motion 1/&2", "&Normal", "&Fast", "F&ull speed"}));
    QVERIFY(io_window->m_speednormal->isChecked());
    QCOMPARE(io_window->ii_stepspersecond, 300);

    // The program's choice, not the World's: no change to the World, and a
    // new World keeps it.
    io_window->ib_saved = true;
    io_window->m_speedfast->trigger();
    QCOMPARE(io_window->ii_stepspersecond, 1200);
    QVERIFY(io_window->m_speedfast->isChecked());
    QVERIFY(!io_window->m_speednormal->isChecked());
    QVERIFY(io_window->ib_saved);
    io_window->ClearWorld(false);
    QCOMPARE(io_window->ii_stepspersecond, 1200);
    QVERIFY(io_window->m_speedfast->isChecked());
}

void tst_w_main_animate::speed_step_counts_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("rate");
    QTest::newRow("Slow") << "&Slow" << 60;
    QTest::newRow("Normal") << "&Normal" << 300;
    QTest::newRow("Fast") << "&Fast" << 1200;
}

void tst_w_main_animate::speed_step_counts() {
    QFETCH(QString, item);
    QFETCH(int, rate);
    for (QAction* lo_item : io_window->m_speed->actions()) {
        if (lo_item->text() == item) {
            lo_item->trigger();
        }
    }
    buildpendulum(*io_window);
    constexpr std::int64_t li_seconds = 3;
    const std::int64_t li_start = io_clock->uf_now();
    std::vector<std::int64_t> la_times; // test time at which each step ended
    play(*io_window, *io_clock, [&](int) {
        la_times.push_back(io_clock->uf_now() - li_start);
        return la_times.back() < li_seconds * gi_second;
    });
    // Steps begin at 0, 1/rate, 2/rate, ... s: rate * N of them before N s.
    std::int64_t li_before = 0;
    for (const std::int64_t li_time : la_times) {
        li_before += li_time < li_seconds * gi_second ? 1 : 0;
    }
    QCOMPARE(li_before, std::int64_t{rate} * li_seconds);
    QCOMPARE(la_times.back(), li_seconds * gi_second);
    QCOMPARE(la_times[1], gi_second / rate);
}

void tst_w_main_animate::fullspeed_never_waits() {
    io_window->m_speedfull->trigger();
    io_window->AddMass(3000, 1500, true, {});
    int li_waits = 0;
    io_clock->io_ondispatch = [&] { ++li_waits; };
    const std::int64_t li_start = io_clock->uf_now();
    // One posted call is handled per dispatch; the 100th pauses the run.
    auto li_left = std::make_shared<int>(100);
    std::function<void()> lf_tick;
    lf_tick = [&] {
        if (--*li_left == 0) {
            io_window->cb_cancel->click();
        } else {
            QMetaObject::invokeMethod(io_window.get(), lf_tick, Qt::QueuedConnection);
        }
    };
    QMetaObject::invokeMethod(io_window.get(), lf_tick, Qt::QueuedConnection);
    // Should the ticks not arrive, a real timer ends the run instead of a hang.
    QTimer::singleShot(20'000, io_window.get(), [&] { io_window->cb_cancel->click(); });
    QTest::mouseClick(io_window->cb_animate, Qt::LeftButton);
    io_clock->io_ondispatch = nullptr;
    QCOMPARE(li_waits, 0);
    QCOMPARE(io_clock->uf_now(), li_start);
    QVERIFY2(std::abs(io_window->id_phase - 100 * 0.05) < 1e-9,
             qPrintable(QString::number(io_window->id_phase)));
}

void tst_w_main_animate::no_catchup_after_a_late_step() {
    // Normal speed; after step 10 the machine stalls for a whole second.
    buildpendulum(*io_window);
    const std::int64_t li_start = io_clock->uf_now();
    std::int64_t li_resumed = 0;
    std::vector<std::int64_t> la_times;
    play(*io_window, *io_clock, [&](int ai_steps) {
        const std::int64_t li_now = io_clock->uf_now() - li_start;
        if (ai_steps == 10) {
            io_clock->ii_now += gi_second;
            li_resumed = io_clock->uf_now() - li_start;
            return true;
        }
        if (ai_steps > 10) {
            la_times.push_back(li_now);
        }
        return li_now < li_resumed + gi_second || ai_steps <= 10;
    });
    // After the stall the steps follow at 300 a second from then on: no
    // burst of the 300 steps that fell into the stall.
    std::int64_t li_inthefirstsecond = 0;
    for (const std::int64_t li_time : la_times) {
        li_inthefirstsecond += li_time < li_resumed + gi_second ? 1 : 0;
    }
    QCOMPARE(li_inthefirstsecond, std::int64_t{300});
    QCOMPARE(la_times.front(), li_resumed); // the late step waited for nothing
}

void tst_w_main_animate::short_delays_are_made_up() {
    // A few steps late, as a paint of a large World that takes longer than
    // a period makes it: the steps that follow do not wait until the count
    // is caught up, so two seconds still hold 600 steps.
    buildpendulum(*io_window);
    const std::int64_t li_start = io_clock->uf_now();
    std::int64_t li_before = 0;
    play(*io_window, *io_clock, [&](int ai_steps) {
        const std::int64_t li_now = io_clock->uf_now() - li_start;
        if (ai_steps % 50 == 10) {
            io_clock->ii_now += 10'000'000; // 10 ms: three periods
        }
        li_before += li_now < 2 * gi_second ? 1 : 0;
        return li_now < 2 * gi_second;
    });
    QCOMPARE(li_before, std::int64_t{600});
}

QTEST_MAIN(tst_w_main_animate)
#include "tst_w_main_animate.moc"
