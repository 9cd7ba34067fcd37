#pragma once
// Trails (View > "T&rails"): a fading line behind each free mass over the
// last simulated second, drawn by the canvas widget over the World, on
// screen only: never a canvas object, never in a save or an export.
//
// The window hands in the free masses' centres at most once per paint;
// the trail of a mass joins its centres of the last gi_steps steps, the
// oldest faintest. Masses that come or go start every trail afresh.

#include <QPointF>

#include <cstdint>
#include <deque>
#include <vector>

#include "model/masses.h"

class QPainter;

namespace flumo {

class uo_canvaswidget;

class uo_trails {
  public:
    // One simulated second.
    static constexpr std::int64_t gi_steps = 300;

    void clear();
    // The free masses' centres (twips) at ai_step; frames older than
    // gi_steps before it go.
    void add(const masses& ao_masses, std::int64_t ai_step);
    // Every trail, in the widget's pixels.
    void paint(QPainter& ao_painter, const uo_canvaswidget& ao_widget) const;

    // Frames kept and the centres in the latest (tests).
    std::size_t uf_frames() const { return io_frames.size(); }
    std::size_t uf_masses() const {
        return io_frames.empty() ? 0 : io_frames.back().io_centres.size();
    }

  private:
    struct uo_frame {
        std::int64_t ii_step = 0;
        std::vector<QPointF> io_centres; // twips, free masses in walk order
    };
    std::deque<uo_frame> io_frames;
    std::uint64_t ii_version = 0; // the masses' collection version of the frames
};

} // namespace flumo
