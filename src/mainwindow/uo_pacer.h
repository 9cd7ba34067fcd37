#pragma once
// Pacing of a run of the simulation loop (Play, and a recording, which runs
// the same loop). At a chosen rate the dispatch after a step waits for
// events until the next step is due, and no longer. Due times are counted
// from a base as base + n * 1 s / rate in whole nanoseconds, so N seconds
// hold exactly rate * N steps. A step that begins more than gi_maxlate
// behind its due time (a machine that cannot keep up, or a modal dialog that
// held the loop) starts a new count from now, so no burst of catch-up steps
// follows; a machine that cannot keep up then runs as fast as it can. At
// full speed the dispatch only handles what is pending and the next step
// follows at once. Slow motion divides a rate: steps stay evenly spread,
// ai_slowmotion times as far apart, due at base + n * ai_slowmotion * 1 s /
// rate. Time is read and waited for only through uf_clock().

#include <cstdint>

namespace flumo {

class uo_pacer {
  public:
    // How far a step may fall behind its due time and still be made up:
    // about a display frame and a half, so neither a paint nor the system's
    // timer slack lowers the rate, while a real stall never turns into a
    // burst of more than that much simulated time.
    static constexpr std::int64_t gi_maxlate = 25'000'000; // ns

    // Before each step, with the rate wanted now in steps per second; 0 (or
    // less) runs at full speed. ai_slowmotion (1 or more) divides the rate.
    // A new rate or divisor starts a new count.
    void beforestep(std::int32_t ai_rate, std::int32_t ai_slowmotion = 1);
    // After the step: handles the window's events until the next step is
    // due, or only what is pending at full speed.
    void afterstep();

  private:
    bool ib_paced = false;     // the present step is paced
    std::int32_t ii_rate = 0;  // rate of the present count of due times; 0: none
    std::int32_t ii_slowmotion = 1; // its divisor
    std::int64_t ii_base = 0;  // clock time the count starts from
    std::int64_t ii_count = 0; // steps since ii_base
};

} // namespace flumo
