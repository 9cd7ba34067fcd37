#pragma once
// What the search's tests check of a World file the search wrote.

#include <QString>
#include <QStringList>

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "evolve/uo_trial.h"
#include "world/uo_world.h"
#include "worldfile/uo_regularfile.h"
#include "worldfile/uo_worlddata.h"

namespace flumo {

inline QString uf_files() {
    return QStringLiteral(FLUMO_EVOLVEFILES);
}
inline QString uf_examples() {
    return QStringLiteral(FLUMO_EXAMPLES);
}

inline std::string uf_read(const QString& as_path) {
    std::string ls_bytes, ls_error;
    uf_readregularfile(as_path.toStdString(), ls_bytes, ls_error);
    return ls_bytes;
}

inline void write(const QString& as_path, const std::string& as_bytes) {
    std::ofstream lo_out(as_path.toStdString(), std::ios::binary);
    lo_out << as_bytes;
}

// Random phases as the search hands them to a trial.
inline std::vector<double> uf_randomphases(std::size_t ai_count, unsigned ai_seed) {
    std::mt19937 lo_gen(ai_seed);
    std::uniform_real_distribution<double> lo_spread(-10, 20);
    std::vector<double> la_phases(ai_count);
    for (double& ld_phase : la_phases) {
        ld_phase = uf_wrapphase(lo_spread(lo_gen));
    }
    return la_phases;
}

// The World a headless run makes of as_path: read, built, walls set,
// stepped as Play steps it.
inline double uf_headlessdx(const std::string& as_bytes, float ad_width, float ad_height,
                            std::int64_t ai_steps) {
    uo_world lo_world;
    const uo_built lo_built = lo_world.uf_build(uf_readworld(as_bytes, lo_world.uf_settings()));
    if (!lo_built.ib_complete) {
        return -1e300;
    }
    lo_world.io_canvas.setsize(ad_width, ad_height);
    const double ld_start = uf_meanx(lo_world);
    std::int16_t li_code = 0;
    for (std::int64_t li = 0; li < ai_steps; ++li) {
        lo_world.step(li_code);
    }
    return uf_meanx(lo_world) - ld_start;
}

inline std::string uf_text(const uo_world& ao_world) {
    std::string ls_text, ls_error;
    uf_writeworld(ao_world.uf_worlddata(), ls_text, ls_error);
    return ls_text;
}

// Whether as_after is as_before with only the last field (the phase) of
// muscle records changed, and at least one of them changed.
inline bool uf_onlyphasesdiffer(const std::string& as_before, const std::string& as_after) {
    const QStringList lo_before = QString::fromStdString(as_before).split(QStringLiteral("\r\n"));
    const QStringList lo_after = QString::fromStdString(as_after).split(QStringLiteral("\r\n"));
    if (lo_after.size() != lo_before.size()) {
        return false;
    }
    int li_changed = 0;
    for (qsizetype li = 0; li < lo_before.size(); ++li) {
        if (lo_before[li] == lo_after[li]) {
            continue;
        }
        QStringList lo_was = lo_before[li].split(QLatin1Char(','));
        QStringList lo_now = lo_after[li].split(QLatin1Char(','));
        if (lo_now.size() != 6 || lo_was.size() != 6 || lo_was[4] != QLatin1String("#TRUE#")) {
            return false;
        }
        lo_was.removeLast();
        lo_now.removeLast();
        if (lo_now != lo_was) {
            return false;
        }
        ++li_changed;
    }
    return li_changed > 0;
}

// The D of the last line "best=D" of a search's output; NaN without one.
inline double uf_printedbest(const std::string& as_output) {
    const QStringList lo_lines =
        QString::fromStdString(as_output).trimmed().split(QLatin1Char('\n'));
    if (lo_lines.isEmpty() || !lo_lines.last().startsWith(QLatin1String("best="))) {
        return std::nan("");
    }
    return lo_lines.last().mid(5).toDouble();
}

} // namespace flumo
