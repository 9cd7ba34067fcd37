/*
 * Keeps a short history of the free masses' centres and draws it as fading line segments. Adding a
 * frame first drops the history if it no longer fits, then appends the centres and trims old
 * frames from the front. Painting joins each frame to the one before it by index, so every kept
 * frame must list its masses in the same order.
 */
#include "mainwindow/uo_trails.h"

#include <QLineF>
#include <QPainter>
#include <QPen>

#include <algorithm>

#include "platform/qt/uo_canvaswidget.h"

namespace flumo {

void uo_trails::clear() {
    io_frames.clear();
}

void uo_trails::add(const masses& ao_masses, std::int64_t ai_step) {
    // Another set of masses (or another collection) pairs no centre with
    // the one before it: start again.
    if (ao_masses.uf_version() != ii_version ||
        (!io_frames.empty() && ai_step <= io_frames.back().ii_step)) {
        io_frames.clear();
        ii_version = ao_masses.uf_version();
    }
    uo_frame lo_frame;
    lo_frame.ii_step = ai_step;
    lo_frame.io_centres.reserve(static_cast<std::size_t>(ao_masses.Count()));
    ao_masses.uf_each([&lo_frame](const uo_mass& ao_mass) {
        if (!ao_mass.uf_isfixed()) {
            lo_frame.io_centres.emplace_back(ao_mass.id_x, ao_mass.id_y);
        }
    });
    io_frames.push_back(std::move(lo_frame));
    // Steps rise strictly from front to back, so trimming can stop at the first frame young
    // enough. At step 1000 a frame of step 700 stays and one of 699 goes.
    while (io_frames.size() > 1 && io_frames.front().ii_step < ai_step - gi_steps) {
        io_frames.pop_front();
    }
}

void uo_trails::paint(QPainter& ao_painter, const uo_canvaswidget& ao_widget) const {
    if (io_frames.size() < 2) {
        return;
    }
    ao_painter.setRenderHint(QPainter::Antialiasing);
    const std::int64_t li_now = io_frames.back().ii_step;
    std::vector<QLineF> la_lines;
    std::vector<QPointF> la_from;
    for (std::size_t li = 0; li < io_frames.size(); ++li) {
        const uo_frame& lo_frame = io_frames[li];
        std::vector<QPointF> la_to;
        la_to.reserve(lo_frame.io_centres.size());
        for (const QPointF& lo_centre : lo_frame.io_centres) {
            la_to.push_back(ao_widget.uf_pixelat(lo_centre.x(), lo_centre.y()));
        }
        if (li > 0) {
            // The segment's age is that of its older end: faint at a
            // second old, strongest at the newest.
            const double ld_age =
                static_cast<double>(li_now - io_frames[li - 1].ii_step) / gi_steps;
            // A segment whose older end is 150 steps back has age 0.5 and alpha 85; at 300 steps
            // it has faded to 0.
            const int li_alpha = std::clamp(static_cast<int>(170 * (1.0 - ld_age)), 0, 255);
            la_lines.clear();
            // Centres pair by index; if the two frames differ in length, the surplus ones get no
            // line.
            const std::size_t li_n = std::min(la_from.size(), la_to.size());
            for (std::size_t lj = 0; lj < li_n; ++lj) {
                la_lines.emplace_back(la_from[lj], la_to[lj]);
            }
            ao_painter.setPen(QPen(QColor(0, 90, 200, li_alpha), 1.5, Qt::SolidLine, Qt::RoundCap));
            ao_painter.drawLines(la_lines.data(), static_cast<int>(la_lines.size()));
        }
        la_from = std::move(la_to);
    }
}

} // namespace flumo
