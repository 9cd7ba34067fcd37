#pragma once
// Trials of one base four at a time: four phase sets of the same World
// stepped in lockstep, each in a lane of 256-bit registers. The lanes share
// the body (masses, springs, settings, walls) and nothing else: each has its
// own centres, velocities, phase, direction and last wall, and its own
// muscle phases. Every lane goes through the very operations of the World's
// step in their order (no multiply-add, packed square roots and divisions,
// which round as scalar ones do; the sine of each distinct muscle angle from
// the same std::sin), so each lane ends where a World built afresh with its
// phases ends, to the bit (uf_trialdx), whatever the other lanes do.
//
// Where the machine has no AVX2 (or the lanes are turned off), the trials
// run one after another on a World through uo_trialrunner, with the same
// numbers. One batch per thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "evolve/uo_trial.h"

namespace flumo {

class uo_trialbatch {
  public:
    static constexpr std::size_t gi_lanes = 4;

    explicit uo_trialbatch(std::shared_ptr<const uo_trialbase> ao_base);
    ~uo_trialbatch();
    uo_trialbatch(const uo_trialbatch&) = delete;
    uo_trialbatch& operator=(const uo_trialbatch&) = delete;

    // The change of the free masses' mean x after ai_steps steps for each
    // phase set, as uf_trialdx(base, set, ai_steps) gives it: any number of
    // sets, four at a time (a last group of fewer fills its spare lanes
    // with a copy of its first set).
    std::vector<double> uf_dx(const std::vector<std::vector<double>>& aa_sets,
                              std::int64_t ai_steps);
    // The same for ai_count sets at aa_sets, the results into aa_dx.
    void dx(const std::vector<double>* const* aa_sets, std::size_t ai_count, std::int64_t ai_steps,
            double* aa_dx);

    // Where a set of the latest group of uf_dx ended (the set's place in
    // that group, below gi_lanes): every mass in walk order, and the
    // World's phase, direction and wall of the last reversal.
    struct uo_massend {
        double id_x, id_y, id_velX, id_velY;
    };
    struct uo_laneend {
        std::vector<uo_massend> ia_masses;
        double id_phase = 0;
        std::int16_t ii_direction = 1;
        std::int16_t ii_lastwall = 0;
    };
    uo_laneend uf_end(std::size_t ai_lane) const;

    // Whether the trials go through the lanes: the machine has AVX2 and
    // setlanes did not turn them off. setlanes(false) makes every batch
    // run its trials one after another on a World (tests compare the two).
    static bool uf_lanes();
    static void setlanes(bool ab_on);

    const uo_trialbase& uf_base() const;

  private:
    struct uo_body;
    std::unique_ptr<uo_body> io_body;
};

} // namespace flumo
