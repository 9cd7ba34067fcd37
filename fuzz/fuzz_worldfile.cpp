// Feeds arbitrary bytes to the World file reader. Besides not crashing,
// hanging or leaking, what the reader accepted must survive the file: a World
// read from any input, written and read again, writes the very same bytes
// the second time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "worldfile/uo_worlddata.h"

using namespace flumo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aa_data, std::size_t ai_size) {
    const std::string_view ls_bytes(reinterpret_cast<const char*>(aa_data), ai_size);
    const uo_worldread lo_first = uf_readworld(ls_bytes, uo_worldsettings{});

    std::string ls_text, ls_error;
    if (!uf_writeworld(uo_worlddata{lo_first.io_settings, lo_first.io_records}, ls_text,
                       ls_error)) {
        return 0; // a name the file cannot hold: refused, nothing written
    }
    const uo_worldread lo_second = uf_readworld(ls_text, uo_worldsettings{});
    if (lo_second.ie_end != ge_readend::complete ||
        lo_second.io_records.size() != lo_first.io_records.size()) {
        std::abort();
    }
    std::string ls_again;
    if (!uf_writeworld(uo_worlddata{lo_second.io_settings, lo_second.io_records}, ls_again,
                       ls_error) ||
        ls_again != ls_text) {
        std::abort();
    }
    return 0;
}
