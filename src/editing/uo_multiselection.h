#pragma once
// A selection of many masses and springs, apart from the window's single
// selection (the one drawn red). Elements are held by their place in the
// walk order (uf_place): a place is an element's for its life and an element
// put back by an undo gets its old place again, so a selection never holds
// an object and never outlives the element it names by mistake, as long as
// places that went away are pruned (prune) and a replaced World starts
// with clear().
//
// Rules of the gestures: a rectangle selects the masses whose centres lie in
// it (edges included) and the springs whose both ends are then selected; a
// mass toggled in or out takes none of its springs along.

#include <cstdint>
#include <vector>

#include "model/masses.h"
#include "model/springs.h"

namespace flumo {

// Which places are selected, for undo: sorted place numbers.
struct uo_pickrecord {
    std::vector<std::uint32_t> ia_masses;
    std::vector<std::uint32_t> ia_springs;
    friend bool operator==(const uo_pickrecord&, const uo_pickrecord&) = default;
};

class uo_multiselection {
public:
    void clear();
    // True when no place is selected (places of deleted elements count
    // until prune drops them).
    bool uf_empty() const { return ii_masses == 0 && ii_springs == 0; }
    std::size_t uf_masscount() const { return ii_masses; }
    std::size_t uf_springcount() const { return ii_springs; }

    bool uf_hasmass(std::uint32_t ai_place) const { return uf_has(ia_masses, ai_place); }
    bool uf_hasspring(std::uint32_t ai_place) const { return uf_has(ia_springs, ai_place); }
    void setmass(std::uint32_t ai_place, bool ab_selected) {
        set(ia_masses, ii_masses, ai_place, ab_selected);
    }
    void setspring(std::uint32_t ai_place, bool ab_selected) {
        set(ia_springs, ii_springs, ai_place, ab_selected);
    }

    // The rectangle between the two corners (twips, any order): its masses
    // join the selection, then every spring whose both ends are selected.
    // Without ab_add the selection is replaced.
    void selectrect(const masses& ao_masses, const springs& ao_springs, double ad_x1,
                    double ad_y1, double ad_x2, double ad_y2, bool ab_add);
    void selectall(const masses& ao_masses, const springs& ao_springs);
    // Drops the places that hold no element any more.
    void prune(const masses& ao_masses, const springs& ao_springs);

    // Whether a selected element exists.
    bool uf_anymass(const masses& ao_masses) const;
    bool uf_anyspring(const springs& ao_springs) const;
    // The selected elements that exist, in walk order.
    std::vector<std::shared_ptr<uo_mass>> uf_masses(const masses& ao_masses) const;
    std::vector<std::shared_ptr<uo_spring>> uf_springs(const springs& ao_springs) const;

    uo_pickrecord uf_record() const;
    void restore(const uo_pickrecord& ao_record);

private:
    static bool uf_has(const std::vector<std::uint8_t>& aa_bits, std::uint32_t ai_place) {
        return ai_place < aa_bits.size() && aa_bits[ai_place] != 0;
    }
    static void set(std::vector<std::uint8_t>& aa_bits, std::size_t& ai_count,
                    std::uint32_t ai_place, bool ab_selected);

    std::vector<std::uint8_t> ia_masses, ia_springs; // one per place, 1 selected
    std::size_t ii_masses = 0, ii_springs = 0;        // places set
};

} // namespace flumo
