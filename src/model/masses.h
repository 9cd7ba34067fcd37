#pragma once
// The World's masses, keyed and in insertion order.

#include <cstdint>
#include <memory>
#include <string>

#include "model/uo_collection.h"
#include "model/uo_mass.h"

namespace flumo {

extern template class uo_collection<uo_mass>;

class masses : public uo_collection<uo_mass> {
public:
    // Makes a mass under as_name, or under a made key when as_name is empty,
    // and puts its circle on the canvas. Gives null, storing nothing and
    // leaving no circle, when the key is present or its object name is
    // already used on the canvas.
    std::shared_ptr<uo_mass> Add(uo_canvas* apb_parent, double ad_x, double ad_y, bool ab_fixed,
                                 const std::string& as_name = {});

    // The same at a given walk place: puts a deleted mass back where it was
    // (its uf_place) under its old key. The place must be a hole that Delete
    // left or lie past the last place (the places between become holes);
    // gives null when an element holds it, besides the cases above. The
    // velocity starts at zero, as for any new mass.
    std::shared_ptr<uo_mass> Add(uo_canvas* apb_parent, double ad_x, double ad_y, bool ab_fixed,
                                 const std::string& as_name, std::uint32_t ai_place);
};

} // namespace flumo
