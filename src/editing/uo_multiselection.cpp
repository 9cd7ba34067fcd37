/*
 * Holds the selection as one byte per place for masses and another such table for springs, each
 * with a running count of the bytes set. Changes to single places go through set, which keeps
 * table and count in step, and clear resets both together. The tables know nothing of whether an
 * element still exists, so the methods that hand out elements or test for them ask the collections
 * about each selected place. Undo uses uf_record and restore, which deal in place numbers alone.
 */
#include "editing/uo_multiselection.h"

#include <algorithm>

namespace flumo {

void uo_multiselection::clear() {
    ia_masses.clear();
    ia_springs.clear();
    ii_masses = 0;
    ii_springs = 0;
}

// Selecting place 5 in an empty table grows it to 6 bytes and makes the count 1; selecting it
// again changes nothing.
void uo_multiselection::set(std::vector<std::uint8_t>& aa_bits, std::size_t& ai_count,
                            std::uint32_t ai_place, bool ab_selected) {
    if (ai_place >= aa_bits.size()) {
        // A place beyond the table is already unselected, so clearing it need not grow the table.
        if (!ab_selected) {
            return;
        }
        aa_bits.resize(static_cast<std::size_t>(ai_place) + 1, 0);
    }
    std::uint8_t& li_bit = aa_bits[ai_place];
    // The count moves only on a real change; otherwise repeated calls would drift it away from the
    // bytes, and uf_empty would answer wrongly.
    if ((li_bit != 0) != ab_selected) {
        li_bit = ab_selected ? 1 : 0;
        ab_selected ? ++ai_count : --ai_count;
    }
}

void uo_multiselection::selectrect(const masses& ao_masses, const springs& ao_springs,
                                   double ad_x1, double ad_y1, double ad_x2, double ad_y2,
                                   bool ab_add) {
    if (!ab_add) {
        clear();
    }
    // The corners may come from a drag in any direction: (500, 300) and (100, 700) give left 100,
    // right 500, top 300 and bottom 700.
    const double ld_left = std::min(ad_x1, ad_x2), ld_right = std::max(ad_x1, ad_x2);
    const double ld_top = std::min(ad_y1, ad_y2), ld_bottom = std::max(ad_y1, ad_y2);
    ao_masses.uf_each([&](const uo_mass& ao_mass) {
        if (ao_mass.id_x >= ld_left && ao_mass.id_x <= ld_right && ao_mass.id_y >= ld_top &&
            ao_mass.id_y <= ld_bottom) {
            setmass(ao_mass.uf_place(), true);
        }
    });
    // Must follow the mass pass, as it tests the selection and not the rectangle. With ab_add, a
    // spring between a mass selected earlier and one just caught is therefore selected as well.
    for (const auto& lo_spring : ao_springs.NewEnum()) {
        const auto lo_m1 = lo_spring->uf_mass1();
        const auto lo_m2 = lo_spring->uf_mass2();
        if (lo_m1 && lo_m2 && uf_hasmass(lo_m1->uf_place()) && uf_hasmass(lo_m2->uf_place())) {
            setspring(lo_spring->uf_place(), true);
        }
    }
}

void uo_multiselection::selectall(const masses& ao_masses, const springs& ao_springs) {
    clear();
    ao_masses.uf_each([&](const uo_mass& ao_mass) { setmass(ao_mass.uf_place(), true); });
    ao_springs.uf_each([&](const uo_spring& ao_spring) { setspring(ao_spring.uf_place(), true); });
}

void uo_multiselection::prune(const masses& ao_masses, const springs& ao_springs) {
    // Clearing a place never resizes the table, so the loop's bound holds while it runs.
    for (std::uint32_t li = 0; li < ia_masses.size(); ++li) {
        if (ia_masses[li] && !ao_masses.uf_at(li)) {
            setmass(li, false);
        }
    }
    for (std::uint32_t li = 0; li < ia_springs.size(); ++li) {
        if (ia_springs[li] && !ao_springs.uf_at(li)) {
            setspring(li, false);
        }
    }
}

bool uo_multiselection::uf_anymass(const masses& ao_masses) const {
    for (std::uint32_t li = 0; li < ia_masses.size(); ++li) {
        // The count would not do here, because it includes places whose element is gone until
        // prune runs.
        if (ia_masses[li] && ao_masses.uf_at(li)) {
            return true;
        }
    }
    return false;
}

bool uo_multiselection::uf_anyspring(const springs& ao_springs) const {
    for (std::uint32_t li = 0; li < ia_springs.size(); ++li) {
        if (ia_springs[li] && ao_springs.uf_at(li)) {
            return true;
        }
    }
    return false;
}

std::vector<std::shared_ptr<uo_mass>> uo_multiselection::uf_masses(const masses& ao_masses) const {
    std::vector<std::shared_ptr<uo_mass>> lo_list;
    // The count is an upper bound; places without an element are passed over below.
    lo_list.reserve(ii_masses);
    for (std::uint32_t li = 0; li < ia_masses.size(); ++li) {
        if (ia_masses[li]) {
            if (auto lo_mass = ao_masses.uf_at(li)) {
                lo_list.push_back(std::move(lo_mass));
            }
        }
    }
    return lo_list;
}

std::vector<std::shared_ptr<uo_spring>>
uo_multiselection::uf_springs(const springs& ao_springs) const {
    std::vector<std::shared_ptr<uo_spring>> lo_list;
    lo_list.reserve(ii_springs);
    for (std::uint32_t li = 0; li < ia_springs.size(); ++li) {
        if (ia_springs[li]) {
            if (auto lo_spring = ao_springs.uf_at(li)) {
                lo_list.push_back(std::move(lo_spring));
            }
        }
    }
    return lo_list;
}

// Walking the places upwards gives sorted lists without repeats, so equal selections give equal
// records even when one table has more unselected places at its end.
uo_pickrecord uo_multiselection::uf_record() const {
    uo_pickrecord lo_record;
    for (std::uint32_t li = 0; li < ia_masses.size(); ++li) {
        if (ia_masses[li]) {
            lo_record.ia_masses.push_back(li);
        }
    }
    for (std::uint32_t li = 0; li < ia_springs.size(); ++li) {
        if (ia_springs[li]) {
            lo_record.ia_springs.push_back(li);
        }
    }
    return lo_record;
}

// Places are set without asking whether an element is there, so those without one count until
// prune is called.
void uo_multiselection::restore(const uo_pickrecord& ao_record) {
    clear();
    for (const std::uint32_t li : ao_record.ia_masses) {
        setmass(li, true);
    }
    for (const std::uint32_t li : ao_record.ia_springs) {
        setspring(li, true);
    }
}

} // namespace flumo
