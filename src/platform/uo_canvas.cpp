#include "platform/uo_canvas.h"

#include "platform/namehash.h"

namespace flumo {
namespace {

// A slot for a new object: a freed one, or one after the last. Without
// pictures (ab_pictures false) the names alone count the slots.
template <class T>
std::int32_t takeslot(std::vector<T>& ao_slots, uo_namearena& ao_names,
                      std::vector<std::int32_t>& ao_free, const std::string& as_name,
                      bool ab_pictures) {
    std::size_t li_slot = ao_names.uf_slots();
    if (!ao_free.empty()) {
        li_slot = static_cast<std::size_t>(ao_free.back());
        ao_free.pop_back();
    }
    ao_names.set(li_slot, as_name);
    if (ab_pictures) {
        if (li_slot == ao_slots.size()) {
            ao_slots.emplace_back();
        }
        ao_slots[li_slot] = T{};
        ao_slots[li_slot].ib_live = true;
    }
    return static_cast<std::int32_t>(li_slot);
}

} // namespace

std::size_t uo_canvas::uf_slot(const std::string& as_name, std::uint32_t ai_hash) const {
    if (ia_slots.empty()) {
        return 0;
    }
    const std::size_t li_size = ia_slots.size();
    for (std::size_t li = uf_namehome(ai_hash, li_size);; li = uf_nameprobe(li, li_size)) {
        const uo_slot& lo_slot = ia_slots[li];
        if (lo_slot.ii_object == gi_empty) {
            return ia_slots.size();
        }
        if (lo_slot.ii_object != gi_deleted && lo_slot.ii_hash == ai_hash &&
            uf_name(lo_slot.ii_object) == as_name) {
            return li;
        }
    }
}

void uo_canvas::rehash(std::size_t ai_capacity) {
    std::vector<uo_slot> la_old(ai_capacity);
    la_old.swap(ia_slots);
    const std::size_t li_size = ia_slots.size();
    for (const uo_slot& lo_slot : la_old) {
        if (lo_slot.ii_object < 0) {
            continue;
        }
        std::size_t li = uf_namehome(lo_slot.ii_hash, li_size);
        while (ia_slots[li].ii_object != gi_empty) {
            li = uf_nameprobe(li, li_size);
        }
        ia_slots[li] = lo_slot;
    }
    ii_deleted = 0;
}

void uo_canvas::reservemore(std::size_t ai_circles, std::size_t ai_lines) {
    // The names count the slots with pictures or without.
    const std::size_t li_circles = io_circlenames.uf_slots() + ai_circles;
    const std::size_t li_lines = io_linenames.uf_slots() + ai_lines;
    if (ib_pictures) {
        io_circles.reserve(li_circles);
        io_lines.reserve(li_lines);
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
    if (uf_slot(as_name, li_hash) < ia_slots.size()) {
        return gi_none;
    }
    if ((ii_count + ii_deleted + 1) * 100 > ia_slots.size() * gi_namesfull) {
        rehash(uf_nameslots(ii_count + 1, gi_namesgrown));
    }
    const std::int32_t li_slot =
        ab_circle ? takeslot(io_circles, io_circlenames, io_freecircles, as_name, ib_pictures)
                  : takeslot(io_lines, io_linenames, io_freelines, as_name, ib_pictures);
    const std::size_t li_size = ia_slots.size();
    std::size_t li = uf_namehome(li_hash, li_size);
    while (ia_slots[li].ii_object >= 0) {
        li = uf_nameprobe(li, li_size);
    }
    if (ia_slots[li].ii_object == gi_deleted) {
        --ii_deleted;
    }
    ia_slots[li] = {li_slot * 2 + (ab_circle ? 1 : 0), li_hash};
    ++ii_count;
    touch();
    return li_slot;
}

bool uo_canvas::uf_remove(const std::string& as_name) {
    const std::size_t li_at = uf_slot(as_name, uf_namehash(as_name));
    if (li_at >= ia_slots.size()) {
        return false;
    }
    const std::int32_t li_object = ia_slots[li_at].ii_object;
    ia_slots[li_at].ii_object = gi_deleted;
    ++ii_deleted;
    --ii_count;
    const std::int32_t li_handle = li_object >> 1;
    if (li_object & 1) {
        if (ib_pictures) {
            io_circles[li_handle] = uo_circle{};
        }
        io_circlenames.drop(static_cast<std::size_t>(li_handle));
        io_freecircles.push_back(li_handle);
    } else {
        if (ib_pictures) {
            io_lines[li_handle] = uo_line{};
        }
        io_linenames.drop(static_cast<std::size_t>(li_handle));
        io_freelines.push_back(li_handle);
    }
    if (ii_count == 0) {
        // An empty canvas starts afresh, so a cleared World paints nothing
        // from old slots.
        io_circles.clear();
        io_lines.clear();
        io_circlenames.clear();
        io_linenames.clear();
        io_freecircles.clear();
        io_freelines.clear();
        ia_slots.clear();
        ii_deleted = 0;
    }
    touch();
    return true;
}

std::int32_t uo_canvas::uf_findcircle(const std::string& as_name) const {
    const std::size_t li_at = uf_slot(as_name, uf_namehash(as_name));
    return li_at < ia_slots.size() && (ia_slots[li_at].ii_object & 1)
               ? ia_slots[li_at].ii_object >> 1
               : gi_none;
}

std::int32_t uo_canvas::uf_findline(const std::string& as_name) const {
    const std::size_t li_at = uf_slot(as_name, uf_namehash(as_name));
    return li_at < ia_slots.size() && !(ia_slots[li_at].ii_object & 1)
               ? ia_slots[li_at].ii_object >> 1
               : gi_none;
}

void uo_canvas::setcirclebox(std::int32_t ai_handle, float ad_left, float ad_top, float ad_width,
                             float ad_height) {
    if (!ib_pictures) {
        return;
    }
    uo_circle& lo_c = io_circles[ai_handle];
    lo_c.id_width = ad_width;
    lo_c.id_height = ad_height;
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
    id_width = ad_width;
    id_height = ad_height;
    touch();
}

void uo_canvas::changed() {
    ib_changed = true;
    if (io_onchange) {
        io_onchange();
    }
}

bool uo_canvas::uf_takechanged() {
    const bool lb_was = ib_changed;
    ib_changed = false;
    return lb_was;
}

} // namespace flumo
