// Autosave and export costs, on the offscreen platform.
//
//   BM_recovery_codec   the file bytes of a World described directly (masses
//                       in a grid, each joined to its right and lower
//                       neighbour), then the recovery store's atomic write:
//                       what an autosave costs beyond walking the collections.
//                       Args: masses (springs are about twice as many).
//   BM_autosave_window  autosavenow() of a real window holding a cloth World:
//                       the part on the main thread (the World copied into a
//                       description, the writer thread started); the text and
//                       the write run on that thread, waited for untimed.
//                       Args: masses.
//   BM_record_frame     the main thread's part of one animation frame of a
//                       moving 1k-mass World in a 1400 x 1100 window: the
//                       canvas drawn into an image and handed to the GIF
//                       writer (the 12 steps between frames are not timed;
//                       the encoder thread works meanwhile).
//   BM_record_run       uf_recordanimation of 2 s of simulated time (600 steps)
//                       on the real clock, 1k masses, at the pacing given
//                       (300 "&Normal", 1200 "&Fast") and in the window's
//                       designed size (0) or 1400 x 1100 (1): steps_per_s
//                       should stay at the rate.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_gifwriter.h"
#include "platform/qt/uo_recovery.h"
#include "worldfile/uo_worlddata.h"

namespace {

using namespace flumo;

uo_worlddata uf_gridworld(std::int64_t ai_masses) {
    uo_worlddata lo_world;
    int li_side = 1;
    while (static_cast<std::int64_t>(li_side) * li_side < ai_masses) {
        ++li_side;
    }
    for (std::int64_t li_i = 0; li_i < ai_masses; ++li_i) {
        uo_massrecord lo_mass;
        lo_mass.is_name = std::to_string(li_i);
        lo_mass.id_x = 120.0 * static_cast<double>(li_i % li_side) + 0.123456;
        lo_mass.id_y = 120.0 * static_cast<double>(li_i / li_side) + 0.654321;
        lo_mass.id_velX = 1.0 / 3.0;
        lo_mass.id_velY = -2.0 / 7.0;
        lo_world.io_records.emplace_back(std::move(lo_mass));
    }
    std::int64_t li_spring = 0;
    for (std::int64_t li_i = 0; li_i < ai_masses; ++li_i) {
        for (const std::int64_t li_j : {li_i + 1, li_i + li_side}) {
            if (li_j < ai_masses && (li_j != li_i + 1 || li_j % li_side != 0)) {
                uo_springrecord lo_spring;
                lo_spring.is_name = std::to_string(li_spring++);
                lo_spring.is_mass1 = std::to_string(li_i);
                lo_spring.is_mass2 = std::to_string(li_j);
                lo_spring.id_startlength = 120;
                lo_world.io_records.emplace_back(std::move(lo_spring));
            }
        }
    }
    return lo_world;
}

void BM_recovery_codec(benchmark::State& ao_state) {
    const uo_worlddata lo_world = uf_gridworld(ao_state.range(0));
    QTemporaryDir lo_dir;
    uo_recovery lo_store(lo_dir.path());
    std::size_t li_bytes = 0;
    for (auto _ : ao_state) {
        std::string ls_text, ls_error;
        uf_writeworld(lo_world, ls_text, ls_error);
        QString ls_qerror;
        const bool lb_ok = lo_store.uf_write(
            QByteArray::fromRawData(ls_text.data(), static_cast<qsizetype>(ls_text.size())),
            QString(), ls_qerror);
        benchmark::DoNotOptimize(lb_ok);
        li_bytes = ls_text.size();
    }
    ao_state.counters["file_MB"] = static_cast<double>(li_bytes) / 1e6;
}
BENCHMARK(BM_recovery_codec)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A cloth of ai_masses masses in a window; springs to the right and down.
std::unique_ptr<w_main> uf_window(std::int64_t ai_masses, int ai_columns, bool ab_big = true) {
    auto lo_w = std::make_unique<w_main>();
    if (ab_big) {
        lo_w->resize(1400, 1100);
    }
    lo_w->show();
    QApplication::processEvents();
    std::vector<std::shared_ptr<uo_mass>> la_masses;
    for (std::int64_t li_i = 0; li_i < ai_masses; ++li_i) {
        la_masses.push_back(lo_w->AddMass(600 + 120.0 * static_cast<double>(li_i % ai_columns),
                                          300 + 120.0 * static_cast<double>(li_i / ai_columns),
                                          li_i < ai_columns, {}));
    }
    for (std::size_t li_i = 0; li_i < la_masses.size(); ++li_i) {
        if ((li_i + 1) % static_cast<std::size_t>(ai_columns) != 0 && li_i + 1 < la_masses.size()) {
            lo_w->AddSpring(la_masses[li_i], la_masses[li_i + 1]);
        }
        if (li_i + static_cast<std::size_t>(ai_columns) < la_masses.size()) {
            lo_w->AddSpring(la_masses[li_i], la_masses[li_i + static_cast<std::size_t>(ai_columns)]);
        }
    }
    lo_w->ib_saved = false;
    return lo_w;
}

void BM_autosave_window(benchmark::State& ao_state) {
    QTemporaryDir lo_dir;
    auto lo_w = uf_window(ao_state.range(0), 100);
    lo_w->startrecovery(lo_dir.path());
    for (auto _ : ao_state) {
        lo_w->autosavenow();
        ao_state.PauseTiming();
        lo_w->io_recovery->wait();
        ao_state.ResumeTiming();
    }
    lo_w->ib_saved = true;
}
BENCHMARK(BM_autosave_window)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_record_frame(benchmark::State& ao_state) {
    QTemporaryDir lo_dir;
    auto lo_w = uf_window(1000, 40);
    uo_gifwriter lo_gif;
    QString ls_error;
    lo_gif.uf_open(lo_dir.filePath("bench.gif"), lo_w->pb_main->width(), lo_w->pb_main->height(),
                   4, ls_error);
    std::int16_t li_code = 0;
    for (auto _ : ao_state) {
        ao_state.PauseTiming();
        for (int li_step = 0; li_step < w_main::gi_stepsperframe; ++li_step) {
            lo_w->StepWorld(li_code);
            lo_w->DrawWorld();
        }
        ao_state.ResumeTiming();
        QImage lo_frame(lo_w->pb_main->size(), QImage::Format_RGB32);
        QPainter lo_painter(&lo_frame);
        lo_w->pb_main->paintcanvas(lo_painter, lo_frame.rect());
        lo_painter.end();
        lo_gif.uf_addframe(std::move(lo_frame));
    }
    lo_gif.uf_finish(ls_error);
    ao_state.counters["pixels"] = lo_w->pb_main->width() * lo_w->pb_main->height();
    lo_w->ib_saved = true;
}
BENCHMARK(BM_record_frame)->Unit(benchmark::kMillisecond);

void BM_record_run(benchmark::State& ao_state) {
    QTemporaryDir lo_dir;
    auto lo_w = uf_window(1000, 40, ao_state.range(1) != 0);
    lo_w->setspeed(static_cast<std::int32_t>(ao_state.range(0)));
    double ld_rate = 0;
    for (auto _ : ao_state) {
        const std::int64_t li_before = lo_w->ii_steps;
        const auto lo_start = flumo::bench::uo_benchclock::now();
        QString ls_error;
        lo_w->uf_recordanimation(lo_dir.filePath("run.gif"), 2.0, ls_error);
        const double ld_seconds = flumo::bench::uf_secondssince(lo_start);
        ld_rate = static_cast<double>(lo_w->ii_steps - li_before) / ld_seconds;
    }
    ao_state.counters["steps_per_s"] = ld_rate;
    ao_state.counters["pixels"] = lo_w->pb_main->width() * lo_w->pb_main->height();
    lo_w->ib_saved = true;
}
BENCHMARK(BM_record_run)
    ->Args({w_main::gi_normalspeed, 0})
    ->Args({w_main::gi_fast, 0})
    ->Args({w_main::gi_normalspeed, 1})
    ->Args({w_main::gi_fast, 1})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication lo_app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
