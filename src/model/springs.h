#pragma once
// The World's springs, keyed and in insertion order.

#include <memory>
#include <string>

#include "model/uo_collection.h"
#include "model/uo_spring.h"

namespace flumo {

class springs : public uo_collection<uo_spring> {
public:
    // Makes a spring under a made key between the two masses, relaxed, with
    // ad_K, and draws it.
    std::shared_ptr<uo_spring> Add(uo_canvas* apb_parent, std::shared_ptr<uo_mass> auo_mass1,
                                   std::shared_ptr<uo_mass> auo_mass2, double ad_K);

    // Stores an existing spring under its own Name; nothing is created or
    // drawn. Ignored when the name is present.
    void reference(std::shared_ptr<uo_spring> auo_spring);
    // Drops the entry without touching the spring.
    void unreference(const std::string& as_index);
};

} // namespace flumo
