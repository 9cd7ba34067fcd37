#pragma once
// The World's masses, keyed and in insertion order.

#include <memory>
#include <string>

#include "model/uo_collection.h"
#include "model/uo_mass.h"

namespace flumo {

class masses : public uo_collection<uo_mass> {
public:
    // Makes a mass under as_name, or under a made key when as_name is empty,
    // and puts its circle on the canvas. Gives null, storing nothing and
    // leaving no circle, when the key is present or its object name is
    // already used on the canvas.
    std::shared_ptr<uo_mass> Add(uo_canvas* apb_parent, double ad_x, double ad_y, bool ab_fixed,
                                 const std::string& as_name = {});
};

} // namespace flumo
