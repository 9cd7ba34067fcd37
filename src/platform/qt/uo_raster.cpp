// The picture's ground and its bands: each band of rows drawn from the
// chunks of lines and the circles' places that reach it.
#include "platform/qt/uo_raster.h"

#include <QImage>

#include <algorithm>
#include <cmath>

#include "platform/qt/uo_rasterline.h"

namespace flumo {

using raster::uf_argb;
using raster::uf_bytemul;
using raster::uo_clip;

// ---- the picture -----------------------------------------------------------


void uo_raster::fillground(QImage& ao_image, const uo_rasterview& ao_view) {
    if (!ao_image.isNull()) {
        fillground(reinterpret_cast<std::uint32_t*>(ao_image.bits()), ao_image.bytesPerLine() / 4,
                   ao_image.width(), ao_image.height(), ao_view, 0, ao_image.height());
    }
}

void uo_raster::fillground(std::uint32_t* ao_bits, std::ptrdiff_t ai_stride, int ai_width,
                           int ai_height, const uo_rasterview& ao_view, int ai_top, int ai_bottom) {
    const int li_width = ai_width;
    int li_wallx = li_width, li_wally = ai_height;
    if (ao_view.id_worldwidth > 0 && ao_view.id_worldheight > 0) {
        li_wallx = std::clamp(uf_rasterpixel(ao_view.id_worldwidth, ao_view.id_sx) - ao_view.ii_ox,
                              0, li_width);
        li_wally = uf_rasterpixel(ao_view.id_worldheight, ao_view.id_sy) - ao_view.ii_oy;
    }
    for (int li_y = ai_top; li_y < ai_bottom; ++li_y) {
        std::uint32_t* lo_row = ao_bits + li_y * ai_stride;
        const bool lb_inside = li_y < li_wally && li_y + ao_view.ii_oy >= 0;
        const int li_from = lb_inside ? std::clamp(-ao_view.ii_ox, 0, li_wallx) : 0;
        const int li_to = lb_inside ? li_wallx : 0;
        std::fill(lo_row, lo_row + li_from, gi_beyondwalls);
        std::fill(lo_row + li_from, lo_row + li_to, 0xffffffffu);
        std::fill(lo_row + li_to, lo_row + li_width, gi_beyondwalls);
    }
}

void uo_raster::drawband(const uo_rasterscene& ao_scene, const uo_rasterview& ao_view,
                         std::uint32_t* ao_bits, std::ptrdiff_t ai_stride, int ai_width,
                         int ai_height, int ai_band, int ai_top, int ai_bottom, bool ab_ground) {
    if (ab_ground) {
        fillground(ao_bits, ai_stride, ai_width, ai_height, ao_view, ai_top, ai_bottom);
    }
    const int li_width = ai_width;
    std::uint32_t* lo_bits = ao_bits;
    const std::ptrdiff_t li_stride = ai_stride;
    const uo_clip lo_clip{0, ai_top, li_width - 1, ai_bottom - 1};
    const double ld_xmax = li_width + 1.0;
    const double ld_ymax = ai_height + 1.0;
    const double ld_sx = ao_view.id_sx, ld_sy = ao_view.id_sy;
    const double ld_ox = ao_view.ii_ox, ld_oy = ao_view.ii_oy;
    // Rows a line can reach beyond its ends: half a pixel of cap and the
    // rounding of its start.
    const double ld_top = ai_top - 2.0, ld_bottom = ai_bottom + 1.0;

    // Circles. A stamp's row none of whose pixels would survive (each lies
    // under an opaque pixel of a later stamp) is left out: a back-to-front
    // pass over the band marks, row by row of the picture, which pixels some
    // later stamp covers opaquely, one bit each; then the front-to-back pass
    // blends only the rows that show. What is left out is overwritten
    // anyway, so the picture is the same to the bit.
    // One word more than the row needs, so that a span's mask may always
    // spill into the next word.
    const int li_words = (li_width + 63) / 64 + 1;
    std::vector<std::uint64_t> la_cover(
        static_cast<std::size_t>(ai_bottom - ai_top) * static_cast<std::size_t>(li_words));
    // Kept from picture to picture: a large World fills it with a place
    // for every stamp that shows.
    std::vector<uo_inband>& la_inband = io_inband[static_cast<std::size_t>(ai_band)];
    la_inband.clear();
    const auto lf_row = [&](int ai_y) {
        return la_cover.data() + static_cast<std::size_t>(ai_y - ai_top) * li_words;
    };
    // Whether every bit of [ai_a, ai_b) is set in ao_row; then sets [ai_c, ai_d).
    const auto lf_coverspan = [](std::uint64_t* ao_row, int ai_a, int ai_b, int ai_c, int ai_d) {
        bool lb_all = true;
        for (int li_x = ai_a; li_x < ai_b && lb_all;) {
            const int li_word = li_x >> 6;
            const int li_to = std::min(ai_b, (li_word + 1) << 6);
            const int li_n = li_to - li_x;
            const std::uint64_t li_mask =
                (li_n == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << li_n) - 1)) << (li_x & 63);
            lb_all = (ao_row[li_word] & li_mask) == li_mask;
            li_x = li_to;
        }
        for (int li_x = ai_c; li_x < ai_d;) {
            const int li_word = li_x >> 6;
            const int li_to = std::min(ai_d, (li_word + 1) << 6);
            const int li_n = li_to - li_x;
            ao_row[li_word] |=
                (li_n == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << li_n) - 1)) << (li_x & 63);
            li_x = li_to;
        }
        return lb_all;
    };
    const auto lf_behind = [&](const uo_place& ao_p) {
        const uo_stamp& lo_stamp = *ao_p.io_stamp;
        const int li_from = std::max(ao_p.ii_y, ai_top);
        const int li_to = std::min(ao_p.ii_y + lo_stamp.ii_height, ai_bottom);
        if (li_from >= li_to) {
            return;
        }
        std::uint64_t li_hidden = 0;
        const bool lb_inside = ao_p.ii_x >= 0 && ao_p.ii_x + lo_stamp.ii_width <= li_width;
        if (lo_stamp.ii_height <= 64 && lo_stamp.ii_width <= 64 && lb_inside) {
            // The row's masks, shifted to where the stamp lies: two words.
            const int li_word = ao_p.ii_x >> 6, li_shift = ao_p.ii_x & 63;
            for (int li_y = li_from; li_y < li_to; ++li_y) {
                const int li_r = li_y - ao_p.ii_y;
                const uo_stamprow& lo_span = lo_stamp.io_rows[static_cast<std::size_t>(li_r)];
                std::uint64_t* lo_row = lf_row(li_y) + li_word;
                const std::uint64_t li_lo = lo_span.ii_shown << li_shift;
                const std::uint64_t li_hi = li_shift ? lo_span.ii_shown >> (64 - li_shift) : 0;
                if ((lo_row[0] & li_lo) == li_lo && (lo_row[1] & li_hi) == li_hi) {
                    li_hidden |= std::uint64_t{1} << li_r;
                }
                lo_row[0] |= lo_span.ii_covers << li_shift;
                lo_row[1] |= li_shift ? lo_span.ii_covers >> (64 - li_shift) : 0;
            }
        } else if (lo_stamp.ii_height <= 64) {
            for (int li_y = li_from; li_y < li_to; ++li_y) {
                const int li_r = li_y - ao_p.ii_y;
                const uo_stamprow& lo_span = lo_stamp.io_rows[static_cast<std::size_t>(li_r)];
                const int li_a = std::clamp(ao_p.ii_x + lo_span.ii_first, 0, li_width);
                const int li_b = std::clamp(ao_p.ii_x + lo_span.ii_end, 0, li_width);
                int li_c = 0, li_d = 0;
                if (lo_span.ib_spans) {
                    li_c = std::clamp(ao_p.ii_x + lo_span.ii_opaque, 0, li_width);
                    li_d = std::clamp(ao_p.ii_x + lo_span.ii_opaqueend, 0, li_width);
                }
                if (lf_coverspan(lf_row(li_y), li_a, li_b, li_c, li_d)) {
                    li_hidden |= std::uint64_t{1} << li_r;
                }
            }
        }
        // A stamp none of whose rows in the band shows is not blended at all.
        const int li_first = li_from - ao_p.ii_y, li_count = li_to - li_from;
        if (li_first + li_count <= 64) {
            const std::uint64_t li_rowsin =
                (li_count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << li_count) - 1)
                << li_first;
            if ((li_hidden & li_rowsin) == li_rowsin) {
                return;
            }
        }
        la_inband.push_back(uo_inband{ao_p, li_hidden});
    };
    // Whether every pixel of columns [ai_l, ai_r) of rows [ai_t, ai_b) of
    // the band is covered.
    const auto lf_covered = [&](int ai_l, int ai_r, int ai_t, int ai_b) {
        for (int li_y = ai_t; li_y < ai_b; ++li_y) {
            const std::uint64_t* lo_row = lf_row(li_y);
            for (int li_x = ai_l; li_x < ai_r;) {
                const int li_word = li_x >> 6;
                const int li_to = std::min(ai_r, (li_word + 1) << 6);
                const int li_n = li_to - li_x;
                const std::uint64_t li_mask =
                    (li_n == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << li_n) - 1))
                    << (li_x & 63);
                if ((lo_row[li_word] & li_mask) != li_mask) {
                    return false;
                }
                li_x = li_to;
            }
        }
        return true;
    };
    // Back to front: the chunks from the last, each from its last circle. A
    // chunk whose box in the band later stamps cover whole is all hidden:
    // its stamps would neither show nor cover anything more, and it is not
    // even placed.
    std::vector<uo_place> la_chunkplaces;
    for (std::size_t li_run = ii_runs; li_run-- > 0;) {
        const std::vector<uo_place>& la_places = io_runplaces[li_run];
        const std::vector<std::uint32_t>& la_band =
            io_runbandplaces[li_run][static_cast<std::size_t>(ai_band)];
        std::size_t li_listed = la_band.size();
        const std::size_t li_first = uf_firstcirclechunk(li_run);
        for (std::size_t li_c = uf_firstcirclechunk(li_run + 1); li_c-- > li_first;) {
            const uo_chunk& lo_chunk = io_circlechunks[li_c];
            if (lo_chunk.ib_listed) {
                // The run's places of listed chunks: those of this chunk are
                // the last not yet taken.
                const std::size_t li_begin = li_c * gi_chunk;
                for (; li_listed > 0 && la_places[la_band[li_listed - 1]].ii_slot >= li_begin;
                     --li_listed) {
                    lf_behind(la_places[la_band[li_listed - 1]]);
                }
            } else if (lo_chunk.ii_top < ai_bottom && lo_chunk.ii_bottom >= ai_top &&
                       !lf_covered(lo_chunk.ii_left, lo_chunk.ii_right + 1,
                                   std::max(ai_top, lo_chunk.ii_top),
                                   std::min(ai_bottom, lo_chunk.ii_bottom + 1))) {
                la_chunkplaces.clear();
                placecircles(ao_scene, ao_view, li_width, ai_height, li_c * gi_chunk,
                             std::min(ao_scene.uf_circlecount(), (li_c + 1) * gi_chunk),
                             la_chunkplaces);
                for (std::size_t li_i = la_chunkplaces.size(); li_i-- > 0;) {
                    lf_behind(la_chunkplaces[li_i]);
                }
            }
        }
    }
    // Blocks that stamps cover whole: bit x of row y in la_block4 is set
    // when every pixel of [x, x + 4) x [y, y + 4) is covered, in la_block8
    // the same for 8 x 8 (rows below the band count as uncovered). A short
    // line's pixels lie within one such block, so one bit tells that it is
    // hidden; when the bit is clear the rows are looked at one by one.
    const std::size_t li_rows = static_cast<std::size_t>(ai_bottom - ai_top);
    const std::size_t li_cells = li_rows * static_cast<std::size_t>(li_words);
    std::vector<std::uint64_t> la_block4(li_cells), la_block8(li_cells);
    {
        const std::size_t li_stride4 = static_cast<std::size_t>(li_words);
        for (std::size_t li_y = 0; li_y < li_rows; ++li_y) {
            // Across: bit x when x ... x + 3 are covered.
            const std::uint64_t* lo_from = la_cover.data() + li_y * li_stride4;
            std::uint64_t* lo_to = la_block4.data() + li_y * li_stride4;
            for (int li_w = 0; li_w < li_words; ++li_w) {
                const std::uint64_t li_next = li_w + 1 < li_words ? lo_from[li_w + 1] : 0;
                const std::uint64_t li_word = lo_from[li_w];
                std::uint64_t li_all = li_word;
                for (int li_k = 1; li_k < 4; ++li_k) {
                    li_all &= (li_word >> li_k) | (li_next << (64 - li_k));
                }
                lo_to[li_w] = li_all;
            }
        }
        // Then down, in place from the top: row y takes rows y + 1 ... y + 3,
        // which are not changed yet.
        for (std::size_t li_y = 0; li_y < li_rows; ++li_y) {
            std::uint64_t* lo_row = la_block4.data() + li_y * li_stride4;
            for (std::size_t li_k = 1; li_k < 4; ++li_k) {
                const std::uint64_t* lo_below =
                    li_y + li_k < li_rows ? la_block4.data() + (li_y + li_k) * li_stride4 : nullptr;
                for (int li_w = 0; li_w < li_words; ++li_w) {
                    lo_row[li_w] &= lo_below ? lo_below[li_w] : 0;
                }
            }
        }
        // Four blocks of 4 x 4 make one of 8 x 8.
        for (std::size_t li_y = 0; li_y < li_rows; ++li_y) {
            const std::size_t li_at = li_y * static_cast<std::size_t>(li_words);
            for (int li_w = 0; li_w < li_words; ++li_w) {
                const std::uint64_t li_next = li_w + 1 < li_words ? la_block4[li_at + li_w + 1] : 0;
                la_block8[li_at + li_w] =
                    la_block4[li_at + li_w] & ((la_block4[li_at + li_w] >> 4) | (li_next << 60));
            }
        }
        for (std::size_t li_y = 0; li_y < li_rows; ++li_y) {
            const std::size_t li_at = li_y * static_cast<std::size_t>(li_words);
            const std::size_t li_below = li_y + 4;
            for (int li_w = 0; li_w < li_words; ++li_w) {
                la_block8[li_at + li_w] &=
                    li_below < li_rows
                        ? la_block8[li_below * static_cast<std::size_t>(li_words) + li_w]
                        : 0;
            }
        }
    }
    // A line every pixel of which, within the band, lies under an opaque
    // pixel of some stamp is not drawn: the stamps come later and cover it.
    // Its pixels lie within a pixel of its ends (caps and rounding).
    const auto lf_hidden = [&](double ad_x1, double ad_y1, double ad_x2, double ad_y2) {
        const double ld_l = std::min(ad_x1, ad_x2), ld_r = std::max(ad_x1, ad_x2);
        const double ld_t = std::min(ad_y1, ad_y2), ld_b = std::max(ad_y1, ad_y2);
        if (!(ld_l >= 1 && ld_r < li_width - 2 && ld_r - ld_l < 58 && ld_b - ld_t < 60)) {
            return false;
        }
        const int li_l = static_cast<int>(ld_l) - 1, li_r = static_cast<int>(ld_r) + 2;
        const int li_t = std::max(ai_top, static_cast<int>(std::max(-2.0, ld_t)) - 1);
        const int li_b = std::min(ai_bottom, static_cast<int>(std::max(-2.0, ld_b)) + 2);
        if (li_t >= li_b) {
            return true; // no pixel in this band
        }
        // [li_l, li_r) is at most 63 pixels: two words.
        const int li_word = li_l >> 6, li_shift = li_l & 63;
        const std::size_t li_cell =
            static_cast<std::size_t>(li_t - ai_top) * static_cast<std::size_t>(li_words) +
            static_cast<std::size_t>(li_word);
        if (li_r - li_l <= 4 && li_b - li_t <= 4 && ((la_block4[li_cell] >> li_shift) & 1)) {
            return true;
        }
        if (li_r - li_l <= 8 && li_b - li_t <= 8 && ((la_block8[li_cell] >> li_shift) & 1)) {
            return true;
        }
        const std::uint64_t li_span = (std::uint64_t{1} << (li_r - li_l)) - 1;
        const std::uint64_t li_lo = li_span << li_shift;
        const std::uint64_t li_hi = li_shift ? li_span >> (64 - li_shift) : 0;
        for (int li_y = li_t; li_y < li_b; ++li_y) {
            const std::uint64_t* lo_row = lf_row(li_y) + li_word;
            if ((lo_row[0] & li_lo) != li_lo || (lo_row[1] & li_hi) != li_hi) {
                return false;
            }
        }
        return true;
    };
    // Lines of one colour after those of the colour seen before it, as the
    // reference draws one batch per colour: the first colour in one pass,
    // the few lines of any other (a selected spring) gathered and drawn after.
    const uo_line* lo_lines = ao_scene.uf_lines();
    const auto lf_draw = [&](const uo_line& ao_l, std::uint32_t ai_colour) {
        const double ld_y1 = ao_l.id_y1 * ld_sy - ld_oy;
        const double ld_y2 = ao_l.id_y2 * ld_sy - ld_oy;
        if ((ld_y1 < ld_top && ld_y2 < ld_top) || (ld_y1 > ld_bottom && ld_y2 > ld_bottom)) {
            return false;
        }
        // An end at infinity has no line to draw (NaN fails every test above).
        if (!std::isfinite(ao_l.id_x1 + ao_l.id_y1 + ao_l.id_x2 + ao_l.id_y2)) {
            return false;
        }
        const double ld_x1 = ao_l.id_x1 * ld_sx - ld_ox;
        const double ld_x2 = ao_l.id_x2 * ld_sx - ld_ox;
        if (lf_hidden(ld_x1, ld_y1, ld_x2, ld_y2)) {
            return false;
        }
        raster::drawline(ld_x1, ld_y1, ld_x2, ld_y2, ai_colour, lo_bits, li_stride, lo_clip, ld_xmax,
                 ld_ymax);
        return true;
    };
    const std::vector<uo_rgb>& la_seen = io_colours;
    if (!la_seen.empty()) {
        const uo_rgb lo_first = la_seen.front();
        const std::uint32_t li_first = uf_argb(lo_first);
        std::vector<std::uint32_t> la_others;
        const auto lf_first = [&](std::uint32_t ai) {
            const uo_line& lo_l = lo_lines[ai];
            // An end at infinity has no line, and no colour in the order.
            if (!std::isfinite(lo_l.id_x1 + lo_l.id_y1 + lo_l.id_x2 + lo_l.id_y2)) {
                return;
            }
            if (lo_l.io_colour == lo_first) {
                lf_draw(lo_l, li_first);
            } else {
                la_others.push_back(ai);
            }
        };
        // A chunk of lines whose box the stamps cover whole in this band is
        // hidden, every line of it: their pixels lie within a pixel of
        // their ends (caps and rounding), as lf_hidden has it one by one.
        const std::vector<uo_linesum>& la_sums = io_linesums;
        const auto lf_chunkhidden = [&](const uo_linesum& ao_sum) {
            const double ld_l = ao_sum.id_left * ld_sx - ld_ox;
            const double ld_r = ao_sum.id_right * ld_sx - ld_ox;
            const double ld_t = ao_sum.id_top * ld_sy - ld_oy;
            const double ld_b = ao_sum.id_bottom * ld_sy - ld_oy;
            if (!(ld_l >= 1 && ld_r < li_width - 2)) {
                return false;
            }
            const int li_t = std::max(ai_top, static_cast<int>(std::max(-2.0, ld_t)) - 1);
            const int li_b = std::min(ai_bottom, static_cast<int>(std::max(-2.0, ld_b)) + 2);
            return lf_covered(static_cast<int>(ld_l) - 1, static_cast<int>(ld_r) + 2, li_t, li_b);
        };
        for (std::size_t li_run = 0; li_run < ii_runs; ++li_run) {
            const std::vector<std::uint32_t>& la_band =
                io_runlines[li_run][static_cast<std::size_t>(ai_band)];
            std::size_t li_listed = 0;
            for (std::size_t li_c = uf_firstchunk(li_run); li_c < uf_firstchunk(li_run + 1);
                 ++li_c) {
                const uo_chunk& lo_chunk = io_linechunks[li_c];
                const std::size_t li_end = std::min(ao_scene.uf_linecount(), (li_c + 1) * gi_chunk);
                if (lo_chunk.ib_listed) {
                    for (; li_listed < la_band.size() && la_band[li_listed] < li_end; ++li_listed) {
                        lf_first(la_band[li_listed]);
                    }
                } else if (lo_chunk.ii_top < ai_bottom && lo_chunk.ii_bottom >= ai_top &&
                           !lf_chunkhidden(la_sums[li_c])) {
                    for (std::size_t li = li_c * gi_chunk; li < li_end; ++li) {
                        if (lo_lines[li].ib_live && lo_lines[li].ib_visible) {
                            lf_first(static_cast<std::uint32_t>(li));
                        }
                    }
                }
            }
        }
        // The other colours in the order first seen; the lines of each
        // that show.
        const std::vector<uo_rgb>& la_colours = la_seen;
        for (std::size_t li_c = 1; li_c < la_colours.size() && !la_others.empty(); ++li_c) {
            const uo_rgb lo_colour = la_colours[li_c];
            const std::uint32_t li_colour = uf_argb(lo_colour);
            for (const std::uint32_t li : la_others) {
                if (lo_lines[li].io_colour == lo_colour) {
                    lf_draw(lo_lines[li], li_colour);
                }
            }
        }
    }

    for (std::size_t li_i = la_inband.size(); li_i-- > 0;) {
        const uo_place& lo_p = la_inband[li_i].io_place;
        const std::uint64_t li_hidden = la_inband[li_i].ii_hidden;
        const uo_stamp& lo_stamp = *lo_p.io_stamp;
        const int li_from = std::max(lo_p.ii_y, ai_top);
        const int li_to = std::min(lo_p.ii_y + lo_stamp.ii_height, ai_bottom);
        const int li_left = std::max(lo_p.ii_x, 0);
        const int li_right = std::min(lo_p.ii_x + lo_stamp.ii_width, li_width);
        const bool lb_whole = li_left == lo_p.ii_x && li_right == lo_p.ii_x + lo_stamp.ii_width;
        for (int li_y = li_from; li_y < li_to; ++li_y) {
            const int li_row = li_y - lo_p.ii_y;
            if (li_row < 64 && ((li_hidden >> li_row) & 1)) {
                continue;
            }
            const std::uint32_t* lo_src = lo_stamp.io_pixels.data() +
                                          static_cast<std::size_t>(li_row) * lo_stamp.ii_width -
                                          lo_p.ii_x;
            std::uint32_t* lo_dst = lo_bits + li_y * li_stride;
            const uo_stamprow& lo_span = lo_stamp.io_rows[static_cast<std::size_t>(li_row)];
            if (lb_whole && lo_span.ib_spans) {
                // Edge pixels blend, the opaque middle is copied.
                const int li_a = lo_p.ii_x + lo_span.ii_first, li_b = lo_p.ii_x + lo_span.ii_opaque;
                const int li_c = lo_p.ii_x + lo_span.ii_opaqueend, li_d = lo_p.ii_x + lo_span.ii_end;
                for (int li_x = li_a; li_x < li_b; ++li_x) {
                    const std::uint32_t li_s = lo_src[li_x];
                    lo_dst[li_x] = li_s + uf_bytemul(lo_dst[li_x], 255 - (li_s >> 24));
                }
                for (int li_x = li_b; li_x < li_c; ++li_x) {
                    lo_dst[li_x] = lo_src[li_x];
                }
                for (int li_x = li_c; li_x < li_d; ++li_x) {
                    const std::uint32_t li_s = lo_src[li_x];
                    lo_dst[li_x] = li_s + uf_bytemul(lo_dst[li_x], 255 - (li_s >> 24));
                }
                continue;
            }
            for (int li_x = li_left; li_x < li_right; ++li_x) {
                const std::uint32_t li_s = lo_src[li_x];
                if (li_s >= 0xff000000u) {
                    lo_dst[li_x] = li_s;
                } else if (li_s != 0) {
                    lo_dst[li_x] = li_s + uf_bytemul(lo_dst[li_x], 255 - (li_s >> 24));
                }
            }
        }
    }
}

} // namespace flumo
