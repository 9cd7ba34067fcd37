#pragma once
// The World's one physics step and the canvas bookkeeping that follows it.
// The window's loop, a headless run and the tests all step a World through
// these two functions, so the order of the arithmetic (and with it every
// saved number) is the same wherever the World runs.

#include <cstdint>

#include "model/masses.h"
#include "model/springs.h"
#include "model/uo_stepinputs.h"
#include "model/uo_stepthreads.h"

namespace flumo {

// Settings a step reads, filled by the caller once per step.
struct uo_stepsettings {
    uo_stepinputs io_in;          // gravity, its sign, drag, common K (already / 1000)
    double id_amp = 0.25;         // muscle drive, 0 to 1
    bool ib_autoreverse = true;
};

// What a step changes besides the masses and springs; kept by the World.
struct uo_stepstate {
    double id_phase = 0;          // radians, 0 to 6.2831854
    std::int16_t ii_direction = 1; // +1 or -1: the way the phase advances
    std::int16_t ii_lastwall = 0; // wall code of the last reversal
    std::int16_t ii_code = 0;     // the run's wall code, carried from step to step of one run
};

// Phase advance per step (radians, times ii_direction) and one turn of the
// phase, which is kept to this decimal value rather than 2 pi.
inline constexpr double gd_phasestep = 0.05;
inline constexpr double gd_phaseperiod = 6.2831854;

// One physics step: the phase moves on; every spring, in walk order, sets a
// muscle's rest length (uf_tense, with half the drive) and applies its
// impulse from the centres at the start of the step (doforces); then every
// mass, in walk order, moves (MoveMass), except ao_held (may be null), which
// is placed at (ad_heldx, ad_heldy) instead and redraws its circle there.
// After every mass, auto-reverse: a side wall other than the one of the last
// reversal turns the muscles' swing round. The held mass makes no wall code,
// so the rule after it sees the code of the mass moved last. (A mass moves
// as soon as no spring still to come holds it, in walk order all the same:
// the numbers are those of the order above.)
//
// With ao_threads (may be null) of more than one thread, runs of springs
// work out their impulses on those threads at once and add them to their
// masses, an impulse for a mass that an earlier run holds too put aside
// and added after that run's; runs of masses then move on any thread once
// the springs that hold them are done, and the auto-reverse rule goes
// through the masses' wall codes in walk order afterwards: every number is
// the same as on one thread.
void uf_step(masses& ao_masses, springs& ao_springs, const uo_stepsettings& ao_set,
             uo_stepstate& ao_state, const uo_mass* ao_held, double ad_heldx, double ad_heldy,
             uo_stepthreads* ao_threads = nullptr);

// Springs the spring pass works out at once: 4 where the machine has AVX2
// (found out at start-up), else 2 with SSE2, else 1. Every width gives the
// same numbers; setimpulsewidth picks a narrower one (clamped to what the
// machine has) so that tests and benchmarks can compare them.
int uf_impulsewidth();
void setimpulsewidth(int ai_width);

// The canvas bookkeeping after a step: every line whose end entered another
// pixel moves, then every circle whose centre did. With ao_threads (may be
// null) of more than one thread, the masses and then the springs are
// shared out by chunk where all of them are on one canvas; the canvas ends
// up the same as on one thread.
void uf_redraw(masses& ao_masses, springs& ao_springs, uo_stepthreads* ao_threads = nullptr);

} // namespace flumo
