// World files of large Worlds through the main window: Open, Save and New
// of a grid of masses joined to their right neighbours. Each should grow
// with the World, not with its square. Runs on the offscreen platform.
//
//   BM_open    LoadWorld of a World file (the window cleared first, as the
//              Load command does); items/s = masses per second.
//   BM_save    SaveWorld of the loaded World to a file.
//   BM_new     ClearWorld of the loaded World.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "mainwindow/w_main.h"
#include "platform/twips.h"

namespace {

using flumo::w_main;

// A file of ai_masses masses in rows of 300, 120 twips apart, each joined to
// the next in its row.
std::string uf_worldfile(const QTemporaryDir& ao_dir, std::int64_t ai_masses) {
    const QString ls_path = ao_dir.filePath(QStringLiteral("grid%1.flm").arg(ai_masses));
    if (!QFile::exists(ls_path)) {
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
        QFile lo_file(ls_path);
        if (!lo_file.open(QIODevice::WriteOnly) ||
            lo_file.write(ls_text.data(), static_cast<qint64>(ls_text.size())) !=
                static_cast<qint64>(ls_text.size())) {
            std::abort();
        }
    }
    return ls_path.toStdString();
}

QTemporaryDir& uf_dir() {
    static QTemporaryDir lo_dir;
    return lo_dir;
}

void BM_open(benchmark::State& ao_state) {
    const std::string ls_path = uf_worldfile(uf_dir(), ao_state.range(0));
    w_main lo_window;
    for (auto _ : ao_state) {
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
BENCHMARK(BM_open)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_save(benchmark::State& ao_state) {
    const std::string ls_path = uf_worldfile(uf_dir(), ao_state.range(0));
    w_main lo_window;
    lo_window.LoadWorld(ls_path);
    const std::string ls_target = QDir(uf_dir().path()).filePath("saved.flm").toStdString();
    for (auto _ : ao_state) {
        if (!lo_window.uf_saveworld(ls_target)) {
            ao_state.SkipWithError("the save failed");
        }
    }
    ao_state.SetItemsProcessed(ao_state.iterations() * ao_state.range(0));
}
BENCHMARK(BM_save)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_new(benchmark::State& ao_state) {
    const std::string ls_path = uf_worldfile(uf_dir(), ao_state.range(0));
    w_main lo_window;
    for (auto _ : ao_state) {
        ao_state.PauseTiming();
        lo_window.LoadWorld(ls_path);
        ao_state.ResumeTiming();
        lo_window.ClearWorld(false);
    }
    ao_state.SetItemsProcessed(ao_state.iterations() * ao_state.range(0));
}
BENCHMARK(BM_new)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    flumo::settwipsperpixel(15, 15);
    QApplication lo_app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
