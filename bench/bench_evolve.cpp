// How fast the search judges gaits: trials of the shipped walker (3000
// steps, 10 s at Normal speed) per second, alone and side by side.
//
//   trial          one trial on a World built for it (uf_trialdx)
//   runner         one trial on one thread, as the search runs it: on a
//                  World built once and reset
//   newphases      the same with new phases every trial, as in a search
//   build          the part of a trial that copies the World from its base
//   threads:T      T threads running trials at once: trials/s in all and
//                  per thread (the scaling is per_thread / trial's rate)
//   newangles      as newphases, but each muscle's phase moved on by a step
//                  of its own: eight distinct angles, eight sines per step,
//                  as the search's random phases give (newphases keeps the
//                  walker's pairs of equal phases, four sines per step)
//   batch/sets:4/newphases:0  four trials at once in one batch
//                  (uo_trialbatch), the walker's own phases in every lane;
//                  trials/s counts every trial
//   batch/sets:4/newphases:1  the same with four new phase sets every
//                  time, as newangles moves them
//   batch/sets:1/newphases:1  one new set at a time in a batch (its spare
//                  lanes copy it and work out no sine of their own)
//   batch/threads:T  T threads each running batches of new phase sets
//   sade/lanes:L   one island of the search's default algorithm, a
//                  generation of 16 gaits per iteration: alone (L = 0), or
//                  through uo_lanealgorithm (L = 1), which judges each
//                  generation's candidates four at a time with the same
//                  numbers; trials/s from the problem's count
//   search/islands:T  the whole search (uf_evolve) on T islands for
//                  gd_searchseconds: trials/s and per_island from its own
//                  count, meetings and the library's copying included; the
//                  scaling is per_island / islands:1's per_island
//   mpi/ranks:R/farm:0  flumo-mpi under mpirun with R ranks of one island
//                  each, rank r bound to the r-th CPU this program may
//                  use, searching for a few seconds: trials/s is the steady
//                  rate, counted from its own lines after the first second
//                  (start-up, the first population and the last judging
//                  left out); whole/s the rate of the whole search. The
//                  three rows run in interleaved rounds and give medians;
//                  speedup is the median over rounds of the 3 ranks' rate
//                  over the 1 rank's of the same round, with its range
//                  (only when flumo-mpi and mpirun are there)
//   mpi/ranks:3/farm:1  the same with the first rank farming out trials
#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <pagmo/algorithm.hpp>
#include <pagmo/algorithms/sade.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "evolve/uo_evolvefile.h"
#include "evolve/uo_evolvesearch.h"
#include "evolve/uo_trial.h"
#include "evolve/uo_gaitproblem.h"
#include "evolve/uo_lanealgorithm.h"
#include "evolve/uo_trialbatch.h"
#include "world/uo_world.h"

using namespace flumo;

namespace {

constexpr std::int64_t gi_steps = 3000;

const uo_trialbase& uf_walker() {
    static const uo_trialbase lo_base = [] {
        uo_trialbase lo_loaded;
        std::string ls_error;
        if (!uf_loadbase(FLUMO_EXAMPLES "/walker.flm", 9855, 4575, lo_loaded, ls_error)) {
            std::fprintf(stderr, "walker: %s\n", ls_error.c_str());
            std::exit(1);
        }
        return lo_loaded;
    }();
    return lo_base;
}

std::vector<double> uf_startphases(const uo_trialbase& ao_base) {
    std::vector<double> la_phases = uf_phases(ao_base);
    for (double& ld : la_phases) {
        ld = uf_wrapphase(ld);
    }
    return la_phases;
}

// A row's trials per second, and per thread where it runs on several.
void counttrials(benchmark::State& ao_state, double ad_trials) {
    ao_state.counters["trials/s"] = benchmark::Counter(ad_trials, benchmark::Counter::kIsRate);
    if (ao_state.threads() > 1) {
        ao_state.counters["per_thread"] = benchmark::Counter(
            ad_trials, benchmark::Counter::kIsRate | benchmark::Counter::kAvgThreads);
    }
}

void BM_trial(benchmark::State& ao_state) {
    const uo_trialbase& lo_base = uf_walker();
    const std::vector<double> la_phases = uf_startphases(lo_base);
    for (auto _ : ao_state) {
        benchmark::DoNotOptimize(uf_trialdx(lo_base, la_phases, gi_steps));
    }
    counttrials(ao_state, static_cast<double>(ao_state.iterations()));
}
BENCHMARK(BM_trial)->Name("trial")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_runner(benchmark::State& ao_state) {
    const auto lo_base = std::make_shared<const uo_trialbase>(uf_walker());
    const std::vector<double> la_phases = uf_startphases(*lo_base);
    uo_trialrunner lo_runner(lo_base);
    for (auto _ : ao_state) {
        benchmark::DoNotOptimize(lo_runner.uf_dx(la_phases, gi_steps));
    }
    counttrials(ao_state, static_cast<double>(ao_state.iterations()));
}
BENCHMARK(BM_runner)->Name("runner")->Unit(benchmark::kMicrosecond)->UseRealTime();

// As the search runs them: every trial has phases of its own, which the
// spring pass's plan is made again for.
void BM_newphases(benchmark::State& ao_state) {
    const auto lo_base = std::make_shared<const uo_trialbase>(uf_walker());
    std::vector<double> la_phases = uf_startphases(*lo_base);
    uo_trialrunner lo_runner(lo_base);
    double ld_shift = 0;
    for (auto _ : ao_state) {
        ld_shift += 1e-3;
        for (double& ld : la_phases) {
            ld = uf_wrapphase(ld + ld_shift);
        }
        benchmark::DoNotOptimize(lo_runner.uf_dx(la_phases, gi_steps));
    }
    counttrials(ao_state, static_cast<double>(ao_state.iterations()));
}
BENCHMARK(BM_newphases)->Name("newphases")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_build(benchmark::State& ao_state) {
    const uo_trialbase& lo_base = uf_walker();
    const std::vector<double> la_phases = uf_startphases(lo_base);
    for (auto _ : ao_state) {
        uo_world lo_world;
        buildtrial(lo_base, la_phases, lo_world);
        benchmark::DoNotOptimize(lo_world.io_masses->Count());
    }
}
BENCHMARK(BM_build)->Name("build")->Unit(benchmark::kMicrosecond)->UseRealTime();

// 1, 2 and 4, as far as there are fewer than all the processors this
// program may use, and all of them.
std::vector<int> uf_counts() {
    const int li_all = std::max(1, uf_cores());
    std::vector<int> la_counts;
    for (const int li : {1, 2, 4}) {
        if (li < li_all) {
            la_counts.push_back(li);
        }
    }
    la_counts.push_back(li_all);
    return la_counts;
}

void threadcounts(benchmark::internal::Benchmark* ao_bench) {
    for (const int li : uf_counts()) {
        ao_bench->Threads(li);
    }
}
// The runner on several threads at once, each with a runner of its own.
BENCHMARK(BM_runner)
    ->Name("threads")
    ->Apply(threadcounts)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Sets of phases, each moved on from the last: every muscle's by a step of
// its own, so that no two angles of a set are alike.
void nextphases(std::vector<std::vector<double>>& aa_sets, double& ad_shift) {
    for (std::vector<double>& la_set : aa_sets) {
        ad_shift += 1e-3;
        for (std::size_t li = 0; li < la_set.size(); ++li) {
            la_set[li] = uf_wrapphase(la_set[li] + ad_shift * static_cast<double>(li + 1));
        }
    }
}

void BM_newangles(benchmark::State& ao_state) {
    const auto lo_base = std::make_shared<const uo_trialbase>(uf_walker());
    std::vector<std::vector<double>> la_sets(1, uf_startphases(*lo_base));
    uo_trialrunner lo_runner(lo_base);
    double ld_shift = 0;
    for (auto _ : ao_state) {
        nextphases(la_sets, ld_shift);
        benchmark::DoNotOptimize(lo_runner.uf_dx(la_sets.front(), gi_steps));
    }
    counttrials(ao_state, static_cast<double>(ao_state.iterations()));
}
BENCHMARK(BM_newangles)->Name("newangles")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_batch(benchmark::State& ao_state) {
    const auto lo_base = std::make_shared<const uo_trialbase>(uf_walker());
    const auto li_sets = static_cast<std::size_t>(ao_state.range(0));
    const bool lb_new = ao_state.range(1) != 0;
    std::vector<std::vector<double>> la_sets(li_sets, uf_startphases(*lo_base));
    uo_trialbatch lo_batch(lo_base);
    double ld_shift = 0;
    for (auto _ : ao_state) {
        if (lb_new) {
            nextphases(la_sets, ld_shift);
        }
        benchmark::DoNotOptimize(lo_batch.uf_dx(la_sets, gi_steps));
    }
    const auto ld_trials = static_cast<double>(ao_state.iterations()) * static_cast<double>(li_sets);
    counttrials(ao_state, ld_trials);
}
BENCHMARK(BM_batch)
    ->Name("batch")
    ->ArgNames({"sets", "newphases"})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_batchthreads(benchmark::State& ao_state) {
    const auto lo_base = std::make_shared<const uo_trialbase>(uf_walker());
    std::vector<std::vector<double>> la_sets(uo_trialbatch::gi_lanes, uf_startphases(*lo_base));
    uo_trialbatch lo_batch(lo_base);
    double ld_shift = ao_state.thread_index();
    for (auto _ : ao_state) {
        nextphases(la_sets, ld_shift);
        benchmark::DoNotOptimize(lo_batch.uf_dx(la_sets, gi_steps));
    }
    const auto ld_trials = static_cast<double>(ao_state.iterations() * uo_trialbatch::gi_lanes);
    counttrials(ao_state, ld_trials);
}
BENCHMARK(BM_batchthreads)
    ->Name("batch/threads")
    ->Apply(threadcounts)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_sade(benchmark::State& ao_state) {
    uo_gaitproblem lo_gait;
    lo_gait.io_base = std::make_shared<const uo_trialbase>(uf_walker());
    lo_gait.ii_steps = gi_steps;
    pagmo::population lo_pop(pagmo::problem(lo_gait), 16, 7);
    const pagmo::algorithm lo_sade(pagmo::sade(1, 2, 1, 0, 0, true, 7));
    pagmo::algorithm lo_algorithm =
        ao_state.range(0) != 0 ? pagmo::algorithm(uo_lanealgorithm(lo_sade, 1)) : lo_sade;
    const auto li_before = lo_pop.get_problem().get_fevals();
    for (auto _ : ao_state) {
        lo_pop = lo_algorithm.evolve(lo_pop);
    }
    counttrials(ao_state, static_cast<double>(lo_pop.get_problem().get_fevals() - li_before));
}
BENCHMARK(BM_sade)
    ->Name("sade")
    ->ArgName("lanes")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr double gd_searchseconds = 4;

void BM_search(benchmark::State& ao_state) {
    const auto lo_base = std::make_shared<const uo_trialbase>(uf_walker());
    uo_evolvesettings lo_settings;
    lo_settings.id_seconds = gd_searchseconds;
    lo_settings.ii_threads = static_cast<int>(ao_state.range(0));
    double ld_trials = 0;
    double ld_seconds = 0;
    for (auto _ : ao_state) {
        const uo_evolveresult lo_result = uf_evolve(lo_base, lo_settings, {});
        ld_trials += static_cast<double>(lo_result.ii_evaluations);
        ld_seconds += lo_result.id_seconds;
        ao_state.SetIterationTime(lo_result.id_seconds);
    }
    ao_state.counters["trials/s"] = ld_trials / ld_seconds;
    ao_state.counters["per_island"] = ld_trials / ld_seconds / static_cast<double>(ao_state.range(0));
}

void islandcounts(benchmark::internal::Benchmark* ao_bench) {
    for (const int li : uf_counts()) {
        ao_bench->Arg(li);
    }
}
BENCHMARK(BM_search)
    ->Name("search")
    ->ArgName("islands")
    ->Apply(islandcounts)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

#ifdef FLUMO_MPI_EXE
// One flumo-mpi search of gd_mpiseconds, and its rates from its generation
// lines (evaluations and seconds since its search began, at most one a
// second): the steady rate from the first line at or after gd_mpisettle to
// the last one, and the rate of the whole search.
constexpr double gd_mpiseconds = 8;
constexpr double gd_mpisettle = 1;
constexpr int gi_mpirounds = 3;

struct uo_mpirate {
    double id_steady = 0; // trials/s after start-up
    double id_whole = 0;  // trials/s of the whole search
    double id_window = 0; // seconds the steady rate was counted over
};

// The CPUs this process may run on, as mpirun lists them, and how many.
std::pair<std::string, int> uf_cpulist() {
    cpu_set_t lo_set;
    CPU_ZERO(&lo_set);
    std::string ls_list;
    int li_count = 0;
    if (sched_getaffinity(0, sizeof lo_set, &lo_set) == 0) {
        for (int li = 0; li < CPU_SETSIZE; ++li) {
            if (CPU_ISSET(li, &lo_set)) {
                if (li_count++ > 0) {
                    ls_list += ',';
                }
                ls_list += std::to_string(li);
            }
        }
    }
    return {ls_list, li_count};
}

// Zero rates when the run failed or printed too few lines.
uo_mpirate uf_mpirun(int ai_ranks, bool ab_farm) {
    const std::string ls_out = "/tmp/bench_evolve_mpi_" + std::to_string(::getpid()) + ".flm";
    // Rank r on the r-th of those CPUs (mpirun's own core binding ignores
    // a taskset and starts at core 0); with fewer CPUs than ranks, the
    // ranks share them unbound.
    const auto [ls_cpus, li_cpus] = uf_cpulist();
    std::string ls_command = "mpirun --allow-run-as-root --oversubscribe";
    if (li_cpus >= ai_ranks) {
        ls_command += " --cpu-list ";
        ls_command += ls_cpus;
        ls_command += " --bind-to cpu-list:ordered";
    } else if (li_cpus > 0) {
        ls_command += " --cpu-set ";
        ls_command += ls_cpus;
        ls_command += " --bind-to none";
    }
    ls_command += " -np ";
    ls_command += std::to_string(ai_ranks);
    ls_command += " " FLUMO_MPI_EXE;
    if (ab_farm) {
        ls_command += " --farm";
    }
    ls_command += " --evolve --threads 1 --budget ";
    ls_command += std::to_string(gd_mpiseconds);
    ls_command += " --output ";
    ls_command += ls_out;
    ls_command += " " FLUMO_EXAMPLES "/walker.flm 2>/dev/null";
    FILE* lo_pipe = ::popen(ls_command.c_str(), "r");
    if (!lo_pipe) {
        return {};
    }
    double ld_firste = -1, ld_firsts = 0, ld_laste = 0, ld_lasts = 0;
    char la_line[512];
    while (std::fgets(la_line, sizeof la_line, lo_pipe)) {
        long long li_gen = 0, li_evals = 0;
        double ld_best = 0, ld_mean = 0, ld_secs = 0;
        if (std::sscanf(la_line, "generation=%lld best=%lf mean=%lf evaluations=%lld seconds=%lf",
                        &li_gen, &ld_best, &ld_mean, &li_evals, &ld_secs) == 5) {
            if (ld_firste < 0 && ld_secs >= gd_mpisettle) {
                ld_firste = static_cast<double>(li_evals);
                ld_firsts = ld_secs;
            }
            ld_laste = static_cast<double>(li_evals);
            ld_lasts = ld_secs;
        }
    }
    const bool lb_ok = ::pclose(lo_pipe) == 0;
    std::remove(ls_out.c_str());
    if (!lb_ok || ld_firste < 0 || ld_lasts <= ld_firsts) {
        return {};
    }
    return {(ld_laste - ld_firste) / (ld_lasts - ld_firsts), ld_laste / ld_lasts,
            ld_lasts - ld_firsts};
}

// The three ways, one after another in every round, so that whatever else
// the machine does slows them alike.
struct uo_mpirounds {
    static constexpr int gi_ways = 3; // 1 rank, 3 ranks of islands, 3 ranks farming
    std::vector<uo_mpirate> ia_runs[gi_ways];
    bool ib_ok = true;
};

const uo_mpirounds& uf_mpirounds() {
    static const uo_mpirounds lo_rounds = [] {
        uo_mpirounds lo_all;
        for (int li_round = 0; li_round < gi_mpirounds && lo_all.ib_ok; ++li_round) {
            for (int li_way = 0; li_way < uo_mpirounds::gi_ways; ++li_way) {
                const uo_mpirate lo_rate = uf_mpirun(li_way == 0 ? 1 : 3, li_way == 2);
                lo_all.ib_ok = lo_all.ib_ok && lo_rate.id_steady > 0;
                lo_all.ia_runs[li_way].push_back(lo_rate);
            }
        }
        return lo_all;
    }();
    return lo_rounds;
}

double uf_median(std::vector<double> aa_values) {
    std::sort(aa_values.begin(), aa_values.end());
    const std::size_t li_n = aa_values.size();
    return li_n == 0  ? 0.0
           : li_n % 2 ? aa_values[li_n / 2]
                      : (aa_values[li_n / 2 - 1] + aa_values[li_n / 2]) / 2;
}

void BM_mpi(benchmark::State& ao_state) {
    const int li_ranks = static_cast<int>(ao_state.range(0));
    const int li_way = li_ranks == 1 ? 0 : ao_state.range(1) != 0 ? 2 : 1;
    const uo_mpirounds& lo_rounds = uf_mpirounds();
    if (!lo_rounds.ib_ok) {
        ao_state.SkipWithError("flumo-mpi failed");
        return;
    }
    const std::vector<uo_mpirate>& la_mine = lo_rounds.ia_runs[li_way];
    std::vector<double> la_steady, la_whole, la_window, la_speedup;
    for (std::size_t li = 0; li < la_mine.size(); ++li) {
        la_steady.push_back(la_mine[li].id_steady);
        la_whole.push_back(la_mine[li].id_whole);
        la_window.push_back(la_mine[li].id_window);
        la_speedup.push_back(la_mine[li].id_steady / lo_rounds.ia_runs[0][li].id_steady);
    }
    for (auto _ : ao_state) {
        ao_state.SetIterationTime(uf_median(la_window));
    }
    const double ld_rate = uf_median(la_steady);
    ao_state.counters["trials/s"] = ld_rate;
    ao_state.counters["per_rank"] = ld_rate / li_ranks;
    ao_state.counters["whole/s"] = uf_median(la_whole);
    if (li_way != 0) {
        ao_state.counters["speedup"] = uf_median(la_speedup);
        ao_state.counters["speedup_min"] = *std::min_element(la_speedup.begin(), la_speedup.end());
        ao_state.counters["speedup_max"] = *std::max_element(la_speedup.begin(), la_speedup.end());
    }
}
BENCHMARK(BM_mpi)
    ->Name("mpi")
    ->ArgNames({"ranks", "farm"})
    ->Args({1, 0})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
