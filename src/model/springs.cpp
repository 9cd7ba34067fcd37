/*
 * Makes springs between masses of one store and finds the springs of a given mass. Add reserves a
 * place, creates the spring there and stores its key last, so a failure leaves no entry. Lookup by
 * mass follows linked lists threaded through the spring records, which also hold springs no longer
 * live.
 */
#include "model/springs.h"

#include <algorithm>

namespace flumo {

std::shared_ptr<uo_spring> springs::Add(uo_canvas* apb_parent, std::shared_ptr<uo_mass> auo_mass1,
                                        std::shared_ptr<uo_mass> auo_mass2, double ad_K) {
    return Add(apb_parent, std::move(auo_mass1), std::move(auo_mass2), ad_K, uf_makekey(),
               gi_noplace);
}

std::shared_ptr<uo_spring> springs::Add(uo_canvas* apb_parent, std::shared_ptr<uo_mass> auo_mass1,
                                        std::shared_ptr<uo_mass> auo_mass2, double ad_K,
                                        const std::string& as_key, std::uint32_t ai_place) {
    if (!auo_mass1 || !auo_mass2 || !auo_mass1->io_store ||
        auo_mass1->io_store != auo_mass2->io_store) {
        return nullptr;
    }
    const std::uint32_t li_places = uf_places();
    const std::uint32_t li_place = uf_reserve(as_key, ai_place);
    if (li_place == gi_noplace) {
        return nullptr;
    }
    // The first spring ties the collection to one mass store; the comparison below turns away
    // later springs whose masses live in another.
    if (!io_store->io_masses) {
        // The handle shares the ownership of the masses' whole store.
        io_store->io_masses = std::shared_ptr<uo_massstore>(auo_mass1, auo_mass1->io_store);
    }
    uo_spring& lo_spring = io_store->hot(li_place);
    if (io_store->io_masses.get() != auo_mass1->io_store ||
        lo_spring.uf_create(apb_parent, as_key, std::move(auo_mass1), std::move(auo_mass2),
                            ad_K) != 1) {
        io_store->truncate(li_places);
        return nullptr;
    }
    io_store->ib_unrecorded = true;
    store(as_key, li_place);
    return uf_handle(li_place);
}

std::vector<std::shared_ptr<uo_spring>> springs::uf_springsof(const uo_mass& ao_mass) const {
    std::vector<std::shared_ptr<uo_spring>> la_found;
    const std::uint32_t li_mass = ao_mass.ii_place;
    // A mass past the end of ia_first heads no list here, so the answer is empty.
    if (io_store->io_masses.get() != ao_mass.io_store || li_mass >= io_store->ia_first.size()) {
        return la_found;
    }
    for (std::uint32_t li = io_store->ia_first[li_mass]; li != gi_noplace;) {
        if (io_store->hot(li).ib_live) {
            la_found.push_back(uf_handle(li));
        }
        const uo_springcold& lo_cold = io_store->cold(li);
        // A spring sits in two lists, one for each end. For a spring with ii_m1 3 and its other
        // end at 7, the walk for mass 3 goes on by ii_next1 and the walk for mass 7 by ii_next2.
        li = io_store->extra2(li).ii_m1 == li_mass ? lo_cold.ii_next1 : lo_cold.ii_next2;
    }
    // The lists hold the newest first.
    std::sort(la_found.begin(), la_found.end(),
              [](const auto& ao_a, const auto& ao_b) { return ao_a->ii_place < ao_b->ii_place; });
    return la_found;
}

// Works because unreference clears the live mark but leaves the record and its key at their place,
// so storing the same name there again is enough.
void springs::reference(std::shared_ptr<uo_spring> auo_spring) {
    if (!auo_spring || auo_spring->io_store != io_store.get() || auo_spring->ib_live ||
        Item(auo_spring->Name())) {
        return;
    }
    store(auo_spring->Name(), auo_spring->ii_place);
}

void springs::unreference(const std::string& as_index) { take(as_index); }

} // namespace flumo
