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
//   mpi/ranks:R/farm:0  flumo-mpi under mpirun with R ranks of one island
//                  each, a fixed number of trials; trials/s from its own
//                  count (only when flumo-mpi and mpirun are there)
//   mpi/ranks:3/farm:1  the same with the first rank farming out trials
#include <benchmark/benchmark.h>

#include <pagmo/algorithm.hpp>
#include <pagmo/algorithms/sade.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "evolve/uo_evolvefile.h"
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

void BM_trial(benchmark::State& ao_state) {
    const uo_trialbase& lo_base = uf_walker();
    const std::vector<double> la_phases = uf_startphases(lo_base);
    for (auto _ : ao_state) {
        benchmark::DoNotOptimize(uf_trialdx(lo_base, la_phases, gi_steps));
    }
    ao_state.counters["trials/s"] =
        benchmark::Counter(static_cast<double>(ao_state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_trial)->Name("trial")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_runner(benchmark::State& ao_state) {
    const auto lo_base = std::make_shared<const uo_trialbase>(uf_walker());
    const std::vector<double> la_phases = uf_startphases(*lo_base);
    uo_trialrunner lo_runner(lo_base);
    for (auto _ : ao_state) {
        benchmark::DoNotOptimize(lo_runner.uf_dx(la_phases, gi_steps));
    }
    ao_state.counters["trials/s"] =
        benchmark::Counter(static_cast<double>(ao_state.iterations()), benchmark::Counter::kIsRate);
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
    ao_state.counters["trials/s"] =
        benchmark::Counter(static_cast<double>(ao_state.iterations()), benchmark::Counter::kIsRate);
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

void BM_threads(benchmark::State& ao_state) {
    const auto lo_base = std::make_shared<const uo_trialbase>(uf_walker());
    const std::vector<double> la_phases = uf_startphases(*lo_base);
    uo_trialrunner lo_runner(lo_base);
    for (auto _ : ao_state) {
        benchmark::DoNotOptimize(lo_runner.uf_dx(la_phases, gi_steps));
    }
    ao_state.counters["trials/s"] =
        benchmark::Counter(static_cast<double>(ao_state.iterations()), benchmark::Counter::kIsRate);
    ao_state.counters["per_thread"] =
        benchmark::Counter(static_cast<double>(ao_state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kAvgThreads);
}

void threadcounts(benchmark::internal::Benchmark* ao_bench) {
    const int li_all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (const int li : {1, 2, 4}) {
        if (li < li_all) {
            ao_bench->Threads(li);
        }
    }
    ao_bench->Threads(li_all);
}
BENCHMARK(BM_threads)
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
    ao_state.counters["trials/s"] =
        benchmark::Counter(static_cast<double>(ao_state.iterations()), benchmark::Counter::kIsRate);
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
    ao_state.counters["trials/s"] = benchmark::Counter(ld_trials, benchmark::Counter::kIsRate);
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
    ao_state.counters["trials/s"] = benchmark::Counter(ld_trials, benchmark::Counter::kIsRate);
    ao_state.counters["per_thread"] = benchmark::Counter(
        ld_trials, benchmark::Counter::kIsRate | benchmark::Counter::kAvgThreads);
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
    ao_state.counters["trials/s"] = benchmark::Counter(
        static_cast<double>(lo_pop.get_problem().get_fevals() - li_before), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_sade)
    ->Name("sade")
    ->ArgName("lanes")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef FLUMO_MPI_EXE
// flumo-mpi's last generation line gives its trials and seconds.
void BM_mpi(benchmark::State& ao_state) {
    const int li_ranks = static_cast<int>(ao_state.range(0));
    const bool lb_farm = ao_state.range(1) != 0;
    const std::int64_t li_trials = 2000 * li_ranks;
    double ld_trials = 0, ld_seconds = 0;
    for (auto _ : ao_state) {
        const std::string ls_command =
            "mpirun --allow-run-as-root --oversubscribe -np " + std::to_string(li_ranks) + " " +
            FLUMO_MPI_EXE + (lb_farm ? " --farm" : "") + " --evolve --threads 1 --evaluations " +
            std::to_string(li_trials) +
            " --output /tmp/bench_evolve_mpi.flm " FLUMO_EXAMPLES "/walker.flm 2>/dev/null";
        FILE* lo_pipe = ::popen(ls_command.c_str(), "r");
        if (!lo_pipe) {
            ao_state.SkipWithError("mpirun could not be started");
            return;
        }
        char la_line[512];
        while (std::fgets(la_line, sizeof la_line, lo_pipe)) {
            long long li_evals = 0;
            double ld_best = 0, ld_mean = 0, ld_secs = 0;
            long long li_gen = 0;
            if (std::sscanf(la_line,
                            "generation=%lld best=%lf mean=%lf evaluations=%lld seconds=%lf",
                            &li_gen, &ld_best, &ld_mean, &li_evals, &ld_secs) == 5) {
                ld_trials = static_cast<double>(li_evals);
                ld_seconds = ld_secs;
            }
        }
        if (::pclose(lo_pipe) != 0 || ld_seconds <= 0) {
            ao_state.SkipWithError("flumo-mpi failed");
            return;
        }
        ao_state.SetIterationTime(ld_seconds);
    }
    ao_state.counters["trials/s"] = ld_trials / ld_seconds;
    ao_state.counters["per_rank"] = ld_trials / ld_seconds / li_ranks;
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
