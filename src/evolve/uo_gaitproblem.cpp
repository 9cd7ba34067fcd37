#include "evolve/uo_gaitproblem.h"

#include <limits>

#include "evolve/uo_lanealgorithm.h"

namespace flumo {

std::vector<double> uo_gaitproblem::uf_phasesof(const pagmo::vector_double& aa_x) const {
    std::vector<double> la_phases(aa_x.size());
    for (std::size_t li = 0; li < aa_x.size(); ++li) {
        la_phases[li] = uf_wrapphase(aa_x[li]);
    }
    return la_phases;
}

pagmo::vector_double uo_gaitproblem::fitness(const pagmo::vector_double& aa_x) const {
    // Inside a lane algorithm's generation: a candidate written down gets a
    // placeholder, one worked out already its score.
    if (uo_trialnotes* lo_notes = uo_trialnotes::uf_current()) {
        if (lo_notes->uf_note(aa_x)) {
            return {std::numeric_limits<double>::max()};
        }
        double ld_f = 0;
        if (lo_notes->uf_score(aa_x, ld_f)) {
            return {ld_f};
        }
    }
    if (!io_slot.io_runner) {
        io_slot.io_runner = std::make_unique<uo_trialrunner>(io_base);
    }
    const double ld_dx = io_slot.io_runner->uf_dx(uf_phasesof(aa_x), ii_steps);
    return {-uf_score(ld_dx, ie_direction)};
}

pagmo::vector_double uo_gaitproblem::batch_fitness(const pagmo::vector_double& aa_xs) const {
    const std::size_t li_n = io_base->ia_muscles.size();
    std::vector<std::vector<double>> la_sets;
    for (std::size_t li = 0; li_n > 0 && li + li_n <= aa_xs.size(); li += li_n) {
        la_sets.push_back(uf_phasesof(pagmo::vector_double(
            aa_xs.begin() + static_cast<std::ptrdiff_t>(li),
            aa_xs.begin() + static_cast<std::ptrdiff_t>(li + li_n))));
    }
    if (!io_slot.io_batch) {
        io_slot.io_batch = std::make_unique<uo_trialbatch>(io_base);
    }
    pagmo::vector_double la_f;
    for (const double ld_dx : io_slot.io_batch->uf_dx(la_sets, ii_steps)) {
        la_f.push_back(-uf_score(ld_dx, ie_direction));
    }
    return la_f;
}

std::pair<pagmo::vector_double, pagmo::vector_double> uo_gaitproblem::get_bounds() const {
    const std::size_t li_n = io_base->ia_muscles.size();
    // Centred on the phases' own range: -1 turn to 2 turns.
    return {pagmo::vector_double(li_n, -gd_phaseturn),
            pagmo::vector_double(li_n, (gi_turns - 1) * gd_phaseturn)};
}

} // namespace flumo
