#pragma once
// An element's key as its collection keeps it. Nearly every key is a whole
// number written " N" (one blank, then N as std::to_string writes it): every
// key the program makes is, and so is every key of the files it writes.
// Such a key is kept as its number alone, 8 bytes where the text took 40;
// any other key (a hand-edited file's) is kept as text in the store's table
// of keys apart, by place.

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

namespace flumo {

struct uo_keycold {
    // uf_keynumber never gives the least 64-bit number, so it marks a key
    // that is not a whole number, and, kept here, a key kept apart.
    static constexpr std::int64_t gi_nonumber = std::numeric_limits<std::int64_t>::min();

    std::int64_t ii_plain = gi_nonumber; // the number of a key " N"
    bool uf_isplain() const { return ii_plain != gi_nonumber; }
};

// The keys of a store that are not " N", by place, with their whole number
// (gi_nonumber when they are none).
struct uo_keysapart {
    struct uo_text {
        std::string is_name;
        std::int64_t ii_number = uo_keycold::gi_nonumber;
    };
    std::unordered_map<std::uint32_t, uo_text> io_texts;
};

// The characters of " N" for ai_number into ac_text (room for 21); gives
// their count.
inline std::size_t uf_plainkeytext(std::int64_t ai_number, char* ac_text) {
    ac_text[0] = ' ';
    return static_cast<std::size_t>(std::to_chars(ac_text + 1, ac_text + 21, ai_number).ptr - ac_text);
}

// The number N when as_key is exactly " N", or gi_nonumber.
inline std::int64_t uf_plainkey(std::string_view as_key) {
    if (as_key.size() < 2 || as_key.size() > 21 || as_key[0] != ' ') {
        return uo_keycold::gi_nonumber;
    }
    std::int64_t li_number = 0;
    const auto lo_read = std::from_chars(as_key.data() + 1, as_key.data() + as_key.size(), li_number);
    if (lo_read.ec != std::errc() || lo_read.ptr != as_key.data() + as_key.size() ||
        li_number == uo_keycold::gi_nonumber) {
        return uo_keycold::gi_nonumber;
    }
    // Read back: no leading zero, plus sign or "-0" slips through.
    char lc_text[21];
    const std::size_t li_size = uf_plainkeytext(li_number, lc_text);
    return std::string_view(lc_text, li_size) == as_key ? li_number : uo_keycold::gi_nonumber;
}

// The key of the element at ai_place.
inline std::string uf_keytext(const uo_keycold& ao_key, const uo_keysapart& ao_apart,
                              std::uint32_t ai_place) {
    if (ao_key.uf_isplain()) {
        char lc_text[21];
        return std::string(lc_text, uf_plainkeytext(ao_key.ii_plain, lc_text));
    }
    const auto lo_at = ao_apart.io_texts.find(ai_place);
    return lo_at == ao_apart.io_texts.end() ? std::string() : lo_at->second.is_name;
}

// Whether that element's key is as_key, with no copy of either.
inline bool uf_keyis(const uo_keycold& ao_key, const uo_keysapart& ao_apart, std::uint32_t ai_place,
                     std::string_view as_key) {
    if (ao_key.uf_isplain()) {
        char lc_text[21];
        return std::string_view(lc_text, uf_plainkeytext(ao_key.ii_plain, lc_text)) == as_key;
    }
    const auto lo_at = ao_apart.io_texts.find(ai_place);
    return lo_at != ao_apart.io_texts.end() && lo_at->second.is_name == as_key;
}

// The key's whole number (see uf_keynumber), or gi_nonumber.
inline std::int64_t uf_keyvalue(const uo_keycold& ao_key, const uo_keysapart& ao_apart,
                                std::uint32_t ai_place) {
    if (ao_key.uf_isplain()) {
        return ao_key.ii_plain;
    }
    const auto lo_at = ao_apart.io_texts.find(ai_place);
    return lo_at == ao_apart.io_texts.end() ? uo_keycold::gi_nonumber : lo_at->second.ii_number;
}

} // namespace flumo
