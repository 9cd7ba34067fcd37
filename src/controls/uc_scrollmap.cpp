#include "controls/uc_scrollmap.h"

#include "platform/twips.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <optional>

namespace flumo {
namespace {

// The rounded number if it is one and fits a 16-bit field.
std::optional<std::int16_t> uf_toint16(double ad_n) {
    if (!std::isfinite(ad_n)) {
        return std::nullopt;
    }
    const double ld_rounded = static_cast<double>(uf_round(ad_n));
    if (ld_rounded < std::numeric_limits<std::int16_t>::min() ||
        ld_rounded > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(ld_rounded);
}

// ad_n limited to ai_min..ai_max; the negated test also sends a NaN to
// ai_min.
double uf_limit(double ad_n, std::int16_t ai_min, std::int16_t ai_max) {
    if (!(ad_n >= ai_min)) {
        return ai_min;
    }
    return ad_n > ai_max ? ai_max : ad_n;
}

} // namespace

double uc_scrollmap::uf_range() const {
    assert(ii_min < ii_max);
    return static_cast<double>(ii_max) - ii_min;
}

void uc_scrollmap::SetPosition(double ad_x) {
    // Limited before rounding, so the stored position always lies in range.
    ii_position = static_cast<std::int16_t>(uf_round(uf_limit(ad_x, ii_min, ii_max)));
}

std::int16_t uc_scrollmap::uf_PositionToValue() const {
    if (ii_scalemode != 1) {
        return ii_position;
    }
    const double ld_range = uf_range();
    const double ld_f = (ii_position - ii_min) / ld_range;
    // ld_f lies in 0..1, so the value stays within Min..Max.
    return static_cast<std::int16_t>(uf_round(ld_range * ld_f * ld_f + ii_min));
}

void uc_scrollmap::setvalue(double ad_n) {
    const double ld_v = static_cast<double>(uf_round(uf_limit(ad_n, ii_min, ii_max)));
    if (ii_scalemode != 1) {
        SetPosition(ld_v);
        return;
    }
    const double ld_range = uf_range();
    SetPosition(ii_min + ld_range * std::sqrt((ld_v - ii_min) / ld_range));
}

bool uc_scrollmap::setmin(double ad_n) {
    const auto li_n = uf_toint16(ad_n);
    if (!li_n || *li_n >= ii_max) {
        return false;
    }
    ii_min = *li_n;
    return true;
}

bool uc_scrollmap::setmax(double ad_n) {
    const auto li_n = uf_toint16(ad_n);
    if (!li_n || *li_n <= ii_min) {
        return false;
    }
    ii_max = *li_n;
    return true;
}

bool uc_scrollmap::setrange(double ad_min, double ad_max) {
    const auto li_min = uf_toint16(ad_min);
    const auto li_max = uf_toint16(ad_max);
    if (!li_min || !li_max || *li_min >= *li_max) {
        return false;
    }
    ii_min = *li_min;
    ii_max = *li_max;
    return true;
}

void uc_scrollmap::setscalemode(double ad_n) {
    ii_scalemode = std::isfinite(ad_n) && uf_round(ad_n) == 1 ? 1 : 0;
}

void uc_scrollmap::setorientation(double ad_n) {
    if (const auto li_n = uf_toint16(ad_n)) {
        ii_orientation = *li_n;
    }
}

double uc_scrollmap::uf_fraction(double ad_x, double ad_y, double ad_w, double ad_h) const {
    if (uf_horizontal()) {
        return ad_x / ad_w;
    }
    return (ad_h - ad_y) / ad_h;
}

void uc_scrollmap::track(double ad_x, double ad_y, double ad_w, double ad_h) {
    SetPosition(uf_range() * uf_fraction(ad_x, ad_y, ad_w, ad_h) + ii_min);
    // Through the value, so that a quadratic slider's marker rests on a
    // position that a whole value maps back to.
    setvalue(uf_PositionToValue());
}

double uc_scrollmap::uf_marker(double ad_w, double ad_h) const {
    const double ld_f = (ii_position - ii_min) / uf_range();
    if (uf_horizontal()) {
        return static_cast<double>(uf_round(ad_w * ld_f));
    }
    return ad_h - static_cast<double>(uf_round(ad_h * ld_f));
}

} // namespace flumo
