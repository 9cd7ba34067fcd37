#pragma once
// The keyed, insertion-ordered store behind masses and springs.
//
// Elements sit in one vector in insertion order; a deleted element leaves an
// empty slot behind, so an enumeration that deletes the element it returned
// last simply goes on with the next slot. Slots are compacted when elements
// are added (never during an enumeration: no caller adds while walking).
// Lookup by key is a hash map from key to slot.
//
// Keys the collection makes are a whole number with one leading blank
// (" 0", " 1", ...), one above the greatest key present. Keys that are not a
// whole number (hand-edited files) play no part in that; numbers are compared
// as 64-bit integers, so a made key never collides with one present.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace flumo {

// A key read as a whole number, blanks around it ignored; empty when it is
// not one (or does not fit 64 bits).
std::optional<std::int64_t> uf_keynumber(const std::string& as_key);

template <class T> class uo_collection {
public:
    using pointer = std::shared_ptr<T>;

    // Walks the elements in insertion order. Deleting the element it gave
    // last is allowed; the walk then goes on with the one after it.
    class iterator {
    public:
        iterator(const std::vector<pointer>* ao_items, std::size_t ai_at)
            : io_items(ao_items), ii_at(ai_at) {
            skip();
        }
        const pointer& operator*() const { return (*io_items)[ii_at]; }
        iterator& operator++() {
            ++ii_at;
            skip();
            return *this;
        }
        bool operator!=(const iterator& ao_other) const {
            // The end is wherever the vector ends now.
            return uf_live() != ao_other.uf_live() || (uf_live() && ii_at != ao_other.ii_at);
        }

    private:
        bool uf_live() const { return ii_at < io_items->size(); }
        void skip() {
            while (ii_at < io_items->size() && !(*io_items)[ii_at]) {
                ++ii_at;
            }
        }
        const std::vector<pointer>* io_items;
        std::size_t ii_at;
    };

    iterator begin() const { return iterator(&io_items, 0); }
    iterator end() const { return iterator(&io_items, static_cast<std::size_t>(-1)); }
    // The enumeration; every walk over all elements uses it.
    const uo_collection& NewEnum() const { return *this; }

    std::int32_t Count() const { return static_cast<std::int32_t>(io_index.size()); }

    // The element under the key, or null when no element has it.
    pointer Item(const std::string& as_key) const {
        const auto lo_it = io_index.find(as_key);
        return lo_it == io_index.end() ? nullptr : io_items[lo_it->second];
    }

    // Takes the element's picture off the canvas (uf_destroy) and drops it.
    // Absent keys are ignored. A mass's springs are the caller's business.
    void Delete(const std::string& as_index);

    // Key of the element with the numerically greatest key (the earlier one
    // on a tie), or "-1" when there is none.
    std::string uf_getmax() const;

protected:
    // The key a new element gets.
    std::string uf_makekey() const;

    // Stores an element under a key not present; false if it is present.
    bool store(const std::string& as_key, pointer ao_item);
    // Takes the element out of the store; gives it, or null if absent.
    pointer take(const std::string& as_key);

private:
    void compact();

    std::vector<pointer> io_items;
    std::vector<std::string> io_keys; // key of each slot, empty for a hole
    std::unordered_map<std::string, std::size_t> io_index;
    std::map<std::int64_t, std::int32_t> io_numbers; // numeric keys present, with counts
    std::size_t ii_holes = 0;
};

extern template class uo_collection<class uo_mass>;
extern template class uo_collection<class uo_spring>;

} // namespace flumo
