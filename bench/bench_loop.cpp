// The simulation loop of the main window, on cloth Worlds: a square-ish grid
// of masses whose top row is fixed, joined by structural springs (right and
// down neighbours) and both diagonals, which are muscles so that the cloth
// keeps moving. Runs on the offscreen platform.
//
//   BM_loop_fullspeed   the real Animate at "F&ull speed" (DoEvents only),
//                       a quarter second of real time per iteration;
//                       items/s = steps per second, paints included.
//   BM_step_parts       one physics step and the redraw bookkeeping
//                       (drawspring/drawmass over the whole World), timed
//                       apart: counters step_us and draw_us per step.
//   BM_paint_frame      one paint of the whole World (the canvas widget
//                       paints at most once per display frame).
//   BM_dispatch_idle    one DoEvents with nothing pending.
//   BM_loop_normal      the real Animate at "&Normal" for one second of the
//                       real clock: steps_per_s should stay at 300.
//   BM_loop_graphs      the same with View > "&Graphs" open (a sample of the
//                       quantities per paint, the charts redrawn ten times
//                       a second): steps_per_s should stay at 300 too.
//   BM_timedemo         what `flumo --timedemo 5 FILE` does, on cloths of
//                       100,000 and 1,000,000 masses opened from a file:
//                       five seconds at Normal, steps_per_s and paints_per_s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "controls/uc_scroll.h"
#include "mainwindow/uo_graphdock.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_clock.h"
#include "benchsupport.h"
#include "clothworld.h"

namespace {

using flumo::w_main;

// Grid sides for about 100, 1,000 and 10,000 masses.
struct uo_grid {
    int ii_columns;
    int ii_rows;
};
uo_grid uf_grid(std::int64_t ai_masses) {
    switch (ai_masses) {
    case 100:
        return {10, 10};
    case 1000:
        return {40, 25};
    default:
        return {100, 100};
    }
}

// A window big enough for a 100 x 100 cloth with 120 twips between masses.
std::unique_ptr<w_main> uf_clothworld(std::int64_t ai_masses) {
    auto lo_window = std::make_unique<w_main>();
    lo_window->resize(1400, 1100);
    lo_window->show();
    QApplication::processEvents();

    const uo_grid lo_grid = uf_grid(ai_masses);
    constexpr double ld_spacing = 120;
    constexpr double ld_left = 600, ld_top = 300;
    std::vector<std::shared_ptr<flumo::uo_mass>> la_masses;
    la_masses.reserve(static_cast<std::size_t>(lo_grid.ii_columns * lo_grid.ii_rows));
    for (int li_row = 0; li_row < lo_grid.ii_rows; ++li_row) {
        for (int li_col = 0; li_col < lo_grid.ii_columns; ++li_col) {
            la_masses.push_back(lo_window->AddMass(ld_left + li_col * ld_spacing,
                                                   ld_top + li_row * ld_spacing, li_row == 0, {}));
        }
    }
    const auto at = [&](int ai_col, int ai_row) {
        return la_masses[static_cast<std::size_t>(ai_row * lo_grid.ii_columns + ai_col)];
    };
    for (int li_row = 0; li_row < lo_grid.ii_rows; ++li_row) {
        for (int li_col = 0; li_col < lo_grid.ii_columns; ++li_col) {
            const bool lb_right = li_col + 1 < lo_grid.ii_columns;
            const bool lb_down = li_row + 1 < lo_grid.ii_rows;
            if (lb_right) {
                lo_window->AddSpring(at(li_col, li_row), at(li_col + 1, li_row));
            }
            if (lb_down) {
                lo_window->AddSpring(at(li_col, li_row), at(li_col, li_row + 1));
            }
            if (lb_right && lb_down) {
                // The diagonals are muscles, a wave across the columns, so
                // the cloth never comes to rest and every frame has changes.
                const double ld_phase = 0.3 * li_col;
                lo_window->AddSpring(at(li_col, li_row), at(li_col + 1, li_row + 1))
                    ->uf_setphase(ld_phase, true);
                lo_window->AddSpring(at(li_col + 1, li_row), at(li_col, li_row + 1))
                    ->uf_setphase(ld_phase + 3.14159, true);
            }
        }
    }
    // Let the first paint and the sliders' show events go by.
    QApplication::processEvents();
    return lo_window;
}

// Runs the World for ai_ms of real time, paused by a timer of the event loop
// (nothing else is posted, so the dispatch between steps finds nothing
// pending most of the time, as in use). Gives the steps taken.
std::int64_t uf_runfor(w_main& ao_window, int ai_ms) {
    const std::int64_t li_before = ao_window.ii_steps;
    QTimer::singleShot(ai_ms, &ao_window, [&ao_window] { ao_window.cb_cancel->click(); });
    ao_window.cb_animate->click();
    return ao_window.ii_steps - li_before;
}

void BM_loop_fullspeed(benchmark::State& ao_state) {
    auto lo_window = uf_clothworld(ao_state.range(0));
    lo_window->setspeed(w_main::gi_fullspeed);
    const std::int64_t li_paints = lo_window->pb_main->uf_paints();
    std::int64_t li_steps = 0;
    for (auto lo_ : ao_state) {
        li_steps += uf_runfor(*lo_window, 250);
    }
    ao_state.SetItemsProcessed(li_steps);
    ao_state.counters["masses"] = static_cast<double>(lo_window->io_masses->Count());
    ao_state.counters["springs"] = static_cast<double>(lo_window->io_springs->Count());
    ao_state.counters["paints_per_s"] =
        benchmark::Counter(static_cast<double>(lo_window->pb_main->uf_paints() - li_paints),
                           benchmark::Counter::kIsRate);
    ao_state.counters["us_per_step"] =
        benchmark::Counter(static_cast<double>(li_steps),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
BENCHMARK(BM_loop_fullspeed)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_step_parts(benchmark::State& ao_state) {
    auto lo_window = uf_clothworld(ao_state.range(0));
    std::int16_t li_code = 0;
    std::chrono::nanoseconds lo_step{0}, lo_draw{0};
    for (auto lo_ : ao_state) {
        const auto lo_t0 = std::chrono::steady_clock::now();
        lo_window->StepWorld(li_code);
        const auto lo_t1 = std::chrono::steady_clock::now();
        lo_window->DrawWorld();
        const auto lo_t2 = std::chrono::steady_clock::now();
        lo_step += lo_t1 - lo_t0;
        lo_draw += lo_t2 - lo_t1;
        benchmark::DoNotOptimize(li_code);
    }
    const double ld_n = static_cast<double>(ao_state.iterations());
    ao_state.counters["step_us"] = static_cast<double>(lo_step.count()) / 1000.0 / ld_n;
    ao_state.counters["draw_us"] = static_cast<double>(lo_draw.count()) / 1000.0 / ld_n;
    // The painter is not part of this; let it catch up after the timing.
    QApplication::processEvents();
}
BENCHMARK(BM_step_parts)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One paint of the whole World, as the canvas widget does at most once per
// display frame while the loop runs.
void BM_paint_frame(benchmark::State& ao_state) {
    auto lo_window = uf_clothworld(ao_state.range(0));
    for (auto lo_ : ao_state) {
        lo_window->pb_main->paintnow();
    }
}
BENCHMARK(BM_paint_frame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_dispatch_idle(benchmark::State& ao_state) {
    auto lo_window = uf_clothworld(100);
    for (auto lo_ : ao_state) {
        flumo::DoEvents();
    }
}
BENCHMARK(BM_dispatch_idle)->Unit(benchmark::kMicrosecond);

void BM_loop_normal(benchmark::State& ao_state) {
    auto lo_window = uf_clothworld(ao_state.range(0));
    lo_window->setspeed(w_main::gi_normalspeed);
    const std::int64_t li_paints = lo_window->pb_main->uf_paints();
    std::int64_t li_steps = 0;
    for (auto lo_ : ao_state) {
        li_steps += uf_runfor(*lo_window, 1000);
    }
    ao_state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(li_steps), benchmark::Counter::kIsRate);
    ao_state.counters["paints_per_s"] =
        benchmark::Counter(static_cast<double>(lo_window->pb_main->uf_paints() - li_paints),
                           benchmark::Counter::kIsRate);
    ao_state.counters["masses"] = static_cast<double>(lo_window->io_masses->Count());
}
BENCHMARK(BM_loop_normal)->Arg(10000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_loop_graphs(benchmark::State& ao_state) {
    auto lo_window = uf_clothworld(ao_state.range(0));
    lo_window->setspeed(w_main::gi_normalspeed);
    lo_window->m_viewgraphs->trigger();
    QApplication::processEvents();
    const std::int64_t li_paints = lo_window->pb_main->uf_paints();
    const std::size_t li_samples = lo_window->dk_graphs->uf_samples().size();
    std::int64_t li_steps = 0;
    for (auto lo_ : ao_state) {
        li_steps += uf_runfor(*lo_window, 1000);
    }
    ao_state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(li_steps), benchmark::Counter::kIsRate);
    ao_state.counters["paints_per_s"] =
        benchmark::Counter(static_cast<double>(lo_window->pb_main->uf_paints() - li_paints),
                           benchmark::Counter::kIsRate);
    ao_state.counters["samples_per_s"] = benchmark::Counter(
        static_cast<double>(lo_window->dk_graphs->uf_samples().size() - li_samples),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_loop_graphs)->Arg(10000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The cloths of the timedemo: 1 px between neighbours (15 twips at 96
// DPI), the top row fixed, every fourth spring a muscle, so most of the
// World overlaps itself on a few hundred pixels square.
std::string uf_timedemofile(QTemporaryDir& ao_dir, std::int64_t ai_masses) {
    flumo::testworld::uo_cloth lo_cloth;
    lo_cloth.ib_fixedtop = true;
    lo_cloth.ii_muscleevery = 4;
    lo_cloth.id_left = 1000;
    lo_cloth.id_top = 300;
    lo_cloth.id_spacing = 15;
    lo_cloth.ii_columns = ai_masses >= 1000000 ? 1000 : 400;
    lo_cloth.ii_rows = ai_masses >= 1000000 ? 1000 : 250;
    if (ai_masses >= 1000000) {
        lo_cloth.id_spacing = 8;
    }
    flumo::uo_worlddata lo_world;
    flumo::testworld::addcloth(lo_world, lo_cloth);
    const QString ls_path = ao_dir.filePath(QStringLiteral("cloth%1.flm").arg(ai_masses));
    QFile lo_file(ls_path);
    const std::string ls_text = flumo::testworld::uf_filetext(lo_world);
    if (!lo_file.open(QIODevice::WriteOnly) ||
        lo_file.write(ls_text.data(), static_cast<qint64>(ls_text.size())) !=
            static_cast<qint64>(ls_text.size())) {
        return {};
    }
    return ls_path.toStdString();
}

void BM_timedemo(benchmark::State& ao_state) {
    QTemporaryDir lo_dir;
    const std::string ls_file = uf_timedemofile(lo_dir, ao_state.range(0));
    if (ls_file.empty()) {
        ao_state.SkipWithError("the cloth could not be written");
        return;
    }
    auto lo_window = std::make_unique<w_main>();
    lo_window->resize(1400, 1100);
    lo_window->show();
    QApplication::processEvents();
    if (!lo_window->uf_openpath(QString::fromStdString(ls_file))) {
        ao_state.SkipWithError("the cloth could not be opened");
        return;
    }
    QApplication::processEvents();
    w_main::uo_timedemo lo_total;
    for (auto lo_ : ao_state) {
        const w_main::uo_timedemo lo_run = lo_window->uf_timedemo(5.0);
        lo_total.ii_steps += lo_run.ii_steps;
        lo_total.ii_paints += lo_run.ii_paints;
        lo_total.id_seconds += lo_run.id_seconds;
        ao_state.SetIterationTime(lo_run.id_seconds);
    }
    ao_state.counters["masses"] = static_cast<double>(lo_window->io_masses->Count());
    ao_state.counters["steps_per_s"] = static_cast<double>(lo_total.ii_steps) / lo_total.id_seconds;
    ao_state.counters["paints_per_s"] =
        static_cast<double>(lo_total.ii_paints) / lo_total.id_seconds;
    lo_window->ib_saved = true;
}
BENCHMARK(BM_timedemo)->Arg(100000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    flumo::bench::uo_benchapp lo_app(argc, argv);
    return lo_app.uf_run(argc, argv);
}
