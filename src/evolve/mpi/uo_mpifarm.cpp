/*
 * Runs one particle swarm on the first rank and has every rank score a share of each generation.
 * The first rank's evaluator broadcasts a batch, runs its own slice and gathers the fitnesses,
 * while the other ranks sit in a loop answering those same collective calls. The two sides must
 * make the same calls in the same order with matching sizes, or the job hangs or mixes up data. A
 * batch size of -1 ends the loop, after which the first rank alone builds the result.
 */
#include "evolve/mpi/uo_mpifarm.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include <pagmo/algorithm.hpp>
#include <pagmo/algorithms/pso_gen.hpp>
#include <pagmo/bfe.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>

#include "evolve/uo_gaitproblem.h"
#include "evolve/uo_trialbatch.h"

namespace flumo {

namespace {

constexpr long gi_home = -1; // the batch size that sends the helpers home

struct uo_farm {
    MPI_Comm io_comm = MPI_COMM_NULL;
    int ii_rank = 0, ii_ranks = 1;
    std::size_t ii_muscles = 0;
    std::int64_t ii_steps = 0;
    ge_direction ie_direction = ge_direction::right;
    std::unique_ptr<uo_trialbatch> io_batch;

    // The first and one-past-last trial of a batch of ai_n that rank ai_rank runs.
    std::pair<long, long> uf_slice(long ai_n, int ai_rank) const {
        // Rounding down both ends with one formula makes neighbouring slices meet with no gap or
        // overlap, even when the division is uneven: 10 trials on 4 ranks give 0-2, 2-5, 5-7 and
        // 7-10, the ends excluded.
        return {ai_n * ai_rank / ii_ranks, ai_n * (ai_rank + 1) / ii_ranks};
    }

    // This rank's slice of a batch every rank has: the fitness of each,
    // the trials four at a time.
    std::vector<double> uf_run(long ai_n, const std::vector<double>& aa_batch) {
        // The batch is flat, so trial li owns the ii_muscles values from li * ii_muscles on.
        // Phases are wrapped in a copy, which leaves the swarm's own coordinates as they were.
        const auto [li_first, li_end] = uf_slice(ai_n, ii_rank);
        std::vector<std::vector<double>> la_sets;
        for (long li = li_first; li < li_end; ++li) {
            std::vector<double>& la_phases = la_sets.emplace_back(ii_muscles);
            for (std::size_t lj = 0; lj < ii_muscles; ++lj) {
                la_phases[lj] =
                    uf_wrapphase(aa_batch[static_cast<std::size_t>(li) * ii_muscles + lj]);
            }
        }
        std::vector<double> la_f = io_batch->uf_dx(la_sets, ii_steps);
        for (double& ld_f : la_f) {
            // pagmo minimises, so the score is negated here; the progress numbers in uf_evolvefarm
            // negate it back.
            ld_f = -uf_score(ld_f, ie_direction);
        }
        return la_f;
    }

    // One batch across all ranks, called on the first rank.
    std::vector<double> uf_batch(const std::vector<double>& aa_batch) {
        long li_n = static_cast<long>(aa_batch.size() / ii_muscles);
        MPI_Bcast(&li_n, 1, MPI_LONG, 0, io_comm);
        // MPI_Bcast wants a writable buffer even on the sending rank, hence the copy of the const
        // batch.
        std::vector<double> la_batch = aa_batch;
        MPI_Bcast(la_batch.data(), static_cast<int>(la_batch.size()), MPI_DOUBLE, 0, io_comm);
        const std::vector<double> la_mine = uf_run(li_n, la_batch);
        std::vector<int> la_counts(static_cast<std::size_t>(ii_ranks));
        std::vector<int> la_starts(static_cast<std::size_t>(ii_ranks));
        for (int li = 0; li < ii_ranks; ++li) {
            const auto [li_first, li_end] = uf_slice(li_n, li);
            // Counts and offsets come from the same uf_slice that each rank used to pick its work,
            // so the gathered fitnesses land in trial order, as pagmo expects them.
            la_starts[static_cast<std::size_t>(li)] = static_cast<int>(li_first);
            la_counts[static_cast<std::size_t>(li)] = static_cast<int>(li_end - li_first);
        }
        std::vector<double> la_all(static_cast<std::size_t>(li_n));
        MPI_Gatherv(la_mine.data(), static_cast<int>(la_mine.size()), MPI_DOUBLE, la_all.data(),
                    la_counts.data(), la_starts.data(), MPI_DOUBLE, 0, io_comm);
        return la_all;
    }

    // A helping rank: its slices until it is sent home.
    void serve() {
        for (;;) {
            long li_n = 0;
            MPI_Bcast(&li_n, 1, MPI_LONG, 0, io_comm);
            // This test has to come before the second broadcast: the call home is a size alone,
            // with no batch after it and nothing to gather.
            if (li_n == gi_home) {
                return;
            }
            std::vector<double> la_batch(static_cast<std::size_t>(li_n) * ii_muscles);
            MPI_Bcast(la_batch.data(), static_cast<int>(la_batch.size()), MPI_DOUBLE, 0, io_comm);
            const std::vector<double> la_mine = uf_run(li_n, la_batch);
            // The receive arguments count only on the root, so a helper passes null for them.
            MPI_Gatherv(la_mine.data(), static_cast<int>(la_mine.size()), MPI_DOUBLE, nullptr,
                        nullptr, nullptr, MPI_DOUBLE, 0, io_comm);
        }
    }
};

// The library's batch evaluator over the farm (which outlives it).
struct uo_farmbfe {
    // Plain pointers, because pagmo stores copies of its evaluator: every copy must reach the one
    // farm and add to the one trial count.
    uo_farm* io_farm = nullptr;
    std::int64_t* ip_trials = nullptr;
    pagmo::vector_double operator()(const pagmo::problem&,
                                    const pagmo::vector_double& aa_batch) const {
        const std::vector<double> la_f = io_farm->uf_batch(aa_batch);
        *ip_trials += static_cast<std::int64_t>(la_f.size());
        return la_f;
    }
};

} // namespace

uo_evolveresult uf_evolvefarm(MPI_Comm ao_comm, std::shared_ptr<const uo_trialbase> ao_base,
                              const uo_evolvesettings& ao_settings,
                              const std::function<void(const uo_evolveprogress&)>& ao_progress) {
    using lo_clock = std::chrono::steady_clock;
    const auto lo_begin = lo_clock::now();
    uo_farm lo_farm;
    lo_farm.io_comm = ao_comm;
    MPI_Comm_rank(ao_comm, &lo_farm.ii_rank);
    MPI_Comm_size(ao_comm, &lo_farm.ii_ranks);
    lo_farm.ii_muscles = ao_base->ia_muscles.size();
    lo_farm.ii_steps = ao_settings.ii_steps;
    lo_farm.ie_direction = ao_settings.ie_direction;
    lo_farm.io_batch = std::make_unique<uo_trialbatch>(ao_base);
    uo_evolveresult lo_result;
    // Helpers must be in serve() before the first rank builds its population, since that
    // constructor already sends out a batch.
    if (lo_farm.ii_rank != 0) {
        lo_farm.serve();
        return lo_result;
    }

    uo_gaitproblem lo_gait;
    lo_gait.io_base = ao_base;
    lo_gait.ii_steps = ao_settings.ii_steps;
    lo_gait.ie_direction = ao_settings.ie_direction;
    const pagmo::problem lo_problem(lo_gait);
    std::int64_t li_trials = 0;
    const pagmo::bfe lo_bfe(uo_farmbfe{&lo_farm, &li_trials});
    // Sixteen trials per rank and generation, as an island of the other way has.
    const auto li_size = static_cast<pagmo::population::size_type>(16 * lo_farm.ii_ranks);
    // The starting population is scored through the farm too and counts as trials: with 4 ranks,
    // 64 are spent before the first generation and 128 after it.
    pagmo::population lo_pop(lo_problem, lo_bfe, li_size, ao_settings.ii_seed);
    // One generation per evolve call lets the loop below report and test the budget each time; the
    // memory flag (true) carries the particles' velocities from one call to the next.
    pagmo::pso_gen lo_pso(1, 0.7298, 2.05, 2.05, 0.5, 5, 2, 4, true, ao_settings.ii_seed);
    // Set before the algorithm is wrapped, because pagmo::algorithm takes a copy and would miss a
    // later change.
    lo_pso.set_bfe(lo_bfe);
    const pagmo::algorithm lo_algorithm(lo_pso);

    std::int64_t li_generation = 0;
    for (;;) {
        lo_pop = lo_algorithm.evolve(lo_pop);
        ++li_generation;
        uo_evolveprogress lo_step;
        lo_step.ii_generation = li_generation;
        lo_step.id_best = -lo_pop.champion_f()[0];
        double ld_sum = 0;
        for (const pagmo::vector_double& la_f : lo_pop.get_f()) {
            ld_sum -= la_f[0];
        }
        lo_step.id_mean = ld_sum / static_cast<double>(lo_pop.size());
        lo_step.ii_evaluations = li_trials;
        lo_step.id_seconds = std::chrono::duration<double>(lo_clock::now() - lo_begin).count();
        if (ao_progress) {
            ao_progress(lo_step);
        }
        // A trial budget, when given, replaces the time budget. Either is tested only between
        // whole generations, so a search can overrun it: 100 trials on 4 ranks stop at 128.
        if (ao_settings.ii_evaluations > 0 ? li_trials >= ao_settings.ii_evaluations
                                           : lo_step.id_seconds >= ao_settings.id_seconds) {
            break;
        }
    }
    // Without this broadcast the helpers would wait for another batch forever and never return to
    // their caller.
    long li_home = gi_home;
    MPI_Bcast(&li_home, 1, MPI_LONG, 0, ao_comm);

    lo_result.ia_phases = lo_gait.uf_phasesof(lo_pop.champion_x());
    // Distance and score come from a fresh trial of the phases being returned, not from the
    // swarm's stored fitness; this trial is not in the count.
    lo_result.id_dx = uf_trialdx(*ao_base, lo_result.ia_phases, ao_settings.ii_steps);
    lo_result.id_best = uf_score(lo_result.id_dx, ao_settings.ie_direction);
    lo_result.ii_evaluations = li_trials;
    lo_result.ii_generations = li_generation;
    lo_result.id_seconds = std::chrono::duration<double>(lo_clock::now() - lo_begin).count();
    return lo_result;
}

} // namespace flumo
