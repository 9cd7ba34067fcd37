#include "platform/qt/uo_clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

namespace flumo {
namespace {

constexpr std::int64_t gi_millisecond = 1'000'000; // ns

class uo_realclock : public uo_clock {
  public:
    std::int64_t uf_now() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void dispatchuntil(std::int64_t ai_deadline) override {
        DoEvents();
        for (std::int64_t li_left = ai_deadline - uf_now(); li_left > 0;
             li_left = ai_deadline - uf_now()) {
            // Qt's timers count whole milliseconds and the event loop may
            // wake up to a millisecond after one runs out, so the loop waits
            // for events only until a millisecond or so before the deadline
            // and sleeps the rest: late by no more than the system's sleep.
            const std::int64_t li_wait = li_left / gi_millisecond - gi_wakeslack;
            if (li_wait > 0) {
                QEventLoop lo_loop;
                QTimer lo_timer;
                lo_timer.setSingleShot(true);
                lo_timer.setTimerType(Qt::PreciseTimer);
                QObject::connect(&lo_timer, &QTimer::timeout, &lo_loop, &QEventLoop::quit);
                lo_timer.start(static_cast<int>(li_wait));
                lo_loop.exec();
            } else {
                std::this_thread::sleep_for(std::chrono::nanoseconds(li_left));
                DoEvents();
            }
        }
    }

    // Milliseconds kept back from the timed wait for the final sleep.
    static constexpr std::int64_t gi_wakeslack = 1;
};

uo_realclock go_realclock;
uo_clock* go_clock = nullptr;

} // namespace

uo_clock& uf_clock() {
    return go_clock ? *go_clock : go_realclock;
}

void setclock(uo_clock* ao_clock) {
    go_clock = ao_clock;
}

void DoEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents leaves the deferred deletes posted at this loop level
    // (deleteLater called between two steps) until the loop returns, which
    // during a run it does not; deliver them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace flumo
