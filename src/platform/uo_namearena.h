#pragma once
// Names kept by slot number: a slot costs 12 bytes, not a string of its own
// (which is 32 bytes before any character, and a heap block beyond 15). A
// name of up to 8 characters (every name of a World of fewer than ten
// million elements) lies in the slot itself; a longer one lies in blocks,
// one name after another, and the slot says where. Blocks never move or
// grow, so adding names never copies the ones before. A name let go leaves its characters behind until they
// outnumber the live ones; then the live names are packed anew. The canvas
// keeps the names of its objects so.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace flumo {

class uo_namearena {
  public:
    // Room for that many slots.
    void reserve(std::size_t ai_slots);
    // Gives slot ai_slot the name as_name; ai_slot may be one past the last
    // slot, which adds it. A slot's earlier name is let go. as_name must not
    // lie in the arena itself.
    void set(std::size_t ai_slot, std::string_view as_name);
    // Lets the slot's name go: the slot reads as empty.
    void drop(std::size_t ai_slot);
    // (A view into the slot itself for a short name: good until the next
    // change of the arena.)
    std::string_view uf_name(std::size_t ai_slot) const {
        const uo_place& lo_at = ia_places[ai_slot];
        if (lo_at.ii_size & gi_inline) {
            return {lo_at.ic_at, lo_at.ii_size & ~gi_inline};
        }
        std::uint32_t li_block = 0, li_offset = 0;
        std::memcpy(&li_block, lo_at.ic_at, 4);
        std::memcpy(&li_offset, lo_at.ic_at + 4, 4);
        return {io_blocks[li_block].get() + li_offset, lo_at.ii_size};
    }
    std::size_t uf_slots() const { return ia_places.size(); }
    // No slots and no characters.
    void clear();

  private:
    // Characters the first block holds, and the most a block holds (a
    // longer name gets a block to itself).
    static constexpr std::size_t gi_first = 4096;
    static constexpr std::size_t gi_block = std::size_t{1} << 20;
    static constexpr std::size_t gi_short = 8; // the longest name kept in its slot
    static constexpr std::uint32_t gi_inline = 0x80000000u;
    struct uo_place {
        // The name's characters, or its block and offset in it (32 bits
        // each); then its length, with gi_inline for the characters here.
        char ic_at[gi_short] = {};
        std::uint32_t ii_size = gi_inline;
    };
    // Where as_name's characters now lie, copied to the end of the blocks.
    uo_place uf_store(std::string_view as_name);
    void pack();

    std::vector<std::unique_ptr<char[]>> io_blocks;
    std::size_t ii_used = 0; // characters taken in the last block
    std::size_t ii_room = 0; // the last block's size
    std::vector<uo_place> ia_places; // per slot
    std::size_t ii_live = 0;         // characters of names held
    std::size_t ii_dead = 0;         // characters of names let go
};

} // namespace flumo
