#include "platform/uo_canvas.h"

namespace flumo {
namespace {

template <class T>
std::int32_t takeslot(std::vector<T>& ao_slots, std::vector<std::int32_t>& ao_free) {
    if (!ao_free.empty()) {
        const std::int32_t li_slot = ao_free.back();
        ao_free.pop_back();
        ao_slots[li_slot] = T{};
        ao_slots[li_slot].ib_live = true;
        return li_slot;
    }
    ao_slots.emplace_back();
    ao_slots.back().ib_live = true;
    return static_cast<std::int32_t>(ao_slots.size() - 1);
}

} // namespace

std::int32_t uo_canvas::uf_add(const std::string& as_name, bool ab_circle) {
    if (io_names.contains(as_name)) {
        return gi_none;
    }
    const std::int32_t li_slot =
        ab_circle ? takeslot(io_circles, io_freecircles) : takeslot(io_lines, io_freelines);
    io_names.emplace(as_name, uo_entry{ab_circle, li_slot});
    touch();
    return li_slot;
}

bool uo_canvas::uf_remove(const std::string& as_name) {
    const auto lo_it = io_names.find(as_name);
    if (lo_it == io_names.end()) {
        return false;
    }
    const uo_entry lo_entry = lo_it->second;
    io_names.erase(lo_it);
    if (lo_entry.ib_circle) {
        io_circles[lo_entry.ii_handle] = uo_circle{};
        io_freecircles.push_back(lo_entry.ii_handle);
    } else {
        io_lines[lo_entry.ii_handle] = uo_line{};
        io_freelines.push_back(lo_entry.ii_handle);
    }
    if (io_names.empty()) {
        // An empty canvas starts afresh, so a cleared World paints nothing
        // from old slots.
        io_circles.clear();
        io_lines.clear();
        io_freecircles.clear();
        io_freelines.clear();
    }
    touch();
    return true;
}

std::int32_t uo_canvas::uf_findcircle(const std::string& as_name) const {
    const auto lo_it = io_names.find(as_name);
    return lo_it != io_names.end() && lo_it->second.ib_circle ? lo_it->second.ii_handle : gi_none;
}

std::int32_t uo_canvas::uf_findline(const std::string& as_name) const {
    const auto lo_it = io_names.find(as_name);
    return lo_it != io_names.end() && !lo_it->second.ib_circle ? lo_it->second.ii_handle : gi_none;
}

void uo_canvas::setcirclebox(std::int32_t ai_handle, float ad_left, float ad_top, float ad_width,
                             float ad_height) {
    uo_circle& lo_c = io_circles[ai_handle];
    lo_c.id_left = ad_left;
    lo_c.id_top = ad_top;
    lo_c.id_width = ad_width;
    lo_c.id_height = ad_height;
    touch();
}

void uo_canvas::setcirclepos(std::int32_t ai_handle, float ad_left, float ad_top) {
    uo_circle& lo_c = io_circles[ai_handle];
    lo_c.id_left = ad_left;
    lo_c.id_top = ad_top;
    touch();
}

void uo_canvas::setcirclecolours(std::int32_t ai_handle, uo_rgb ao_fill, uo_rgb ao_border) {
    io_circles[ai_handle].io_fill = ao_fill;
    io_circles[ai_handle].io_border = ao_border;
    touch();
}

void uo_canvas::setcirclefill(std::int32_t ai_handle, uo_rgb ao_fill) {
    io_circles[ai_handle].io_fill = ao_fill;
    touch();
}

void uo_canvas::setcirclevisible(std::int32_t ai_handle, bool ab_visible) {
    io_circles[ai_handle].ib_visible = ab_visible;
    touch();
}

void uo_canvas::setlineends(std::int32_t ai_handle, float ad_x1, float ad_y1, float ad_x2,
                            float ad_y2) {
    uo_line& lo_l = io_lines[ai_handle];
    lo_l.id_x1 = ad_x1;
    lo_l.id_y1 = ad_y1;
    lo_l.id_x2 = ad_x2;
    lo_l.id_y2 = ad_y2;
    touch();
}

void uo_canvas::setlinecolour(std::int32_t ai_handle, uo_rgb ao_colour) {
    io_lines[ai_handle].io_colour = ao_colour;
    touch();
}

void uo_canvas::setlinestyle(std::int32_t ai_handle, std::int16_t ai_width, bool ab_visible) {
    io_lines[ai_handle].ii_width = ai_width;
    io_lines[ai_handle].ib_visible = ab_visible;
    touch();
}

void uo_canvas::setsize(float ad_width, float ad_height) {
    id_width = ad_width;
    id_height = ad_height;
    touch();
}

bool uo_canvas::uf_takechanged() {
    const bool lb_was = ib_changed;
    ib_changed = false;
    return lb_was;
}

} // namespace flumo
