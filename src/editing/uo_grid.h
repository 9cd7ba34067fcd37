#pragma once
// Grid snapping and mirroring: the plain arithmetic of the editing gestures.
// Coordinates are canvas twips; the grid's points are the whole multiples
// of its spacing, counted from the canvas's top left corner.

#include <cstdint>

namespace flumo {

struct uo_grid {
    // Spacing between grid points, twips, and its bounds as the setting
    // offers it.
    static constexpr std::int32_t gi_default = 300;
    static constexpr std::int32_t gi_least = 30;
    static constexpr std::int32_t gi_most = 3000;
    std::int32_t ii_spacing = gi_default;
    bool ib_snap = false; // new and moved masses land on grid points
    bool ib_show = false; // the dots are drawn behind the World

    // The nearest grid point's coordinate; halves round to even, as every
    // real-to-whole conversion of the program does. ad_value itself when
    // snapping is off.
    double uf_snap(double ad_value) const;
    // A spacing as the setting keeps it: within gi_least..gi_most.
    static std::int32_t uf_spacing(std::int64_t ai_value);
};

// The coordinate mirrored about ad_axis.
inline double uf_mirror(double ad_value, double ad_axis) { return 2.0 * ad_axis - ad_value; }

// A muscle's phase mirrored: taken backwards around the circle, 2 pi -
// phase, within 0 to 2 pi (0 stays 0). A mirrored shape whose muscles kept
// their phases would move as the mirror image of the original at every
// moment and so push the other way. With the phases mirrored too, the
// muscles of a mirrored leg swing in the reverse order, so the leg strides
// as its mirror image strides when seen from the other side: a creature
// mirrored into more legs walks on all of them the same way.
double uf_mirrorphase(double ad_phase);

} // namespace flumo
