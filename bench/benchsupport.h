#pragma once
// What the window benchmarks share: the application they run in (the
// offscreen platform unless QT_QPA_PLATFORM names another, 15 twips per
// pixel), the process's resident memory and seconds on the steady clock.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "benchmemory.h"
#include "platform/twips.h"

namespace flumo::bench {

using uo_benchclock = std::chrono::steady_clock;

// Seconds from ao_start to now.
inline double uf_secondssince(uo_benchclock::time_point ao_start) {
    return std::chrono::duration<double>(uo_benchclock::now() - ao_start).count();
}

// Made first thing in main: the platform and the twips are set before the
// QApplication exists.
class uo_benchapp {
  public:
    uo_benchapp(int& ai_argc, char** aa_argv) : io_app(ai_argc, aa_argv) {}
    // Runs the benchmarks the command line names; the process's exit code.
    int uf_run(int& ai_argc, char** aa_argv) {
        benchmark::Initialize(&ai_argc, aa_argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }

  private:
    struct uo_setup {
        uo_setup() {
            if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
                setenv("QT_QPA_PLATFORM", "offscreen", 1);
            }
            flumo::settwipsperpixel(15, 15);
        }
    };
    uo_setup io_setup; // before io_app
    QApplication io_app;
};

} // namespace flumo::bench
