// The plan of the spring pass (see uo_springstore): rebuilt when springs
// come or go or change what the pass reads of them.
#include <algorithm>
#include <bit>
#include <unordered_map>
#include <vector>

#include "model/uo_stepkernels.h"

namespace flumo {

using namespace stepkernels;

void uo_steploops::plan(uo_springstore& ao_store, std::uint32_t ai_masses) {
    const std::uint32_t li_size = ao_store.uf_size();
    const std::uint32_t li_chunks = (li_size + gi_chunk - 1) / gi_chunk;
    // The last chunk (-1: none) holding a spring of each mass.
    std::vector<std::int32_t> la_lastchunk(ai_masses, -1);
    ao_store.ia_muscles.clear();
    ao_store.ia_phases.clear();
    // Phase angles by their bits: the same bits, the same angle, the same
    // sine.
    std::unordered_map<std::uint64_t, std::uint32_t> lo_phaseindex;
    ao_store.ia_chunkmuscles.assign(li_chunks + 1, 0);
    ao_store.ia_fullchunk.assign(li_chunks, 1);
    ao_store.ia_ownKfree.assign(li_chunks, 1);
    ao_store.ia_plainlines.assign(li_chunks, 1);
    ao_store.ia_chunkK.assign(li_chunks, uo_springstore::gi_Kunknown);
    for (std::uint32_t li_place = 0; li_place < li_size; ++li_place) {
        const uo_springwarm& lo_e = ao_store.warm(li_place);
        const uo_springends& lo_ends = ao_store.extra2(li_place);
        if (lo_e.ib_fixedK) {
            ao_store.ia_ownKfree[li_place >> gi_bits] = 0;
        }
        if (!lo_e.ib_live || lo_ends.ii_m1 == gi_noplace || !lo_e.ib_commontpp ||
            lo_e.io_line == uo_canvas::gi_none) {
            ao_store.ia_plainlines[li_place >> gi_bits] = 0;
        }
        if (!lo_e.ib_live || lo_ends.ii_m1 == gi_noplace) {
            ao_store.ia_fullchunk[li_place >> gi_bits] = 0;
        } else {
            for (const std::uint32_t li_end : {lo_ends.ii_m1, lo_ends.ii_m2}) {
                if (li_end < ai_masses) {
                    la_lastchunk[li_end] = static_cast<std::int32_t>(li_place >> gi_bits);
                }
            }
        }
        if (lo_e.ib_live && ao_store.cold(li_place).ib_muscle) {
            const uo_spring& lo_s = ao_store.hot(li_place);
            const auto [lo_at, lb_new] = lo_phaseindex.try_emplace(
                std::bit_cast<std::uint64_t>(lo_s.id_phaseangle),
                static_cast<std::uint32_t>(ao_store.ia_phases.size()));
            if (lb_new) {
                ao_store.ia_phases.push_back(lo_s.id_phaseangle);
            }
            ao_store.ia_muscles.push_back({li_place, lo_at->second, lo_s.id_startlength});
        }
        ao_store.ia_chunkmuscles[(li_place >> gi_bits) + 1] =
            static_cast<std::uint32_t>(ao_store.ia_muscles.size());
    }
    // After chunk c the masses before the first one that still has a
    // spring in a later chunk are ready.
    ao_store.ia_massready.assign(li_chunks, ai_masses);
    std::int32_t li_before = -1; // the greatest last chunk of the masses so far
    for (std::uint32_t li_mass = 0; li_mass < ai_masses; ++li_mass) {
        for (std::int32_t li_c = std::max(li_before, 0); li_c < la_lastchunk[li_mass]; ++li_c) {
            ao_store.ia_massready[static_cast<std::size_t>(li_c)] = li_mass;
        }
        li_before = std::max(li_before, la_lastchunk[li_mass]);
    }
    ao_store.ii_plansize = li_size;
    ao_store.ii_planmasses = ai_masses;
    ao_store.ib_plandirty = false;
    ao_store.ii_shareitems = 0;
}

} // namespace flumo
