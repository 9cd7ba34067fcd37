#pragma once
// A clock for tests: time stands still except where dispatchuntil() moves it
// to its deadline, so a paced loop runs exactly as many steps as a test
// lets it, without sleeping.

#include <cstdint>
#include <functional>

#include "platform/qt/uo_clock.h"

namespace flumo {

class uo_testclock : public uo_clock {
  public:
    std::int64_t ii_now = 0;        // nanoseconds, what uf_now() gives
    std::int64_t ii_dispatches = 0; // dispatchuntil() calls so far
    // Runs in every dispatchuntil() after the pending events, so a test can
    // act between two steps (press Pause, drag a mass, count steps).
    std::function<void()> io_ondispatch;

    std::int64_t uf_now() override { return ii_now; }
    // Handles pending events, runs io_ondispatch, then sets now to the
    // deadline unless now is already past it.
    void dispatchuntil(std::int64_t ai_deadline) override;
};

} // namespace flumo
