#pragma once
// The pieces the hand rasteriser's files share: its thresholds, colours as
// pixels, the raster engine's byte arithmetic and its one-pixel line walk.
// Internal to platform/qt; see uo_raster.h for what they make.

#include <cstddef>
#include <cstdint>

#include "platform/uo_canvas.h"

namespace flumo::raster {

// Objects below this many are copied, and lines sorted, on one thread:
// sharing out costs more.
inline constexpr std::size_t gi_sharedcopy = 1 << 16;
// Rows of the thinnest band.
inline constexpr int gi_bandrows = 16;

inline std::uint32_t uf_argb(uo_rgb ao_rgb) {
    return 0xff000000u | (std::uint32_t{ao_rgb.ii_red} << 16) |
           (std::uint32_t{ao_rgb.ii_green} << 8) | ao_rgb.ii_blue;
}

// Each 8-bit channel of ai_x times ai_a / 255, rounded as the raster engine
// rounds it: (c a + (c a >> 8) + 128) >> 8, two channels per multiply.
inline std::uint32_t uf_bytemul(std::uint32_t ai_x, std::uint32_t ai_a) {
    std::uint32_t li_rb = (ai_x & 0xff00ffu) * ai_a;
    li_rb = ((li_rb + ((li_rb >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    std::uint32_t li_ag = ((ai_x >> 8) & 0xff00ffu) * ai_a;
    li_ag = (li_ag + ((li_ag >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return li_rb | li_ag;
}

// The rows and columns one band may write.
struct uo_clip {
    int ii_left, ii_top, ii_right, ii_bottom; // inclusive
};

// One-pixel line from (ad_x1, ad_y1) to (ad_x2, ad_y2), picture pixels,
// into the rows of ao_clip, the ends rounded out by half a pixel (square
// caps). The rough clip runs against the whole picture (ad_xmax, ad_ymax:
// one pixel beyond its far edges) so that every band walks a line from the
// same start.
void drawline(double ad_x1, double ad_y1, double ad_x2, double ad_y2, std::uint32_t ai_colour,
              std::uint32_t* ao_bits, std::ptrdiff_t ai_stride, const uo_clip& ao_clip,
              double ad_xmax, double ad_ymax);

} // namespace flumo::raster
