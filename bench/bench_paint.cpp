// One full paint of the canvas widget, in milliseconds per frame, for cloth
// Worlds of 100 to 1,000,000 masses with about three springs per mass,
// at two canvas sizes: 1280 x 800 (a maximised window) and 674 x 417 (the
// main window's canvas at its default size).
//
//   BM_paint_screen  paintnow(): a synchronous repaint into the widget's
//                    backing store and its flush to the display, as a frame
//                    of the running program costs.
//   BM_paint_image   the widget's QPainter drawing alone (what exports use),
//                    into a QImage of the same size, without the backing
//                    store or the display.
//   BM_paint_raster  the picture the widget shows, drawn by hand: the copy of
//                    the canvas and the drawing, on one thread.
//   BM_paint_bands   the same with the drawing shared out in bands over the
//                    paint threads (uo_rasterpool::uf_shared).
//
// The frame budget is 16 ms. Run under a real X server, for instance
//   Xvfb :7 -screen 0 1280x800x24 &  DISPLAY=:7 ./bench_paint
// (with QT_QPA_PLATFORM=offscreen the flush costs nothing).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtWidgets/qtestsupport_widgets.h>

#include <cmath>
#include <memory>
#include <vector>

#include "model/masses.h"
#include "model/springs.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_raster.h"
#include "platform/qt/uo_rasterpool.h"

using namespace flumo;

namespace {

QSize uf_size(std::int64_t ai_which) {
    return ai_which == 0 ? QSize(1280, 800) : QSize(674, 417);
}

// A square cloth filling most of the canvas: every mass joined to its right
// and lower neighbours and one diagonal, the top row fixed.
struct uo_scene {
    uo_canvas io_canvas;
    masses io_masses;
    springs io_springs;
    uo_canvaswidget io_widget;

    uo_scene(std::int64_t ai_masses, QSize ao_size) {
        io_widget.resize(ao_size);
        io_widget.setcanvas(&io_canvas); // the canvas takes the widget's size in twips
        const int li_side =
            static_cast<int>(std::lround(std::sqrt(static_cast<double>(ai_masses))));
        const double ld_pitch =
            std::min(io_canvas.Width(), io_canvas.Height()) * 0.9 / std::max(1, li_side - 1);
        std::vector<std::shared_ptr<uo_mass>> lo_grid;
        for (int li_row = 0; li_row < li_side; ++li_row) {
            for (int li_col = 0; li_col < li_side; ++li_col) {
                lo_grid.push_back(io_masses.Add(&io_canvas, 300 + li_col * ld_pitch,
                                                300 + li_row * ld_pitch, li_row == 0));
            }
        }
        auto at = [&](int ai_row, int ai_col) { return lo_grid[ai_row * li_side + ai_col]; };
        for (int li_row = 0; li_row < li_side; ++li_row) {
            for (int li_col = 0; li_col < li_side; ++li_col) {
                if (li_col + 1 < li_side) {
                    io_springs.Add(&io_canvas, at(li_row, li_col), at(li_row, li_col + 1), 0.2);
                }
                if (li_row + 1 < li_side) {
                    io_springs.Add(&io_canvas, at(li_row, li_col), at(li_row + 1, li_col), 0.2);
                }
                if (li_row + 1 < li_side && li_col + 1 < li_side) {
                    io_springs.Add(&io_canvas, at(li_row, li_col), at(li_row + 1, li_col + 1), 0.2);
                }
            }
        }
    }

    void count(benchmark::State& ao_state) const {
        ao_state.counters["masses"] = static_cast<double>(io_masses.Count());
        ao_state.counters["springs"] = static_cast<double>(io_springs.Count());
    }
};

void BM_paint_screen(benchmark::State& ao_state) {
    uo_scene lo_scene(ao_state.range(0), uf_size(ao_state.range(1)));
    lo_scene.io_widget.show();
    if (!QTest::qWaitForWindowExposed(&lo_scene.io_widget)) {
        ao_state.SkipWithError("the window was not shown");
        return;
    }
    QApplication::processEvents();
    for (auto lo_ : ao_state) {
        lo_scene.io_widget.paintnow();
    }
    lo_scene.count(ao_state);
}

void BM_paint_image(benchmark::State& ao_state) {
    uo_scene lo_scene(ao_state.range(0), uf_size(ao_state.range(1)));
    QImage lo_image(lo_scene.io_widget.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto lo_ : ao_state) {
        QPainter lo_painter(&lo_image);
        lo_scene.io_widget.paintcanvas(lo_painter, lo_image.rect());
    }
    lo_scene.count(ao_state);
}

void raster(benchmark::State& ao_state, uo_rasterpool* ao_pool) {
    uo_scene lo_scene(ao_state.range(0), uf_size(ao_state.range(1)));
    QImage lo_image(lo_scene.io_widget.size(), QImage::Format_ARGB32_Premultiplied);
    uo_rasterview lo_view;
    lo_view.id_sx = 1.0 / uf_twipsperpixelx();
    lo_view.id_sy = 1.0 / uf_twipsperpixely();
    uo_rasterscene lo_copy;
    uo_raster lo_raster;
    for (auto lo_ : ao_state) {
        lo_copy.take(lo_scene.io_canvas, ao_pool);
        lo_raster.draw(lo_copy, lo_view, lo_image, true, ao_pool);
    }
    lo_scene.count(ao_state);
}

void BM_paint_raster(benchmark::State& ao_state) {
    raster(ao_state, nullptr);
}

void BM_paint_bands(benchmark::State& ao_state) {
    raster(ao_state, &uo_rasterpool::uf_shared());
    ao_state.counters["threads"] = uo_rasterpool::uf_shared().uf_threads();
}

void worlds(benchmark::internal::Benchmark* ao_bench) {
    ao_bench->ArgNames({"masses", "size"});
    for (std::int64_t li_size : {0, 1}) {
        for (std::int64_t li_masses : {100, 1000, 10000, 100000, 1000000}) {
            ao_bench->Args({li_masses, li_size});
        }
    }
    ao_bench->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_paint_screen)->Apply(worlds);
BENCHMARK(BM_paint_image)->Apply(worlds);
BENCHMARK(BM_paint_raster)->Apply(worlds);
BENCHMARK(BM_paint_bands)->Apply(worlds);

} // namespace

int main(int argc, char** argv) {
    QApplication lo_app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
