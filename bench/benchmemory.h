#pragma once
// The process's resident memory, for benchmarks with or without Qt.
#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace flumo::bench {

// Resident memory of the process, bytes.
inline std::int64_t uf_rss() {
    std::ifstream lo_statm("/proc/self/statm");
    std::int64_t li_size = 0, li_resident = 0;
    lo_statm >> li_size >> li_resident;
    return li_resident * static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
}

} // namespace flumo::bench
