#include "model/uo_step.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "model/uo_stepkernels.h"
#include "model/uo_stepthreads.h"

namespace flumo {

using namespace stepkernels;

namespace {

// Calls af(record, place) for every place of a store below its size.
template <class S, class F> void uf_eachrecord(S& ao_store, F af) {
    const std::uint32_t li_size = ao_store.uf_size();
    auto* const* lo_chunks = ao_store.uf_hotchunks();
    for (std::uint32_t li_base = 0; li_base < li_size; li_base += gi_chunk) {
        auto* lo_records = lo_chunks[li_base >> gi_bits];
        const std::uint32_t li_count = std::min(gi_chunk, li_size - li_base);
        for (std::uint32_t li = 0; li < li_count; ++li) {
            af(lo_records[li], li_base + li);
        }
    }
}

void uf_advancephase(uo_stepstate& ao_state) {
    ao_state.id_phase = ao_state.id_phase + gd_phasestep * ao_state.ii_direction;
    if (ao_state.id_phase > gd_phaseperiod) {
        ao_state.id_phase = ao_state.id_phase - gd_phaseperiod;
    }
    if (ao_state.id_phase < 0) {
        ao_state.id_phase = ao_state.id_phase + gd_phaseperiod;
    }
}

// The same step through the elements' own methods, for collections whose
// springs join masses of another store.
void uf_stepeach(masses& ao_masses, springs& ao_springs, const uo_stepsettings& ao_set,
                 uo_stepstate& ao_state, const uo_mass* ao_held, double ad_heldx,
                 double ad_heldy) {
    const double ld_magnitude = ao_set.id_amp / 2;
    uo_springstore& lo_sstore = ao_springs.uf_store();
    if (lo_sstore.ib_energy) {
        const std::uint32_t li_chunks = (lo_sstore.uf_size() + gi_chunk - 1) >> gi_bits;
        lo_sstore.ia_energy.assign(li_chunks, {0, 0, 0, 0});
        for (std::uint32_t li = 0; li < li_chunks && lo_sstore.io_masses; ++li) {
            uf_springenergychunk(lo_sstore, lo_sstore.io_masses->uf_hotbase(), li,
                                 lo_sstore.ia_energy[li]);
        }
    }
    ao_masses.uf_store().clearapart(); // each spring records its ends afresh
    for (const auto& lo_spring : ao_springs.NewEnum()) {
        lo_spring->uf_tense(ao_state.id_phase, ld_magnitude);
        lo_spring->doforces(ao_set.io_in);
    }
    for (const auto& lo_mass : ao_masses.NewEnum()) {
        if (lo_mass.get() == ao_held) {
            lo_mass->uf_setpos(ad_heldx, ad_heldy);
        } else {
            ao_state.ii_code = lo_mass->MoveMass(ao_set.io_in);
        }
        uf_autoreverse(ao_set, ao_state);
    }
}

} // namespace

void uo_steploops::preparesprings(uo_springstore& ao_store, std::uint32_t ai_masses,
                                  double ad_angle, uo_stepthreads* ao_threads) {
    if (ao_store.ib_plandirty || ao_store.ii_plansize != ao_store.uf_size() ||
        ao_store.ii_planmasses != ai_masses) {
        plan(ao_store, ai_masses);
    }
    if (ao_store.ib_energy) {
        ao_store.ia_energy.assign((ao_store.uf_size() + gi_chunk - 1) >> gi_bits, {0, 0, 0, 0});
    }
    // The sine of every distinct muscle angle, once.
    const std::size_t li_phases = ao_store.ia_phases.size();
    ao_store.ia_sines.resize(li_phases);
    const auto lf_sines = [&](std::size_t ai_first, std::size_t ai_end) {
        for (std::size_t li = ai_first; li < ai_end; ++li) {
            ao_store.ia_sines[li] = std::sin(ao_store.ia_phases[li] + ad_angle);
        }
    };
    if (ao_threads && li_phases >= 2 * gi_chunk) {
        // Muscles with phases of their own: thousands of sines, shared out.
        ao_threads->each(static_cast<std::uint32_t>((li_phases + gi_chunk - 1) / gi_chunk),
                         [&](std::uint32_t ai_first, std::uint32_t ai_end) {
                             lf_sines(std::size_t{ai_first} * gi_chunk,
                                      std::min(li_phases, std::size_t{ai_end} * gi_chunk));
                         });
    } else {
        lf_sines(0, li_phases);
    }
}

uo_chunkwork uo_steploops::springchunk(uo_springstore& ao_store, uo_mass* ao_masses,
                                       std::uint32_t ai_base, double ad_magnitude, double ad_k,
                                       uo_chunkbuffers& ao_b, double* aa_ix, double* aa_iy,
                                       std::uint8_t* aa_pushes) {
    const std::uint32_t li_size = ao_store.uf_size();
    const std::uint32_t li_chunk = ai_base >> gi_bits;
    const uo_springwarm* const lo_e = ao_store.uf_warmchunks()[li_chunk];
    uo_springends* const* lo_endchunks = ao_store.uf_extra2chunks();
    const uo_springends* const lo_ends = lo_endchunks[li_chunk];
    uo_springK* const* lo_Ks = ao_store.uf_extrachunks();
    uo_springrest* const* lo_rests = ao_store.uf_extra3chunks();
    uo_springrest* const lo_rest = lo_rests[li_chunk];
    const uo_chunkforces lo_f{lo_Ks[li_chunk], lo_rest};
    const std::uint32_t li_count = std::min(gi_chunk, li_size - ai_base);
    // The energy of the state the step starts from, before the step changes
    // a rest length or a K of the chunk: a full chunk's from the lengths the
    // four-spring pass works out anyway, with the rest lengths kept aside
    // where muscles change them; any other on its own.
    const bool lb_muscles =
        ao_store.ia_chunkmuscles[li_chunk] < ao_store.ia_chunkmuscles[li_chunk + 1];
    const bool lb_fusedenergy =
        ao_store.ib_energy && ao_store.ia_fullchunk[li_chunk] && gi_impulsewidth == 4;
    if (ao_store.ib_energy && !lb_fusedenergy) {
        uf_springenergychunk(ao_store, ao_masses, li_chunk, ao_store.ia_energy[li_chunk]);
    } else if (lb_fusedenergy && lb_muscles) {
        std::copy_n(lo_rest, li_count, ao_b.la_oldrest);
    }
    const uo_springrest* const lo_oldrest = lb_muscles ? ao_b.la_oldrest : lo_rest;
    double* const la_energy = lb_fusedenergy ? ao_store.ia_energy[li_chunk].data() : nullptr;
    // Muscles first: their rest lengths from the phase.
    const double* const la_sines = ao_store.ia_sines.data();
    for (std::uint32_t lk = ao_store.ia_chunkmuscles[li_chunk];
         lk < ao_store.ia_chunkmuscles[li_chunk + 1]; ++lk) {
        const uo_springstore::uo_muscle& lo_muscle = ao_store.ia_muscles[lk];
        const double ld_l0 = lo_muscle.id_startlength;
        lo_rest[lo_muscle.ii_place & gi_mask].id_freelength =
            ld_l0 + la_sines[lo_muscle.ii_phase] * ld_l0 * ad_magnitude;
    }
    uo_chunkwork lo_work{0, false, gi_every.data()};
    if (ao_store.ia_fullchunk[li_chunk]) {
        lo_work.ii_n = li_count;
#if defined(__x86_64__)
        if (gi_impulsewidth == 4) {
            // The next chunk's forces and ends are asked for while this
            // one is worked out, so that a World too big for the cache
            // does not wait for memory at each of their lines.
            const std::uint32_t li_next = std::min(li_chunk + 1, (li_size - 1) >> gi_bits);
            const uo_chunkforces lo_next{lo_Ks[li_next], lo_rests[li_next]};
            // Once every spring of a chunk without springs of their own
            // K has taken the common one, its K need not be read while
            // the common K stays the same.
            const std::uint64_t li_kbits = std::bit_cast<std::uint64_t>(ad_k);
            std::uint64_t& li_chunkK = ao_store.ia_chunkK[li_chunk];
            const uo_springs4 lo_full{nullptr, nullptr, nullptr, lo_ends, ao_masses};
            const auto lf_pass = [&](auto af_kernel) {
                return af_kernel(li_count, lo_full, lo_e, lo_f, ad_k, aa_ix, aa_iy, aa_pushes,
                                 lo_next, lo_endchunks[li_next], lo_oldrest, la_energy);
            };
            if (li_chunkK == li_kbits) {
                lf_pass(lb_fusedenergy ? uf_impulsesavx2<true, true, true>
                                       : uf_impulsesavx2<true, true, false>);
            } else if (lf_pass(lb_fusedenergy ? uf_impulsesavx2<true, false, true>
                                              : uf_impulsesavx2<true, false, false>) &&
                       ao_store.ia_ownKfree[li_chunk]) {
                li_chunkK = li_kbits;
            }
            lo_work.ib_flat = true;
            return lo_work;
        }
#endif
        for (std::uint32_t li = 0; li < li_count; ++li) {
            ao_b.la_m1[li] = ao_masses + lo_ends[li].ii_m1;
            ao_b.la_m2[li] = ao_masses + lo_ends[li].ii_m2;
        }
    } else {
        lo_work.aa_places = ao_b.la_at;
        for (std::uint32_t li = 0; li < li_count; ++li) {
            // A spring that let go pushes nothing.
            if (lo_e[li].ib_live && lo_ends[li].ii_m1 != gi_noplace) {
                ao_b.la_at[lo_work.ii_n] = li;
                ao_b.la_m1[lo_work.ii_n] = ao_masses + lo_ends[li].ii_m1;
                ao_b.la_m2[lo_work.ii_n] = ao_masses + lo_ends[li].ii_m2;
                ++lo_work.ii_n;
            }
        }
    }
    uf_impulses(lo_work.ii_n, lo_work.aa_places, ao_b.la_m1, ao_b.la_m2, lo_e, lo_f, ad_k, aa_ix,
                aa_iy, aa_pushes);
    return lo_work;
}

// Springs, in walk order: a muscle's rest length from the phase, then the
// impulse from the centres at the start of the step (which no spring
// changes), added to both ends' velocities in spring order. The sine of
// each distinct muscle phase is worked out once. Then one chunk at a time:
// the rest lengths of its muscles; the impulses of its springs, four or two
// at a time where the machine has packed doubles (packed square roots and
// divisions round exactly as scalar ones do, and no multiply-add is
// formed) -- straight from the records for a full chunk, through a list of
// the springs that push for any other; then the velocities, in order; then
// af_massesready(n) for the masses below place n, which no later spring
// holds.
template <class F>
void uo_steploops::springpass(uo_springstore& ao_store, uo_mass* ao_masses,
                              std::uint32_t ai_masses, double ad_angle, double ad_magnitude,
                              double ad_k, F af_massesready) {
    // Per chunk, the springs that push: their place in the chunk and their
    // ends' records, found once for the impulse and the velocity loops.
    uo_chunkbuffers lo_b;
    preparesprings(ao_store, ai_masses, ad_angle, nullptr);
    const std::uint32_t li_size = ao_store.uf_size();
    const uo_springends* const* lo_endchunks = ao_store.uf_extra2chunks();
    for (std::uint32_t li_base = 0; li_base < li_size; li_base += gi_chunk) {
        const uo_chunkwork lo_work = springchunk(ao_store, ao_masses, li_base, ad_magnitude, ad_k,
                                                 lo_b, lo_b.la_ix, lo_b.la_iy, lo_b.la_pushes);
        uf_addchunk(lo_work, lo_b, lo_endchunks[li_base >> gi_bits], ao_masses);
        af_massesready(ao_store.ia_massready[li_base >> gi_bits]);
    }
    af_massesready(ai_masses);
}

void uf_step(masses& ao_masses, springs& ao_springs, const uo_stepsettings& ao_set,
             uo_stepstate& ao_state, const uo_mass* ao_held, double ad_heldx, double ad_heldy,
             uo_stepthreads* ao_threads) {
    uf_advancephase(ao_state);
    if (!uf_joined(ao_masses, ao_springs)) {
        uf_stepeach(ao_masses, ao_springs, ao_set, ao_state, ao_held, ad_heldx, ad_heldy);
        return;
    }
    uo_massstore& lo_mstore = ao_masses.uf_store();
    uo_springstore& lo_sstore = ao_springs.uf_store();
    if (lo_sstore.ib_unrecorded) {
        // This spring pass records every spring's ends.
        uo_springwarm* const* lo_ends = lo_sstore.uf_warmchunks();
        uf_eachrecord(lo_sstore, [&](uo_spring& ao_s, std::uint32_t ai_place) {
            if (ao_s.ib_live) {
                lo_ends[ai_place >> gi_bits][ai_place & gi_mask].ib_recorded = true;
            }
        });
        lo_sstore.ib_unrecorded = false;
    }

    // Masses, in walk order, each as soon as the spring pass is done with
    // it: it moves, or, when held, stands at the pointer. The held mass
    // makes no wall code, so the rule after it sees the code of the mass
    // moved last. A mass that moves starts from where it stood during the
    // spring pass, so its old centre is the one the lines' redraw compares
    // with; only the held mass and deleted ones (which stand still) keep
    // that centre apart.
    lo_mstore.clearapart();
    // Threads pay where there is more than one chunk of work to share.
    if (ao_threads && ao_threads->uf_threads() > 1 &&
        std::max(lo_mstore.uf_size(), lo_sstore.uf_size()) > gi_chunk) {
        uo_steploops::threadedstep(lo_mstore, lo_sstore, ao_set, ao_state, ao_held, ad_heldx,
                                   ad_heldy, *ao_threads);
        return;
    }
    uo_mass* const* lo_records = lo_mstore.uf_hotchunks();
    // The walls come from the canvas's size, read once when every mass is
    // on one canvas.
    const uo_canvas* lo_canvas = lo_mstore.io_canvas;
    const bool lb_onecanvas = lo_mstore.ib_onecanvas && lo_canvas;
    float ld_width = lb_onecanvas ? lo_canvas->Width() : 0;
    float ld_height = lb_onecanvas ? lo_canvas->Height() : 0;
    std::uint32_t li_next = 0; // first mass not moved yet
    const bool lb_four = lb_onecanvas && gi_impulsewidth == 4;
    const auto lf_move = [&](std::uint32_t ai_upto) {
        while (li_next < ai_upto) {
            uo_mass* const lo_chunk = lo_records[li_next >> gi_bits];
            const std::uint32_t li_end = std::min(ai_upto, (li_next | gi_mask) + 1);
            for (; li_next < li_end; ++li_next) {
                uo_mass& lo_m = lo_chunk[li_next & gi_mask];
#if defined(__x86_64__)
                // Four at a time where four live masses in a row are free of
                // the side walls and of the pointer; the wall code after them
                // is "none", and no reversal comes of it.
                if (lb_four && li_next + 4 <= li_end && lo_m.ib_live && (&lo_m)[1].ib_live &&
                    (&lo_m)[2].ib_live && (&lo_m)[3].ib_live &&
                    !uf_among(ao_held, &lo_m, 4) &&
                    uo_steploops::move4avx2(&lo_m, ao_set.io_in, ld_width, ld_height)) {
                    ao_state.ii_code = gi_nowall;
                    li_next += 3;
                    continue;
                }
#endif
                if (!lo_m.ib_live) {
                    // A deleted mass that a spring still holds stands still
                    // for its lines.
                    if (lo_m.id_x != lo_m.id_oldx || lo_m.id_y != lo_m.id_oldy) {
                        lo_mstore.setlast(li_next, lo_m.id_x, lo_m.id_y);
                    }
                    continue;
                }
                if (&lo_m == ao_held) {
                    lo_mstore.setlast(li_next, lo_m.id_x, lo_m.id_y);
                    lo_m.uf_setpos(ad_heldx, ad_heldy);
                } else {
                    if (!lb_onecanvas) {
                        lo_canvas = lo_m.uf_canvas();
                        ld_width = lo_canvas->Width();
                        ld_height = lo_canvas->Height();
                    }
                    ao_state.ii_code = lo_m.uf_move(ao_set.io_in, ld_width, ld_height);
                }
                uf_autoreverse(ao_set, ao_state);
            }
        }
    };
    uo_steploops::springpass(lo_sstore, lo_mstore.uf_hotbase(), lo_mstore.uf_size(), ao_state.id_phase,
                             ao_set.id_amp / 2, ao_set.io_in.id_k, lf_move);
}

} // namespace flumo
