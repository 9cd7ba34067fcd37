#pragma once
// The hash of an object name or element key for the open-addressing tables
// of the canvas and the collections.
//
// Names are mostly a letter or a blank followed by a whole number that
// counts up as elements are made ("m17", " 17"). Such a name hashes to its
// number's low 2 bits XOR a mix of the rest of the number and the leading
// character: four names made one after another share half a cache line of
// 8-byte slots, so building or looking up a World in file order misses the
// cache about once per four names instead of once per name, while the
// groups of four still spread at random over the whole table (larger
// groups pile up where two of them meet and make long probes).
// Anything else takes the standard library's string hash.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace flumo {

inline std::uint32_t uf_namehash(std::string_view as_name) {
    std::size_t li_digits = as_name.size();
    std::uint64_t li_number = 0;
    const bool lb_prefixed = !as_name.empty() && (as_name[0] < '0' || as_name[0] > '9');
    std::size_t li = lb_prefixed ? 1 : 0;
    li_digits -= li;
    if (li_digits >= 1 && li_digits <= 18) {
        for (; li < as_name.size(); ++li) {
            const char lc = as_name[li];
            if (lc < '0' || lc > '9') {
                break;
            }
            li_number = li_number * 10 + static_cast<std::uint64_t>(lc - '0');
        }
    }
    if (li_digits < 1 || li_digits > 18 || li != as_name.size()) {
        const std::uint64_t li_hash = std::hash<std::string_view>{}(as_name);
        return static_cast<std::uint32_t>(li_hash ^ (li_hash >> 32));
    }
    const std::uint64_t li_first = lb_prefixed ? static_cast<unsigned char>(as_name[0]) + 1u : 0u;
    // The finaliser of SplitMix64 over the number's high part and the first
    // character.
    std::uint64_t li_mix = (li_number >> 2) ^ (li_first << 56);
    li_mix = (li_mix ^ (li_mix >> 30)) * 0xBF58476D1CE4E5B9ull;
    li_mix = (li_mix ^ (li_mix >> 27)) * 0x94D049BB133111EBull;
    li_mix ^= li_mix >> 31;
    return static_cast<std::uint32_t>((li_number & 0x3u) ^ li_mix);
}

// The open-addressing tables of names keyed by uf_namehash share their
// geometry: ai_size slots, a multiple of four of any size, so that a table
// need not round up to a power of two.
//
// Where the search for a hash starts: its group of four slots from the
// hash's high 30 bits, scaled to the table, and its slot in the group from
// the low 2, so that names made one after another share a group.
inline std::size_t uf_namehome(std::uint32_t ai_hash, std::size_t ai_size) {
    const std::uint64_t li_groups = ai_size / 4;
    return static_cast<std::size_t>(((std::uint64_t{ai_hash >> 2} * li_groups) >> 30) * 4 +
                                    (ai_hash & 3u));
}

// The slot a search looks at after ai_slot.
inline std::size_t uf_nameprobe(std::size_t ai_slot, std::size_t ai_size) {
    return ai_slot + 1 == ai_size ? 0 : ai_slot + 1;
}

// The slots for ai_names names at most ai_percent % of them taken: a
// multiple of four, at least 16.
inline std::size_t uf_nameslots(std::size_t ai_names, std::size_t ai_percent) {
    const std::size_t li_slots = (ai_names * 100 + ai_percent - 1) / ai_percent;
    return std::max<std::size_t>(16, (li_slots + 3) / 4 * 4);
}

// A table grows when more than 70 % of its slots are taken, deleted marks
// included, so probes stay short and an empty slot always ends a search;
// it grows to 50 % taken, and a reserve makes room for 60 %.
inline constexpr std::size_t gi_namesfull = 70;
inline constexpr std::size_t gi_namesgrown = 50;
inline constexpr std::size_t gi_namesreserved = 60;

} // namespace flumo
