#pragma once
// A canvas: the retained drawing objects of one picture surface. Masses own
// one filled circle each and springs one line each; they move and recolour
// their own object, and whoever shows the canvas paints what is here.
//
// Geometry is in twips, single precision, origin at the top left, y down.
// Objects live in two slot arrays (circles, lines); a handle is the slot
// index, stable for the object's life. Freed slots are reused. Names are
// unique over both kinds on one canvas. While every object is named its
// kind's letter and its handle ("m12" for circle 12, as a World built in
// order names them), a name's object is read off the name and no name is
// kept; after the first object named otherwise, each object's name is kept
// beside its slot, and an open-addressing table of handles finds it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uo_namearena.h"

namespace flumo {

struct uo_rgb {
    std::uint8_t ii_red = 0;
    std::uint8_t ii_green = 0;
    std::uint8_t ii_blue = 0;
    friend bool operator==(const uo_rgb&, const uo_rgb&) = default;
};

inline constexpr uo_rgb gc_black{0, 0, 0};
inline constexpr uo_rgb gc_white{255, 255, 255};
inline constexpr uo_rgb gc_red{255, 0, 0};
inline constexpr uo_rgb gc_grey{100, 100, 100};

// A filled circle inside the box (left, top, width, height).
struct uo_circle {
    float id_left = 0, id_top = 0, id_width = 0, id_height = 0;
    uo_rgb io_fill = gc_black;
    uo_rgb io_border = gc_black;
    bool ib_visible = false;
    bool ib_live = false; // slot holds an object
};

// A solid line from (x1, y1) to (x2, y2), one pixel wide.
struct uo_line {
    float id_x1 = 0, id_y1 = 0, id_x2 = 0, id_y2 = 0;
    uo_rgb io_colour = gc_black;
    std::int16_t ii_width = 1;
    bool ib_visible = false;
    bool ib_live = false;
};

class uo_canvas {
public:
    static constexpr std::int32_t gi_none = -1;

    // Creates an object under as_name, invisible and at the origin. Gives
    // its handle, or gi_none when the name is already used on this canvas
    // (nothing is created then).
    std::int32_t uf_addcircle(const std::string& as_name) { return uf_add(as_name, true); }
    std::int32_t uf_addline(const std::string& as_name) { return uf_add(as_name, false); }

    // Removes the object of that name, circle or line. False when no object
    // has the name.
    bool uf_remove(const std::string& as_name);

    // Handle of the named circle or line, gi_none when there is none.
    std::int32_t uf_findcircle(const std::string& as_name) const;
    std::int32_t uf_findline(const std::string& as_name) const;

    std::size_t uf_count() const { return ii_count; }

    // A canvas nobody shows (a run without a window) keeps its objects'
    // names and handles but no pictures: a change of an object's picture
    // does nothing, and there are no circles or lines to read. Only before
    // the first object is added.
    void uf_keepnopictures() { ib_pictures = false; }
    bool uf_keepspictures() const { return ib_pictures; }

    // Room for that many circles and lines more than the canvas has slots
    // for now, so that building a World of that size does not grow the
    // canvas's tables step by step.
    void reservemore(std::size_t ai_circles, std::size_t ai_lines);

    // Read access for painting and for tests (none without pictures).
    const uo_circle& uf_circle(std::int32_t ai_handle) const { return io_circles[ai_handle]; }
    const uo_line& uf_line(std::int32_t ai_handle) const { return io_lines[ai_handle]; }
    const std::vector<uo_circle>& uf_circles() const { return io_circles; }
    const std::vector<uo_line>& uf_lines() const { return io_lines; }

    // Changes. Each marks the canvas changed.
    void setcirclebox(std::int32_t ai_handle, float ad_left, float ad_top, float ad_width,
                      float ad_height);
    void setcirclepos(std::int32_t ai_handle, float ad_left, float ad_top) {
        if (!ib_pictures) {
            return;
        }
        uo_circle& lo_c = io_circles[ai_handle];
        lo_c.id_left = ad_left;
        lo_c.id_top = ad_top;
        touch();
    }
    // The same two moves without marking the canvas changed, for a caller
    // that moves many objects at once, on several threads (each object on
    // one only), and then calls markchanged() once if it moved any. Only
    // on a canvas that keeps pictures.
    void placecircle(std::int32_t ai_handle, float ad_left, float ad_top) {
        uo_circle& lo_c = io_circles[ai_handle];
        lo_c.id_left = ad_left;
        lo_c.id_top = ad_top;
    }
    void placeline(std::int32_t ai_handle, float ad_x1, float ad_y1, float ad_x2, float ad_y2) {
        uo_line& lo_l = io_lines[ai_handle];
        lo_l.id_x1 = ad_x1;
        lo_l.id_y1 = ad_y1;
        lo_l.id_x2 = ad_x2;
        lo_l.id_y2 = ad_y2;
    }
    void markchanged() { touch(); }
    void setcirclecolours(std::int32_t ai_handle, uo_rgb ao_fill, uo_rgb ao_border);
    void setcirclefill(std::int32_t ai_handle, uo_rgb ao_fill);
    void setcirclevisible(std::int32_t ai_handle, bool ab_visible);
    // (The two the redraw calls for every moving object are inline.)
    void setlineends(std::int32_t ai_handle, float ad_x1, float ad_y1, float ad_x2, float ad_y2) {
        if (!ib_pictures) {
            return;
        }
        uo_line& lo_l = io_lines[ai_handle];
        lo_l.id_x1 = ad_x1;
        lo_l.id_y1 = ad_y1;
        lo_l.id_x2 = ad_x2;
        lo_l.id_y2 = ad_y2;
        touch();
    }
    void setlinecolour(std::int32_t ai_handle, uo_rgb ao_colour);
    void setlinestyle(std::int32_t ai_handle, std::int16_t ai_width, bool ab_visible);

    // Outer width and height of the surface in twips, border included. Set
    // by whoever shows the canvas (or by a test); the wall rule reads them.
    float Width() const { return id_width; }
    float Height() const { return id_height; }
    void setsize(float ad_width, float ad_height);

    // Change notification for the painter. The callback runs once on the
    // first change after uf_takechanged(); further changes only set the flag,
    // so a moving World costs one call per painted frame, not per object.
    void setonchange(std::function<void()> ao_callback) { io_onchange = std::move(ao_callback); }
    bool uf_changed() const { return ib_changed; }
    // Clears the changed flag and gives its previous value (the painter
    // calls it when it paints).
    bool uf_takechanged();

private:
    std::int32_t uf_add(const std::string& as_name, bool ab_circle);
    void touch() {
        if (!ib_changed) {
            changed();
        }
    }
    void changed(); // the first change since uf_takechanged

    // A name table slot: the object (handle * 2, plus 1 for a circle; or
    // gi_empty, gi_deleted) and its name's hash, which also gives its home
    // slot, so a probe compares names only when the hashes agree and the
    // table grows without reading a name.
    static constexpr std::int32_t gi_empty = -1;
    static constexpr std::int32_t gi_deleted = -2;
    struct uo_slot {
        std::int32_t ii_object = gi_empty;
        std::uint32_t ii_hash = 0;
    };
    // The object named as_name (handle * 2, plus 1 for a circle), or gi_empty.
    std::int32_t uf_named(std::string_view as_name, std::uint32_t ai_hash) const;
    // Once names are kept: the table slot holding as_name, or
    // ia_slots.size() when there is none; and an object's name.
    std::size_t uf_slot(std::string_view as_name, std::uint32_t ai_hash) const;
    std::string_view uf_name(std::int32_t ai_object) const {
        const auto li_handle = static_cast<std::size_t>(ai_object >> 1);
        return ai_object & 1 ? io_circlenames.uf_name(li_handle) : io_linenames.uf_name(li_handle);
    }
    void rehash(std::size_t ai_capacity);
    // Puts the object in a free table slot of the name's hash.
    void enter(std::int32_t ai_object, std::uint32_t ai_hash);
    // Slots of a kind, freed ones included; whether one holds an object;
    // the slot a new object takes (a freed one, or one after the last),
    // and taking it.
    std::size_t uf_slots(bool ab_circle) const;
    bool uf_live(bool ab_circle, std::size_t ai_handle) const;
    std::int32_t uf_nextslot(bool ab_circle) const;
    void takeslot(bool ab_circle, std::int32_t ai_handle);
    // Whether as_name is the kind's letter and ai_handle, as names go by
    // handle; the kind's first object sets its letter.
    bool uf_byhandle(bool ab_circle, std::int32_t ai_handle, std::string_view as_name);
    // Names go by handle no longer: every object's name is kept from now on.
    void keepnames();

    std::vector<uo_circle> io_circles;
    std::vector<uo_line> io_lines;
    // While set, names go by handle (see above): the letters of the two
    // kinds (0 before a kind's first object), and the names a reserve asked
    // room for meanwhile.
    bool ib_byhandle = true;
    char ic_circleletter = 0;
    char ic_lineletter = 0;
    std::size_t ii_nameroom = 0;
    uo_namearena io_circlenames; // once names are kept: per slot, empty when free
    uo_namearena io_linenames;
    std::vector<bool> ia_circlelive; // without pictures: per slot, whether it holds an object
    std::vector<bool> ia_linelive;
    std::vector<std::int32_t> io_freecircles;
    std::vector<std::int32_t> io_freelines;
    std::vector<uo_slot> ia_slots; // a multiple of four long, at most 70 % used
    std::size_t ii_count = 0;      // objects
    std::size_t ii_deleted = 0;    // deleted marks in ia_slots
    float id_width = 0;
    float id_height = 0;
    bool ib_changed = false;
    bool ib_pictures = true;
    std::function<void()> io_onchange;
};

} // namespace flumo
