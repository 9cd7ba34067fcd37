/*
 * Makes a mass in three stages: a place is reserved for its key, the mass is created in the record
 * there, and only then is the key stored, so a mass that could not be created is never found by
 * key.
 */
#include "model/masses.h"

namespace flumo {

std::shared_ptr<uo_mass> masses::Add(uo_canvas* apb_parent, double ad_x, double ad_y,
                                     bool ab_fixed, const std::string& as_name) {
    return Add(apb_parent, ad_x, ad_y, ab_fixed, as_name, gi_noplace);
}

std::shared_ptr<uo_mass> masses::Add(uo_canvas* apb_parent, double ad_x, double ad_y,
                                     bool ab_fixed, const std::string& as_name,
                                     std::uint32_t ai_place) {
    const std::string ls_key = as_name.empty() ? uf_makekey() : as_name;
    const std::uint32_t li_places = uf_places();
    const std::uint32_t li_place = uf_reserve(ls_key, ai_place);
    if (li_place == gi_noplace) {
        return nullptr;
    }
    uo_mass& lo_mass = io_store->hot(li_place);
    if (lo_mass.uf_create(apb_parent, ls_key, ad_x, ad_y, ab_fixed) != 1) {
        // With 5 places and ai_place 8, the store had grown to 9 and is cut back to 5.
        io_store->truncate(li_places); // places added for it go again
        return nullptr;
    }
    store(ls_key, li_place);
    return uf_handle(li_place);
}

} // namespace flumo
