#include "editing/uo_grid.h"

#include <algorithm>
#include <cmath>

namespace flumo {

double uo_grid::uf_snap(double ad_value) const {
    if (!ib_snap || ii_spacing <= 0 || !std::isfinite(ad_value)) {
        return ad_value;
    }
    // nearbyint rounds halves to even in the default rounding mode.
    return std::nearbyint(ad_value / ii_spacing) * ii_spacing;
}

std::int32_t uo_grid::uf_spacing(std::int64_t ai_value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(ai_value, gi_least, gi_most));
}

double uf_mirrorphase(double ad_phase) {
    // The dialog's full turn, so a phase set there mirrors back onto itself.
    constexpr double ld_turn = 2 * 3.1415927;
    if (!std::isfinite(ad_phase)) {
        return ad_phase;
    }
    double ld_phase = std::fmod(-ad_phase, ld_turn);
    if (ld_phase < 0) {
        ld_phase += ld_turn;
    }
    return ld_phase == 0 ? 0.0 : ld_phase; // no -0
}

} // namespace flumo
