#pragma once
// Screen units. Canvas geometry is kept in twips (1/1440 inch) as single
// precision; the screen's twips per pixel convert to and from device pixels.

#include <cmath>
#include <cstdint>
#include <limits>

namespace flumo {

namespace detail {
inline float gd_tppx = 15.0f;
inline float gd_tppy = 15.0f;
} // namespace detail

// Twips per pixel across and down. The program sets them from the screen's
// logical DPI (1440 / DPI) before any window exists; tests set them directly.
// 15 (96 DPI) until set.
inline float uf_twipsperpixelx() { return detail::gd_tppx; }
inline float uf_twipsperpixely() { return detail::gd_tppy; }
inline void settwipsperpixel(float ad_x, float ad_y) {
    detail::gd_tppx = ad_x;
    detail::gd_tppy = ad_y;
}

// Real to integer the way the whole program converts: to the nearest whole
// number, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4). Called for
// every mass and spring end in every step, hence inline: adding and taking
// away 1.5 * 2^52 leaves the value rounded in the default rounding mode,
// which is round-half-to-even, without a library call.
inline std::int64_t uf_round(double ad_value) {
    constexpr double ld_magic = 6755399441055744.0; // 1.5 * 2^52
    if (!(std::fabs(ad_value) < 2251799813685248.0)) { // 2^51, or NaN
        // Beyond 64 bits (a hand-edited World file) the result saturates
        // instead of overflowing; NaN gives 0. Below 2^52 a value may still
        // end in a half, which the magic number cannot round there.
        constexpr double ld_limit = 9223372036854774784.0; // largest double below 2^63
        if (ad_value > ld_limit) {
            return std::numeric_limits<std::int64_t>::max();
        }
        if (ad_value < -ld_limit) {
            return std::numeric_limits<std::int64_t>::min();
        }
        return ad_value == ad_value ? static_cast<std::int64_t>(std::nearbyint(ad_value)) : 0;
    }
    // Without -ffast-math the compiler may not fold (x + c) - c to x.
    const double ld_shifted = ad_value + ld_magic;
    return static_cast<std::int64_t>(ld_shifted - ld_magic);
}

// Double to single precision, as canvas geometry is kept. Magnitudes beyond
// the single range (only a hand-edited World file has them) become
// infinities, as the hardware conversion gives, without the undefined
// behaviour of a plain cast.
inline float uf_single(double ad_value) {
    constexpr double ld_max = std::numeric_limits<float>::max();
    if (ad_value > ld_max) {
        return std::numeric_limits<float>::infinity();
    }
    if (ad_value < -ld_max) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(ad_value);
}

} // namespace flumo
