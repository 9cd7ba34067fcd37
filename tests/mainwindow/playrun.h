#pragma once
// Runs of the main window's loop under the test clock, for the loop and
// history tests: Play is clicked as a user clicks it, and a hook after every
// step decides when Pause is clicked.

#include <QPushButton>
#include <QTest>

#include <functional>

#include "mainwindow/w_main.h"
#include "platform/qt/uo_testclock.h"

namespace flumo::testplay {

constexpr int gi_runaway = 100'000; // steps; no test runs this many

// Plays; ao_afterstep runs after every step with the number of steps done
// and gives false to pause there. A run the test fails to pause ends at
// gi_runaway steps, and fails, rather than hanging.
inline void play(w_main& ao_window, uo_testclock& ao_clock,
                 const std::function<bool(int)>& ao_afterstep) {
    QVERIFY(ao_window.cb_animate->isEnabled());
    int li_steps = 0;
    ao_clock.io_ondispatch = [&] {
        ++li_steps;
        if (!ao_afterstep(li_steps) || li_steps > gi_runaway) {
            QTest::mouseClick(ao_window.cb_cancel, Qt::LeftButton);
        }
    };
    QTest::mouseClick(ao_window.cb_animate, Qt::LeftButton);
    ao_clock.io_ondispatch = nullptr;
    QVERIFY(li_steps <= gi_runaway);
}

} // namespace flumo::testplay
