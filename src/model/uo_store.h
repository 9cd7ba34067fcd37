#pragma once
// The storage behind a collection: element records in chunks of gi_chunk,
// one place number per element, places in walk order. A chunk never moves,
// so a record's address is stable for the store's life and a handle to an
// element is a plain pointer into it (shared with the store's own
// ownership: a handle keeps the whole store alive, never a single record).
// The hot records of all chunks lie one after another at one reserved range
// of addresses (model/uo_reserved.h), so the step finds record n at
// uf_hotbase() + n.
//
// Arrays per chunk, by what touches them:
//   hot   (T) the element's own record, which handles point to;
//   warm  (W) what the redraw after a step reads;
//   cold  (C) names and the other bookkeeping;
//   extra (X) step fields kept apart from the record (springs' K);
//   extra2 (Y), extra3 (Z) more of them (springs' ends, rest lengths),
//              so a loop reads, and dirties, only the lines it needs.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/uo_reserved.h"

namespace flumo {

// A place number that names no place: a spring's end that was let go of.
inline constexpr std::uint32_t gi_noplace = 0xFFFFFFFFu;

struct uo_noextra {};

template <class T, class W, class C, class X = uo_noextra, class Y = uo_noextra,
          class Z = uo_noextra>
class uo_store {
public:
    static constexpr std::uint32_t gi_bits = 10;
    static constexpr std::uint32_t gi_chunk = 1u << gi_bits;
    static constexpr std::uint32_t gi_mask = gi_chunk - 1;
    // Places a store can hold at most: the address space its hot records
    // reserve (1 GiB for 16 million masses; less where the system grants
    // less).
    static constexpr std::size_t gi_most = std::size_t{1} << 24;

    uo_store() = default;
    uo_store(const uo_store&) = delete;
    uo_store& operator=(const uo_store&) = delete;

    T& hot(std::uint32_t ai_place) { return io_hot.data()[ai_place]; }
    const T& hot(std::uint32_t ai_place) const { return io_hot.data()[ai_place]; }
    // Record 0; record n is at uf_hotbase() + n (null before the first grow).
    T* uf_hotbase() const { return io_hot.data(); }
    W& warm(std::uint32_t ai_place) { return io_warm.at(ai_place); }
    const W& warm(std::uint32_t ai_place) const { return io_warm.at(ai_place); }
    X& extra(std::uint32_t ai_place) { return io_extra.at(ai_place); }
    const X& extra(std::uint32_t ai_place) const { return io_extra.at(ai_place); }
    Y& extra2(std::uint32_t ai_place) { return io_extra2.at(ai_place); }
    const Y& extra2(std::uint32_t ai_place) const { return io_extra2.at(ai_place); }
    Z& extra3(std::uint32_t ai_place) { return io_extra3.at(ai_place); }
    const Z& extra3(std::uint32_t ai_place) const { return io_extra3.at(ai_place); }
    C& cold(std::uint32_t ai_place) { return io_cold.at(ai_place); }
    const C& cold(std::uint32_t ai_place) const { return io_cold.at(ai_place); }

    // Places in use, holes included: the length of a walk.
    std::uint32_t uf_size() const { return ii_size; }

    // First record of each chunk, for loops that walk the records directly.
    T* const* uf_hotchunks() const { return ia_hot.data(); }
    W* const* uf_warmchunks() const { return io_warm.uf_chunks(); }
    X* const* uf_extrachunks() const { return io_extra.uf_chunks(); }
    Y* const* uf_extra2chunks() const { return io_extra2.uf_chunks(); }
    Z* const* uf_extra3chunks() const { return io_extra3.uf_chunks(); }

    // Makes places below ai_size usable; the new ones are default records
    // (holes).
    void grow(std::uint32_t ai_size) {
        while (ia_hot.size() * gi_chunk < ai_size) {
            io_hot.grow((ia_hot.size() + 1) * gi_chunk);
            ia_hot.push_back(io_hot.data() + (ia_hot.size() * gi_chunk));
            io_warm.addchunk();
            io_cold.addchunk();
            io_extra.addchunk();
            io_extra2.addchunk();
            io_extra3.addchunk();
        }
        if (ai_size > ii_size) {
            ii_size = ai_size;
        }
    }

    // Told when an element enters or leaves the walk; a store that mirrors
    // the live flag elsewhere hides this.
    void uf_setlive(std::uint32_t, bool) {}

    // Gives back trailing places (their records stay allocated).
    void truncate(std::uint32_t ai_size) {
        if (ai_size < ii_size) {
            ii_size = ai_size;
        }
    }

    // Frees every record; only for a store no handle points into.
    void clear() {
        io_hot.clear();
        ia_hot.clear();
        io_warm.clear();
        io_cold.clear();
        io_extra.clear();
        io_extra2.clear();
        io_extra3.clear();
        ii_size = 0;
    }

private:
    // One array of A per chunk, found by place.
    template <class A> class uo_chunks {
    public:
        A& at(std::uint32_t ai_place) { return *(ia_first[ai_place >> gi_bits] + (ai_place & gi_mask)); }
        const A& at(std::uint32_t ai_place) const {
            return *(ia_first[ai_place >> gi_bits] + (ai_place & gi_mask));
        }
        A* const* uf_chunks() const { return ia_first.data(); }
        void addchunk() {
            io_owned.push_back(std::make_unique<A[]>(gi_chunk));
            ia_first.push_back(io_owned.back().get());
        }
        void clear() {
            io_owned.clear();
            ia_first.clear();
        }

    private:
        std::vector<std::unique_ptr<A[]>> io_owned;
        std::vector<A*> ia_first; // each chunk's first record, for the hot loops
    };

    uo_reservedarray<T> io_hot{gi_most};
    std::vector<T*> ia_hot; // the chunks' first records, for the hot loops
    uo_chunks<W> io_warm;
    uo_chunks<C> io_cold;
    uo_chunks<X> io_extra;
    uo_chunks<Y> io_extra2;
    uo_chunks<Z> io_extra3;
    std::uint32_t ii_size = 0;
};

} // namespace flumo
