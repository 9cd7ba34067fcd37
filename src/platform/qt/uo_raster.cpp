#include "platform/qt/uo_raster.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/qt/uo_rasterline.h"
#include "platform/qt/uo_rasterpool.h"

namespace flumo {

using raster::gi_bandrows;
using raster::gi_sharedcopy;
using raster::uf_argb;
using raster::uf_bytemul;
using raster::uo_clip;

// ---- the picture -----------------------------------------------------------

void uo_raster::release() {
    io_places = {};
    io_runlines = {};
    io_runcolours = {};
    io_bandplaces = {};
    io_rowband = {};
}

std::int32_t uo_raster::uf_stamp(int ai_width, int ai_height, uo_rgb ao_fill, uo_rgb ao_border) {
    for (std::size_t li = 0; li < io_stamps.size(); ++li) {
        const uo_stamp& lo_stamp = io_stamps[li];
        if (lo_stamp.ii_width == ai_width && lo_stamp.ii_height == ai_height &&
            lo_stamp.io_fill == ao_fill && lo_stamp.io_border == ao_border) {
            return static_cast<std::int32_t>(li);
        }
    }
    QImage lo_image(ai_width, ai_height, QImage::Format_ARGB32_Premultiplied);
    lo_image.fill(Qt::transparent);
    {
        QPainter lo_painter(&lo_image);
        lo_painter.setRenderHint(QPainter::Antialiasing, true);
        lo_painter.setPen(QPen(QColor(ao_border.ii_red, ao_border.ii_green, ao_border.ii_blue), 1));
        lo_painter.setBrush(QColor(ao_fill.ii_red, ao_fill.ii_green, ao_fill.ii_blue));
        // The 1-pixel border lies inside the box: its centre line is half a
        // pixel in from each edge.
        lo_painter.drawEllipse(QRectF(0.5, 0.5, ai_width - 1.0, ai_height - 1.0));
    }
    uo_stamp lo_stamp{ai_width, ai_height, ao_fill, ao_border, {}, {}};
    // Each row as [first, opaque) to blend, [opaque, opaqueend) to copy and
    // [opaqueend, end) to blend, where the row has that shape; blending a
    // pixel of alpha 0 or copying one of alpha 255 is what the general
    // source-over gives for it too.
    for (int li_y = 0; li_y < ai_height; ++li_y) {
        const auto* lo_row = reinterpret_cast<const std::uint32_t*>(lo_image.constScanLine(li_y));
        lo_stamp.io_pixels.insert(lo_stamp.io_pixels.end(), lo_row, lo_row + ai_width);
        uo_stamprow lo_span;
        int li_first = 0, li_end = ai_width;
        while (li_first < li_end && lo_row[li_first] == 0) {
            ++li_first;
        }
        while (li_end > li_first && lo_row[li_end - 1] == 0) {
            --li_end;
        }
        int li_opaque = li_first;
        while (li_opaque < li_end && lo_row[li_opaque] < 0xff000000u) {
            ++li_opaque;
        }
        int li_opaqueend = li_opaque;
        while (li_opaqueend < li_end && lo_row[li_opaqueend] >= 0xff000000u) {
            ++li_opaqueend;
        }
        bool lb_spans = true;
        for (int li_x = li_opaqueend; li_x < li_end; ++li_x) {
            lb_spans = lb_spans && lo_row[li_x] < 0xff000000u;
        }
        lo_span.ii_first = li_first;
        lo_span.ii_opaque = li_opaque;
        lo_span.ii_opaqueend = li_opaqueend;
        lo_span.ii_end = li_end;
        lo_span.ib_spans = lb_spans;
        for (int li_x = 0; li_x < std::min(ai_width, 64); ++li_x) {
            if (lo_row[li_x] != 0) {
                lo_span.ii_shown |= std::uint64_t{1} << li_x;
            }
            if (lo_row[li_x] >= 0xff000000u) {
                lo_span.ii_covers |= std::uint64_t{1} << li_x;
            }
        }
        lo_stamp.io_rows.push_back(lo_span);
    }
    io_stamps.push_back(std::move(lo_stamp));
    return static_cast<std::int32_t>(io_stamps.size() - 1);
}

void uo_raster::placecircles(const uo_rasterscene& ao_scene, const uo_rasterview& ao_view,
                             int ai_width, int ai_height) {
    io_places.clear();
    // Stamps of many sizes and colours (a World being zoomed through) do
    // not pile up; within one picture their indices hold.
    if (io_stamps.size() > 64) {
        io_stamps.clear();
    }
    std::int32_t li_last = -1;
    const uo_circle* lo_circles = ao_scene.uf_circles();
    for (std::size_t li = 0; li < ao_scene.uf_circlecount(); ++li) {
        const uo_circle& lo_c = lo_circles[li];
        if (!lo_c.ib_live || !lo_c.ib_visible) {
            continue;
        }
        const int li_w = std::max(1, uf_rasterpixel(lo_c.id_width, ao_view.id_sx));
        const int li_h = std::max(1, uf_rasterpixel(lo_c.id_height, ao_view.id_sy));
        const int li_x = uf_rasterpixel(lo_c.id_left, ao_view.id_sx) - ao_view.ii_ox;
        const int li_y = uf_rasterpixel(lo_c.id_top, ao_view.id_sy) - ao_view.ii_oy;
        if (li_x >= ai_width || li_y >= ai_height || li_x + li_w <= 0 || li_y + li_h <= 0) {
            continue;
        }
        if (li_last < 0 || io_stamps[li_last].ii_width != li_w ||
            io_stamps[li_last].ii_height != li_h || !(io_stamps[li_last].io_fill == lo_c.io_fill) ||
            !(io_stamps[li_last].io_border == lo_c.io_border)) {
            li_last = uf_stamp(li_w, li_h, lo_c.io_fill, lo_c.io_border);
        }
        io_places.push_back(uo_place{li_x, li_y, li_last});
    }
}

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
                         int ai_height, int ai_band, int ai_top, int ai_bottom,
                         bool ab_ground) const {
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
    struct uo_inband {
        std::uint32_t ii_place;
        std::uint64_t ii_hidden; // bit r: stamp row r is covered later
    };
    std::vector<uo_inband> la_inband;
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
    const std::vector<std::uint32_t>& la_places = io_bandplaces[static_cast<std::size_t>(ai_band)];
    la_inband.reserve(la_places.size());
    for (std::size_t li_i = la_places.size(); li_i-- > 0;) {
        const std::uint32_t li_p = la_places[li_i];
        const uo_place& lo_p = io_places[li_p];
        const uo_stamp& lo_stamp = io_stamps[lo_p.ii_stamp];
        const int li_from = std::max(lo_p.ii_y, ai_top);
        const int li_to = std::min(lo_p.ii_y + lo_stamp.ii_height, ai_bottom);
        if (li_from >= li_to) {
            continue;
        }
        std::uint64_t li_hidden = 0;
        const bool lb_inside = lo_p.ii_x >= 0 && lo_p.ii_x + lo_stamp.ii_width <= li_width;
        if (lo_stamp.ii_height <= 64 && lo_stamp.ii_width <= 64 && lb_inside) {
            // The row's masks, shifted to where the stamp lies: two words.
            const int li_word = lo_p.ii_x >> 6, li_shift = lo_p.ii_x & 63;
            for (int li_y = li_from; li_y < li_to; ++li_y) {
                const int li_r = li_y - lo_p.ii_y;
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
                const int li_r = li_y - lo_p.ii_y;
                const uo_stamprow& lo_span = lo_stamp.io_rows[static_cast<std::size_t>(li_r)];
                const int li_a = std::clamp(lo_p.ii_x + lo_span.ii_first, 0, li_width);
                const int li_b = std::clamp(lo_p.ii_x + lo_span.ii_end, 0, li_width);
                int li_c = 0, li_d = 0;
                if (lo_span.ib_spans) {
                    li_c = std::clamp(lo_p.ii_x + lo_span.ii_opaque, 0, li_width);
                    li_d = std::clamp(lo_p.ii_x + lo_span.ii_opaqueend, 0, li_width);
                }
                if (lf_coverspan(lf_row(li_y), li_a, li_b, li_c, li_d)) {
                    li_hidden |= std::uint64_t{1} << li_r;
                }
            }
        }
        la_inband.push_back(uo_inband{li_p, li_hidden});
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
        // [li_l, li_r) is at most 63 pixels: two words.
        const int li_word = li_l >> 6, li_shift = li_l & 63;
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
    if (!io_colours.empty()) {
        const uo_rgb lo_first = io_colours.front();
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
        if (ib_onebandall) {
            for (std::size_t li = 0; li < ao_scene.uf_linecount(); ++li) {
                if (lo_lines[li].ib_live && lo_lines[li].ib_visible) {
                    lf_first(static_cast<std::uint32_t>(li));
                }
            }
        } else {
            for (const std::vector<std::vector<std::uint32_t>>& la_run : io_runlines) {
                for (const std::uint32_t li : la_run[static_cast<std::size_t>(ai_band)]) {
                    lf_first(li);
                }
            }
        }
        // One band saw every line: its own gathered lines give the order of
        // the other colours.
        std::vector<uo_rgb> la_order;
        if (ib_onebandall) {
            la_order.push_back(lo_first);
            for (const std::uint32_t li : la_others) {
                if (std::find(la_order.begin(), la_order.end(), lo_lines[li].io_colour) ==
                    la_order.end()) {
                    la_order.push_back(lo_lines[li].io_colour);
                }
            }
        }
        const std::vector<uo_rgb>& la_colours = ib_onebandall ? la_order : io_colours;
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
        const uo_place& lo_p = io_places[la_inband[li_i].ii_place];
        const std::uint64_t li_hidden = la_inband[li_i].ii_hidden;
        const uo_stamp& lo_stamp = io_stamps[lo_p.ii_stamp];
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

void uo_raster::draw(const uo_rasterscene& ao_scene, const uo_rasterview& ao_view,
                     QImage& ao_image, bool ab_ground, uo_rasterpool* ao_pool) {
    if (ao_image.isNull()) {
        return;
    }
    placecircles(ao_scene, ao_view, ao_image.width(), ao_image.height());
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
    io_bandplaces.resize(static_cast<std::size_t>(li_bands));
    for (int li_b = 0; li_b < li_bands; ++li_b) {
        io_bandplaces[static_cast<std::size_t>(li_b)].clear();
    }

    // The lines' colours in the order first seen, and each line that can
    // reach a band's rows listed for it, in slot order: its rows, with half
    // a pixel of cap and the rounding of its start, lie within two of its
    // ends. The lines are sorted out in runs, one run per part, on the pool;
    // the bands read the runs' lists in run order.
    const std::size_t li_linecount = ao_scene.uf_linecount();
    const int li_runs =
        ao_pool && li_linecount >= gi_sharedcopy ? ao_pool->uf_threads() * 2 : 1;
    io_runlines.resize(static_cast<std::size_t>(li_runs));
    io_runcolours.resize(static_cast<std::size_t>(li_runs));
    const uo_line* lo_lines = ao_scene.uf_lines();
    const double ld_sy = ao_view.id_sy, ld_oy = ao_view.ii_oy;
    const auto lf_run = [&](int ai_run) {
        std::vector<std::vector<std::uint32_t>>& la_bands = io_runlines[static_cast<std::size_t>(ai_run)];
        std::vector<uo_rgb>& la_colours = io_runcolours[static_cast<std::size_t>(ai_run)];
        la_bands.resize(static_cast<std::size_t>(li_bands));
        for (std::vector<std::uint32_t>& la_band : la_bands) {
            la_band.clear();
        }
        la_colours.clear();
        uo_rgb lo_last = gc_black;
        const std::size_t li_from = li_linecount * static_cast<std::size_t>(ai_run) / li_runs;
        const std::size_t li_to = li_linecount * static_cast<std::size_t>(ai_run + 1) / li_runs;
        for (std::size_t li = li_from; li < li_to; ++li) {
            const uo_line& lo_l = lo_lines[li];
            if (!lo_l.ib_live || !lo_l.ib_visible) {
                continue;
            }
            // An end at infinity has no line to draw.
            if (!std::isfinite(lo_l.id_x1 + lo_l.id_y1 + lo_l.id_x2 + lo_l.id_y2)) {
                continue;
            }
            if (la_colours.empty() || !(lo_l.io_colour == lo_last)) {
                lo_last = lo_l.io_colour;
                if (std::find(la_colours.begin(), la_colours.end(), lo_last) == la_colours.end()) {
                    la_colours.push_back(lo_last);
                }
            }
            if (ib_onebandall) {
                continue; // the one band walks every line
            }
            const double ld_y1 = lo_l.id_y1 * ld_sy - ld_oy;
            const double ld_y2 = lo_l.id_y2 * ld_sy - ld_oy;
            // Truncation toward zero, widened by one more row, stands in for floor.
            const double ld_lo = std::min(ld_y1, ld_y2);
            const double ld_hi = std::max(ld_y1, ld_y2);
            if (ld_hi < -3 || ld_lo >= li_height + 2) {
                continue;
            }
            const int li_b1 = lf_bandof(std::max(0, static_cast<int>(std::max(-4.0, ld_lo)) - 3));
            const int li_b2 = lf_bandof(
                std::min(li_height - 1, static_cast<int>(std::min<double>(li_height, ld_hi)) + 2));
            for (int li_b = li_b1; li_b <= li_b2; ++li_b) {
                la_bands[static_cast<std::size_t>(li_b)].push_back(static_cast<std::uint32_t>(li));
            }
        }
    };
    io_colours.clear();
    if (ib_onebandall) {
        // The one band needs only the first colour; it finds the others'
        // order among the lines it gathers.
        for (std::size_t li = 0; li < li_linecount; ++li) {
            const uo_line& lo_l = lo_lines[li];
            if (lo_l.ib_live && lo_l.ib_visible &&
                std::isfinite(lo_l.id_x1 + lo_l.id_y1 + lo_l.id_x2 + lo_l.id_y2)) {
                io_colours.push_back(lo_l.io_colour);
                break;
            }
        }
        io_runlines.clear();
        io_runcolours.clear();
    } else if (li_runs > 1) {
        ao_pool->run(li_runs, lf_run);
    } else {
        lf_run(0);
    }
    for (const std::vector<uo_rgb>& la_colours : io_runcolours) {
        for (const uo_rgb& lo_colour : la_colours) {
            if (std::find(io_colours.begin(), io_colours.end(), lo_colour) == io_colours.end()) {
                io_colours.push_back(lo_colour);
            }
        }
    }
    for (std::size_t li = 0; li < io_places.size(); ++li) {
        const uo_place& lo_p = io_places[li];
        const int li_from = lf_bandof(std::max(0, lo_p.ii_y));
        const int li_to =
            lf_bandof(std::min(li_height - 1, lo_p.ii_y + io_stamps[lo_p.ii_stamp].ii_height - 1));
        for (int li_b = li_from; li_b <= li_to; ++li_b) {
            io_bandplaces[static_cast<std::size_t>(li_b)].push_back(static_cast<std::uint32_t>(li));
        }
    }

    // Detached once here: the bands write into the same pixels from
    // several threads and must not each find the image shared.
    auto* lo_bits = reinterpret_cast<std::uint32_t*>(ao_image.bits());
    const std::ptrdiff_t li_stride = ao_image.bytesPerLine() / 4;
    const int li_width = ao_image.width();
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
