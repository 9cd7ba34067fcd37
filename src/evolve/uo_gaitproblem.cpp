#include "evolve/uo_gaitproblem.h"

#include <limits>

#include "evolve/uo_lanealgorithm.h"

namespace flumo {

namespace {

// The trial runners of this thread, kept from one copy of the problem to
// the next. The library copies the problem with every population, that is
// every generation; building a runner's World afresh each time cost more
// than some generations' trials, and giving its memory back each time made
// the system stop every other thread of the search to flush its address
// translations. A runner holds its base alive, so a base at the same
// address is the same base.
struct uo_threadrunners {
    std::unique_ptr<uo_trialrunner> io_runner;
    std::unique_ptr<uo_trialbatch> io_batch;
};

uo_threadrunners& uf_threadrunners() {
    thread_local uo_threadrunners lo_runners;
    return lo_runners;
}

template <class R>
R& uf_runnerfor(std::unique_ptr<R>& ao_slot, const std::shared_ptr<const uo_trialbase>& ao_base) {
    if (!ao_slot || &ao_slot->uf_base() != ao_base.get()) {
        ao_slot.reset();
        ao_slot = std::make_unique<R>(ao_base);
    }
    return *ao_slot;
}

} // namespace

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
    uo_trialrunner& lo_runner = uf_runnerfor(uf_threadrunners().io_runner, io_base);
    const double ld_dx = lo_runner.uf_dx(uf_phasesof(aa_x), ii_steps);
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
    uo_trialbatch& lo_batch = uf_runnerfor(uf_threadrunners().io_batch, io_base);
    pagmo::vector_double la_f;
    for (const double ld_dx : lo_batch.uf_dx(la_sets, ii_steps)) {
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
