/*
 * Gathers a file's bytes in a reserved address range, making blocks usable ahead of the data and
 * discarding them behind the reader. Once that range is refused or outgrown, a string holds
 * everything instead. Appending must finish before donebelow starts, since a later spill would
 * copy discarded blocks.
 */
#include "world/uo_inputbytes.h"

#include <algorithm>
#include <cstring>

#include "model/uo_reserved.h"

namespace flumo {

uo_inputbytes::uo_inputbytes(std::size_t ai_expected) {
    // Address space only: twice the file, and a block or more beyond it.
    const std::size_t li_room = (2 * ai_expected / gi_block + 2) * gi_block;
    // A 20 MiB file reserves 64 MiB.
    ip_room = static_cast<char*>(uf_reserveaddresses(li_room));
    ii_room = ip_room ? li_room : 0;
    ib_spilled = !ip_room;
}

uo_inputbytes::~uo_inputbytes() {
    if (ip_room) {
        releaseaddresses(ip_room, ii_room);
    }
}

void uo_inputbytes::append(const char* aa_bytes, std::size_t ai_size) {
    if (!ib_spilled && ii_size + ai_size > ii_room) {
        // Outgrown: from here on an ordinary string holds every byte.
        is_spilled.reserve(ii_size + ai_size);
        is_spilled.assign(ip_room, ii_size);
        releaseaddresses(ip_room, ii_room);
        ip_room = nullptr;
        ii_room = 0;
        ib_spilled = true;
    }
    if (ib_spilled) {
        is_spilled.append(aa_bytes, ai_size);
        return;
    }
    if (ii_size + ai_size > ii_usable) {
        // Whole blocks, capped at the room: 20 MiB held makes 32 MiB usable.
        const std::size_t li_to = std::min(ii_room, (ii_size + ai_size) / gi_block * gi_block + gi_block);
        commitaddresses(ip_room + ii_usable, li_to - ii_usable);
        ii_usable = li_to;
    }
    std::memcpy(ip_room + ii_size, aa_bytes, ai_size);
    ii_size += ai_size;
}

std::string_view uo_inputbytes::uf_bytes() const {
    return ib_spilled ? std::string_view(is_spilled) : std::string_view(ip_room, ii_size);
}

void uo_inputbytes::donebelow(std::size_t ai_offset) {
    if (ib_spilled) {
        return;
    }
    // Rounded down to keep a partly read block: offset 40 MiB gives back 32 MiB.
    const std::size_t li_to = std::min(ai_offset, ii_size) / gi_block * gi_block;
    if (li_to > ii_given) {
        discardaddresses(ip_room + ii_given, li_to - ii_given);
        ii_given = li_to;
    }
}

} // namespace flumo
