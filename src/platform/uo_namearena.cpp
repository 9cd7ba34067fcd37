#include "platform/uo_namearena.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace flumo {

void uo_namearena::reserve(std::size_t ai_slots) { ia_places.reserve(ai_slots); }

uo_namearena::uo_place uo_namearena::uf_store(std::string_view as_name) {
    uo_place lo_at;
    if (as_name.size() <= gi_short) {
        if (!as_name.empty()) {
            std::memcpy(lo_at.ic_at, as_name.data(), as_name.size());
        }
        lo_at.ii_size = gi_inline | static_cast<std::uint32_t>(as_name.size());
        return lo_at;
    }
    if (as_name.size() >= gi_inline) {
        throw std::length_error("a name longer than a canvas keeps");
    }
    if (io_blocks.empty() || ii_used + as_name.size() > ii_room) {
        // A fresh block, twice the last one up to gi_block, so that a small
        // World's canvas keeps a few kilobytes; a name longer than that
        // takes a block of its own size. Its characters are left as they
        // are (no memory is touched before a name is copied there).
        const std::size_t li_next = io_blocks.empty() ? gi_first : std::min(gi_block, 2 * ii_room);
        ii_room = std::max(li_next, as_name.size());
        io_blocks.push_back(std::unique_ptr<char[]>(new char[ii_room]));
        ii_used = 0;
    }
    const auto li_block = static_cast<std::uint32_t>(io_blocks.size() - 1);
    const auto li_offset = static_cast<std::uint32_t>(ii_used);
    std::memcpy(lo_at.ic_at, &li_block, 4);
    std::memcpy(lo_at.ic_at + 4, &li_offset, 4);
    lo_at.ii_size = static_cast<std::uint32_t>(as_name.size());
    std::memcpy(io_blocks.back().get() + ii_used, as_name.data(), as_name.size());
    ii_used += as_name.size();
    ii_live += as_name.size();
    return lo_at;
}

void uo_namearena::set(std::size_t ai_slot, std::string_view as_name) {
    if (ai_slot == ia_places.size()) {
        ia_places.push_back(uf_store(as_name));
        return;
    }
    // Let go first: letting go may pack the blocks, which would leave a
    // name stored before it behind.
    drop(ai_slot);
    ia_places[ai_slot] = uf_store(as_name);
}

void uo_namearena::drop(std::size_t ai_slot) {
    uo_place& lo_at = ia_places[ai_slot];
    if (!(lo_at.ii_size & gi_inline)) {
        ii_dead += lo_at.ii_size;
        ii_live -= lo_at.ii_size;
    }
    lo_at = uo_place();
    // Packing costs a pass over the live names: only once the dead ones
    // are more than those, so that each character is moved a bounded
    // number of times.
    if (ii_dead > gi_block && ii_dead > ii_live) {
        pack();
    }
}

void uo_namearena::pack() {
    uo_namearena lo_packed;
    lo_packed.ia_places.reserve(ia_places.size());
    for (std::size_t li = 0; li < ia_places.size(); ++li) {
        lo_packed.ia_places.push_back(lo_packed.uf_store(uf_name(li)));
    }
    *this = std::move(lo_packed);
}

void uo_namearena::clear() { *this = uo_namearena(); }

} // namespace flumo
