// What a picture needs before its bands are drawn: the circles' stamps,
// each shown circle's place, and each chunk of lines and circles summed up
// into a box that a band tests before it reads the chunk.
#include "platform/qt/uo_raster.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/qt/uo_rasterline.h"

namespace flumo {

using raster::uf_argb;
using raster::uf_bytemul;
using raster::uo_clip;

// Finds a stamp by size and colours, or paints and keeps a new one. Callers on several threads
// must hold io_stamplock. The pointer goes into the places, so stamps must stay where they are
// while others are added.
const uo_raster::uo_stamp* uo_raster::uf_stamp(int ai_width, int ai_height, uo_rgb ao_fill,
                                               uo_rgb ao_border) {
    for (const uo_stamp& lo_stamp : io_stamps) {
        if (lo_stamp.ii_width == ai_width && lo_stamp.ii_height == ai_height &&
            lo_stamp.io_fill == ao_fill && lo_stamp.io_border == ao_border) {
            return &lo_stamp;
        }
    }
    QImage lo_image(ai_width, ai_height, QImage::Format_ARGB32_Premultiplied);
    lo_image.fill(Qt::transparent);
    {
        // The painter has its own block so that it is finished with the image before the rows are
        // read.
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
        // The pixels are premultiplied, so one of alpha 0 is 0 as a whole. In an empty row
        // li_first runs to ai_width and the three ranges come out empty.
        while (li_first < li_end && lo_row[li_first] == 0) {
            ++li_first;
        }
        while (li_end > li_first && lo_row[li_end - 1] == 0) {
            --li_end;
        }
        int li_opaque = li_first;
        // Alpha is the top byte, so 0xff000000 and above means opaque. Alphas 0, 90, 255, 255, 90,
        // 0 give first 1, opaque 2, opaqueend 4 and end 5.
        while (li_opaque < li_end && lo_row[li_opaque] < 0xff000000u) {
            ++li_opaque;
        }
        int li_opaqueend = li_opaque;
        while (li_opaqueend < li_end && lo_row[li_opaqueend] >= 0xff000000u) {
            ++li_opaqueend;
        }
        // A second opaque stretch breaks the shape: with alphas 90, 255, 90, 255 the copy range
        // ends at 2, pixel 3 is opaque, and ib_spans becomes false.
        bool lb_spans = true;
        for (int li_x = li_opaqueend; li_x < li_end; ++li_x) {
            lb_spans = lb_spans && lo_row[li_x] < 0xff000000u;
        }
        lo_span.ii_first = li_first;
        lo_span.ii_opaque = li_opaque;
        lo_span.ii_opaqueend = li_opaqueend;
        lo_span.ii_end = li_end;
        lo_span.ib_spans = lb_spans;
        // One bit per column, for the first 64 only, since a shift by 64 or more is undefined. The
        // six alphas above give ii_shown 0x1e and ii_covers 0x0c.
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
    return &io_stamps.back();
}

// Appends to ao_places without clearing it, in slot order; draw notes the size beforehand to find
// the places a chunk added.
void uo_raster::placecircles(const uo_rasterscene& ao_scene, const uo_rasterview& ao_view,
                             int ai_width, int ai_height, std::size_t ai_from, std::size_t ai_to,
                             std::vector<uo_place>& ao_places) {
    // The stamps this run has looked up, so that the shared list is locked
    // only for a size or colours the run has not met before.
    struct uo_known {
        int ii_width, ii_height;
        uo_rgb io_fill, io_border;
        const uo_stamp* io_stamp;
    };
    std::vector<uo_known> la_known;
    const uo_known* lo_last = nullptr;
    const uo_circle* lo_circles = ao_scene.uf_circles();
    for (std::size_t li = ai_from; li < ai_to; ++li) {
        const uo_circle& lo_c = lo_circles[li];
        if (!lo_c.ib_live || !lo_c.ib_visible) {
            continue;
        }
        // At least one pixel, so a circle does not vanish when zoomed out. draw rounds the chunk
        // sums by the same formulas; if the two differed, a place could fall outside its chunk's
        // box.
        const int li_w = std::max(1, uf_rasterpixel(lo_c.id_width, ao_view.id_sx));
        const int li_h = std::max(1, uf_rasterpixel(lo_c.id_height, ao_view.id_sy));
        const int li_x = uf_rasterpixel(lo_c.id_left, ao_view.id_sx) - ao_view.ii_ox;
        const int li_y = uf_rasterpixel(lo_c.id_top, ao_view.id_sy) - ao_view.ii_oy;
        // At li_x = -3 a width of 3 covers columns -3 to -1 and is skipped; a width of 4 reaches
        // column 0 and is kept.
        if (li_x >= ai_width || li_y >= ai_height || li_x + li_w <= 0 || li_y + li_h <= 0) {
            continue;
        }
        const auto lf_same = [&](const uo_known& ao_k) {
            return ao_k.ii_width == li_w && ao_k.ii_height == li_h &&
                   ao_k.io_fill == lo_c.io_fill && ao_k.io_border == lo_c.io_border;
        };
        if (!lo_last || !lf_same(*lo_last)) {
            auto lo_found = std::find_if(la_known.begin(), la_known.end(), lf_same);
            if (lo_found == la_known.end()) {
                // The lock spans both the search and the making, so two runs cannot each add the
                // same stamp.
                std::lock_guard lo_guard(io_stamplock);
                la_known.push_back(uo_known{li_w, li_h, lo_c.io_fill, lo_c.io_border,
                                            uf_stamp(li_w, li_h, lo_c.io_fill, lo_c.io_border)});
                lo_found = la_known.end() - 1;
            }
            // Set again after each push_back, which may move the elements of la_known and leave
            // the old pointer dangling.
            lo_last = &*lo_found;
        }
        ao_places.push_back(
            uo_place{li_x, li_y, lo_last->io_stamp, li_w, li_h, static_cast<std::uint32_t>(li)});
    }
}

// Runs on several threads at once: each run writes the sums of its own chunks and its own colour
// list, so no lock is needed. draw merges the lists in run order.
void uo_raster::sumlines(const uo_rasterscene& ao_scene, std::size_t ai_first, std::size_t ai_end,
                         std::vector<uo_rgb>& ao_colours) {
    const uo_line* lo_lines = ao_scene.uf_lines();
    ao_colours.clear();
    uo_rgb lo_last = gc_black;
    for (std::size_t li_c = ai_first; li_c < ai_end; ++li_c) {
        const std::size_t li_begin = li_c * gi_chunk;
        const std::size_t li_end = std::min(ao_scene.uf_linecount(), li_begin + gi_chunk);
        constexpr float ld_far = std::numeric_limits<float>::infinity();
        // An inside-out box: a chunk with nothing to show keeps top above bottom, by which draw
        // rejects it.
        uo_linesum lo_sum{ld_far, ld_far, -ld_far, -ld_far};
        for (std::size_t li = li_begin; li < li_end; ++li) {
            const uo_line& lo_l = lo_lines[li];
            // One NaN or infinity makes the whole sum non-finite, so a single test covers four
            // coordinates. draw repeats this condition when it lists lines, and the two must
            // agree.
            if (!lo_l.ib_live || !lo_l.ib_visible ||
                !std::isfinite(lo_l.id_x1 + lo_l.id_y1 + lo_l.id_x2 + lo_l.id_y2)) {
                continue;
            }
            lo_sum.id_left = std::min({lo_sum.id_left, lo_l.id_x1, lo_l.id_x2});
            lo_sum.id_right = std::max({lo_sum.id_right, lo_l.id_x1, lo_l.id_x2});
            lo_sum.id_top = std::min({lo_sum.id_top, lo_l.id_y1, lo_l.id_y2});
            lo_sum.id_bottom = std::max({lo_sum.id_bottom, lo_l.id_y1, lo_l.id_y2});
            // lo_last starts as black, so without the empty test a first line in black would not
            // be entered. Runs of one colour skip the search.
            if (ao_colours.empty() || !(lo_l.io_colour == lo_last)) {
                lo_last = lo_l.io_colour;
                if (std::find(ao_colours.begin(), ao_colours.end(), lo_last) == ao_colours.end()) {
                    ao_colours.push_back(lo_last);
                }
            }
        }
        io_linesums[li_c] = lo_sum;
    }
}

void uo_raster::sumcircles(const uo_rasterscene& ao_scene, std::size_t ai_first,
                           std::size_t ai_end) {
    const uo_circle* lo_circles = ao_scene.uf_circles();
    for (std::size_t li_c = ai_first; li_c < ai_end; ++li_c) {
        const std::size_t li_begin = li_c * gi_chunk;
        const std::size_t li_end = std::min(ao_scene.uf_circlecount(), li_begin + gi_chunk);
        constexpr float ld_far = std::numeric_limits<float>::infinity();
        uo_circlesum lo_sum{ld_far, -ld_far, -ld_far, ld_far, -ld_far, -ld_far};
        for (std::size_t li = li_begin; li < li_end; ++li) {
            const uo_circle& lo_c = lo_circles[li];
            if (!lo_c.ib_live || !lo_c.ib_visible) {
                continue;
            }
            lo_sum.id_minleft = std::min(lo_sum.id_minleft, lo_c.id_left);
            lo_sum.id_maxleft = std::max(lo_sum.id_maxleft, lo_c.id_left);
            // The largest width is kept apart from the largest left, because position and size are
            // rounded to pixels separately. Lefts 10 and 40 with widths 30 and 5 give a right edge
            // of 70, not 45: too wide, but nothing is missed.
            lo_sum.id_maxwidth = std::max(lo_sum.id_maxwidth, lo_c.id_width);
            lo_sum.id_mintop = std::min(lo_sum.id_mintop, lo_c.id_top);
            lo_sum.id_maxtop = std::max(lo_sum.id_maxtop, lo_c.id_top);
            lo_sum.id_maxheight = std::max(lo_sum.id_maxheight, lo_c.id_height);
        }
        io_circlesums[li_c] = lo_sum;
    }
}

std::size_t uo_raster::uf_firstchunk(std::size_t ai_run) const {
    // A run ends where the next begins, so no chunk is missed or taken twice: 10 chunks in 4 runs
    // start at 0, 2, 5 and 7. draw must set ii_runs and the chunk counts first.
    return ii_linechunks * ai_run / ii_runs;
}

std::size_t uo_raster::uf_firstcirclechunk(std::size_t ai_run) const {
    // With fewer chunks than runs some runs are empty: 2 chunks in 4 runs give bounds 0, 0, 1, 1,
    // 2.
    return ii_circlechunks * ai_run / ii_runs;
}

} // namespace flumo
