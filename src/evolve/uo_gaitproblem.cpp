#include "evolve/uo_gaitproblem.h"

namespace flumo {

std::vector<double> uo_gaitproblem::uf_phasesof(const pagmo::vector_double& aa_x) const {
    std::vector<double> la_phases(aa_x.size());
    for (std::size_t li = 0; li < aa_x.size(); ++li) {
        la_phases[li] = uf_wrapphase(aa_x[li]);
    }
    return la_phases;
}

pagmo::vector_double uo_gaitproblem::fitness(const pagmo::vector_double& aa_x) const {
    if (!io_slot.io_runner) {
        io_slot.io_runner = std::make_unique<uo_trialrunner>(io_base);
    }
    const double ld_dx = io_slot.io_runner->uf_dx(uf_phasesof(aa_x), ii_steps);
    return {-uf_score(ld_dx, ie_direction)};
}

std::pair<pagmo::vector_double, pagmo::vector_double> uo_gaitproblem::get_bounds() const {
    const std::size_t li_n = io_base->ia_muscles.size();
    // Centred on the phases' own range: -1 turn to 2 turns.
    return {pagmo::vector_double(li_n, -gd_phaseturn),
            pagmo::vector_double(li_n, (gi_turns - 1) * gd_phaseturn)};
}

} // namespace flumo
