#include "evolve/uo_evolvesearch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include <pagmo/algorithm.hpp>
#include <pagmo/algorithms/cmaes.hpp>
#include <pagmo/algorithms/de.hpp>
#include <pagmo/algorithms/pso.hpp>
#include <pagmo/algorithms/sade.hpp>
#include <pagmo/algorithms/xnes.hpp>
#include <pagmo/archipelago.hpp>
#include <pagmo/island.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>
#include <pagmo/topologies/ring.hpp>
#include <pagmo/topology.hpp>

#include "evolve/uo_gaitproblem.h"
#include "evolve/uo_lanealgorithm.h"
#include "platform/uo_processors.h"

namespace flumo {

namespace {

// ai_generations per call, the algorithm's state kept between calls (its
// "memory"), and no stop on convergence: the budget says when to stop.
pagmo::algorithm uf_algorithm(const std::string& as_name, std::uint32_t ai_seed,
                              unsigned ai_generations) {
    constexpr double ld_never = 0; // tolerances that never end a run
    if (as_name == "cmaes") {
        return pagmo::algorithm(pagmo::cmaes(ai_generations, -1, -1, -1, -1, 0.5, ld_never,
                                             ld_never, true, false, ai_seed));
    }
    if (as_name == "xnes") {
        return pagmo::algorithm(
            pagmo::xnes(ai_generations, -1, -1, -1, -1, ld_never, ld_never, true, false, ai_seed));
    }
    if (as_name == "de") {
        return pagmo::algorithm(
            pagmo::de(ai_generations, 0.8, 0.9, 2, ld_never, ld_never, ai_seed));
    }
    if (as_name == "sade") {
        return pagmo::algorithm(
            pagmo::sade(ai_generations, 2, 1, ld_never, ld_never, true, ai_seed));
    }
    if (as_name == "pso") {
        return pagmo::algorithm(
            pagmo::pso(ai_generations, 0.7298, 2.05, 2.05, 0.5, 5, 2, 4, true, ai_seed));
    }
    throw std::invalid_argument("unknown algorithm \"" + as_name + "\"");
}

// Population per island: CMA-ES's own rule 4 + 3 ln n, at least 16 so that
// every algorithm has room for its variation operators.
std::size_t uf_population(std::size_t ai_muscles) {
    const double ld_rule =
        4 + 3 * std::log(static_cast<double>(std::max<std::size_t>(ai_muscles, 1)));
    return std::max<std::size_t>(16, static_cast<std::size_t>(ld_rule));
}

// Whether a population has closed in on one gait: every score the same to
// within a billionth.
bool uf_converged(const pagmo::population& ao_pop) {
    if (ao_pop.size() < 2) {
        return false;
    }
    double ld_low = std::numeric_limits<double>::infinity();
    double ld_high = -ld_low;
    for (const pagmo::vector_double& la_f : ao_pop.get_f()) {
        ld_low = std::min(ld_low, la_f[0]);
        ld_high = std::max(ld_high, la_f[0]);
    }
    return ld_high - ld_low <= 1e-9 * std::max(1.0, std::fabs(ld_low));
}

// Starts a population again from random phases, its best kept.
void restart(pagmo::population& ao_pop) {
    const auto li_best = ao_pop.best_idx();
    for (pagmo::population::size_type li = 0; li < ao_pop.size(); ++li) {
        if (li != li_best) {
            ao_pop.set_x(li, ao_pop.random_decision_vector());
        }
    }
}

using lo_clock = std::chrono::steady_clock;

std::int64_t uf_clockns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(lo_clock::now().time_since_epoch())
        .count();
}

// What the driver and one island's evolutions share.
struct uo_islandround {
    // End of the round on the steady clock (ns): the island runs its
    // algorithm again and again until it is past. 0: once.
    std::atomic<std::int64_t> ii_deadline{0};
    std::atomic<std::int64_t> ii_calls{0}; // runs of the algorithm so far
};

// An island on a thread of its own, as the library's thread island, that
// runs its algorithm until the round's deadline and starts its population
// again, its best kept, whenever it has closed in on one gait: an island
// that has nothing left to learn where it is looks elsewhere at once, on
// its own thread. Its trials count in the round they are run in.
struct uo_gaitisland {
    std::shared_ptr<uo_islandround> io_round;

    void run_evolve(pagmo::island& ao_island) const {
        pagmo::algorithm lo_algorithm = ao_island.get_algorithm();
        pagmo::population lo_pop = ao_island.get_population();
        const std::int64_t li_deadline = io_round ? io_round->ii_deadline.load() : 0;
        std::int64_t li_calls = 0;
        do {
            lo_pop = lo_algorithm.evolve(lo_pop);
            ++li_calls;
            if (uf_converged(lo_pop)) {
                restart(lo_pop);
            }
        } while (uf_clockns() < li_deadline);
        if (io_round) {
            io_round->ii_calls += li_calls;
        }
        // The algorithm goes back too: it keeps its state between calls.
        ao_island.set_algorithm(std::move(lo_algorithm));
        ao_island.set_population(std::move(lo_pop));
    }
    std::string get_name() const { return "Flumo! gait island"; }
};

// Generations an island runs between two meetings of all islands: as many
// as take about a tenth of a second, so that islands seldom wait for each
// other, estimated from the World's size (about 8 ns per mass or spring end
// and step) rather than timed, so that a seeded search repeats.
unsigned uf_generationsperround(const uo_trialbase& ao_base, std::int64_t ai_steps,
                                std::size_t ai_population) {
    const double ld_elements =
        static_cast<double>(ao_base.io_data.io_records.size() + ao_base.ia_extra.size());
    const double ld_trial = static_cast<double>(ai_steps) * ld_elements * 8e-9;
    const double ld_rounds = 0.1 / (ld_trial * static_cast<double>(ai_population));
    return static_cast<unsigned>(std::clamp(ld_rounds, 1.0, 25.0));
}

} // namespace

std::vector<std::string> uf_algorithms() {
    return {"cmaes", "xnes", "de", "sade", "pso"};
}

int uf_cores() {
    // The processors this process may run on: under taskset, in a container
    // or in an MPI rank bound to its cores, islands beyond them would only
    // take turns.
    return uf_machinethreads();
}

uo_evolveresult uf_evolve(std::shared_ptr<const uo_trialbase> ao_base,
                          const uo_evolvesettings& ao_settings,
                          const std::function<void(const uo_evolveprogress&)>& ao_progress,
                          const std::atomic<bool>* ao_stop, uo_evolveexchange* ao_exchange) {
    const auto lo_begin = lo_clock::now();
    const auto lf_seconds = [&lo_begin] {
        return std::chrono::duration<double>(lo_clock::now() - lo_begin).count();
    };

    uo_gaitproblem lo_gait;
    lo_gait.io_base = ao_base;
    lo_gait.ii_steps = ao_settings.ii_steps;
    lo_gait.ie_direction = ao_settings.ie_direction;
    const pagmo::problem lo_problem(lo_gait);

    uo_evolveresult lo_result;
    const std::vector<double> la_start = uf_phases(*ao_base);
    // The base's own phases, held as the file holds them.
    pagmo::vector_double la_startx(la_start.size());
    for (std::size_t li = 0; li < la_start.size(); ++li) {
        la_startx[li] = uf_wrapphase(la_start[li]);
    }
    lo_result.id_start = -lo_problem.fitness(la_startx)[0];

    const int li_islands = ao_settings.ii_threads > 0 ? ao_settings.ii_threads : uf_cores();
    const std::size_t li_size = ao_settings.ii_population > 0
                                    ? static_cast<std::size_t>(ao_settings.ii_population)
                                    : uf_population(la_start.size());
    // A budget of trials runs every island for the same generations in a
    // round, so that the search repeats; a budget of time lets every island
    // run generation after generation until the round's deadline, so that
    // none waits for a slower one (another process on its core, a longer
    // restart), here or in another process of the search.
    const bool lb_raced = ao_settings.ii_evaluations <= 0;
    const unsigned li_percall =
        lb_raced ? 1u : uf_generationsperround(*ao_base, ao_settings.ii_steps, li_size);
    pagmo::archipelago lo_archi{pagmo::topology{pagmo::ring{}}};
    std::vector<std::shared_ptr<uo_islandround>> la_rounds;
    for (int li = 0; li < li_islands; ++li) {
        const std::uint32_t li_seed = ao_settings.ii_seed * 7919u + static_cast<std::uint32_t>(li);
        pagmo::population lo_pop(lo_problem, 0, li_seed);
        std::size_t li_random = li_size;
        if (li == 0) {
            lo_pop.push_back(la_startx, {-lo_result.id_start});
            --li_random;
        }
        for (std::size_t lj = 0; lj < li_random; ++lj) {
            lo_pop.push_back(lo_pop.random_decision_vector());
        }
        la_rounds.push_back(std::make_shared<uo_islandround>());
        // Each generation's trials four at a time, one per vector lane.
        lo_archi.push_back(uo_gaitisland{la_rounds.back()},
                           pagmo::algorithm(uo_lanealgorithm(
                               uf_algorithm(ao_settings.is_algorithm, li_seed, 1), li_percall)),
                           std::move(lo_pop));
    }

    const auto lf_budgetspent = [&](const uo_evolveprogress& ao_step) {
        if (ao_stop && ao_stop->load()) {
            lo_result.ib_stopped = true;
            return true;
        }
        if (ao_settings.ii_evaluations > 0) {
            return ao_step.ii_evaluations >= ao_settings.ii_evaluations;
        }
        return ao_step.id_seconds >= ao_settings.id_seconds;
    };

    double ld_best = -std::numeric_limits<double>::infinity();
    pagmo::vector_double la_bestx = la_startx;
    std::int64_t li_evaluations = 0;
    std::int64_t li_generation = 0;
    bool lb_spent = false;
    // The first population counts against the budget; the start phases
    // were judged above, outside it.
    do {
        if (lb_raced) {
            // From now, so that the processes of a search, which leave the
            // exchange together, race deadlines that end together; the last
            // round ends with the budget.
            const double ld_left = std::min(gd_roundseconds, ao_settings.id_seconds - lf_seconds());
            const std::int64_t li_deadline =
                uf_clockns() + static_cast<std::int64_t>(ld_left * 1e9);
            for (const auto& lo_round : la_rounds) {
                lo_round->ii_deadline = li_deadline;
            }
        }
        lo_archi.evolve(1);
        lo_archi.wait_check();
        // The generations of the island that ran the most.
        std::int64_t li_calls = 0;
        for (const auto& lo_round : la_rounds) {
            li_calls = std::max(li_calls, lo_round->ii_calls.load());
        }
        li_generation = li_calls * li_percall;

        uo_evolveprogress lo_step;
        double ld_sum = 0;
        std::size_t li_count = 0;
        li_evaluations = 0;
        for (pagmo::island& lo_island : lo_archi) {
            const pagmo::population lo_pop = lo_island.get_population();
            li_evaluations += static_cast<std::int64_t>(lo_pop.get_problem().get_fevals());
            for (const pagmo::vector_double& la_f : lo_pop.get_f()) {
                ld_sum += -la_f[0];
                ++li_count;
            }
            if (lo_pop.size() > 0 && -lo_pop.champion_f()[0] > ld_best) {
                ld_best = -lo_pop.champion_f()[0];
                la_bestx = lo_pop.champion_x();
            }
        }
        lo_step.ii_generation = li_generation;
        lo_step.id_best = ld_best;
        lo_step.id_mean = li_count > 0 ? ld_sum / static_cast<double>(li_count) : 0.0;
        lo_step.ii_evaluations = li_evaluations;
        lo_step.id_seconds = lf_seconds();
        if (ao_exchange) {
            const double ld_mine = ld_best;
            ao_exchange->exchange(lo_step, la_bestx, ld_best);
            if (ld_best > ld_mine) {
                // A better gait from elsewhere takes the place of the first
                // island's worst.
                pagmo::island& lo_first = *lo_archi.begin();
                pagmo::population lo_pop = lo_first.get_population();
                lo_pop.set_xf(lo_pop.worst_idx(), la_bestx, {-ld_best});
                lo_first.set_population(lo_pop);
            }
            li_evaluations = lo_step.ii_evaluations;
        }
        if (ao_progress) {
            ao_progress(lo_step);
        }
        lb_spent = lf_budgetspent(lo_step);
    } while (!lb_spent);

    lo_result.ia_phases = lo_gait.uf_phasesof(la_bestx);
    lo_result.id_dx = uf_trialdx(*ao_base, lo_result.ia_phases, ao_settings.ii_steps);
    lo_result.id_best = uf_score(lo_result.id_dx, ao_settings.ie_direction);
    lo_result.ii_evaluations = li_evaluations;
    lo_result.ii_generations = li_generation;
    lo_result.id_seconds = lf_seconds();
    return lo_result;
}

} // namespace flumo
