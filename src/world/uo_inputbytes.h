#pragma once
// A file's bytes held whole for a reading that parses them in parts on
// threads, kept at one reserved range of addresses so that the pages the
// reading is done with go back to the system while it goes on: the World
// built from a large file then does not sit beside the whole file at its
// peak. A file that grows past the room reserved for it moves into an
// ordinary string, whose pages stay until the end.

#include <cstddef>
#include <string>
#include <string_view>

namespace flumo {

class uo_inputbytes {
  public:
    // Room for a file of ai_expected bytes, and for it to grow on the way.
    explicit uo_inputbytes(std::size_t ai_expected);
    ~uo_inputbytes();
    uo_inputbytes(const uo_inputbytes&) = delete;
    uo_inputbytes& operator=(const uo_inputbytes&) = delete;

    // Adds bytes after those held; throws std::bad_alloc without memory.
    void append(const char* aa_bytes, std::size_t ai_size);
    std::string_view uf_bytes() const;
    // No byte below ai_offset is read again: the whole blocks below it go
    // back to the system (they would read as zeros afterwards).
    void donebelow(std::size_t ai_offset);

  private:
    // Blocks given back at once, and made usable at once while reading.
    static constexpr std::size_t gi_block = std::size_t{16} << 20;
    char* ip_room = nullptr;       // the reserved range, or null
    std::size_t ii_room = 0;       // its bytes
    std::size_t ii_usable = 0;     // bytes made usable so far
    std::size_t ii_size = 0;       // bytes held there
    std::size_t ii_given = 0;      // bytes from the start given back
    std::string is_spilled;        // the bytes once they outgrew the room
    bool ib_spilled = false;
};

} // namespace flumo
