/*
 * Keeps elements at numbered places of a store and finds them by key. A new element passes through
 * uf_reserve, which checks the key and prepares a record, then creation by the caller, then store,
 * which marks it live and indexes its key. take undoes store but leaves the record, so the place
 * becomes a hole that can be filled again. The index is a hash table of places and hashes, and is
 * bypassed while each key is just the text of its own place. The greatest numeric key is cached
 * for uf_makekey.
 */
#include "model/uo_collection.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <limits>

#include "model/uo_mass.h"
#include "model/uo_spring.h"
#include "platform/namehash.h"

namespace flumo {

// Reads blanks, an optional sign and digits: " 12" gives 12 and "-3" gives -3, while "1 2", a lone
// sign and a key of blanks give no number.
std::optional<std::int64_t> uf_keynumber(const std::string& as_key) {
    std::size_t li_at = as_key.find_first_not_of(' ');
    const std::size_t li_end = as_key.find_last_not_of(' ');
    if (li_at == std::string::npos) {
        return std::nullopt;
    }
    bool lb_negative = false;
    if (as_key[li_at] == '+' || as_key[li_at] == '-') {
        lb_negative = as_key[li_at] == '-';
        ++li_at;
    }
    if (li_at > li_end) {
        return std::nullopt;
    }
    // Every number up to the 64-bit limit counts, so that the key made one
    // above an 18-digit key is itself read as a number and not made twice.
    constexpr std::int64_t li_limit = std::numeric_limits<std::int64_t>::max();
    std::int64_t li_value = 0;
    for (std::size_t li = li_at; li <= li_end; ++li) {
        const auto lc = static_cast<unsigned char>(as_key[li]);
        if (!std::isdigit(lc)) {
            return std::nullopt;
        }
        const int li_digit = lc - '0';
        // Tested before multiplying, so that neither the product nor the sum can overflow. At
        // 922337203685477580 a further digit 7 just reaches the limit and passes, while for 8 the
        // quotient is one less and the key is no number.
        if (li_value > (li_limit - li_digit) / 10) {
            return std::nullopt;
        }
        li_value = li_value * 10 + li_digit;
    }
    return lb_negative ? -li_value : li_value;
}

// ---- key index ---------------------------------------------------------------

namespace {

// 32 bits of the key's hash: a slot keeps them, and they also give its
// home position, so growing the table reads no key.
std::uint32_t uf_hash(std::string_view as_key) { return uf_namehash(as_key); }

} // namespace

// The hash is compared first, so the key's text is read only when all 32 bits agree. A deleted
// slot has to be ruled out before its place is used to reach a record.
template <class S>
bool uo_keyindex::uf_is(const S& ao_store, const uo_slot& ao_slot, std::uint32_t ai_hash,
                        std::string_view as_key) const {
    if (ao_slot.ii_place == gi_deleted || ao_slot.ii_hash != ai_hash) {
        return false;
    }
    ++ii_keyreads;
    return uf_keyis(ao_store.cold(ao_slot.ii_place).io_key, ao_store.io_keysapart, ao_slot.ii_place,
                    as_key);
}

// Ends at the key or at the first empty slot, so the table must keep an empty one; the fill limit
// in insert is there for that. Deleted slots are stepped over, because the key may have been
// placed beyond them.
template <class S>
std::uint32_t uo_keyindex::uf_find(const S& ao_store, std::string_view as_key) const {
    if (ia_slots.empty()) {
        return gi_noplace;
    }
    const std::uint32_t li_hash = uf_hash(as_key);
    const std::size_t li_size = ia_slots.size();
    for (std::size_t li = uf_namehome(li_hash, li_size);; li = uf_nameprobe(li, li_size)) {
        ++ii_probes;
        const uo_slot& lo_slot = ia_slots[li];
        if (lo_slot.ii_place == gi_empty) {
            return gi_noplace;
        }
        if (uf_is(ao_store, lo_slot, li_hash, as_key)) {
            return lo_slot.ii_place;
        }
    }
}

// Does not look for the key first: the caller must know it is absent, as uf_reserve checks.
// Deleted slots count towards the fill because they lengthen searches as used ones do, but the new
// size is worked out from the used ones alone, since rehash drops the deleted.
template <class S>
void uo_keyindex::insert(const S& ao_store, std::string_view as_key, std::uint32_t ai_place) {
    if ((ii_used + ii_deleted + 1) * 100 > ia_slots.size() * gi_namesfull) {
        rehash(ao_store, uf_nameslots(ii_used + 1, gi_namesgrown));
    }
    const std::uint32_t li_hash = uf_hash(as_key);
    const std::size_t li_size = ia_slots.size();
    std::size_t li = uf_namehome(li_hash, li_size);
    ++ii_probes;
    while (ia_slots[li].ii_place != gi_empty && ia_slots[li].ii_place != gi_deleted) {
        li = uf_nameprobe(li, li_size);
        ++ii_probes;
    }
    if (ia_slots[li].ii_place == gi_deleted) {
        --ii_deleted;
    }
    ia_slots[li] = {ai_place, li_hash};
    ++ii_used;
}

template <class S> void uo_keyindex::erase(const S& ao_store, std::string_view as_key) {
    if (ia_slots.empty()) {
        return;
    }
    const std::uint32_t li_hash = uf_hash(as_key);
    const std::size_t li_size = ia_slots.size();
    for (std::size_t li = uf_namehome(li_hash, li_size);; li = uf_nameprobe(li, li_size)) {
        ++ii_probes;
        uo_slot& lo_slot = ia_slots[li];
        if (lo_slot.ii_place == gi_empty) {
            return;
        }
        if (uf_is(ao_store, lo_slot, li_hash, as_key)) {
            // Marked deleted and not empty: an empty slot here would end the search for keys that
            // were placed further along the same path.
            lo_slot.ii_place = gi_deleted;
            --ii_used;
            ++ii_deleted;
            return;
        }
    }
}

template <class S> void uo_keyindex::reserve(const S& ao_store, std::size_t ai_count) {
    const std::size_t li_capacity = uf_nameslots(ai_count + 1, gi_namesreserved);
    if (li_capacity > ia_slots.size()) {
        rehash(ao_store, li_capacity);
    }
}

template <class S> void uo_keyindex::rehash(const S&, std::size_t ai_capacity) {
    std::vector<uo_slot> la_old(ai_capacity);
    // After the swap la_old holds the former slots and ia_slots the fresh ones, which must start
    // out as gi_empty for the loop below to find room.
    la_old.swap(ia_slots);
    const std::size_t li_size = ia_slots.size();
    for (const uo_slot& lo_slot : la_old) {
        if (lo_slot.ii_place == gi_empty || lo_slot.ii_place == gi_deleted) {
            continue;
        }
        std::size_t li = uf_namehome(lo_slot.ii_hash, li_size);
        while (ia_slots[li].ii_place != gi_empty) {
            li = uf_nameprobe(li, li_size);
        }
        ia_slots[li] = lo_slot;
    }
    // ii_used stays as it is, since each used slot was carried over.
    ii_deleted = 0;
}

// ---- collection --------------------------------------------------------------

template <class T> void uo_collection<T>::Delete(const std::string& as_index) {
    const std::uint32_t li_place = uf_placeof(as_index);
    if (li_place == gi_noplace) {
        return;
    }
    io_store->hot(li_place).uf_destroy();
    // Needs the key still present, and frees only the entry; the record stays behind as a hole.
    take(as_index);
}

template <class T> void uo_collection<T>::reserve(std::size_t ai_count) {
    restart();
    if (ib_keysbyplace) {
        // No index is needed yet, so the wish is only remembered; index honours it if the table
        // has to be built.
        ii_indexroom = std::max(ii_indexroom, ai_count);
    } else {
        io_index.reserve(*io_store, ai_count);
    }
}

template <class T> void uo_collection<T>::index(const std::string& as_key, std::uint32_t ai_place) {
    if (ib_keysbyplace) {
        // Key " 5" at place 5 needs no entry, as the place follows from the key. Key " 7" at place
        // 5 ends this mode for the whole collection.
        if (uf_plainkey(as_key) == std::int64_t{ai_place}) {
            return;
        }
        // Every key present so far is " p": they go into the index first.
        ib_keysbyplace = false;
        io_index.reserve(*io_store, std::max<std::size_t>(ii_indexroom, ii_live));
        char lc_key[21];
        for (std::uint32_t li = 0; li < io_store->uf_size(); ++li) {
            // store has already marked the new element live, but its key is not the text of its
            // place, so it is left out here and inserted under its real key below.
            if (li != ai_place && io_store->hot(li).ib_live) {
                io_index.insert(*io_store, std::string_view(lc_key, uf_plainkeytext(li, lc_key)),
                                li);
            }
        }
    }
    io_index.insert(*io_store, as_key, ai_place);
}

// Gives the key's text as stored, or "-1" when no key is a number of zero or more. Of equal
// numbers, such as " 5" and "05", the one at the lowest place wins.
template <class T> std::string uo_collection<T>::uf_getmax() const {
    std::string ls_max = "-1";
    std::int64_t li_max = -1;
    for (std::uint32_t li = 0; li < io_store->uf_size(); ++li) {
        if (!io_store->hot(li).ib_live) {
            continue;
        }
        const std::int64_t li_number = uf_keynumberat(li);
        if (li_number != uo_keycold::gi_nonumber && li_number > li_max) {
            li_max = li_number;
            ls_max = uf_keytext(io_store->cold(li).io_key, io_store->io_keysapart, li);
        }
    }
    return ls_max;
}

template <class T> std::string uo_collection<T>::uf_makekey() const {
    // The scan is put off until a key is wanted, so deleting many elements from the greatest down
    // costs one scan and not one for each.
    if (ib_maxstale) {
        ib_hasmax = false;
        for (std::uint32_t li = 0; li < io_store->uf_size(); ++li) {
            const std::int64_t li_number = uf_keynumberat(li);
            if (io_store->hot(li).ib_live && li_number != uo_keycold::gi_nonumber &&
                (!ib_hasmax || li_number > ii_maxkey)) {
                ii_maxkey = li_number;
                ib_hasmax = true;
            }
        }
        ib_maxstale = false;
    }
    // One above the greatest numeric key present, or 0.
    std::int64_t li_next = 0;
    // Keys " 3" and " 9" give " 10"; with only negative numbers or none, the result is " 0".
    if (ib_hasmax && ii_maxkey >= 0) {
        if (ii_maxkey < std::numeric_limits<std::int64_t>::max()) {
            li_next = ii_maxkey + 1;
        } else {
            // Nothing above the greatest fits (a hand-edited key): the least
            // whole number not present, which no key present can equal.
            std::vector<std::int64_t> la_numbers;
            for (std::uint32_t li = 0; li < io_store->uf_size(); ++li) {
                const std::int64_t li_number = uf_keynumberat(li);
                if (io_store->hot(li).ib_live && li_number != uo_keycold::gi_nonumber &&
                    li_number >= 0) {
                    la_numbers.push_back(li_number);
                }
            }
            // The walk relies on ascending order. For 0, 1, 1, 3 and the limit, li_next rises to
            // 2, the second 1 matches neither branch, and 3 ends the search, giving " 2".
            std::sort(la_numbers.begin(), la_numbers.end());
            for (const std::int64_t li_number : la_numbers) {
                if (li_number == li_next) {
                    ++li_next;
                } else if (li_number > li_next) {
                    break;
                }
            }
        }
    }
    std::string ls_key(1, ' ');
    ls_key += std::to_string(li_next);
    return ls_key;
}

// Hands out a blank record that is not yet live, or gi_noplace when the key is present or the
// place is held. The caller must follow with store, or cut the store back if creation fails.
template <class T>
std::uint32_t uo_collection<T>::uf_reserve(const std::string& as_key, std::uint32_t ai_place) {
    if (uf_placeof(as_key) != gi_noplace) {
        return gi_noplace;
    }
    restart();
    std::uint32_t li_place = ai_place;
    if (li_place == gi_noplace) {
        li_place = io_store->uf_size();
    } else if (li_place < io_store->uf_size() && io_store->hot(li_place).ib_live) {
        return gi_noplace;
    }
    if (li_place == gi_noplace) {
        return gi_noplace; // every place number used
    }
    io_store->grow(li_place + 1);
    T& lo_record = io_store->hot(li_place);
    // A hole still carries the data of the element that left it, so each part of the record is
    // reset.
    lo_record = T{};
    lo_record.io_store = io_store.get();
    lo_record.ii_place = li_place;
    io_store->warm(li_place) = {};
    io_store->extra(li_place) = {};
    io_store->extra2(li_place) = {};
    io_store->extra3(li_place) = {};
    auto& lo_cold = io_store->cold(li_place);
    lo_cold = {};
    lo_cold.io_key.ii_plain = uf_plainkey(as_key);
    if (lo_cold.io_key.uf_isplain()) {
        // A former element at this place may have left a text of its own, which must not outlive
        // it once the key is plain.
        io_store->io_keysapart.io_texts.erase(li_place);
    } else {
        const auto lo_number = uf_keynumber(as_key);
        io_store->io_keysapart.io_texts[li_place] = {
            as_key, lo_number ? *lo_number : uo_keycold::gi_nonumber};
    }
    return li_place;
}

// The count is shared by all collections of one element type, so no two changes among them get the
// same version, even from different threads.
template <class T> std::uint64_t uo_collection<T>::uf_nextversion() {
    static std::atomic<std::uint64_t> lo_count{0};
    return ++lo_count;
}

template <class T> void uo_collection<T>::store(const std::string& as_key, std::uint32_t ai_place) {
    ii_version = uf_nextversion();
    io_store->hot(ai_place).ib_live = true;
    io_store->uf_setlive(ai_place, true);
    index(as_key, ai_place);
    ++ii_live;
    const std::int64_t li_number = uf_keynumberat(ai_place);
    // While the maximum is stale, ii_maxkey still holds the number taken out. After 9 is taken,
    // storing 12 settles the maximum without a scan, while storing 7 leaves it stale.
    if (li_number != uo_keycold::gi_nonumber && (!ib_hasmax || li_number > ii_maxkey)) {
        // Above the greatest there was, so above the greatest there is.
        ii_maxkey = li_number;
        ib_hasmax = true;
        ib_maxstale = false;
    }
}

template <class T> bool uo_collection<T>::take(const std::string& as_key) {
    const std::uint32_t li_place = uf_placeof(as_key);
    if (li_place == gi_noplace) {
        return false;
    }
    if (!ib_keysbyplace) {
        io_index.erase(*io_store, as_key);
    }
    ii_version = uf_nextversion();
    io_store->hot(li_place).ib_live = false;
    io_store->uf_setlive(li_place, false);
    --ii_live;
    const std::int64_t li_number = uf_keynumberat(li_place);
    // With nothing left there is nothing to scan, and the next made key is " 0" again.
    if (ii_live == 0) {
        ib_hasmax = false;
        ib_maxstale = false;
    } else if (li_number != uo_keycold::gi_nonumber && ib_hasmax && li_number == ii_maxkey) {
        // The next greatest is not known from here, and an equal number such as "09" beside " 9"
        // may remain, so uf_makekey has to look again.
        ib_maxstale = true;
    }
    return true;
}

// The members defined in this file exist only for the types named here, matching the extern
// declarations in the headers; another element type needs its own line.
template class uo_collection<uo_mass>;
template class uo_collection<uo_spring>;

} // namespace flumo
