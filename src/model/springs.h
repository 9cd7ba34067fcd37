#pragma once
// The World's springs, keyed and in insertion order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/uo_collection.h"
#include "model/uo_spring.h"

namespace flumo {

extern template class uo_collection<uo_spring>;

class springs : public uo_collection<uo_spring> {
public:
    // Makes a spring under a made key between the two masses, relaxed, with
    // ad_K, and draws it. Both masses must come from one collection, the
    // same for every spring of this one; gives null (nothing made) when they
    // do not or when the line's name is taken.
    std::shared_ptr<uo_spring> Add(uo_canvas* apb_parent, std::shared_ptr<uo_mass> auo_mass1,
                                   std::shared_ptr<uo_mass> auo_mass2, double ad_K);

    // The same under as_key at a given walk place: puts a deleted spring
    // back where it was (its uf_place) under its old key, as masses::Add
    // does for a mass. Gives null as well when the key is present or an
    // element holds the place.
    std::shared_ptr<uo_spring> Add(uo_canvas* apb_parent, std::shared_ptr<uo_mass> auo_mass1,
                                   std::shared_ptr<uo_mass> auo_mass2, double ad_K,
                                   const std::string& as_key, std::uint32_t ai_place);

    // The springs with ao_mass at an end, in walk order. Costs the number of
    // springs the mass has ever had in this collection, not the number of
    // springs.
    std::vector<std::shared_ptr<uo_spring>> uf_springsof(const uo_mass& ao_mass) const;

    // Puts a spring that unreference took out back at its own place under
    // its own Name; nothing is created or drawn. Ignored when the name is
    // present, the place is taken or the spring is not one of this
    // collection's.
    void reference(std::shared_ptr<uo_spring> auo_spring);
    // Drops the entry without touching the spring.
    void unreference(const std::string& as_index);
};

} // namespace flumo
