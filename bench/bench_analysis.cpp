// The quantities of a World (energies, distance, centre of mass) on cloth
// Worlds: a grid whose top row is fixed, joined by structural and diagonal
// springs, every fourth a muscle (tests/world/clothworld.h).
//
//   BM_measure/N          one uf_measure of the whole World (what the graph
//                         dock takes at most once per paint, and a
//                         --quantities run once per step)
//   BM_measurethreads/N/T  the same on a pool of T threads
//   BM_step/N             one physics step of the same World, for scale
//   BM_headless/N/Q/S     a whole headless run of S steps (read, build,
//                         step, write OUT), Q 1 with --quantities (a CSV row
//                         per step), 0 without; items/s = steps per second.
//                         The target: Q 1 takes at most 1.3 x the time of Q 0.
//                         (Reading and writing weigh less the longer the run:
//                         at 3,000 steps it is mostly stepping and sampling.)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "analysis/uo_quantityfile.h"
#include "clothworld.h"
#include "world/uo_headless.h"
#include "world/uo_world.h"
#include "worldfile/uo_worlddata.h"

namespace {

using namespace flumo;
using namespace flumo::testworld;

uo_cloth uf_cloth(std::int64_t ai_masses) {
    uo_cloth lo_cloth;
    lo_cloth.ib_fixedtop = true;
    lo_cloth.ii_muscleevery = 4;
    lo_cloth.id_left = 1000;
    lo_cloth.id_top = 300;
    lo_cloth.ii_columns = ai_masses >= 10000 ? 100 : 40;
    lo_cloth.ii_rows = ai_masses >= 10000 ? 100 : 25;
    lo_cloth.id_spacing = ai_masses >= 10000 ? 40 : 100;
    return lo_cloth;
}

QTemporaryDir& uf_folder() {
    static QTemporaryDir lo_dir;
    return lo_dir;
}

const std::string& uf_clothfile(std::int64_t ai_masses) {
    static std::map<std::int64_t, std::string> lo_paths;
    std::string& ls_path = lo_paths[ai_masses];
    if (ls_path.empty()) {
        uo_worlddata lo_world;
        addcloth(lo_world, uf_cloth(ai_masses));
        ls_path = uf_folder().filePath(QStringLiteral("cloth%1.flm").arg(ai_masses)).toStdString();
        const std::string ls_text = uf_filetext(lo_world);
        std::string ls_error;
        (void)uf_replacefile(ls_path, ls_text, ls_error);
    }
    return ls_path;
}

struct uo_clothworld {
    uo_world io_world;
    explicit uo_clothworld(std::int64_t ai_masses) {
        uo_worlddata lo_data;
        addcloth(lo_data, uf_cloth(ai_masses));
        const uo_worldread lo_read = uf_readworld(uf_filetext(lo_data), io_world.uf_settings());
        (void)io_world.uf_build(lo_read);
        io_world.io_canvas.setsize(9855, 4575);
        // Moving, so that the numbers are those of a running World.
        std::int16_t li_code = 0;
        for (int li = 0; li < 50; ++li) {
            io_world.step(li_code);
        }
    }
};

void BM_measure(benchmark::State& ao_state) {
    uo_clothworld lo_cloth(ao_state.range(0));
    const uo_world& lo_world = lo_cloth.io_world;
    for (auto lo_ : ao_state) {
        benchmark::DoNotOptimize(uf_measure(*lo_world.io_masses, *lo_world.io_springs,
                                            lo_world.uf_stepinputs(), lo_world.io_canvas.Height()));
    }
    ao_state.counters["springs"] = lo_world.io_springs->Count();
}
BENCHMARK(BM_measure)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same sample shared out to T threads, as a --quantities run takes it
// between two steps (-1: the machine's threads).
void BM_measurethreads(benchmark::State& ao_state) {
    uo_clothworld lo_cloth(ao_state.range(0));
    const uo_world& lo_world = lo_cloth.io_world;
    const int li_threads =
        ao_state.range(1) < 0 ? uf_machinethreads() : static_cast<int>(ao_state.range(1));
    uo_stepthreads lo_pool(li_threads);
    for (auto lo_ : ao_state) {
        benchmark::DoNotOptimize(uf_measure(*lo_world.io_masses, *lo_world.io_springs,
                                            lo_world.uf_stepinputs(), lo_world.io_canvas.Height(),
                                            nullptr, &lo_pool));
    }
    ao_state.counters["threads"] = li_threads;
}
BENCHMARK(BM_measurethreads)
    ->ArgNames({"masses", "threads"})
    ->ArgsProduct({{10000}, {1, 2, 4, -1}})
    ->Unit(benchmark::kMicrosecond);

void BM_step(benchmark::State& ao_state) {
    uo_clothworld lo_cloth(ao_state.range(0));
    std::int16_t li_code = 0;
    for (auto lo_ : ao_state) {
        lo_cloth.io_world.step(li_code);
    }
}
BENCHMARK(BM_step)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_headless(benchmark::State& ao_state) {
    uo_headlessrun lo_run;
    lo_run.is_input = uf_clothfile(ao_state.range(0));
    lo_run.is_output = uf_folder().filePath(QStringLiteral("out.flm")).toStdString();
    lo_run.ii_steps = ao_state.range(2);
    const std::string ls_csv = ao_state.range(1)
                                   ? uf_folder().filePath(QStringLiteral("q.csv")).toStdString()
                                   : std::string();
    for (auto lo_ : ao_state) {
        std::ostringstream lo_out, lo_err;
        if (uf_runwithquantities(lo_run, ls_csv, lo_out, lo_err) != gi_headlessdone) {
            ao_state.SkipWithError(lo_err.str().c_str());
            break;
        }
    }
    ao_state.SetItemsProcessed(ao_state.iterations() * lo_run.ii_steps);
}
BENCHMARK(BM_headless)
    ->Args({1000, 0, 300})
    ->Args({1000, 1, 300})
    ->Args({10000, 0, 300})
    ->Args({10000, 1, 300})
    ->Args({10000, 0, 3000})
    ->Args({10000, 1, 3000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication lo_app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
