#include "model/masses.h"

namespace flumo {

std::shared_ptr<uo_mass> masses::Add(uo_canvas* apb_parent, double ad_x, double ad_y,
                                     bool ab_fixed, const std::string& as_name) {
    const std::string ls_key = as_name.empty() ? uf_makekey() : as_name;
    if (Item(ls_key)) {
        return nullptr;
    }
    auto lo_mass = std::make_shared<uo_mass>();
    if (lo_mass->uf_create(apb_parent, ls_key, ad_x, ad_y, ab_fixed) != 1) {
        return nullptr;
    }
    store(ls_key, lo_mass);
    return lo_mass;
}

} // namespace flumo
