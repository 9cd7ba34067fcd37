#include "model/springs.h"

namespace flumo {

std::shared_ptr<uo_spring> springs::Add(uo_canvas* apb_parent, std::shared_ptr<uo_mass> auo_mass1,
                                        std::shared_ptr<uo_mass> auo_mass2, double ad_K) {
    const std::string ls_key = uf_makekey();
    auto lo_spring = std::make_shared<uo_spring>();
    if (lo_spring->uf_create(apb_parent, ls_key, std::move(auo_mass1), std::move(auo_mass2),
                             ad_K) != 1) {
        return nullptr;
    }
    store(ls_key, lo_spring);
    return lo_spring;
}

void springs::reference(std::shared_ptr<uo_spring> auo_spring) {
    const std::string ls_key = auo_spring->Name();
    store(ls_key, std::move(auo_spring));
}

void springs::unreference(const std::string& as_index) { take(as_index); }

} // namespace flumo
