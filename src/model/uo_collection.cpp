#include "model/uo_collection.h"

#include <cctype>
#include <limits>

#include "model/uo_mass.h"
#include "model/uo_spring.h"

namespace flumo {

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
        if (li_value > (li_limit - li_digit) / 10) {
            return std::nullopt;
        }
        li_value = li_value * 10 + li_digit;
    }
    return lb_negative ? -li_value : li_value;
}

template <class T> void uo_collection<T>::Delete(const std::string& as_index) {
    if (const pointer lo_item = Item(as_index)) {
        lo_item->uf_destroy();
        take(as_index);
    }
}

template <class T> std::string uo_collection<T>::uf_getmax() const {
    std::string ls_max = "-1";
    std::int64_t li_max = -1;
    for (std::size_t li = 0; li < io_items.size(); ++li) {
        if (!io_items[li]) {
            continue;
        }
        const auto lo_number = uf_keynumber(io_keys[li]);
        if (lo_number && *lo_number > li_max) {
            li_max = *lo_number;
            ls_max = io_keys[li];
        }
    }
    return ls_max;
}

template <class T> std::string uo_collection<T>::uf_makekey() const {
    // One above the greatest numeric key present, or 0; the ordered map of
    // numeric keys gives that without a walk.
    std::int64_t li_next = 0;
    if (!io_numbers.empty() && io_numbers.rbegin()->first >= 0) {
        li_next = io_numbers.rbegin()->first;
        if (li_next < std::numeric_limits<std::int64_t>::max()) {
            ++li_next;
        } else {
            // Nothing above the greatest fits (a hand-edited key): the least
            // whole number not present, which no key present can equal.
            li_next = 0;
            for (auto lo_it = io_numbers.lower_bound(0);
                 lo_it != io_numbers.end() && lo_it->first == li_next; ++lo_it) {
                ++li_next;
            }
        }
    }
    std::string ls_key(1, ' ');
    ls_key += std::to_string(li_next);
    return ls_key;
}

template <class T> bool uo_collection<T>::store(const std::string& as_key, pointer ao_item) {
    if (io_index.contains(as_key)) {
        return false;
    }
    if (ii_holes > 0 && ii_holes * 2 >= io_items.size()) {
        compact();
    }
    io_index.emplace(as_key, io_items.size());
    io_items.push_back(std::move(ao_item));
    io_keys.push_back(as_key);
    if (const auto lo_number = uf_keynumber(as_key)) {
        ++io_numbers[*lo_number];
    }
    return true;
}

template <class T> typename uo_collection<T>::pointer uo_collection<T>::take(const std::string& as_key) {
    const auto lo_it = io_index.find(as_key);
    if (lo_it == io_index.end()) {
        return nullptr;
    }
    pointer lo_item = std::move(io_items[lo_it->second]);
    io_keys[lo_it->second].clear();
    io_index.erase(lo_it);
    if (const auto lo_number = uf_keynumber(as_key)) {
        const auto lo_count = io_numbers.find(*lo_number);
        if (--lo_count->second == 0) {
            io_numbers.erase(lo_count);
        }
    }
    if (io_index.empty()) {
        // Safe during a walk: the walk ends where the vector ends.
        io_items.clear();
        io_keys.clear();
        ii_holes = 0;
    } else {
        ++ii_holes;
    }
    return lo_item;
}

template <class T> void uo_collection<T>::compact() {
    std::size_t li_to = 0;
    for (std::size_t li_from = 0; li_from < io_items.size(); ++li_from) {
        if (io_items[li_from]) {
            if (li_to != li_from) {
                io_items[li_to] = std::move(io_items[li_from]);
                io_keys[li_to] = std::move(io_keys[li_from]);
                io_index[io_keys[li_to]] = li_to;
            }
            ++li_to;
        }
    }
    io_items.resize(li_to);
    io_keys.resize(li_to);
    ii_holes = 0;
}

template class uo_collection<uo_mass>;
template class uo_collection<uo_spring>;

} // namespace flumo
