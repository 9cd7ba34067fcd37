#pragma once
// Pictures of a canvas drawn by hand into a 32-bit image, pixel for pixel
// what QPainter's raster engine draws for the same objects at the same
// scale (uo_canvaswidget::paintcanvas, the reference, which exports keep
// using):
//
//   lines    one pixel wide, aliased, square caps: the engine's cosmetic
//            line walk in 26.6 fixed point along the longer axis, after its
//            rough clip to one pixel outside the image; a line whose ends
//            are the same point (within QPointF's fuzzy compare) is that
//            one pixel. Colours are opaque, so a pixel is simply replaced.
//   circles  a stamp per pixel size and colours, drawn once with QPainter
//            (antialiased, the border inside the box) and then blended
//            source-over with the engine's own integer arithmetic.
//
// Lines go first, then circles, each in slot order, as the reference does.
// The work is split into bands of rows that share nothing but the read-only
// scene, so bands run on several threads at once and give the same bytes.
//
// Geometry: a picture pixel is twips x pixels per twip - the view's offset,
// the offset in whole pixels. At one pixel per 1/uf_twipsperpixel twips and
// no offset this is exactly the reference's arithmetic.

#include <QImage>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/twips.h"
#include "platform/uo_canvas.h"

namespace flumo {

class uo_rasterpool;

// Twips to whole pixels, as the masses and springs decide when to redraw.
// Far off-canvas positions (a hand-edited World file) are pinned well
// outside any screen instead of wrapping round into view.
inline int uf_rasterpixel(double ad_twips, double ad_pixelspertwip) {
    constexpr std::int64_t li_far = 1 << 24;
    return static_cast<int>(
        std::clamp<std::int64_t>(uf_round(ad_twips * ad_pixelspertwip), -li_far, li_far));
}

// Where the World lies in a picture.
struct uo_rasterview {
    double id_sx = 1.0 / 15; // picture pixels per twip, across
    double id_sy = 1.0 / 15; // and down
    int ii_ox = 0;           // World pixel (twips x id_sx) shown at picture column 0
    int ii_oy = 0;
    // The walls, twips: beyond them the ground is grey instead of white.
    double id_worldwidth = 0;
    double id_worldheight = 0;
    friend bool operator==(const uo_rasterview&, const uo_rasterview&) = default;
};

// The ground beyond the walls.
inline constexpr std::uint32_t gi_beyondwalls = 0xffa0a0a4;

// A copy of a canvas's objects, taken between two steps, from which a
// picture can be drawn on another thread while the canvas goes on changing.
// The copy keeps its storage from one take to the next.
class uo_rasterscene {
  public:
    // Copies every slot of ao_canvas (ao_pool, if given, shares out the copy
    // of a large canvas; the caller waits for it).
    void take(const uo_canvas& ao_canvas, uo_rasterpool* ao_pool = nullptr);
    std::size_t uf_linecount() const { return ii_lines; }
    std::size_t uf_circlecount() const { return ii_circles; }
    const uo_line* uf_lines() const { return reinterpret_cast<const uo_line*>(io_lines.get()); }
    const uo_circle* uf_circles() const {
        return reinterpret_cast<const uo_circle*>(io_circles.get());
    }
    // Gives the storage back (the next take allocates it again).
    void release();

  private:
    // Uninitialised bytes that the take fills with whole objects.
    std::unique_ptr<std::byte[]> io_lines, io_circles;
    std::size_t ii_lines = 0, ii_circles = 0;
    std::size_t ii_linecapacity = 0, ii_circlecapacity = 0;
};

// Draws scenes into images. Holds the stamps and the circles' places of the
// last picture, so one uo_raster draws one picture at a time.
class uo_raster {
  public:
    // Draws ao_scene over ao_image, which must be Format_ARGB32_Premultiplied
    // or Format_RGB32. ab_ground: first fills the image white within the
    // walls and grey beyond; false leaves what is there (a ground painted by
    // the caller). ao_pool (may be null) runs the bands.
    void draw(const uo_rasterscene& ao_scene, const uo_rasterview& ao_view, QImage& ao_image,
              bool ab_ground, uo_rasterpool* ao_pool);
    // Fills the ground: white within the walls, grey beyond.
    static void fillground(QImage& ao_image, const uo_rasterview& ao_view);
    // Gives back what the last picture's lists hold.
    void release();

  private:
    struct uo_stamprow {
        int ii_first = 0, ii_opaque = 0, ii_opaqueend = 0, ii_end = 0;
        bool ib_spans = false; // the row is blend, copy, blend
        // Of a stamp at most 64 wide, bit x: pixel x is not transparent
        // (shown), is opaque (covers).
        std::uint64_t ii_shown = 0, ii_covers = 0;
    };
    struct uo_stamp {
        int ii_width = 0, ii_height = 0;
        uo_rgb io_fill, io_border;
        std::vector<std::uint32_t> io_pixels; // premultiplied ARGB, row after row
        std::vector<uo_stamprow> io_rows;
    };
    // A circle as it lands: its top left pixel, its stamp and its size.
    struct uo_place {
        int ii_x, ii_y;
        const uo_stamp* io_stamp;
        int ii_width, ii_height;
        std::uint32_t ii_slot; // of its circle
    };
    // A place in a band, with the stamp's rows that later stamps cover
    // (bit r for row r).
    struct uo_inband {
        uo_place io_place;
        std::uint64_t ii_hidden;
    };
    // The stamp of that size and colours, made if there is none yet; the
    // caller holds io_stamplock. Stamps stay where they are until the next
    // picture.
    const uo_stamp* uf_stamp(int ai_width, int ai_height, uo_rgb ao_fill, uo_rgb ao_border);
    // Appends the places of circles [ai_from, ai_to) that reach the picture,
    // in slot order. Circles are placed on several threads at once.
    void placecircles(const uo_rasterscene& ao_scene, const uo_rasterview& ao_view, int ai_width,
                      int ai_height, std::size_t ai_from, std::size_t ai_to,
                      std::vector<uo_place>& ao_places);
    static void fillground(std::uint32_t* ao_bits, std::ptrdiff_t ai_stride, int ai_width,
                           int ai_height, const uo_rasterview& ao_view, int ai_top, int ai_bottom);
    void drawband(const uo_rasterscene& ao_scene, const uo_rasterview& ao_view,
                  std::uint32_t* ao_bits, std::ptrdiff_t ai_stride, int ai_width, int ai_height,
                  int ai_band, int ai_top, int ai_bottom, bool ab_ground);

    // Objects go to the bands in chunks of gi_chunk in slot order: the rows
    // a chunk's objects can reach, [ii_top, ii_bottom] (empty when top >
    // bottom). A chunk across more than two bands (objects far apart in
    // slot order, rare in a World built row by row) has its objects listed
    // for each band instead; a band walks the others' objects itself.
    static constexpr std::size_t gi_chunk = 1024;
    struct uo_chunk {
        int ii_top = 0, ii_bottom = -1;
        int ii_left = 0, ii_right = -1; // of places: the columns, inclusive
        bool ib_listed = false;
    };
    // A chunk of lines summed up: the box, twips, of its drawable lines
    // (live, visible, both ends finite); id_top > id_bottom when it has none.
    struct uo_linesum {
        float id_left, id_top, id_right, id_bottom;
    };
    // Of circles: the least and greatest left and top of the chunk's
    // drawable circles (live, visible) and their greatest width and height;
    // id_minleft > id_maxleft when it has none.
    struct uo_circlesum {
        float id_minleft, id_maxleft, id_maxwidth;
        float id_mintop, id_maxtop, id_maxheight;
    };
    // Sums up chunks [ai_first, ai_end) of lines (and gives the colours
    // first seen there, in order), of circles.
    void sumlines(const uo_rasterscene& ao_scene, std::size_t ai_first, std::size_t ai_end,
                  std::vector<uo_rgb>& ao_colours);
    void sumcircles(const uo_rasterscene& ao_scene, std::size_t ai_first, std::size_t ai_end);
    std::vector<uo_linesum> io_linesums;
    std::vector<uo_circlesum> io_circlesums;
    std::vector<std::vector<uo_rgb>> io_runcolours;
    std::vector<uo_rgb> io_colours; // of the drawable lines, in the order first seen

    // The chunks of lines (circles) of run ai_run, [first, next run's first).
    std::size_t uf_firstchunk(std::size_t ai_run) const;
    std::size_t uf_firstcirclechunk(std::size_t ai_run) const;

    std::deque<uo_stamp> io_stamps; // a stamp keeps its address as more are made
    std::mutex io_stamplock;
    std::size_t ii_runs = 1, ii_linechunks = 0, ii_circlechunks = 0;
    // Per chunk: the rows its objects reach, and for circles their columns.
    // Circles of a chunk that is not listed are placed by each band that
    // needs them, back to front, unless the stamps after them already cover
    // the chunk's box there.
    std::vector<uo_chunk> io_linechunks, io_circlechunks;
    // Per run of objects: the places of the circles of its listed chunks;
    // per run and band: the lines and the places (indices into the run's)
    // of listed chunks that reach the band's rows; all in slot order.
    std::vector<std::vector<uo_place>> io_runplaces;
    std::vector<std::vector<uo_inband>> io_inband; // per band, its stamps that show
    std::vector<std::vector<std::vector<std::uint32_t>>> io_runlines;
    std::vector<std::vector<std::vector<std::uint32_t>>> io_runbandplaces;
    std::vector<int> io_rowband; // the band of each row
    bool ib_onebandall = false;  // one band: it walks every line, nothing is listed
};

} // namespace flumo
