// Opening and saving cloth Worlds, through the main window (LoadWorld,
// SaveWorld, offscreen platform) and through the World alone; headless
// stepping of large cloths; resident memory of a loaded World.
//
// A cloth is a grid of masses whose top row is fixed, joined by structural
// springs (right and down neighbours) and both diagonals of every cell,
// every fourth spring a muscle: about 4 springs per mass.
//
//   BM_open_window/N    w_main::LoadWorld of an N-mass World file (the
//                       World cleared before each, untimed)
//   BM_open_world/N     the same file read, parsed and built into a uo_world
//   BM_save_window/N    w_main::SaveWorld (bytes, temporary file, rename)
//   BM_save_world/N     uo_world description, bytes, temporary file, rename
//   BM_headless_step/N/T  one step as a headless run takes it (no canvas
//                       bookkeeping) on T threads (-1: the machine's);
//                       items/s = steps per second
//   BM_headless_run/N/S/T  a whole headless run of S steps on T threads
//                       (read, build, step, write OUT; S = 0 is Open and
//                       Save alone); items/s = steps per second
//
// and, on a World of masses in rows of 300 each joined to its right
// neighbour (about one spring per mass), timed by the library:
//
//   BM_open_rows/N      w_main::LoadWorld (the window cleared first, as the
//                       Load command does); items/s = masses per second
//   BM_save_rows/N      w_main::SaveWorld of the loaded World
//   BM_new_rows/N       w_main::ClearWorld of the loaded World
//
// Each should grow with the World, not with its square.
//
// After the runs a plain table gives every result per mass (and ms per
// step), without the unit prefixes of the counters.
//
//   bench_file --rss=world | --rss=window
// loads the 100,000-mass World once in a fresh process and prints the
// resident memory it added per mass or spring (the empty program's, with
// its empty window where one is asked for, subtracted): what the load keeps,
// as the program leaves it (no trimming of the heap after the load).
//
//   bench_file --openandsave[=N] [--rounds=R]
// Open and Save of an N-mass cloth (a million unless told) in processes of
// their own, R rounds (3 unless told) taken in turn: the plain reference
// (plainfile.inc: getline, strtod, plain arrays, fprintf), the program
// (flumo --steps 0 --output OUT IN, on the threads the process may run on)
// and the window (w_main::LoadWorld, then SaveWorld). Each row gives wall
// seconds and peak resident memory of the child (wait4), and its ratios to
// the plain reference of the same round; every copy must equal the input
// (the cloth as the program writes it) byte for byte. With --folder=DIR the
// cloths and copies are kept in DIR, and a cloth found there is taken again.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "benchsupport.h"
#include "clothworld.h"
#include "mainwindow/w_main.h"
#include "world/uo_headless.h"
#include "world/uo_world.h"
#include "worldfile/uo_regularfile.h"
#include "worldfile/uo_worlddata.h"

namespace {

using flumo::uo_world;
using flumo::w_main;
using namespace flumo::testworld;
using flumo::bench::uf_rss;
using flumo::bench::uf_secondssince;
using uo_clock = flumo::bench::uo_benchclock;

#include "plainfile.inc"

uo_cloth uf_cloth(std::int64_t ai_masses) {
    uo_cloth lo_cloth;
    lo_cloth.ib_fixedtop = true;
    lo_cloth.ii_muscleevery = 4;
    lo_cloth.id_left = 1000;
    lo_cloth.id_top = 300;
    switch (ai_masses) {
    case 1000:
        lo_cloth.ii_columns = 40;
        lo_cloth.ii_rows = 25;
        lo_cloth.id_spacing = 100;
        break;
    case 10000:
        lo_cloth.ii_columns = 100;
        lo_cloth.ii_rows = 100;
        lo_cloth.id_spacing = 40;
        break;
    case 100000:
        lo_cloth.ii_columns = 400;
        lo_cloth.ii_rows = 250;
        lo_cloth.id_spacing = 15;
        break;
    default: // a million, within the headless canvas
        lo_cloth.ii_columns = 1000;
        lo_cloth.ii_rows = static_cast<int>(ai_masses / 1000);
        lo_cloth.id_spacing = 4;
        break;
    }
    return lo_cloth;
}

QTemporaryDir& uf_tempfolder() {
    static QTemporaryDir lo_dir;
    return lo_dir;
}

// Where the cloths and the saved files go: a temporary folder, or the one
// --folder names (kept, and its cloths taken again by the next run).
QString& uf_keptfolder() {
    static QString ls_folder;
    return ls_folder;
}

QDir uf_folder() {
    return uf_keptfolder().isEmpty() ? QDir(uf_tempfolder().path()) : QDir(uf_keptfolder());
}

// The cloth's World file, written once per size.
const std::string& uf_clothfile(std::int64_t ai_masses) {
    static std::map<std::int64_t, std::string> lo_paths;
    auto& ls_path = lo_paths[ai_masses];
    if (ls_path.empty()) {
        flumo::uo_worlddata lo_world;
        addcloth(lo_world, uf_cloth(ai_masses));
        ls_path = uf_folder().filePath(QStringLiteral("cloth%1.flm").arg(ai_masses)).toStdString();
        if (!uf_keptfolder().isEmpty() && QFileInfo::exists(QString::fromStdString(ls_path))) {
            return ls_path;
        }
        std::ofstream(ls_path, std::ios::binary) << uf_filetext(lo_world);
    }
    return ls_path;
}

std::string uf_savepath() { return uf_folder().filePath(QStringLiteral("saved.flm")).toStdString(); }

// Results for the closing table: total seconds and items (masses or steps)
// of the timed work, per benchmark name.
struct uo_total {
    double id_seconds = 0;
    double id_items = 0;
    std::int64_t ii_masses = 0;
    std::int64_t ii_springs = 0;
};
std::map<std::string, uo_total>& uf_totals() {
    static std::map<std::string, uo_total> lo_totals;
    return lo_totals;
}

void record(benchmark::State& ao_state, const char* as_what, double ad_seconds, double ad_items,
            std::int64_t ai_masses, std::int64_t ai_springs) {
    uo_total& lo_total = uf_totals()[std::string(as_what) + "/" + std::to_string(ao_state.range(0))];
    lo_total.id_seconds += ad_seconds;
    lo_total.id_items += ad_items;
    lo_total.ii_masses = ai_masses;
    lo_total.ii_springs = ai_springs;
}

// A window on the offscreen platform with the cloth loaded.
std::unique_ptr<w_main> uf_window(std::int64_t ai_masses) {
    auto lo_window = std::make_unique<w_main>();
    lo_window->ClearWorld(false);
    lo_window->LoadWorld(uf_clothfile(ai_masses));
    return lo_window;
}

bool uf_loadworld(uo_world& ao_world, const std::string& as_path) {
    std::string ls_bytes, ls_error;
    if (!flumo::uf_readregularfile(as_path, ls_bytes, ls_error)) {
        return false;
    }
    return ao_world.uf_build(flumo::uf_readworld(ls_bytes, ao_world.uf_settings())).ib_complete;
}

void BM_open_window(benchmark::State& ao_state) {
    const std::int64_t li_masses = ao_state.range(0);
    const std::string& ls_path = uf_clothfile(li_masses);
    auto lo_window = std::make_unique<w_main>();
    for (auto lo_ : ao_state) {
        ao_state.PauseTiming();
        lo_window->ClearWorld(false);
        ao_state.ResumeTiming();
        const auto lo_start = uo_clock::now();
        lo_window->LoadWorld(ls_path);
        const double ld_seconds = uf_secondssince(lo_start);
        ao_state.SetIterationTime(ld_seconds);
        record(ao_state, "open_window", ld_seconds, static_cast<double>(li_masses),
               lo_window->io_masses->Count(), lo_window->io_springs->Count());
    }
    ao_state.SetItemsProcessed(ao_state.iterations() * li_masses);
}

void BM_open_world(benchmark::State& ao_state) {
    const std::int64_t li_masses = ao_state.range(0);
    const std::string& ls_path = uf_clothfile(li_masses);
    uo_world lo_world;
    for (auto lo_ : ao_state) {
        ao_state.PauseTiming();
        lo_world.clear();
        ao_state.ResumeTiming();
        const auto lo_start = uo_clock::now();
        if (!uf_loadworld(lo_world, ls_path)) {
            ao_state.SkipWithError("the cloth did not load");
            break;
        }
        const double ld_seconds = uf_secondssince(lo_start);
        ao_state.SetIterationTime(ld_seconds);
        record(ao_state, "open_world", ld_seconds, static_cast<double>(li_masses),
               lo_world.io_masses->Count(), lo_world.io_springs->Count());
    }
    ao_state.SetItemsProcessed(ao_state.iterations() * li_masses);
}

void BM_save_window(benchmark::State& ao_state) {
    const std::int64_t li_masses = ao_state.range(0);
    const auto lo_window = uf_window(li_masses);
    const std::string ls_path = uf_savepath();
    for (auto lo_ : ao_state) {
        const auto lo_start = uo_clock::now();
        if (!lo_window->uf_saveworld(ls_path)) {
            ao_state.SkipWithError("the World was not saved");
            break;
        }
        const double ld_seconds = uf_secondssince(lo_start);
        ao_state.SetIterationTime(ld_seconds);
        record(ao_state, "save_window", ld_seconds, static_cast<double>(li_masses),
               lo_window->io_masses->Count(), lo_window->io_springs->Count());
    }
    ao_state.SetItemsProcessed(ao_state.iterations() * li_masses);
}

void BM_save_world(benchmark::State& ao_state) {
    const std::int64_t li_masses = ao_state.range(0);
    uo_world lo_world;
    if (!uf_loadworld(lo_world, uf_clothfile(li_masses))) {
        ao_state.SkipWithError("the cloth did not load");
        return;
    }
    const std::string ls_path = uf_savepath();
    for (auto lo_ : ao_state) {
        const auto lo_start = uo_clock::now();
        std::string ls_text, ls_error;
        if (!flumo::uf_writeworld(lo_world.uf_worlddata(), ls_text, ls_error) ||
            !flumo::uf_replacefile(ls_path, ls_text, ls_error)) {
            ao_state.SkipWithError(ls_error.c_str());
            break;
        }
        const double ld_seconds = uf_secondssince(lo_start);
        ao_state.SetIterationTime(ld_seconds);
        record(ao_state, "save_world", ld_seconds, static_cast<double>(li_masses),
               lo_world.io_masses->Count(), lo_world.io_springs->Count());
    }
    ao_state.SetItemsProcessed(ao_state.iterations() * li_masses);
}

// Threads of a run: the argument, -1 for as many as the machine has.
int uf_runthreads(std::int64_t ai_arg) {
    return ai_arg < 0 ? flumo::uf_machinethreads() : static_cast<int>(ai_arg);
}

void BM_headless_step(benchmark::State& ao_state) {
    const std::int64_t li_masses = ao_state.range(0);
    const int li_threads = uf_runthreads(ao_state.range(1));
    uo_world lo_world;
    lo_world.io_canvas.setsize(9855, 4575);
    lo_world.setthreads(li_threads);
    if (!uf_loadworld(lo_world, uf_clothfile(li_masses))) {
        ao_state.SkipWithError("the cloth did not load");
        return;
    }
    std::int16_t li_code = 0;
    // Into motion first: the first steps of a cloth at rest are not typical.
    for (int li_step = 0; li_step < 20; ++li_step) {
        lo_world.step(li_code);
    }
    for (auto lo_ : ao_state) {
        const auto lo_start = uo_clock::now();
        lo_world.step(li_code);
        const double ld_seconds = uf_secondssince(lo_start);
        ao_state.SetIterationTime(ld_seconds);
        record(ao_state, ("headless_step_t" + std::to_string(li_threads)).c_str(), ld_seconds,
               1.0, lo_world.io_masses->Count(), lo_world.io_springs->Count());
    }
    benchmark::DoNotOptimize(lo_world.id_phase);
    ao_state.SetItemsProcessed(ao_state.iterations());
}

// A whole headless run of N steps (0: Open and Save alone): read, build,
// step, write.
void BM_headless_run(benchmark::State& ao_state) {
    const std::int64_t li_masses = ao_state.range(0);
    flumo::uo_headlessrun lo_run;
    lo_run.is_input = uf_clothfile(li_masses);
    lo_run.is_output = uf_savepath();
    lo_run.ii_steps = ao_state.range(1);
    lo_run.ii_threads = uf_runthreads(ao_state.range(2));
    const std::string ls_name = "headless_run_" + std::to_string(lo_run.ii_steps) + "_t" +
                                std::to_string(lo_run.ii_threads);
    for (auto lo_ : ao_state) {
        std::ostringstream lo_out, lo_err;
        const auto lo_start = uo_clock::now();
        if (flumo::uf_runheadless(lo_run, lo_out, lo_err) != flumo::gi_headlessdone) {
            ao_state.SkipWithError(lo_err.str().c_str());
            break;
        }
        const double ld_seconds = uf_secondssince(lo_start);
        ao_state.SetIterationTime(ld_seconds);
        // The run's own line gives what it stepped.
        long long li_runmasses = 0, li_runsprings = 0;
        (void)std::sscanf(lo_err.str().c_str(), "steps=%*d masses=%lld springs=%lld",
                          &li_runmasses, &li_runsprings);
        record(ao_state, ls_name.c_str(), ld_seconds, 1.0, li_runmasses, li_runsprings);
    }
    ao_state.SetItemsProcessed(ao_state.iterations() * std::max<std::int64_t>(lo_run.ii_steps, 1));
}

// The rows World's file, written once per size: ai_masses masses in rows
// of 300, 120 twips apart, each joined to the next in its row.
const std::string& uf_rowsfile(std::int64_t ai_masses) {
    static std::map<std::int64_t, std::string> lo_paths;
    auto& ls_path = lo_paths[ai_masses];
    if (ls_path.empty()) {
        std::string ls_text =
            "\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n";
        for (std::int64_t li = 0; li < ai_masses; ++li) {
            ls_text += "\"mass\"\r\n\" " + std::to_string(li) + "\"," +
                       std::to_string(200 + 120 * (li % 300)) + "," +
                       std::to_string(200 + 120 * (li / 300)) + ",0,0,#FALSE#\r\n";
        }
        for (std::int64_t li = 0; li + 1 < ai_masses; ++li) {
            if ((li + 1) % 300 != 0) {
                ls_text += "\"spring\"\r\n\" 0\",\" " + std::to_string(li) + "\",\" " +
                           std::to_string(li + 1) + "\",120,#FALSE#,0\r\n";
            }
        }
        ls_text += "\"...\"\r\n";
        ls_path = uf_folder().filePath(QStringLiteral("rows%1.flm").arg(ai_masses)).toStdString();
        std::ofstream lo_file(ls_path, std::ios::binary);
        if (!(lo_file << ls_text)) {
            std::abort();
        }
    }
    return ls_path;
}

void BM_open_rows(benchmark::State& ao_state) {
    const std::string& ls_path = uf_rowsfile(ao_state.range(0));
    w_main lo_window;
    for (auto lo_ : ao_state) {
        ao_state.PauseTiming();
        lo_window.ClearWorld(false);
        ao_state.ResumeTiming();
        lo_window.LoadWorld(ls_path);
    }
    if (lo_window.io_masses->Count() != ao_state.range(0)) {
        ao_state.SkipWithError("not every mass was loaded");
    }
    ao_state.SetItemsProcessed(ao_state.iterations() * ao_state.range(0));
}

void BM_save_rows(benchmark::State& ao_state) {
    w_main lo_window;
    lo_window.LoadWorld(uf_rowsfile(ao_state.range(0)));
    const std::string ls_target = uf_savepath();
    for (auto lo_ : ao_state) {
        if (!lo_window.uf_saveworld(ls_target)) {
            ao_state.SkipWithError("the save failed");
        }
    }
    ao_state.SetItemsProcessed(ao_state.iterations() * ao_state.range(0));
}

void BM_new_rows(benchmark::State& ao_state) {
    const std::string& ls_path = uf_rowsfile(ao_state.range(0));
    w_main lo_window;
    for (auto lo_ : ao_state) {
        ao_state.PauseTiming();
        lo_window.LoadWorld(ls_path);
        ao_state.ResumeTiming();
        lo_window.ClearWorld(false);
    }
    ao_state.SetItemsProcessed(ao_state.iterations() * ao_state.range(0));
}

BENCHMARK(BM_open_window)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_world)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_save_window)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_save_world)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_headless_step)->ArgsProduct({{10000, 100000, 1000000}, {1, 2, 4, -1}})->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_headless_run)->ArgsProduct({{10000, 100000}, {200}, {1, -1}})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// Open and Save of a million masses, as "--steps 0" takes them.
BENCHMARK(BM_headless_run)->ArgsProduct({{1000000}, {0}, {1, -1}})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_rows)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_save_rows)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_new_rows)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void printtotals() {
    std::printf("\n%-24s %9s %9s %14s %14s\n", "benchmark", "masses", "springs", "ms_per_op",
                "ns_per_mass");
    for (const auto& [ls_name, lo_total] : uf_totals()) {
        const bool lb_step = ls_name.rfind("headless", 0) == 0;
        // Items are masses for Open and Save, runs or steps for the rest.
        const double ld_ops = lb_step ? lo_total.id_items
                                      : lo_total.id_items / static_cast<double>(lo_total.ii_masses);
        const double ld_msperop = lo_total.id_seconds * 1e3 / ld_ops;
        const double ld_nspermass = lo_total.id_seconds * 1e9 / ld_ops /
                                    static_cast<double>(lo_total.ii_masses);
        std::printf("%-24s %9" PRId64 " %9" PRId64 " %14.4f %14.1f\n", ls_name.c_str(),
                    lo_total.ii_masses, lo_total.ii_springs, ld_msperop, ld_nspermass);
    }
}

int measurerss(const std::string& as_what) {
    const std::string& ls_path = uf_clothfile(100000);
    std::int64_t li_elements = 0;
    std::int64_t li_before = 0, li_after = 0;
    if (as_what == "window") {
        const auto lo_window = std::make_unique<w_main>();
        ::malloc_trim(0);
        li_before = uf_rss();
        lo_window->ClearWorld(false);
        lo_window->LoadWorld(ls_path);
        li_after = uf_rss();
        li_elements = lo_window->io_masses->Count() + lo_window->io_springs->Count();
    } else {
        ::malloc_trim(0);
        li_before = uf_rss();
        uo_world lo_world;
        if (!uf_loadworld(lo_world, ls_path)) {
            std::fprintf(stderr, "the cloth did not load\n");
            return 1;
        }
        li_after = uf_rss();
        li_elements = lo_world.io_masses->Count() + lo_world.io_springs->Count();
    }
    std::printf("rss_%s: before=%" PRId64 " KiB after=%" PRId64 " KiB elements=%" PRId64
                " bytes_per_element=%.1f\n",
                as_what.c_str(), li_before / 1024, li_after / 1024, li_elements,
                static_cast<double>(li_after - li_before) / static_cast<double>(li_elements));
    return 0;
}

// The window's Open and Save of as_in into as_out, as the Load and Save
// commands take them; the process's exit code.
int windowcopy(const char* as_in, const char* as_out) {
    w_main lo_window;
    lo_window.ClearWorld(false);
    lo_window.LoadWorld(as_in);
    return lo_window.uf_saveworld(as_out) ? 0 : 1;
}

#include "childrun.inc"

int measureopenandsave(std::int64_t ai_masses, int ai_rounds) {
    const std::string ls_dir = uf_folder().absolutePath().toStdString();
    const std::string ls_self = uf_selfpath();
    // The input is the cloth as the program writes it, which every way
    // must give back byte for byte. (The program keeps no phase for a
    // spring that is no muscle, which the cloth's records have.)
    const std::string ls_in = ls_dir + "/input.flm";
    if (!uf_runchild({FLUMO_EXE, "--steps", "0", "--output", ls_in, uf_clothfile(ai_masses)})
             .ib_ok) {
        std::fprintf(stderr, "the program did not copy the cloth\n");
        return 1;
    }
    ::malloc_trim(0);
    struct uo_way {
        const char* is_name;
        std::vector<std::string> ia_args;
        std::string is_out;
        std::vector<uo_childrun> ia_runs;
    };
    std::vector<uo_way> la_ways = {
        {"plain",
         {ls_self, "--plaincopy", ls_in, ls_dir + "/plain.flm"},
         ls_dir + "/plain.flm",
         {}},
        {"program",
         {FLUMO_EXE, "--steps", "0", "--output", ls_dir + "/program.flm", ls_in},
         ls_dir + "/program.flm",
         {}},
        {"window",
         {ls_self, "--windowcopy", ls_in, ls_dir + "/window.flm"},
         ls_dir + "/window.flm",
         {}},
    };
    std::printf("Open and Save of %" PRId64 " masses (%.1f MB file), %d rounds, %d cores; "
                "this process %.1f MB\n",
                ai_masses,
                static_cast<double>(QFileInfo(QString::fromStdString(ls_in)).size()) / 1e6,
                ai_rounds, flumo::uf_machinethreads(), static_cast<double>(uf_rss()) / 1e6);
    std::printf("%-6s %-8s %10s %10s %12s %12s\n", "round", "way", "seconds", "peak_MB",
                "time/plain", "peak/plain");
    for (int li_round = 0; li_round < ai_rounds; ++li_round) {
        for (uo_way& lo_way : la_ways) {
            std::remove(lo_way.is_out.c_str());
            uo_childrun lo_run = uf_runchild(lo_way.ia_args);
            const std::size_t li_at = lo_run.ib_ok ? uf_firstdifference(lo_way.is_out, ls_in) : 0;
            if (lo_run.ib_ok && li_at != std::string::npos) {
                const std::size_t li_from = li_at < 40 ? 0 : li_at - 40;
                std::fprintf(stderr,
                             "%s: the copy differs from the input at byte %zu:\n%s\n---\n%s\n",
                             lo_way.is_name, li_at, uf_bytesat(lo_way.is_out, li_from, 80).c_str(),
                             uf_bytesat(ls_in, li_from, 80).c_str());
                lo_run.ib_ok = false;
            }
            if (!lo_run.ib_ok) {
                std::fprintf(stderr, "%s failed\n", lo_way.is_name);
                return 1;
            }
            lo_way.ia_runs.push_back(lo_run);
            const uo_childrun& lo_plain = la_ways[0].ia_runs.back();
            std::printf("%-6d %-8s %10.3f %10.1f %12.3f %12.3f\n", li_round, lo_way.is_name,
                        lo_run.id_seconds, lo_run.id_peakbytes / 1e6,
                        lo_run.id_seconds / lo_plain.id_seconds,
                        lo_run.id_peakbytes / lo_plain.id_peakbytes);
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The plain reference runs without the program's application.
    if (argc == 4 && std::strcmp(argv[1], "--plaincopy") == 0) {
        return plain_copy(argv[2], argv[3]);
    }
    flumo::bench::uo_benchapp lo_app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--windowcopy") == 0) {
        return windowcopy(argv[2], argv[3]);
    }
    std::int64_t li_masses = 0;
    int li_rounds = 3;
    for (int li_arg = 1; li_arg < argc; ++li_arg) {
        if (std::strncmp(argv[li_arg], "--rss=", 6) == 0) {
            return measurerss(argv[li_arg] + 6);
        }
        if (std::strcmp(argv[li_arg], "--openandsave") == 0) {
            li_masses = 1000000;
        } else if (std::strncmp(argv[li_arg], "--openandsave=", 14) == 0) {
            li_masses = std::atoll(argv[li_arg] + 14);
        } else if (std::strncmp(argv[li_arg], "--folder=", 9) == 0) {
            uf_keptfolder() = QString::fromLocal8Bit(argv[li_arg] + 9);
            QDir().mkpath(uf_keptfolder());
        } else if (std::strncmp(argv[li_arg], "--rounds=", 9) == 0) {
            li_rounds = std::atoi(argv[li_arg] + 9);
        }
    }
    if (li_masses > 0) {
        return measureopenandsave(li_masses, li_rounds);
    }
    const int li_code = lo_app.uf_run(argc, argv);
    printtotals();
    return li_code;
}
