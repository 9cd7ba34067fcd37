// Remove Mass and its undo on large cloth Worlds: a grid of masses joined by
// structural springs (right and down neighbours) and both diagonals, so a
// mass inside the cloth ends eight springs. Runs on the offscreen platform.
//
//   BM_removemass        Remove Mass through the undo stack, as the pop-up
//                        command and the Delete key run it (the command
//                        records the mass and its springs, then RemoveMass);
//                        the undo between two iterations is not timed.
//   BM_undoremovemass    its undo: the mass and its eight springs back at
//                        their places under their keys; the removal between
//                        two iterations is not timed.
//
// Both should cost the same at every size: neither walks the World. The
// counter kept_bytes is the heap the program holds more after one Remove
// Mass than before it (the command's record of the mass and its springs,
// and whatever the World keeps of a removed element): it too should not
// grow with the World.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "mainwindow/uo_commands.h"
#include "mainwindow/w_main.h"
#include "windowcloth.h"
#include "benchsupport.h"

// Heap bytes in use through operator new, for kept_bytes.
std::atomic<std::int64_t> gi_heap{0};

void* operator new(std::size_t ai_size) {
    void* lo_block = std::malloc(ai_size == 0 ? 1 : ai_size);
    if (lo_block == nullptr) {
        throw std::bad_alloc();
    }
    gi_heap += static_cast<std::int64_t>(malloc_usable_size(lo_block));
    return lo_block;
}

void operator delete(void* ao_block) noexcept {
    if (ao_block != nullptr) {
        gi_heap -= static_cast<std::int64_t>(malloc_usable_size(ao_block));
        std::free(ao_block);
    }
}

void operator delete(void* ao_block, std::size_t) noexcept { operator delete(ao_block); }

namespace {

using flumo::w_main;

// Columns for about 1,000, 10,000 and 100,000 masses; rows follow.
int uf_columns(std::int64_t ai_masses) {
    switch (ai_masses) {
    case 1000:
        return 40;
    case 10000:
        return 100;
    default:
        return 400;
    }
}

// A cloth of about ai_masses masses, 20 twips apart.
std::unique_ptr<w_main> uf_clothworld(std::int64_t ai_masses) {
    auto lo_window = std::make_unique<w_main>();
    lo_window->show();
    QApplication::processEvents();
    const int li_columns = uf_columns(ai_masses);
    const int li_rows = static_cast<int>(ai_masses / li_columns);
    flumo::bench::fillcloth(*lo_window, li_columns, li_rows, 20);
    return lo_window;
}

// A mass in the middle of the cloth, with eight springs.
std::string uf_middle(const w_main& ao_window) {
    const int li_columns = uf_columns(ao_window.io_masses->Count());
    const int li_rows = ao_window.io_masses->Count() / li_columns;
    const int li_index = (li_rows / 2) * li_columns + li_columns / 2;
    std::string ls_key(1, ' ');
    ls_key += std::to_string(li_index);
    return ls_key;
}

void counters(benchmark::State& ao_state, const w_main& ao_window) {
    ao_state.counters["masses"] = static_cast<double>(ao_window.io_masses->Count());
    ao_state.counters["springs"] = static_cast<double>(ao_window.io_springs->Count());
}

void BM_removemass(benchmark::State& ao_state) {
    auto lo_window = uf_clothworld(ao_state.range(0));
    const std::string ls_key = uf_middle(*lo_window);
    counters(ao_state, *lo_window);
    // One removal and its undo first, so that what the first one of all
    // sets up once is not counted.
    lo_window->docommand(new flumo::uo_removemasscommand(*lo_window, ls_key));
    lo_window->io_history->undo();
    lo_window->io_history->clear();
    const std::int64_t li_before = gi_heap;
    lo_window->docommand(new flumo::uo_removemasscommand(*lo_window, ls_key));
    ao_state.counters["kept_bytes"] = static_cast<double>(gi_heap - li_before);
    lo_window->io_history->undo();
    for (auto lo_ : ao_state) {
        lo_window->docommand(new flumo::uo_removemasscommand(*lo_window, ls_key));
        ao_state.PauseTiming();
        lo_window->io_history->undo();
        ao_state.ResumeTiming();
    }
    if (lo_window->io_masses->Count() != ao_state.range(0)) {
        ao_state.SkipWithError("the mass did not come back");
    }
}
BENCHMARK(BM_removemass)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_undoremovemass(benchmark::State& ao_state) {
    auto lo_window = uf_clothworld(ao_state.range(0));
    const std::string ls_key = uf_middle(*lo_window);
    counters(ao_state, *lo_window);
    for (auto lo_ : ao_state) {
        ao_state.PauseTiming();
        lo_window->docommand(new flumo::uo_removemasscommand(*lo_window, ls_key));
        ao_state.ResumeTiming();
        lo_window->io_history->undo();
    }
    if (lo_window->io_masses->Count() != ao_state.range(0)) {
        ao_state.SkipWithError("the mass did not come back");
    }
}
BENCHMARK(BM_undoremovemass)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    flumo::bench::uo_benchapp lo_app(argc, argv);
    return lo_app.uf_run(argc, argv);
}
