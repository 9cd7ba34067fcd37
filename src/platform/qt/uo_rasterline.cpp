/*
 * Draws one-pixel lines in integer steps, and keeps a copy of a canvas's lines and circles for the
 * drawing to read. drawline cuts a line to just outside the picture in double, turns it into fixed
 * point and walks its longer axis, one pixel per step. take fills raw byte storage that outlives
 * the call; what it copied holds until the next take or release.
 */
#include "platform/qt/uo_rasterline.h"

#include <QPointF>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/qt/uo_raster.h"
#include "platform/qt/uo_rasterpool.h"

namespace flumo {

namespace raster {

void drawline(double ad_x1, double ad_y1, double ad_x2, double ad_y2, std::uint32_t ai_colour,
              std::uint32_t* ao_bits, std::ptrdiff_t ai_stride, const uo_clip& ao_clip,
              double ad_xmax, double ad_ymax) {
    const auto lf_plot = [&](std::int64_t ai_x, std::int64_t ai_y) {
        // This test alone keeps writes inside the band; the rough clip below can leave points one
        // pixel outside the picture.
        if (ai_x >= ao_clip.ii_left && ai_x <= ao_clip.ii_right && ai_y >= ao_clip.ii_top &&
            ai_y <= ao_clip.ii_bottom) {
            ao_bits[ai_y * ai_stride + ai_x] = ai_colour;
        }
    };
    if (QPointF(ad_x1, ad_y1) == QPointF(ad_x2, ad_y2)) {
        lf_plot(qRound(ad_x1), qRound(ad_y1));
        return;
    }
    // Rough clip in floating point, to one pixel outside the picture.
    constexpr double ld_min = -1;
    if (ad_x1 < ld_min) {
        if (ad_x2 <= ld_min) {
            return;
        }
        // From (-5, 0) to (3, 8) the slope is 1, so the start moves to (-1, 4). ad_x2 lies beyond
        // -1 here, so the divisor is not zero.
        ad_y1 += (ad_y2 - ad_y1) / (ad_x2 - ad_x1) * (ld_min - ad_x1);
        ad_x1 = ld_min;
    } else if (ad_x1 > ad_xmax) {
        if (ad_x2 >= ad_xmax) {
            return;
        }
        ad_y1 += (ad_y2 - ad_y1) / (ad_x2 - ad_x1) * (ad_xmax - ad_x1);
        ad_x1 = ad_xmax;
    }
    if (ad_x2 < ld_min) {
        ad_y2 += (ad_y2 - ad_y1) / (ad_x2 - ad_x1) * (ld_min - ad_x2);
        ad_x2 = ld_min;
    } else if (ad_x2 > ad_xmax) {
        ad_y2 += (ad_y2 - ad_y1) / (ad_x2 - ad_x1) * (ad_xmax - ad_x2);
        ad_x2 = ad_xmax;
    }
    if (ad_y1 < ld_min) {
        if (ad_y2 <= ld_min) {
            return;
        }
        ad_x1 += (ad_x2 - ad_x1) / (ad_y2 - ad_y1) * (ld_min - ad_y1);
        ad_y1 = ld_min;
    } else if (ad_y1 > ad_ymax) {
        if (ad_y2 >= ad_ymax) {
            return;
        }
        ad_x1 += (ad_x2 - ad_x1) / (ad_y2 - ad_y1) * (ad_ymax - ad_y1);
        ad_y1 = ad_ymax;
    }
    if (ad_y2 < ld_min) {
        ad_x2 += (ad_x2 - ad_x1) / (ad_y2 - ad_y1) * (ld_min - ad_y2);
        ad_y2 = ld_min;
    } else if (ad_y2 > ad_ymax) {
        ad_x2 += (ad_x2 - ad_x1) / (ad_y2 - ad_y1) * (ad_ymax - ad_y2);
        ad_y2 = ad_ymax;
    }

    // 26.6 fixed point, truncated toward zero.
    std::int64_t li_x1 = static_cast<std::int64_t>(ad_x1 * 64.);
    std::int64_t li_y1 = static_cast<std::int64_t>(ad_y1 * 64.);
    std::int64_t li_x2 = static_cast<std::int64_t>(ad_x2 * 64.);
    std::int64_t li_y2 = static_cast<std::int64_t>(ad_y2 * 64.);
    const bool lb_steep = std::llabs(li_x2 - li_x1) < std::llabs(li_y2 - li_y1);
    if (!lb_steep) {
        // Walk along x: the same walk with the axes exchanged.
        std::swap(li_x1, li_y1);
        std::swap(li_x2, li_y2);
        // li_y now holds the longer axis, so equal values mean that both lengths are zero and the
        // division below would have no divisor.
        if (li_y1 == li_y2) {
            return;
        }
    }
    if (li_y1 > li_y2) {
        std::swap(li_y1, li_y2);
        std::swap(li_x1, li_x2);
    }
    // The cross axis in 16.16 per step of the main axis, the quotient
    // truncated toward zero.
    const std::int64_t li_inc = ((li_x2 - li_x1) * 65536) / (li_y2 - li_y1);
    std::int64_t li_cross = li_x1 * 1024;
    // Square caps: half a pixel more at either end.
    li_y1 -= 32;
    li_cross -= li_inc >> 1;
    li_y2 += 32;
    // From (1, 2.25) to (2.625, 5.5), li_y1 is 144 - 32 = 112 and li_y2 is 352 + 32 = 384, so the
    // walk takes rows 2 to 5; li_end, here 6, is exclusive.
    std::int64_t li_main = (li_y1 + 32) >> 6;
    const std::int64_t li_end = (li_y2 + 32) >> 6;
    if (li_main == li_end) {
        return;
    }
    const std::int64_t li_round = li_inc > 0 ? 32 : 0;
    // Moves the cross axis from the capped start to the first step's sample point, mid-row when
    // li_inc is positive. In the same example li_inc is 32768 and li_cross goes from 49152 to
    // 73728, or 1.125: row 2 gets column 1.
    li_cross += (((li_main << 6) + li_round - li_y1) * li_inc) >> 6;
    if (lb_steep) {
        // Skip straight to the band's rows.
        if (li_main < ao_clip.ii_top) {
            // One multiplication gives exactly what stepping row by row would, so bands that share
            // a line join without a jog. The minimum keeps the skip from passing the line's end.
            const std::int64_t li_skip = std::min<std::int64_t>(ao_clip.ii_top, li_end) - li_main;
            li_main += li_skip;
            li_cross += li_skip * li_inc;
        }
        const std::int64_t li_stop = std::min<std::int64_t>(li_end, ao_clip.ii_bottom + 1);
        for (; li_main < li_stop; ++li_main, li_cross += li_inc) {
            // The shift rounds down: -32768, half a pixel left of the picture, gives column -1 and
            // is dropped, where truncation would draw it in column 0.
            lf_plot(li_cross >> 16, li_main);
        }
    } else {
        for (; li_main < li_end; ++li_main, li_cross += li_inc) {
            lf_plot(li_main, li_cross >> 16);
        }
    }
}

} // namespace raster

// ---- the copy --------------------------------------------------------------

void uo_rasterscene::take(const uo_canvas& ao_canvas, uo_rasterpool* ao_pool) {
    const std::vector<uo_line>& lo_lines = ao_canvas.uf_lines();
    const std::vector<uo_circle>& lo_circles = ao_canvas.uf_circles();
    ii_lines = lo_lines.size();
    ii_circles = lo_circles.size();
    // Storage grows and stays: a running World is copied every frame.
    if (ii_lines > ii_linecapacity) {
        ii_linecapacity = ii_lines + ii_lines / 8;
        io_lines.reset(new std::byte[ii_linecapacity * sizeof(uo_line)]);
    }
    if (ii_circles > ii_circlecapacity) {
        ii_circlecapacity = ii_circles + ii_circles / 8;
        io_circles.reset(new std::byte[ii_circlecapacity * sizeof(uo_circle)]);
    }
    const std::size_t li_linebytes = ii_lines * sizeof(uo_line);
    const std::size_t li_circlebytes = ii_circles * sizeof(uo_circle);
    if (!ao_pool || ii_lines + ii_circles < raster::gi_sharedcopy) {
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (li_linebytes) {
            std::memcpy(io_lines.get(), lo_lines.data(), li_linebytes);
        }
        if (li_circlebytes) {
            std::memcpy(io_circles.get(), lo_circles.data(), li_circlebytes);
        }
        return;
    }
    // Equal runs of bytes from both arrays, one per part. Nothing else is
    // done here: the window's thread waits for the copy.
    const int li_parts = ao_pool->uf_threads() * 2;
    const std::size_t li_total = li_linebytes + li_circlebytes;
    const std::size_t li_each = (li_total + li_parts - 1) / li_parts;
    const auto* lo_from1 = reinterpret_cast<const std::byte*>(lo_lines.data());
    const auto* lo_from2 = reinterpret_cast<const std::byte*>(lo_circles.data());
    ao_pool->run(li_parts, [&](int ai_part) {
        std::size_t li_begin = std::min(li_total, li_each * static_cast<std::size_t>(ai_part));
        const std::size_t li_stop = std::min(li_total, li_begin + li_each);
        if (li_begin < li_linebytes) {
            // A part may straddle both arrays. With 400 bytes of lines, 600 of circles and 6
            // parts, li_each is 167 and part 2 takes bytes 334 to 500: the last 66 of the lines,
            // then the first 101 of the circles.
            const std::size_t li_to = std::min(li_stop, li_linebytes);
            std::memcpy(io_lines.get() + li_begin, lo_from1 + li_begin, li_to - li_begin);
            li_begin = li_to;
        }
        if (li_begin < li_stop) {
            const std::size_t li_at = li_begin - li_linebytes;
            std::memcpy(io_circles.get() + li_at, lo_from2 + li_at, li_stop - li_begin);
        }
    });
}

void uo_rasterscene::release() {
    io_lines.reset();
    io_circles.reset();
    // The capacities must fall with the storage, or the next take would skip allocating and copy
    // into null.
    ii_lines = ii_circles = ii_linecapacity = ii_circlecapacity = 0;
}

} // namespace flumo
