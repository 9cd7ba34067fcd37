#pragma once
// The search for a gait as the optimiser library sees it: one coordinate per
// muscle, a fitness to minimise (the trial's score, negated).
//
// Phases are periodic, the library's boxes are not. A coordinate is any
// real; uf_wrapphase turns it into the phase the file would hold. The box
// the library is given spans gi_turns whole turns, so its first population
// is spread evenly over every phase, and a search near phase 0 or near a
// whole turn has room on both sides rather than a wall.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <pagmo/types.hpp>

#include "evolve/uo_trial.h"
#include "evolve/uo_trialbatch.h"

namespace flumo {

struct uo_gaitproblem {
    static constexpr int gi_turns = 3;

    std::shared_ptr<const uo_trialbase> io_base;
    std::int64_t ii_steps = 3000;
    ge_direction ie_direction = ge_direction::right;
    // The optimiser's coordinates as phases.
    std::vector<double> uf_phasesof(const pagmo::vector_double& aa_x) const;
    pagmo::vector_double fitness(const pagmo::vector_double& aa_x) const;
    // The fitness of every decision vector of aa_xs (one after another),
    // four trials at a time: what an algorithm that judges a population at
    // once calls through pagmo::member_bfe.
    pagmo::vector_double batch_fitness(const pagmo::vector_double& aa_xs) const;
    std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const;
    std::string get_name() const { return "Flumo! gait"; }
};

} // namespace flumo
