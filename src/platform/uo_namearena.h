#pragma once
// Names kept by slot number, their characters one after another in blocks
// of their own: a slot costs where its name lies and its length, not a
// string of its own (which is 32 bytes before any character, and a heap
// block beyond 15). Blocks never move or grow, so adding names never copies
// the ones before. A name let go leaves its characters behind until they
// outnumber the live ones; then the live names are packed anew. The canvas
// keeps the names of its objects so.

#include <cstddef>
#include <cstdint>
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
    std::string_view uf_name(std::size_t ai_slot) const {
        const uo_place& lo_at = ia_places[ai_slot];
        return {io_blocks[lo_at.ii_block].get() + lo_at.ii_offset, lo_at.ii_size};
    }
    std::size_t uf_slots() const { return ia_places.size(); }
    // No slots and no characters.
    void clear();

  private:
    // Characters the first block holds, and the most a block holds (a
    // longer name gets a block to itself).
    static constexpr std::size_t gi_first = 4096;
    static constexpr std::size_t gi_block = std::size_t{1} << 20;
    struct uo_place {
        std::uint32_t ii_block = 0;
        std::uint32_t ii_offset = 0;
        std::uint32_t ii_size = 0;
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
