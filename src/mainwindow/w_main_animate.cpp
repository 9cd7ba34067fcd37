// The simulation loop. It runs inside the Play handler on the window's only
// thread: one physics step, one redraw of the canvas objects, then one
// dispatch of the pending window events, in which every other handler runs
// (Pause, sliders, menus, mouse editing, the pop-up menu and its dialogs,
// resizing). Nothing is held across that dispatch: a handler may delete any
// mass or spring, or clear the World and replace both collections, so each
// step takes the collections afresh.
//
// Pacing: at a chosen rate the dispatch after a step waits for events until
// the next step is due, and no longer. Due times are counted from a base as
// base + n * 1 s / rate in whole nanoseconds, so N seconds hold exactly
// rate * N steps. A step that begins more than gi_maxlate behind its due time
// (a machine that cannot keep up, or a modal dialog that held the loop)
// starts a new count from now, so no burst of catch-up steps follows; a
// machine that cannot keep up then runs as fast as it can. At full speed the
// dispatch only handles what is pending and the next step follows at once.
#include "mainwindow/w_main.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <utility>

#include "controls/uc_scroll.h"
#include "platform/qt/uo_clock.h"

namespace flumo {

namespace {

constexpr std::int64_t gi_second = 1'000'000'000; // clock units (ns) per second
// How far a step may fall behind its due time and still be made up: about a
// display frame and a half, so neither a paint nor the system's timer slack
// lowers the rate, while a real stall never turns into a burst of more than
// that much simulated time.
constexpr std::int64_t gi_maxlate = 25'000'000;

} // namespace

uo_stepinputs w_main::uf_stepinputs() const {
    uo_stepinputs lo_in;
    lo_in.id_gravity = scroll_gravity->Value() / 1000.0;
    lo_in.ii_gravity = ii_gravity;
    lo_in.id_drag = scroll_drag->Value() / 1000.0;
    lo_in.id_k = scroll_k->Value() / 1000.0;
    return lo_in;
}

void w_main::StepWorld(std::int16_t& ai_code) {
    // The mass held at the pointer stands there instead of moving.
    const uo_mass* lo_held = nullptr;
    if (ib_dragging && is_seltype == "mass") {
        lo_held = io_masses->Item(is_selname).get();
    }
    io_world.step(uf_stepinputs(), ai_code, lo_held, id_mousex, id_mousey);
}

void w_main::DrawWorld() { io_world.redraw(); }

void w_main::Animate() {
    if (ib_running) {
        return; // one run at a time; Play is disabled during a run anyway
    }
    historyplay(); // the World as this run finds it, for Reset
    ib_running = true;
    setloopcontrols(true);

    std::int16_t li_code = 0;            // the run's wall code, kept from step to step
    std::int32_t li_rate = gi_fullspeed; // rate of the present count of due times
    std::int64_t li_base = 0;            // clock time the count starts from
    std::int64_t li_count = 0;           // steps since li_base

    do {
        const std::int32_t li_wanted = ii_stepspersecond;
        const bool lb_paced = li_wanted > gi_fullspeed;
        if (lb_paced) {
            // A step more than gi_maxlate behind its due time (a machine that
            // cannot keep up, or a dialog that held the loop) starts a new
            // count from now: what was missed is not made up. Smaller delays,
            // such as a paint of a large World that takes longer than one
            // period, are made up by the next steps, so the rate holds.
            const std::int64_t li_now = uf_clock().uf_now();
            if (li_rate != li_wanted ||
                li_now - (li_base + li_count * gi_second / li_rate) > gi_maxlate) {
                li_rate = li_wanted;
                li_base = li_now;
                li_count = 0;
            }
        } else {
            li_rate = gi_fullspeed;
        }

        StepWorld(li_code);
        DrawWorld();
        ++ii_steps;

        if (lb_paced) {
            ++li_count;
            uf_clock().dispatchuntil(li_base + li_count * gi_second / li_rate);
        } else {
            DoEvents();
        }
    } while (!ib_stop);

    ib_stop = false;
    ib_running = false;
    setloopcontrols(false);
}

void w_main::cb_animate_Click() { Animate(); }

void w_main::m_play_Click() { Animate(); }

void w_main::cb_cancel_Click() { ib_stop = true; }

void w_main::setspeed(std::int32_t ai_stepspersecond) {
    ii_stepspersecond = ai_stepspersecond > gi_fullspeed ? ai_stepspersecond : gi_fullspeed;
    const std::pair<QAction*, std::int32_t> la_items[] = {{m_speedslow, gi_slow},
                                                         {m_speednormal, gi_normalspeed},
                                                         {m_speedfast, gi_fast},
                                                         {m_speedfull, gi_fullspeed}};
    for (const auto& [lo_action, li_rate] : la_items) {
        // The group is exclusive: checking one item unchecks the others.
        if (lo_action && li_rate == ii_stepspersecond) {
            lo_action->setChecked(true);
        }
    }
}

void w_main::addspeedmenu(QMenu* ao_world) {
    ao_world->addSeparator();
    m_speed = ao_world->addMenu(QStringLiteral("Spee&d"));
    auto* lo_group = new QActionGroup(m_speed);
    lo_group->setExclusive(true);
    const auto add = [this, lo_group](const QString& as_caption, std::int32_t ai_rate) {
        QAction* lo_action = m_speed->addAction(as_caption);
        lo_action->setCheckable(true);
        lo_group->addAction(lo_action);
        connect(lo_action, &QAction::triggered, this, [this, ai_rate] { setspeed(ai_rate); });
        return lo_action;
    };
    m_speedslow = add(QStringLiteral("&Slow"), gi_slow);
    m_speednormal = add(QStringLiteral("&Normal"), gi_normalspeed);
    m_speedfast = add(QStringLiteral("&Fast"), gi_fast);
    m_speedfull = add(QStringLiteral("F&ull speed"), gi_fullspeed);
    setspeed(gi_normalspeed);
}

} // namespace flumo
