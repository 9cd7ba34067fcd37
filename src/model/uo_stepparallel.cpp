// The step shared out to threads, to the bits of the step on one thread.
//
// On one thread a spring adds its impulse to both ends' velocities as it
// goes, so every mass takes its impulses in spring order. Here the springs'
// impulses are first worked out chunk by chunk, each chunk on any thread,
// into one array by spring place; then each mass adds the impulses of the
// springs that hold it, in spring order (the plan's list of its holders),
// and moves, chunks of masses again on any thread. Each velocity thus sees
// the same additions in the same order, and each move the same arithmetic,
// as on one thread. What depends on the masses' walk order -- the
// auto-reverse rule, which reads every wall code in turn, and the held mass
// placed at the pointer, which redraws its circle -- is noted per chunk and
// done on the caller's thread afterwards, chunk after chunk.
#include <algorithm>

#include "model/uo_stepkernels.h"
#include "model/uo_stepthreads.h"

namespace flumo {

using namespace stepkernels;

void uo_steploops::holders(uo_springstore& ao_store, std::uint32_t ai_masses) {
    std::vector<std::uint32_t>& la_first = ao_store.ia_holdfirst;
    std::vector<std::uint32_t>& la_holders = ao_store.ia_holders;
    const std::uint32_t li_size = ao_store.uf_size();
    const auto lf_each = [&](auto af) {
        for (std::uint32_t li_place = 0; li_place < li_size; ++li_place) {
            const uo_springends& lo_ends = ao_store.extra2(li_place);
            if (ao_store.warm(li_place).ib_live && lo_ends.ii_m1 != gi_noplace) {
                if (lo_ends.ii_m1 < ai_masses) {
                    af(lo_ends.ii_m1, li_place);
                }
                if (lo_ends.ii_m2 < ai_masses) {
                    af(lo_ends.ii_m2, li_place | uo_springstore::gi_secondend);
                }
            }
        }
    };
    // Counts, then their running sums: la_first[m + 1] is where mass m's
    // list starts while it is filled, and where it ends afterwards.
    la_first.assign(std::size_t{ai_masses} + 2, 0);
    lf_each([&](std::uint32_t ai_mass, std::uint32_t) { ++la_first[ai_mass + 2]; });
    for (std::size_t li = 2; li < la_first.size(); ++li) {
        la_first[li] += la_first[li - 1];
    }
    la_holders.resize(la_first.back());
    // Springs in walk order: each list comes out sorted by spring place.
    lf_each([&](std::uint32_t ai_mass, std::uint32_t ai_entry) {
        la_holders[la_first[ai_mass + 1]++] = ai_entry;
    });
    la_first.pop_back();
    ao_store.ib_holdersmade = true;
}

void uo_steploops::threadedstep(uo_massstore& ao_mstore, uo_springstore& ao_sstore,
                                const uo_stepsettings& ao_set, uo_stepstate& ao_state,
                                const uo_mass* ao_held, double ad_heldx, double ad_heldy,
                                uo_stepthreads& ao_threads) {
    const std::uint32_t li_masses = ao_mstore.uf_size();
    uo_mass* const lo_masses = ao_mstore.uf_hotbase();
    preparesprings(ao_sstore, li_masses, ao_state.id_phase, &ao_threads);
    if (!ao_sstore.ib_holdersmade) {
        holders(ao_sstore, li_masses);
    }

    // The springs' impulses, by place, x and y side by side: a mass reads
    // each of its springs' from one cache line.
    const std::uint32_t li_springs = ao_sstore.uf_size();
    const std::uint32_t li_springchunks = (li_springs + gi_chunk - 1) >> gi_bits;
    if (ao_sstore.ia_pushed.size() < li_springs) {
        ao_sstore.ia_impulses.resize(li_springs);
        ao_sstore.ia_pushed.resize(li_springs);
    }
    ao_sstore.ia_allpushed.resize(li_springchunks);
    uo_springstore::uo_impulse* const la_impulses = ao_sstore.ia_impulses.data();
    std::uint8_t* const la_pushed = ao_sstore.ia_pushed.data();
    const double ld_magnitude = ao_set.id_amp / 2;
    const double ld_k = ao_set.io_in.id_k;
    ao_threads.each(li_springchunks, [&](std::uint32_t ai_first, std::uint32_t ai_end) {
        uo_chunkbuffers lo_b;
        for (std::uint32_t li_chunk = ai_first; li_chunk < ai_end; ++li_chunk) {
            const std::uint32_t li_base = li_chunk << gi_bits;
            const std::uint32_t li_count = std::min(gi_chunk, li_springs - li_base);
            const uo_chunkwork lo_work = springchunk(ao_sstore, lo_masses, li_base, ld_magnitude,
                                                     ld_k, lo_b, lo_b.la_ix, lo_b.la_iy,
                                                     lo_b.la_pushes);
            // Holes and springs without ends push nothing. The push flags
            // are kept only for a chunk where some spring did not push.
            std::uint8_t li_all = lo_work.ii_n == li_count;
            for (std::uint32_t lj = 0; lj < lo_work.ii_n; ++lj) {
                const std::uint32_t li_place = li_base + lo_work.aa_places[lj];
                la_impulses[li_place] = {lo_b.la_ix[lj], lo_b.la_iy[lj]};
                li_all &= lo_b.la_pushes[lj];
            }
            if (!li_all) {
                std::fill_n(la_pushed + li_base, li_count, std::uint8_t{0});
                for (std::uint32_t lj = 0; lj < lo_work.ii_n; ++lj) {
                    la_pushed[li_base + lo_work.aa_places[lj]] = lo_b.la_pushes[lj];
                }
            }
            ao_sstore.ia_allpushed[li_chunk] = li_all;
        }
    });
    // Mostly every spring pushed: then no mass needs to ask.
    const bool lb_allpushed =
        std::find(ao_sstore.ia_allpushed.begin(), ao_sstore.ia_allpushed.end(), 0) ==
        ao_sstore.ia_allpushed.end();

    // Each mass its impulses, in spring order, then its move, chunk by
    // chunk; the walls from the canvas's size, read once when every mass is
    // on one canvas.
    const uo_canvas* const lo_canvas = ao_mstore.io_canvas;
    const bool lb_onecanvas = ao_mstore.ib_onecanvas && lo_canvas;
    const float ld_width = lb_onecanvas ? lo_canvas->Width() : 0;
    const float ld_height = lb_onecanvas ? lo_canvas->Height() : 0;
    const bool lb_four = lb_onecanvas && gi_impulsewidth == 4;
    const std::uint32_t li_chunks = (li_masses + gi_chunk - 1) >> gi_bits;
    if (ao_mstore.ia_stepevents.size() < li_chunks) {
        ao_mstore.ia_stepevents.resize(li_chunks);
    }
    const std::uint8_t* const la_allpushed = ao_sstore.ia_allpushed.data();
    const std::uint32_t* const la_first = ao_sstore.ia_holdfirst.data();
    const std::uint32_t* const la_holders = ao_sstore.ia_holders.data();
    ao_threads.each(li_chunks, [&](std::uint32_t ai_first, std::uint32_t ai_end) {
        for (std::uint32_t li_chunk = ai_first; li_chunk < ai_end; ++li_chunk) {
            const std::uint32_t li_begin = li_chunk << gi_bits;
            const std::uint32_t li_end = std::min(li_begin + gi_chunk, li_masses);
            for (std::uint32_t li_mass = li_begin; li_mass < li_end; ++li_mass) {
                std::uint32_t lk = la_first[li_mass];
                const std::uint32_t lk_end = la_first[li_mass + 1];
                if (lk == lk_end) {
                    continue;
                }
                uo_mass& lo_m = lo_masses[li_mass];
                double ld_vx = lo_m.id_velX, ld_vy = lo_m.id_velY;
                for (; lk < lk_end; ++lk) {
                    const std::uint32_t li_entry = la_holders[lk];
                    const std::uint32_t li_spring = li_entry & ~uo_springstore::gi_secondend;
                    if (!lb_allpushed && !la_allpushed[li_spring >> gi_bits] &&
                        !la_pushed[li_spring]) {
                        continue;
                    }
                    const uo_springstore::uo_impulse lo_i = la_impulses[li_spring];
                    if (li_entry & uo_springstore::gi_secondend) {
                        ld_vx += lo_i.id_x;
                        ld_vy += lo_i.id_y;
                    } else {
                        ld_vx -= lo_i.id_x;
                        ld_vy -= lo_i.id_y;
                    }
                }
                lo_m.id_velX = ld_vx;
                lo_m.id_velY = ld_vy;
            }

            std::vector<uo_massstore::uo_stepevent>& la_events = ao_mstore.ia_stepevents[li_chunk];
            la_events.clear();
            const auto lf_code = [&la_events](std::int16_t ai_code) {
                if (la_events.empty() || la_events.back().ii_code != ai_code) {
                    la_events.push_back({ai_code, 0});
                }
            };
            for (std::uint32_t li_mass = li_begin; li_mass < li_end; ++li_mass) {
                uo_mass& lo_m = lo_masses[li_mass];
#if defined(__x86_64__)
                if (lb_four && li_mass + 4 <= li_end && lo_m.ib_live && (&lo_m)[1].ib_live &&
                    (&lo_m)[2].ib_live && (&lo_m)[3].ib_live && !uf_among(ao_held, &lo_m, 4) &&
                    move4avx2(&lo_m, ao_set.io_in, ld_width, ld_height)) {
                    lf_code(gi_nowall);
                    li_mass += 3;
                    continue;
                }
#endif
                if (!lo_m.ib_live) {
                    // A deleted mass that a spring still holds stands still
                    // for its lines.
                    if (lo_m.id_x != lo_m.id_oldx || lo_m.id_y != lo_m.id_oldy) {
                        la_events.push_back({uo_massstore::gi_standevent, li_mass});
                    }
                    continue;
                }
                if (&lo_m == ao_held) {
                    la_events.push_back({uo_massstore::gi_heldevent, li_mass});
                    continue;
                }
                if (lb_onecanvas) {
                    lf_code(lo_m.uf_move(ao_set.io_in, ld_width, ld_height));
                } else {
                    const uo_canvas* const lo_own = lo_m.uf_canvas();
                    lf_code(lo_m.uf_move(ao_set.io_in, lo_own->Width(), lo_own->Height()));
                }
            }
        }
    });

    // In walk order: the rule after every mass (after the held one with the
    // code of the mass moved last), the held mass at the pointer, the
    // centres kept apart.
    for (std::uint32_t li_chunk = 0; li_chunk < li_chunks; ++li_chunk) {
        for (const uo_massstore::uo_stepevent& lo_event : ao_mstore.ia_stepevents[li_chunk]) {
            uo_mass& lo_m = lo_masses[lo_event.ii_place];
            if (lo_event.ii_code == uo_massstore::gi_standevent) {
                ao_mstore.setlast(lo_event.ii_place, lo_m.id_x, lo_m.id_y);
                continue;
            }
            if (lo_event.ii_code == uo_massstore::gi_heldevent) {
                ao_mstore.setlast(lo_event.ii_place, lo_m.id_x, lo_m.id_y);
                lo_m.uf_setpos(ad_heldx, ad_heldy);
            } else {
                ao_state.ii_code = lo_event.ii_code;
            }
            uf_autoreverse(ao_set, ao_state);
        }
    }
}

} // namespace flumo
