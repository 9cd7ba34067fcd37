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
//   mpi/ranks:R/farm:0  flumo-mpi under mpirun with R ranks of one island
//                  each, a fixed number of trials; trials/s from its own
//                  count (only when flumo-mpi and mpirun are there)
//   mpi/ranks:3/farm:1  the same with the first rank farming out trials
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "evolve/uo_evolvefile.h"
#include "evolve/uo_trial.h"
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
