// One whole picture: the stamps and places made or kept, the chunks summed
// up, and the bands drawn, shared out over the raster pool where there is one.
#include "platform/qt/uo_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/qt/uo_rasterline.h"
#include "platform/qt/uo_rasterpool.h"

namespace flumo {

using raster::gi_bandrows;
using raster::gi_sharedcopy;

void uo_raster::release() {
    io_runplaces = {};
    io_inband = {};
    io_linesums = {};
    io_circlesums = {};
    io_runcolours = {};
    io_linechunks = {};
    io_circlechunks = {};
    io_runlines = {};
    io_runbandplaces = {};
    io_rowband = {};
}

void uo_raster::draw(const uo_rasterscene& ao_scene, const uo_rasterview& ao_view,
                     QImage& ao_image, bool ab_ground, uo_rasterpool* ao_pool) {
    if (ao_image.isNull()) {
        return;
    }
    const int li_width = ao_image.width();
    const int li_height = ao_image.height();
    const int li_threads = ao_pool ? ao_pool->uf_threads() : 1;
    // Several bands per thread, so a band crowded with objects does not
    // leave the others waiting; one band on one thread.
    const int li_bands = li_threads == 1 ? 1 : std::clamp(li_height / gi_bandrows, 1, li_threads * 4);
    const auto lf_top = [&](int ai_band) { return li_height * ai_band / li_bands; };
    io_rowband.resize(static_cast<std::size_t>(li_height));
    for (int li_b = 0; li_b < li_bands; ++li_b) {
        std::fill(io_rowband.begin() + lf_top(li_b), io_rowband.begin() + lf_top(li_b + 1), li_b);
    }
    const auto lf_bandof = [&](int ai_row) { return io_rowband[static_cast<std::size_t>(ai_row)]; };
    ib_onebandall = li_bands == 1;
    // Stamps of many sizes and colours (a World being zoomed through) do
    // not pile up; within one picture their indices hold.
    if (io_stamps.size() > 64) {
        io_stamps.clear();
    }

    // The circles' places, and the lines' colours in the order first seen,
    // each line and place that can reach a band's rows listed for it, in
    // slot order: a line's rows, with half a pixel of cap and the rounding
    // of its start, lie within two of its ends. The objects are sorted out
    // in runs, one run per part, on the pool; the bands read the runs'
    // lists in run order.
    const std::size_t li_linecount = ao_scene.uf_linecount();
    const std::size_t li_circlecount = ao_scene.uf_circlecount();
    const int li_runs =
        ao_pool && li_linecount + li_circlecount >= gi_sharedcopy ? ao_pool->uf_threads() * 2 : 1;
    const auto lf_size = [](auto& ao_lists, std::size_t ai_n) {
        ao_lists.resize(ai_n);
        for (auto& ao_list : ao_lists) {
            ao_list.clear();
        }
    };
    ii_runs = static_cast<std::size_t>(li_runs);
    ii_linechunks = (li_linecount + gi_chunk - 1) / gi_chunk;
    ii_circlechunks = (li_circlecount + gi_chunk - 1) / gi_chunk;
    io_linechunks.resize(ii_linechunks);
    io_circlechunks.resize(ii_circlechunks);
    io_linesums.resize(ii_linechunks);
    io_circlesums.resize(ii_circlechunks);
    io_runcolours.resize(static_cast<std::size_t>(li_runs));
    io_runplaces.resize(static_cast<std::size_t>(li_runs));
    io_inband.resize(static_cast<std::size_t>(li_bands));
    io_runbandplaces.resize(static_cast<std::size_t>(li_runs));
    io_runlines.resize(static_cast<std::size_t>(li_runs));
    const uo_line* lo_lines = ao_scene.uf_lines();
    const double ld_sy = ao_view.id_sy, ld_oy = ao_view.ii_oy;
    const auto lf_run = [&](int ai_run) {
        const std::size_t li_run = static_cast<std::size_t>(ai_run);
        std::vector<uo_place>& la_places = io_runplaces[li_run];
        la_places.clear();
        // A chunk's rows, and whether it goes to its bands listed.
        const auto lf_close = [&](uo_chunk& ao_chunk) {
            ao_chunk.ib_listed = ao_chunk.ii_top <= ao_chunk.ii_bottom &&
                                 lf_bandof(ao_chunk.ii_bottom) - lf_bandof(ao_chunk.ii_top) > 1;
        };
        // The circles' chunks: the box their places can take, from the
        // copy's sums (a pixel is a rounding of twips, which keeps order).
        // A listed chunk is placed here and its places listed for the bands
        // they reach.
        std::vector<std::vector<std::uint32_t>>& la_bandplaces = io_runbandplaces[li_run];
        lf_size(la_bandplaces, static_cast<std::size_t>(li_bands));
        sumcircles(ao_scene, uf_firstcirclechunk(li_run), uf_firstcirclechunk(li_run + 1));
        sumlines(ao_scene, uf_firstchunk(li_run), uf_firstchunk(li_run + 1), io_runcolours[li_run]);
        for (std::size_t li_c = uf_firstcirclechunk(li_run); li_c < uf_firstcirclechunk(li_run + 1);
             ++li_c) {
            const uo_circlesum& lo_sum = io_circlesums[li_c];
            uo_chunk lo_chunk;
            if (lo_sum.id_minleft <= lo_sum.id_maxleft) {
                const int li_l = uf_rasterpixel(lo_sum.id_minleft, ao_view.id_sx) - ao_view.ii_ox;
                const int li_r = uf_rasterpixel(lo_sum.id_maxleft, ao_view.id_sx) - ao_view.ii_ox +
                                 std::max(1, uf_rasterpixel(lo_sum.id_maxwidth, ao_view.id_sx)) - 1;
                const int li_t = uf_rasterpixel(lo_sum.id_mintop, ao_view.id_sy) - ao_view.ii_oy;
                const int li_b = uf_rasterpixel(lo_sum.id_maxtop, ao_view.id_sy) - ao_view.ii_oy +
                                 std::max(1, uf_rasterpixel(lo_sum.id_maxheight, ao_view.id_sy)) -
                                 1;
                if (li_r >= 0 && li_l < li_width && li_b >= 0 && li_t < li_height) {
                    lo_chunk.ii_left = std::max(0, li_l);
                    lo_chunk.ii_right = std::min(li_width - 1, li_r);
                    lo_chunk.ii_top = std::max(0, li_t);
                    lo_chunk.ii_bottom = std::min(li_height - 1, li_b);
                }
            }
            lf_close(lo_chunk);
            io_circlechunks[li_c] = lo_chunk;
            if (!lo_chunk.ib_listed) {
                continue;
            }
            const std::size_t li_from = la_places.size();
            placecircles(ao_scene, ao_view, li_width, li_height, li_c * gi_chunk,
                         std::min(li_circlecount, (li_c + 1) * gi_chunk), la_places);
            for (std::size_t li = li_from; li < la_places.size(); ++li) {
                const uo_place& lo_p = la_places[li];
                const int li_top = lf_bandof(std::max(0, lo_p.ii_y));
                const int li_bottom =
                    lf_bandof(std::min(li_height - 1, lo_p.ii_y + lo_p.ii_height - 1));
                for (int li_b = li_top; li_b <= li_bottom; ++li_b) {
                    la_bandplaces[static_cast<std::size_t>(li_b)].push_back(
                        static_cast<std::uint32_t>(li));
                }
            }
        }
        // The lines' chunks, from the copy's sums; the lines of a listed
        // one are listed here, each for the bands its rows reach:
        // truncation toward zero, widened by one more row, stands in for
        // floor.
        const auto lf_rows = [&](double ad_lo, double ad_hi, int& ai_top, int& ai_bottom) {
            if (!(ad_lo <= ad_hi) || ad_hi < -3 || ad_lo >= li_height + 2) {
                return false;
            }
            ai_top = std::max(0, static_cast<int>(std::max(-4.0, ad_lo)) - 3);
            ai_bottom =
                std::min(li_height - 1, static_cast<int>(std::min<double>(li_height, ad_hi)) + 2);
            return true;
        };
        std::vector<std::vector<std::uint32_t>>& la_bands = io_runlines[li_run];
        lf_size(la_bands, static_cast<std::size_t>(li_bands));
        for (std::size_t li_c = uf_firstchunk(li_run); li_c < uf_firstchunk(li_run + 1); ++li_c) {
            uo_chunk lo_chunk;
            const uo_linesum& lo_sum = io_linesums[li_c];
            if (!lf_rows(lo_sum.id_top * ld_sy - ld_oy, lo_sum.id_bottom * ld_sy - ld_oy,
                         lo_chunk.ii_top, lo_chunk.ii_bottom)) {
                lo_chunk = uo_chunk{};
            }
            lf_close(lo_chunk);
            const std::size_t li_end = std::min(li_linecount, (li_c + 1) * gi_chunk);
            for (std::size_t li = li_c * gi_chunk; lo_chunk.ib_listed && li < li_end; ++li) {
                const uo_line& lo_l = lo_lines[li];
                if (!lo_l.ib_live || !lo_l.ib_visible ||
                    !std::isfinite(lo_l.id_x1 + lo_l.id_y1 + lo_l.id_x2 + lo_l.id_y2)) {
                    continue;
                }
                const double ld_y1 = lo_l.id_y1 * ld_sy - ld_oy;
                const double ld_y2 = lo_l.id_y2 * ld_sy - ld_oy;
                int li_top = 0, li_bottom = 0;
                if (!lf_rows(std::min(ld_y1, ld_y2), std::max(ld_y1, ld_y2), li_top, li_bottom)) {
                    continue;
                }
                for (int li_b = lf_bandof(li_top); li_b <= lf_bandof(li_bottom); ++li_b) {
                    la_bands[static_cast<std::size_t>(li_b)].push_back(
                        static_cast<std::uint32_t>(li));
                }
            }
            io_linechunks[li_c] = lo_chunk;
        }
    };
    if (li_runs > 1) {
        ao_pool->run(li_runs, lf_run);
    } else {
        lf_run(0);
    }
    io_colours.clear();
    for (const std::vector<uo_rgb>& la_colours : io_runcolours) {
        for (const uo_rgb& lo_colour : la_colours) {
            if (std::find(io_colours.begin(), io_colours.end(), lo_colour) == io_colours.end()) {
                io_colours.push_back(lo_colour);
            }
        }
    }

    // Detached once here: the bands write into the same pixels from
    // several threads and must not each find the image shared.
    auto* lo_bits = reinterpret_cast<std::uint32_t*>(ao_image.bits());
    const std::ptrdiff_t li_stride = ao_image.bytesPerLine() / 4;
    const auto lf_band = [&](int ai_band) {
        drawband(ao_scene, ao_view, lo_bits, li_stride, li_width, li_height, ai_band,
                 lf_top(ai_band), lf_top(ai_band + 1), ab_ground);
    };
    if (ao_pool && li_bands > 1) {
        ao_pool->run(li_bands, lf_band);
    } else {
        for (int li = 0; li < li_bands; ++li) {
            lf_band(li);
        }
    }
}

} // namespace flumo
