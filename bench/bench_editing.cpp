// The editing commands on large selections, through the undo stack as the
// keys and menus run them, on cloth Worlds (a grid of masses joined to their
// right and lower neighbours and across both diagonals, every other diagonal
// a muscle). Runs on the offscreen platform.
//
//   BM_paste           Paste of the whole World copied with Select All and
//                      Copy: every mass and spring made again under fresh
//                      keys, one grid step off; the undo between two
//                      iterations is not timed.
//   BM_undopaste       its undo: every pasted spring, then mass, taken out.
//   BM_pastetext       Paste of the same copy read back from the clipboard's
//                      text (another window's copy), undo not timed.
//   BM_readfragment    reading that text alone, without building anything.
//   BM_rectanglepaint  one paint of the canvas while a selection rectangle
//                      is dragged over the World: what keeps it smooth.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QUndoStack>

#include <cstdint>
#include <memory>
#include <vector>

#include "benchsupport.h"
#include "editing/uo_fragment.h"
#include "mainwindow/w_main.h"
#include "windowcloth.h"
#include "platform/qt/uo_canvaswidget.h"

namespace {

using flumo::w_main;

std::unique_ptr<w_main> uf_clothworld(int ai_columns, int ai_rows) {
    auto lo_window = std::make_unique<w_main>();
    lo_window->resize(1400, 1000);
    lo_window->show();
    QApplication::processEvents();
    flumo::bench::fillcloth(*lo_window, ai_columns, ai_rows, 45);
    return lo_window;
}

// 100 x 100 masses: 10,000 masses, 39,402 springs, all copied.
std::unique_ptr<w_main> uf_copiedcloth(benchmark::State& ao_state) {
    auto lo_window = uf_clothworld(100, static_cast<int>(ao_state.range(0) / 100));
    lo_window->m_selectall_Click();
    if (!lo_window->uf_copy()) {
        ao_state.SkipWithError("nothing copied");
    }
    ao_state.counters["masses"] = static_cast<double>(lo_window->io_masses->Count());
    ao_state.counters["springs"] = static_cast<double>(lo_window->io_springs->Count());
    return lo_window;
}

void checkback(benchmark::State& ao_state, const w_main& ao_window) {
    if (ao_window.io_masses->Count() != ao_state.range(0)) {
        ao_state.SkipWithError("the World did not come back");
    }
}

void BM_paste(benchmark::State& ao_state) {
    auto lo_window = uf_copiedcloth(ao_state);
    for (auto lo_ : ao_state) {
        lo_window->pasteat(false, 0, 0);
        ao_state.PauseTiming();
        if (lo_window->io_masses->Count() != 2 * ao_state.range(0)) {
            ao_state.SkipWithError("nothing pasted");
        }
        lo_window->io_history->undo();
        ao_state.ResumeTiming();
    }
    checkback(ao_state, *lo_window);
}
BENCHMARK(BM_paste)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_undopaste(benchmark::State& ao_state) {
    auto lo_window = uf_copiedcloth(ao_state);
    for (auto lo_ : ao_state) {
        ao_state.PauseTiming();
        lo_window->pasteat(false, 0, 0);
        ao_state.ResumeTiming();
        lo_window->io_history->undo();
    }
    checkback(ao_state, *lo_window);
}
BENCHMARK(BM_undopaste)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_pastetext(benchmark::State& ao_state) {
    auto lo_window = uf_copiedcloth(ao_state);
    lo_window->io_copied.reset(); // as if another window had copied it
    for (auto lo_ : ao_state) {
        lo_window->pasteat(false, 0, 0);
        ao_state.PauseTiming();
        lo_window->io_history->undo();
        ao_state.ResumeTiming();
    }
    checkback(ao_state, *lo_window);
}
BENCHMARK(BM_pastetext)->Arg(10000)->Unit(benchmark::kMillisecond);

// The reading alone: the copy's clipboard text back into records.
void BM_readfragment(benchmark::State& ao_state) {
    auto lo_window = uf_copiedcloth(ao_state);
    const std::string ls_text = lo_window->is_copiedtext;
    ao_state.counters["bytes"] = static_cast<double>(ls_text.size());
    for (auto lo_ : ao_state) {
        flumo::uo_fragment lo_fragment;
        std::string ls_error;
        if (!flumo::uf_readfragment(ls_text, lo_fragment, ls_error)) {
            ao_state.SkipWithError("not read");
        }
        benchmark::DoNotOptimize(lo_fragment);
    }
}
BENCHMARK(BM_readfragment)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_rectanglepaint(benchmark::State& ao_state) {
    auto lo_window = uf_clothworld(100, static_cast<int>(ao_state.range(0) / 100));
    ao_state.counters["masses"] = static_cast<double>(lo_window->io_masses->Count());
    lo_window->ie_gesture = w_main::ge_gesture::rectangle;
    lo_window->id_gesturex0 = 200;
    lo_window->id_gesturey0 = 200;
    double ld_x = 400;
    for (auto lo_ : ao_state) {
        // The pointer moves on between paints, as a drag does.
        lo_window->id_gesturex = ld_x;
        lo_window->id_gesturey = ld_x;
        ld_x = ld_x > 4000 ? 400 : ld_x + 15;
        lo_window->pb_main->paintnow();
    }
    ao_state.counters["paints_per_s"] =
        benchmark::Counter(static_cast<double>(ao_state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_rectanglepaint)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    flumo::bench::uo_benchapp lo_app(argc, argv);
    return lo_app.uf_run(argc, argv);
}
