#pragma once
// Counting a World file's records before reading it, so that a World built
// as its records are read can make room for them first.

#include <cstddef>
#include <string_view>

#include "worldfile/uo_fieldstream.h"

namespace flumo {

// How many mass and spring records bytes hold, counted by their keyword
// lines alone (a line that is "mass" or "spring" in quotes, before its line
// end): room to make before a reading whose records are built as they
// come. Nothing is checked; a file laid out otherwise only counts wrong.
struct uo_recordcount {
    std::size_t ii_masses = 0;
    std::size_t ii_springs = 0;
};
uo_recordcount uf_countrecords(std::string_view as_bytes);
// The same for bytes pulled from ao_source piece by piece to its end.
uo_recordcount uf_countrecords(const uo_bytesource& ao_source);

} // namespace flumo
