// The simulation loop. It runs inside the Play handler on the window's only
// thread: one physics step, one redraw of the canvas objects, then one
// dispatch of the pending window events, in which every other handler runs
// (Pause, sliders, menus, mouse editing, the pop-up menu and its dialogs,
// resizing). Nothing is held across that dispatch: a handler may delete any
// mass or spring, or clear the World and replace both collections, so each
// step takes the collections afresh.
//
// Pacing between steps is uo_pacer's.
#include "mainwindow/w_main.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <utility>

#include "controls/uc_scroll.h"
#include "mainwindow/uo_pacer.h"
#include "model/uo_stepthreads.h"

namespace flumo {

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

void w_main::steprun(uo_pacer& ao_pacer, std::int16_t& ai_code) {
    ao_pacer.beforestep(ii_stepspersecond);
    StepWorld(ai_code);
    DrawWorld();
    ++ii_steps;
    ao_pacer.afterstep();
}

void w_main::Animate() {
    if (ib_running) {
        return; // one run at a time; Play is disabled during a run anyway
    }
    historyplay(); // the World as this run finds it, for Reset
    ib_running = true;
    setloopcontrols(true);

    // The step on every core but one, which is left for painting.
    io_world.setthreads(uf_machinethreads() - 1);
    std::int16_t li_code = 0; // the run's wall code, kept from step to step
    uo_pacer lo_pacer;
    do {
        steprun(lo_pacer, li_code);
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
