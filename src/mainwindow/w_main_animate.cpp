// The simulation loop. It runs inside the Play handler on the window's only
// thread: one physics step, one redraw of the canvas objects, then one
// dispatch of the pending window events, in which every other handler runs
// (Pause, sliders, menus, mouse editing, the pop-up menu and its dialogs,
// resizing). Nothing is held across that dispatch: a handler may delete any
// mass or spring, or clear the World and replace both collections, so each
// step takes the collections afresh.
//
// Pacing between steps is uo_pacer's; the quantities the window shows are
// counted and sampled around each step (w_main_graphs.cpp).
#include "mainwindow/w_main.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QMenu>

#include <algorithm>
#include <utility>

#include "controls/uc_scroll.h"
#include "mainwindow/uo_pacer.h"
#include "model/uo_stepthreads.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_rasterpool.h"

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
    beforephysicsstep();
    io_world.step(uf_stepinputs(), ai_code, lo_held, id_mousex, id_mousey);
    afterphysicsstep();
}

void w_main::DrawWorld() { io_world.redraw(); }

void w_main::steprun(uo_pacer& ao_pacer, std::int16_t& ai_code) {
    ao_pacer.beforestep(ii_stepspersecond, ii_slowmotion);
    StepWorld(ai_code);
    DrawWorld();
    ++ii_steps;
    // Slow motion shows every step: the canvas is painted now rather than
    // at the next display frame, which could fall after a further step.
    if (ii_slowmotion > 1 && pb_main->isVisible()) {
        pb_main->paintnow();
    }
    ao_pacer.afterstep();
}

void w_main::Animate() {
    if (ib_running) {
        return; // one run at a time; Play is disabled during a run anyway
    }
    historyplay(); // the World as this run finds it, for Reset
    ib_running = true;
    setloopcontrols(true);

    // The step on the cores the pictures' threads leave (the paint thread
    // draws with its raster pool), but on half the machine at least: a
    // step's threads that wait for one another would otherwise hold back a
    // picture under way.
    const int li_machine = uf_machinethreads();
    io_world.setthreads(std::max({1, li_machine / 2,
                                  li_machine - uo_rasterpool::uf_shared().uf_threads()}));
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
    ii_slowmotion = 1;
    showspeed();
}

void w_main::setslowmotion(std::int32_t ai_divisor) {
    ii_stepspersecond = gi_normalspeed;
    ii_slowmotion = ai_divisor > 1 ? ai_divisor : 1;
    showspeed();
}

void w_main::showspeed() {
    struct uo_item {
        QAction* io_action;
        std::int32_t ii_rate;
        std::int32_t ii_slowmotion;
    };
    // Menu items, and the toolbar's entries in their order (slowest first).
    const uo_item la_items[] = {{m_speedeighth, gi_normalspeed, 8}, {m_speedslow, gi_slow, 1},
                                {m_speedquarter, gi_normalspeed, 4}, {m_speedhalf, gi_normalspeed, 2},
                                {m_speednormal, gi_normalspeed, 1}, {m_speedfast, gi_fast, 1},
                                {m_speedfull, gi_fullspeed, 1}};
    int li_index = 0;
    for (const uo_item& lo_item : la_items) {
        // The group is exclusive: checking one item unchecks the others.
        if (lo_item.ii_rate == ii_stepspersecond && lo_item.ii_slowmotion == ii_slowmotion) {
            if (lo_item.io_action) {
                lo_item.io_action->setChecked(true);
            }
            if (cbo_speed) {
                cbo_speed->setCurrentIndex(li_index);
            }
        }
        ++li_index;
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
    // Slow motion: Normal's pacing, each step a half, a quarter or an
    // eighth as often; in order of speed with the others.
    const auto addslow = [this, lo_group](const QString& as_caption, std::int32_t ai_divisor) {
        QAction* lo_action = m_speed->addAction(as_caption);
        lo_action->setCheckable(true);
        lo_group->addAction(lo_action);
        connect(lo_action, &QAction::triggered, this, [this, ai_divisor] { setslowmotion(ai_divisor); });
        return lo_action;
    };
    m_speedeighth = addslow(QStringLiteral("Slow Motion 1/&8"), 8);
    m_speedslow = add(QStringLiteral("&Slow"), gi_slow);
    m_speedquarter = addslow(QStringLiteral("Slow Motion 1/&4"), 4);
    m_speedhalf = addslow(QStringLiteral("Slow Motion 1/&2"), 2);
    m_speednormal = add(QStringLiteral("&Normal"), gi_normalspeed);
    m_speedfast = add(QStringLiteral("&Fast"), gi_fast);
    m_speedfull = add(QStringLiteral("F&ull speed"), gi_fullspeed);
    setspeed(gi_normalspeed);
}

} // namespace flumo
