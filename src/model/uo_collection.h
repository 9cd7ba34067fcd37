#pragma once
// The keyed, insertion-ordered store behind masses and springs.
//
// Elements are records in a store (model/uo_store.h) at place numbers that
// follow insertion order; a walk goes through the places in order. A
// deleted element leaves its place empty (a hole) and its record where it
// was, so an enumeration that deletes the element it returned last simply
// goes on with the next place, and a handle held to a deleted element stays
// valid (its picture is gone, so it no longer touches the canvas). Holes
// are not reused by new elements, which always go after the last place;
// Add variants taking a place put an element back into a hole. When the
// collection has emptied and nothing else holds its store, the next add
// starts again from place 0.
//
// Handles (std::shared_ptr) share the ownership of the whole store: a held
// handle keeps every record of its collection alive, never a single one.
//
// Lookup by key reads the place off a key " p" while every key present is
// one for its own place p (keys made in order, or a file's written so);
// after that, an open-addressing hash table of places. The key is kept
// once, in the element's cold record.
//
// Keys the collection makes are a whole number with one leading blank
// (" 0", " 1", ...), one above the greatest key present. Keys that are not a
// whole number (hand-edited files) play no part in that; numbers are compared
// as 64-bit integers, so a made key never collides with one present.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/uo_key.h"
#include "model/uo_store.h"

namespace flumo {

// A key read as a whole number, blanks around it ignored; empty when it is
// not one (or does not fit 64 bits).
std::optional<std::int64_t> uf_keynumber(const std::string& as_key);

// The places of a collection by key: linear probing over a power-of-two
// table, each entry a place number and 32 bits of the key's hash, so a
// probe reads the key string (in the element's record, usually far away in
// memory) only when those bits match; deleted entries are marked. S is the
// store.
class uo_keyindex {
public:
    static constexpr std::uint32_t gi_empty = 0xFFFFFFFFu;
    static constexpr std::uint32_t gi_deleted = 0xFFFFFFFEu;

    template <class S> std::uint32_t uf_find(const S& ao_store, std::string_view as_key) const;
    // The key must be absent.
    template <class S> void insert(const S& ao_store, std::string_view as_key,
                                   std::uint32_t ai_place);
    template <class S> void erase(const S& ao_store, std::string_view as_key);
    // Room for ai_count keys without growing.
    template <class S> void reserve(const S& ao_store, std::size_t ai_count);
    void clear() {
        ia_slots.clear();
        ii_used = 0;
        ii_deleted = 0;
    }
    // Work done so far, for tests of what a load costs: slots looked at by
    // finds, inserts and erases, and key strings read.
    std::size_t uf_probes() const { return ii_probes; }
    std::size_t uf_keyreads() const { return ii_keyreads; }

private:
    struct uo_slot {
        std::uint32_t ii_place = gi_empty;
        std::uint32_t ii_hash = 0; // the key's hash, which also gives the home slot
    };
    template <class S> void rehash(const S& ao_store, std::size_t ai_capacity);
    template <class S> bool uf_is(const S& ao_store, const uo_slot& ao_slot, std::uint32_t ai_hash,
                                  std::string_view as_key) const;
    std::vector<uo_slot> ia_slots;
    std::size_t ii_used = 0;    // live entries
    std::size_t ii_deleted = 0; // deleted marks
    mutable std::size_t ii_probes = 0;
    mutable std::size_t ii_keyreads = 0;
};

template <class T> class uo_collection {
public:
    using pointer = std::shared_ptr<T>;
    using storage = typename T::store_type;

    // Walks the elements in insertion order. Deleting the element it gave
    // last is allowed; the walk then goes on with the one after it. The
    // walk holds the element it gave, and with it the store.
    class iterator {
    public:
        iterator(std::shared_ptr<storage> ao_store, std::uint32_t ai_at)
            : io_store(std::move(ao_store)), ii_at(ai_at) {
            skip();
        }
        const pointer& operator*() const { return io_current; }
        iterator& operator++() {
            ++ii_at;
            skip();
            return *this;
        }
        bool operator!=(const iterator& ao_other) const {
            // The end is wherever the places end now.
            return uf_live() != ao_other.uf_live() || (uf_live() && ii_at != ao_other.ii_at);
        }

    private:
        bool uf_live() const { return io_store && ii_at < io_store->uf_size(); }
        void skip() {
            if (!io_store) {
                return;
            }
            while (ii_at < io_store->uf_size() && !io_store->hot(ii_at).ib_live) {
                ++ii_at;
            }
            if (ii_at < io_store->uf_size()) {
                io_current = pointer(io_store, &io_store->hot(ii_at));
            } else {
                io_current.reset();
            }
        }
        std::shared_ptr<storage> io_store;
        std::uint32_t ii_at;
        pointer io_current;
    };

    uo_collection() : io_store(std::make_shared<storage>()) {}
    uo_collection(const uo_collection&) = delete;
    uo_collection& operator=(const uo_collection&) = delete;

    iterator begin() const { return iterator(io_store, 0); }
    iterator end() const { return iterator(nullptr, gi_noplace); }
    // The enumeration; every walk over all elements uses it.
    const uo_collection& NewEnum() const { return *this; }

    std::int32_t Count() const { return static_cast<std::int32_t>(ii_live); }

    // The element under the key, or null when no element has it.
    pointer Item(const std::string& as_key) const {
        const std::uint32_t li_place = uf_placeof(as_key);
        return li_place == gi_noplace ? nullptr : uf_handle(li_place);
    }

    // The element at a walk place, or null for a hole or a place past the end.
    pointer uf_at(std::uint32_t ai_place) const {
        return ai_place < io_store->uf_size() && io_store->hot(ai_place).ib_live
                   ? uf_handle(ai_place)
                   : nullptr;
    }
    // Number of places, holes included: one past the last place used.
    std::uint32_t uf_places() const { return io_store->uf_size(); }

    // Takes the element's picture off the canvas (uf_destroy) and drops it,
    // leaving a hole at its place. Absent keys are ignored. A mass's springs
    // are the caller's business.
    void Delete(const std::string& as_index);

    // Key of the element with the numerically greatest key (the earlier one
    // on a tie), or "-1" when there is none.
    std::string uf_getmax() const;

    // The store, for the step's loops over the records.
    storage& uf_store() const { return *io_store; }

    // Calls af(element) for every element in walk order, holding no handle
    // (a walk for copying numbers out; af must not add or delete).
    template <class F> void uf_each(F af) const {
        const std::uint32_t li_size = io_store->uf_size();
        for (std::uint32_t li = 0; li < li_size; ++li) {
            const T& lo_element = io_store->hot(li);
            if (lo_element.ib_live) {
                af(lo_element);
            }
        }
    }

    // The same for the places ai_first up to ai_end (clamped to the walk's
    // length): walks of parts apart, on threads of their own if need be.
    template <class F> void uf_eachin(std::uint32_t ai_first, std::uint32_t ai_end, F af) const {
        const std::uint32_t li_end = std::min(ai_end, io_store->uf_size());
        for (std::uint32_t li = ai_first; li < li_end; ++li) {
            const T& lo_element = io_store->hot(li);
            if (lo_element.ib_live) {
                af(lo_element);
            }
        }
    }

    // Which elements, under which keys and in which order, the collection
    // holds: a number that changes whenever an element comes or goes, never
    // the same for two states of any two collections of the process.
    std::uint64_t uf_version() const { return ii_version; }

    // Room for ai_count elements in the key index, so that a load of that
    // many does not grow it step by step (made once the index is needed).
    void reserve(std::size_t ai_count);
    // The key index's work so far (see uo_keyindex): slots looked at and
    // key strings read.
    std::size_t uf_probes() const { return io_index.uf_probes(); }
    std::size_t uf_keyreads() const { return io_index.uf_keyreads(); }

protected:
    pointer uf_handle(std::uint32_t ai_place) const {
        return pointer(io_store, &io_store->hot(ai_place));
    }

    // The key a new element gets.
    std::string uf_makekey() const;
    // The place of the element under as_key, or gi_noplace.
    std::uint32_t uf_placeof(std::string_view as_key) const {
        if (!ib_keysbyplace) {
            return io_index.uf_find(*io_store, as_key);
        }
        const std::int64_t li_place = uf_plainkey(as_key);
        return li_place >= 0 && li_place < std::int64_t{io_store->uf_size()} &&
                       io_store->hot(static_cast<std::uint32_t>(li_place)).ib_live
                   ? static_cast<std::uint32_t>(li_place)
                   : gi_noplace;
    }
    // The whole number of the key at ai_place, or uo_keycold::gi_nonumber.
    std::int64_t uf_keynumberat(std::uint32_t ai_place) const {
        return uf_keyvalue(io_store->cold(ai_place).io_key, io_store->io_keysapart, ai_place);
    }

    // A place for a new element under as_key: the next place after the
    // last, or ai_place when it is a hole or past the end. gi_noplace when
    // the key is present or ai_place holds an element. The record there is
    // reset; nothing is stored until store().
    std::uint32_t uf_reserve(const std::string& as_key, std::uint32_t ai_place = gi_noplace);
    // Enters the element built at a reserved place under its key.
    void store(const std::string& as_key, std::uint32_t ai_place);
    // Takes the element out of the walk and the index; its record stays.
    // False if the key is absent.
    bool take(const std::string& as_key);

    std::shared_ptr<storage> io_store;

private:
    // Emptied and no handle left: the next element starts afresh from
    // place 0.
    void restart() {
        if (ii_live == 0 && io_store->uf_size() > 0 && io_store.use_count() == 1) {
            io_store = std::make_shared<storage>();
            io_index.clear();
            ib_keysbyplace = true;
            ii_indexroom = 0;
        }
    }

    // A fresh number from the process-wide count for uf_version.
    static std::uint64_t uf_nextversion();

    // Enters a stored element's key where uf_placeof finds it.
    void index(const std::string& as_key, std::uint32_t ai_place);

    // While set, every key present is " p" with p its place, as when the
    // collection made every key or a file held them so, and io_index is
    // empty: a key's place is read off the key, and the index costs no
    // memory. The first element that breaks this fills the index.
    bool ib_keysbyplace = true;
    std::size_t ii_indexroom = 0; // the room asked for the index meanwhile
    uo_keyindex io_index;
    std::uint32_t ii_live = 0;
    std::uint64_t ii_version = uf_nextversion();
    // Greatest numeric key present; stale after that key's element went,
    // until the next uf_makekey looks again.
    mutable std::int64_t ii_maxkey = 0;
    mutable bool ib_hasmax = false;
    mutable bool ib_maxstale = false;
};

} // namespace flumo
