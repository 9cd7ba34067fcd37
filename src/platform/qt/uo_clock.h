#pragma once
// The simulation loop's pacing clock and the event dispatch between steps.
// The loop reads time and waits only through uf_clock(), so a test installs
// uo_testclock and runs an exact number of steps without sleeping.

#include <cstdint>

namespace flumo {

class uo_clock {
  public:
    virtual ~uo_clock() = default;
    // Steady time in nanoseconds from an arbitrary origin.
    virtual std::int64_t uf_now() = 0;
    // Handles every pending event; then, while uf_now() < ai_deadline, waits
    // for events and handles them, returning at the deadline at the latest.
    // A deadline at or before now only handles what is pending.
    virtual void dispatchuntil(std::int64_t ai_deadline) = 0;
};

// The installed clock, or the real one (steady_clock and Qt's event loop).
uo_clock& uf_clock();
// Installs ao_clock (not owned; it must outlive its use); nullptr restores
// the real one.
void setclock(uo_clock* ao_clock);

// Handles every pending event, deferred deletes included, and returns at
// once: the yield between two simulation steps.
void DoEvents();

} // namespace flumo
