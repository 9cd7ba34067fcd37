#include "platform/qt/uo_rasterline.h"

#include <QPointF>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/qt/uo_raster.h"
#include "platform/qt/uo_rasterpool.h"

namespace flumo {

namespace raster {

void drawline(double ad_x1, double ad_y1, double ad_x2, double ad_y2, std::uint32_t ai_colour,
              std::uint32_t* ao_bits, std::ptrdiff_t ai_stride, const uo_clip& ao_clip,
              double ad_xmax, double ad_ymax) {
    const auto lf_plot = [&](std::int64_t ai_x, std::int64_t ai_y) {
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
    std::int64_t li_main = (li_y1 + 32) >> 6;
    const std::int64_t li_end = (li_y2 + 32) >> 6;
    if (li_main == li_end) {
        return;
    }
    const std::int64_t li_round = li_inc > 0 ? 32 : 0;
    li_cross += (((li_main << 6) + li_round - li_y1) * li_inc) >> 6;
    if (lb_steep) {
        // Skip straight to the band's rows.
        if (li_main < ao_clip.ii_top) {
            const std::int64_t li_skip = std::min<std::int64_t>(ao_clip.ii_top, li_end) - li_main;
            li_main += li_skip;
            li_cross += li_skip * li_inc;
        }
        const std::int64_t li_stop = std::min<std::int64_t>(li_end, ao_clip.ii_bottom + 1);
        for (; li_main < li_stop; ++li_main, li_cross += li_inc) {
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

void uo_rasterscene::takelines(const uo_line* ao_from, std::size_t ai_first, std::size_t ai_end,
                               std::vector<uo_rgb>& ao_colours) {
    auto* lo_to = reinterpret_cast<uo_line*>(io_lines.get());
    ao_colours.clear();
    uo_rgb lo_last = gc_black;
    for (std::size_t li_c = ai_first; li_c < ai_end; ++li_c) {
        // A chunk is summed up while its copy is still in the cache.
        const std::size_t li_begin = li_c * gi_chunk;
        const std::size_t li_end = std::min(ii_lines, li_begin + gi_chunk);
        std::memcpy(lo_to + li_begin, ao_from + li_begin, (li_end - li_begin) * sizeof(uo_line));
        float ld_top = std::numeric_limits<float>::infinity();
        float ld_bottom = -ld_top, ld_left = ld_top, ld_right = -ld_top;
        for (std::size_t li = li_begin; li < li_end; ++li) {
            const uo_line& lo_l = lo_to[li];
            if (!lo_l.ib_live || !lo_l.ib_visible ||
                !std::isfinite(lo_l.id_x1 + lo_l.id_y1 + lo_l.id_x2 + lo_l.id_y2)) {
                continue;
            }
            ld_left = std::min({ld_left, lo_l.id_x1, lo_l.id_x2});
            ld_right = std::max({ld_right, lo_l.id_x1, lo_l.id_x2});
            ld_top = std::min({ld_top, lo_l.id_y1, lo_l.id_y2});
            ld_bottom = std::max({ld_bottom, lo_l.id_y1, lo_l.id_y2});
            if (ao_colours.empty() || !(lo_l.io_colour == lo_last)) {
                lo_last = lo_l.io_colour;
                if (std::find(ao_colours.begin(), ao_colours.end(), lo_last) == ao_colours.end()) {
                    ao_colours.push_back(lo_last);
                }
            }
        }
        io_linechunks[li_c] = uo_linechunk{ld_left, ld_top, ld_right, ld_bottom};
    }
}

void uo_rasterscene::takecircles(const uo_circle* ao_from, std::size_t ai_first,
                                 std::size_t ai_end) {
    auto* lo_to = reinterpret_cast<uo_circle*>(io_circles.get());
    for (std::size_t li_c = ai_first; li_c < ai_end; ++li_c) {
        const std::size_t li_begin = li_c * gi_chunk;
        const std::size_t li_end = std::min(ii_circles, li_begin + gi_chunk);
        std::memcpy(lo_to + li_begin, ao_from + li_begin, (li_end - li_begin) * sizeof(uo_circle));
        constexpr float ld_far = std::numeric_limits<float>::infinity();
        uo_circlechunk lo_sum{ld_far, -ld_far, -ld_far, ld_far, -ld_far, -ld_far};
        for (std::size_t li = li_begin; li < li_end; ++li) {
            const uo_circle& lo_c = lo_to[li];
            if (!lo_c.ib_live || !lo_c.ib_visible) {
                continue;
            }
            lo_sum.id_minleft = std::min(lo_sum.id_minleft, lo_c.id_left);
            lo_sum.id_maxleft = std::max(lo_sum.id_maxleft, lo_c.id_left);
            lo_sum.id_maxwidth = std::max(lo_sum.id_maxwidth, lo_c.id_width);
            lo_sum.id_mintop = std::min(lo_sum.id_mintop, lo_c.id_top);
            lo_sum.id_maxtop = std::max(lo_sum.id_maxtop, lo_c.id_top);
            lo_sum.id_maxheight = std::max(lo_sum.id_maxheight, lo_c.id_height);
        }
        io_circlechunks[li_c] = lo_sum;
    }
}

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
    const std::size_t li_chunks = (ii_lines + gi_chunk - 1) / gi_chunk;
    const std::size_t li_circlechunks = (ii_circles + gi_chunk - 1) / gi_chunk;
    io_linechunks.resize(li_chunks);
    io_circlechunks.resize(li_circlechunks);
    const int li_parts =
        ao_pool && ii_lines + ii_circles >= raster::gi_sharedcopy ? ao_pool->uf_threads() * 2 : 1;
    io_partcolours.resize(static_cast<std::size_t>(li_parts));
    // Each part copies a run of line chunks and a run of circle chunks.
    const auto lf_part = [&](int ai_part) {
        const std::size_t li_part = static_cast<std::size_t>(ai_part);
        const std::size_t li_parts = io_partcolours.size();
        takelines(lo_lines.data(), li_chunks * li_part / li_parts,
                  li_chunks * (li_part + 1) / li_parts, io_partcolours[li_part]);
        takecircles(lo_circles.data(), li_circlechunks * li_part / li_parts,
                    li_circlechunks * (li_part + 1) / li_parts);
    };
    if (li_parts > 1) {
        ao_pool->run(li_parts, lf_part);
    } else {
        lf_part(0);
    }
    io_colours.clear();
    for (const std::vector<uo_rgb>& la_colours : io_partcolours) {
        for (const uo_rgb& lo_colour : la_colours) {
            if (std::find(io_colours.begin(), io_colours.end(), lo_colour) == io_colours.end()) {
                io_colours.push_back(lo_colour);
            }
        }
    }
}

void uo_rasterscene::release() {
    io_linechunks = {};
    io_circlechunks = {};
    io_partcolours = {};
    io_lines.reset();
    io_circles.reset();
    ii_lines = ii_circles = ii_linecapacity = ii_circlecapacity = 0;
}

} // namespace flumo
