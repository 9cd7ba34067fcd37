// The status bar: the simulated time since time zero, the steps and paints
// per second while the World runs, and the distance the free masses went
// since time zero, in twips and in body lengths. It reads the World and
// the loop's counters, and writes nothing any save writes.

#include "mainwindow/w_main.h"

#include <QLabel>
#include <QLocale>

#include <cmath>

#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_clock.h"

namespace flumo {

namespace {

// The rates are worked out over at least this much of the loop's clock.
constexpr std::int64_t gi_rateperiod = 500'000'000; // ns

} // namespace

void w_main::updatestatus() {
    if (!Label_time || !io_masses || !pb_main) {
        return;
    }
    Label_time->setText(QStringLiteral("Time: %1 s").arg(io_analysis.uf_time(), 0, 'f', 2));

    const std::int64_t li_now = uf_clock().uf_now();
    const std::int64_t li_paints = pb_main->uf_paints();
    if (!ib_running) {
        Label_rates->clear();
        ii_rateclock = 0;
    } else if (ii_rateclock == 0) {
        // The first look of a run: the counts start here.
        ii_rateclock = li_now;
        ii_ratesteps = ii_steps;
        ii_ratepaints = li_paints;
    } else if (li_now - ii_rateclock >= gi_rateperiod) {
        const double ld_seconds = static_cast<double>(li_now - ii_rateclock) / 1e9;
        Label_rates->setText(
            QStringLiteral("%1 steps/s, %2 paints/s")
                .arg(std::lround(static_cast<double>(ii_steps - ii_ratesteps) / ld_seconds))
                .arg(std::lround(static_cast<double>(li_paints - ii_ratepaints) / ld_seconds)));
        ii_rateclock = li_now;
        ii_ratesteps = ii_steps;
        ii_ratepaints = li_paints;
    }

    id_statusdistance = io_analysis.uf_distance(*io_masses);
    QString ls_distance = QStringLiteral("Distance: %1 twips").arg(id_statusdistance, 0, 'f', 0);
    const double ld_body = io_analysis.uf_bodylength();
    if (ld_body > 0) {
        ls_distance +=
            QStringLiteral(" (%1 body lengths)").arg(id_statusdistance / ld_body, 0, 'f', 2);
    }
    Label_distance->setText(ls_distance);
}

} // namespace flumo
