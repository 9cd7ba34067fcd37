/*
 * Keeps the circles and lines of one canvas in reusable slots and finds them by name. uf_add
 * checks the name, takes a slot and, once names are kept, enters the name's hash in the table;
 * uf_remove undoes this and puts the slot on a free list. While ib_byhandle is set, names are
 * worked out from letter and handle and the table stays empty; keepnames ends that state, and only
 * emptying the canvas brings it back. Changes go through touch, which runs the callback once and
 * then stays quiet until uf_takechanged clears the flag.
 */
#include "platform/uo_canvas.h"

#include <algorithm>
#include <charconv>

#include "platform/namehash.h"

namespace flumo {
namespace {

// The handle a name's characters after its letter give: a whole number in
// decimal as std::to_chars writes it (no sign, no leading zero), or -1.
std::int32_t uf_handleof(std::string_view as_digits) {
    std::int32_t li_handle = -1;
    const auto lo_read =
        std::from_chars(as_digits.data(), as_digits.data() + as_digits.size(), li_handle);
    // from_chars stops at the first character that does not fit and reports an empty or
    // overflowing number, so the end pointer is checked as well. "12" gives 12; "12a", "" and
    // "012" give -1, the last because slot 12 spells its name without the zero.
    if (lo_read.ec != std::errc() || lo_read.ptr != as_digits.data() + as_digits.size() ||
        li_handle < 0 || (as_digits.size() > 1 && as_digits[0] == '0')) {
        return -1;
    }
    return li_handle;
}

// A slot's picture made blank and live, the vector growing by one for a
// slot after the last.
template <class T> void liven(std::vector<T>& ao_pictures, std::size_t ai_handle) {
    // Handles come from uf_nextslot, so ai_handle is at most the vector's size; a larger one would
    // write outside it.
    if (ai_handle == ao_pictures.size()) {
        ao_pictures.emplace_back();
    }
    ao_pictures[ai_handle] = T{};
    ao_pictures[ai_handle].ib_live = true;
}

} // namespace

std::size_t uo_canvas::uf_slots(bool ab_circle) const {
    // Only one pair of vectors is ever filled: the pictures, or the live flags on a canvas without
    // pictures.
    if (ib_pictures) {
        return ab_circle ? io_circles.size() : io_lines.size();
    }
    return ab_circle ? ia_circlelive.size() : ia_linelive.size();
}

bool uo_canvas::uf_live(bool ab_circle, std::size_t ai_handle) const {
    if (ib_pictures) {
        return ab_circle ? io_circles[ai_handle].ib_live : io_lines[ai_handle].ib_live;
    }
    return ab_circle ? ia_circlelive[ai_handle] : ia_linelive[ai_handle];
}

std::int32_t uo_canvas::uf_nextslot(bool ab_circle) const {
    const std::vector<std::int32_t>& la_free = ab_circle ? io_freecircles : io_freelines;
    // The slot freed last is taken first: after circles 3 and 5 are removed in that order, the
    // next circle gets 5 and the one after it 3.
    return la_free.empty() ? static_cast<std::int32_t>(uf_slots(ab_circle)) : la_free.back();
}

void uo_canvas::takeslot(bool ab_circle, std::int32_t ai_handle) {
    // ai_handle is uf_nextslot's: the last freed slot, if any.
    std::vector<std::int32_t>& la_free = ab_circle ? io_freecircles : io_freelines;
    if (!la_free.empty()) {
        la_free.pop_back();
    }
    const auto li_handle = static_cast<std::size_t>(ai_handle);
    if (ib_pictures && ab_circle) {
        liven(io_circles, li_handle);
        return;
    }
    if (ib_pictures) {
        liven(io_lines, li_handle);
        return;
    }
    std::vector<bool>& la_live = ab_circle ? ia_circlelive : ia_linelive;
    if (li_handle == la_live.size()) {
        la_live.push_back(true);
    } else {
        la_live[li_handle] = true;
    }
}

bool uo_canvas::uf_byhandle(bool ab_circle, std::int32_t ai_handle, std::string_view as_name) {
    // The two kinds may share a letter: a circle and a line of one handle
    // would share a name then, which the name check before lets one have.
    char& lc_letter = ab_circle ? ic_circleletter : ic_lineletter;
    // With handle 1 and the letter m, "m1" passes while "m2" and "a1" fail. The letter is set only
    // on success, so a refused name leaves keepnames the letter that the existing objects were
    // named with.
    if (as_name.empty() || as_name[0] == '\0' || (lc_letter && as_name[0] != lc_letter) ||
        uf_handleof(as_name.substr(1)) != ai_handle) {
        return false;
    }
    lc_letter = as_name[0];
    return true;
}

// uf_add calls this before the new object takes its slot, while each live slot still has the name
// its letter and index spell. Called later, it would give the new object such a name too.
void uo_canvas::keepnames() {
    ib_byhandle = false;
    const std::size_t li_circles = uf_slots(true);
    const std::size_t li_lines = uf_slots(false);
    // ii_nameroom is a total over both kinds, so each arena gets room for all of it.
    io_circlenames.reserve(std::max(li_circles, ii_nameroom));
    io_linenames.reserve(std::max(li_lines, ii_nameroom));
    rehash(uf_nameslots(std::max(ii_nameroom, ii_count) + 1, gi_namesreserved));
    std::string ls_name;
    for (const bool lb_circle : {true, false}) {
        uo_namearena& lo_names = lb_circle ? io_circlenames : io_linenames;
        const char lc_letter = lb_circle ? ic_circleletter : ic_lineletter;
        for (std::size_t li = 0; li < (lb_circle ? li_circles : li_lines); ++li) {
            ls_name.clear();
            if (uf_live(lb_circle, li)) {
                ls_name = lc_letter + std::to_string(li);
                enter(static_cast<std::int32_t>(li) * 2 + (lb_circle ? 1 : 0), uf_namehash(ls_name));
            }
            // Free slots get an empty name, which keeps the arena's index equal to the handle.
            lo_names.set(li, ls_name);
        }
    }
}

std::int32_t uo_canvas::uf_named(std::string_view as_name, std::uint32_t ai_hash) const {
    if (!ib_byhandle) {
        const std::size_t li_at = uf_slot(as_name, ai_hash);
        return li_at < ia_slots.size() ? ia_slots[li_at].ii_object : gi_empty;
    }
    const std::int32_t li_handle = as_name.empty() ? -1 : uf_handleof(as_name.substr(1));
    // Both kinds may have the same letter, so both are tried. The live check keeps a removed
    // object's name from being found.
    for (const bool lb_circle : {true, false}) {
        const char lc_letter = lb_circle ? ic_circleletter : ic_lineletter;
        if (li_handle >= 0 && lc_letter != 0 && as_name[0] == lc_letter &&
            static_cast<std::size_t>(li_handle) < uf_slots(lb_circle) &&
            uf_live(lb_circle, static_cast<std::size_t>(li_handle))) {
            return li_handle * 2 + (lb_circle ? 1 : 0);
        }
    }
    return gi_empty;
}

std::size_t uo_canvas::uf_slot(std::string_view as_name, std::uint32_t ai_hash) const {
    if (ia_slots.empty()) {
        return 0;
    }
    const std::size_t li_size = ia_slots.size();
    for (std::size_t li = uf_namehome(ai_hash, li_size);; li = uf_nameprobe(li, li_size)) {
        const uo_slot& lo_slot = ia_slots[li];
        if (lo_slot.ii_object == gi_empty) {
            return ia_slots.size();
        }
        // Deleted marks are passed over, since the name may have been entered beyond one; only an
        // empty slot proves it absent. The loop therefore needs an empty slot in the table, which
        // is what the fill limit in uf_add keeps.
        if (lo_slot.ii_object != gi_deleted && lo_slot.ii_hash == ai_hash &&
            uf_name(lo_slot.ii_object) == as_name) {
            return li;
        }
    }
}

void uo_canvas::rehash(std::size_t ai_capacity) {
    std::vector<uo_slot> la_old(ai_capacity);
    // After the swap la_old holds the old entries and ia_slots the new, empty table. Entries move
    // by their stored hash, and deleted marks stay behind, hence the zero below.
    la_old.swap(ia_slots);
    for (const uo_slot& lo_slot : la_old) {
        if (lo_slot.ii_object >= 0) {
            enter(lo_slot.ii_object, lo_slot.ii_hash);
        }
    }
    ii_deleted = 0;
}

// Does not look for the name, so the caller must know that it is absent. The table must have an
// empty or deleted slot, or the loop would not end.
void uo_canvas::enter(std::int32_t ai_object, std::uint32_t ai_hash) {
    const std::size_t li_size = ia_slots.size();
    std::size_t li = uf_namehome(ai_hash, li_size);
    while (ia_slots[li].ii_object >= 0) {
        li = uf_nameprobe(li, li_size);
    }
    if (ia_slots[li].ii_object == gi_deleted) {
        --ii_deleted;
    }
    ia_slots[li] = {ai_object, ai_hash};
}

void uo_canvas::reservemore(std::size_t ai_circles, std::size_t ai_lines) {
    const std::size_t li_circles = uf_slots(true) + ai_circles;
    const std::size_t li_lines = uf_slots(false) + ai_lines;
    if (ib_pictures) {
        io_circles.reserve(li_circles);
        io_lines.reserve(li_lines);
    } else {
        ia_circlelive.reserve(li_circles);
        ia_linelive.reserve(li_lines);
    }
    if (ib_byhandle) {
        // There is no name table to grow yet, so the room is only noted; keepnames uses it if
        // names come to be kept.
        ii_nameroom = std::max(ii_nameroom, li_circles + li_lines);
        return;
    }
    io_circlenames.reserve(li_circles);
    io_linenames.reserve(li_lines);
    const std::size_t li_capacity = uf_nameslots(li_circles + li_lines + 1, gi_namesreserved);
    if (li_capacity > ia_slots.size()) {
        rehash(li_capacity);
    }
}

std::int32_t uo_canvas::uf_add(const std::string& as_name, bool ab_circle) {
    const std::uint32_t li_hash = uf_namehash(as_name);
    if (uf_named(as_name, li_hash) != gi_empty) {
        return gi_none;
    }
    const std::int32_t li_handle = uf_nextslot(ab_circle);
    if (ib_byhandle && !uf_byhandle(ab_circle, li_handle, as_name)) {
        keepnames();
    }
    takeslot(ab_circle, li_handle);
    if (!ib_byhandle) {
        (ab_circle ? io_circlenames : io_linenames).set(static_cast<std::size_t>(li_handle), as_name);
        // Deleted marks count as used because they lengthen a search just as entries do. The
        // rebuild drops them and is sized from the objects alone, with one more for the new name.
        if ((ii_count + ii_deleted + 1) * 100 > ia_slots.size() * gi_namesfull) {
            rehash(uf_nameslots(ii_count + 1, gi_namesgrown));
        }
        enter(li_handle * 2 + (ab_circle ? 1 : 0), li_hash);
    }
    ++ii_count;
    touch();
    return li_handle;
}

bool uo_canvas::uf_remove(const std::string& as_name) {
    const std::uint32_t li_hash = uf_namehash(as_name);
    std::int32_t li_object = gi_empty;
    if (ib_byhandle) {
        li_object = uf_named(as_name, li_hash);
    } else if (const std::size_t li_at = uf_slot(as_name, li_hash); li_at < ia_slots.size()) {
        li_object = ia_slots[li_at].ii_object;
        // Marked deleted and not empty, or a search for a name entered further along would stop
        // here too early.
        ia_slots[li_at].ii_object = gi_deleted;
        ++ii_deleted;
    }
    if (li_object == gi_empty) {
        return false;
    }
    --ii_count;
    const bool lb_circle = (li_object & 1) != 0;
    const std::int32_t li_handle = li_object >> 1;
    const auto li_slot = static_cast<std::size_t>(li_handle);
    if (!ib_byhandle) {
        (lb_circle ? io_circlenames : io_linenames).drop(li_slot);
    }
    if (!ib_pictures) {
        (lb_circle ? ia_circlelive : ia_linelive)[li_slot] = false;
    } else if (lb_circle) {
        // The blank picture also has ib_live unset, which frees the name while names go by handle.
        io_circles[li_slot] = uo_circle{};
    } else {
        io_lines[li_slot] = uo_line{};
    }
    (lb_circle ? io_freecircles : io_freelines).push_back(li_handle);
    // Slots and free lists have to be cleared together, since a leftover free handle would point
    // past the emptied vectors. Handles start from 0 again, so names can go by handle once more,
    // with new letters.
    if (ii_count == 0) {
        // An empty canvas starts afresh, so a cleared World paints nothing
        // from old slots.
        io_circles.clear();
        io_lines.clear();
        io_circlenames.clear();
        io_linenames.clear();
        ia_circlelive.clear();
        ia_linelive.clear();
        io_freecircles.clear();
        io_freelines.clear();
        ia_slots.clear();
        ii_deleted = 0;
        ib_byhandle = true;
        ic_circleletter = 0;
        ic_lineletter = 0;
        ii_nameroom = 0;
    }
    touch();
    return true;
}

std::int32_t uo_canvas::uf_findcircle(const std::string& as_name) const {
    const std::int32_t li_object = uf_named(as_name, uf_namehash(as_name));
    // A line of that name gives gi_none: the two kinds share their names but not their handles.
    return li_object >= 0 && (li_object & 1) ? li_object >> 1 : gi_none;
}

std::int32_t uo_canvas::uf_findline(const std::string& as_name) const {
    const std::int32_t li_object = uf_named(as_name, uf_namehash(as_name));
    return li_object >= 0 && !(li_object & 1) ? li_object >> 1 : gi_none;
}

void uo_canvas::setcirclebox(std::int32_t ai_handle, float ad_left, float ad_top, float ad_width,
                             float ad_height) {
    // Without pictures io_circles is empty and indexing it would be out of range; the setters for
    // colour, visibility and style return early for the same reason.
    if (!ib_pictures) {
        return;
    }
    uo_circle& lo_c = io_circles[ai_handle];
    lo_c.id_width = ad_width;
    lo_c.id_height = ad_height;
    // This marks the canvas changed for the new size as well.
    setcirclepos(ai_handle, ad_left, ad_top);
}

void uo_canvas::setcirclecolours(std::int32_t ai_handle, uo_rgb ao_fill, uo_rgb ao_border) {
    if (!ib_pictures) {
        return;
    }
    io_circles[ai_handle].io_fill = ao_fill;
    io_circles[ai_handle].io_border = ao_border;
    touch();
}

void uo_canvas::setcirclefill(std::int32_t ai_handle, uo_rgb ao_fill) {
    if (!ib_pictures) {
        return;
    }
    io_circles[ai_handle].io_fill = ao_fill;
    touch();
}

void uo_canvas::setcirclevisible(std::int32_t ai_handle, bool ab_visible) {
    if (!ib_pictures) {
        return;
    }
    io_circles[ai_handle].ib_visible = ab_visible;
    touch();
}

void uo_canvas::setlinecolour(std::int32_t ai_handle, uo_rgb ao_colour) {
    if (!ib_pictures) {
        return;
    }
    io_lines[ai_handle].io_colour = ao_colour;
    touch();
}

void uo_canvas::setlinestyle(std::int32_t ai_handle, std::int16_t ai_width, bool ab_visible) {
    if (!ib_pictures) {
        return;
    }
    io_lines[ai_handle].ii_width = ai_width;
    io_lines[ai_handle].ib_visible = ab_visible;
    touch();
}

void uo_canvas::setsize(float ad_width, float ad_height) {
    // The size belongs to the surface and not to a picture, so it is kept without pictures too.
    id_width = ad_width;
    id_height = ad_height;
    touch();
}

void uo_canvas::changed() {
    // Set before the callback runs, so that a change made inside the callback does not call it
    // again.
    ib_changed = true;
    if (io_onchange) {
        io_onchange();
    }
}

bool uo_canvas::uf_takechanged() {
    const bool lb_was = ib_changed;
    // From here on the next change runs the callback again; while the flag stayed set, changes
    // passed without a call.
    ib_changed = false;
    return lb_was;
}

} // namespace flumo
