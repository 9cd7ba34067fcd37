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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
