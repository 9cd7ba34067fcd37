#pragma once
// Records at one fixed, contiguous range of addresses that grows in place.
// The whole range a store can ever need is reserved as address space up
// front (no memory behind it yet) and made usable piece by piece, so a
// record never moves, a pointer to one stays valid for the array's life,
// and a loop finds record n at data() + n with no table in between.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace flumo {

// Address space for ai_bytes (nothing usable yet), or null when the system
// grants none that large.
void* uf_reserveaddresses(std::size_t ai_bytes);
// Makes [ao_at, ao_at + ai_bytes) usable (zero-filled); throws std::bad_alloc.
void commitaddresses(void* ao_at, std::size_t ai_bytes);
void releaseaddresses(void* ao_at, std::size_t ai_bytes);
// Gives the memory behind whole pages of [ao_at, ao_at + ai_bytes) back to
// the system; they stay usable and read as zeros when touched again.
void discardaddresses(void* ao_at, std::size_t ai_bytes);
// The granularity commitaddresses works in.
std::size_t uf_pagebytes();

template <class T> class uo_reservedarray {
public:
    // Room for ai_most records at most (address space only).
    explicit uo_reservedarray(std::size_t ai_most) : ii_most(ai_most) {}
    ~uo_reservedarray() { clear(); }
    uo_reservedarray(const uo_reservedarray&) = delete;
    uo_reservedarray& operator=(const uo_reservedarray&) = delete;

    T* data() const { return ip_records; }

    // Default records up to ai_size; the ones there stay where they are.
    void grow(std::size_t ai_size) {
        static_assert(std::is_trivially_destructible_v<T>,
                      "records are dropped with their memory, never destroyed one by one");
        if (ai_size <= ii_size) {
            return;
        }
        if (ai_size > ii_most) {
            throw std::bad_alloc();
        }
        if (!ip_records) {
            reserve(ai_size);
        }
        const std::size_t li_need = ai_size * sizeof(T);
        if (li_need > ii_committed) {
            const std::size_t li_page = uf_pagebytes();
            std::size_t li_to = (li_need + li_page - 1) / li_page * li_page;
            li_to = li_to < ii_most * sizeof(T) ? li_to : ii_most * sizeof(T);
            commitaddresses(reinterpret_cast<char*>(ip_records) + ii_committed,
                            li_to - ii_committed);
            ii_committed = li_to;
        }
        for (std::size_t li = ii_size; li < ai_size; ++li) {
            new (ip_records + li) T();
        }
        ii_size = ai_size;
    }

    // Gives every record and all memory back.
    void clear() {
        if (ip_records) {
            releaseaddresses(ip_records, ii_most * sizeof(T));
        }
        ip_records = nullptr;
        ii_size = 0;
        ii_committed = 0;
    }

private:
    // The address space, as much of ii_most as the system grants (a limit
    // on a process's address space may refuse the whole), but room for
    // ai_size at least.
    void reserve(std::size_t ai_size) {
        for (std::size_t li_most = ii_most; li_most >= ai_size && li_most > 0; li_most /= 2) {
            ip_records = static_cast<T*>(uf_reserveaddresses(li_most * sizeof(T)));
            if (ip_records) {
                ii_most = li_most;
                return;
            }
        }
        throw std::bad_alloc();
    }

    T* ip_records = nullptr;
    std::size_t ii_size = 0;
    std::size_t ii_committed = 0; // bytes usable from ip_records on
    std::size_t ii_most;
};

} // namespace flumo
