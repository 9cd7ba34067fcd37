#pragma once
// The step's inner loops, shared by the files that make up the step: the
// spring kernels of each width (uo_stepscalar.cpp: one and two springs at a
// time; uo_stepavx2.cpp: four, and the four-mass move and pixel test), the
// plan of the spring pass (uo_stepplan.cpp), the step's order
// (uo_step.cpp), its parallel form (uo_stepparallel.cpp) and the redraw
// (uo_redraw.cpp). Not for use outside model/.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "model/masses.h"
#include "model/springs.h"
#include "model/uo_step.h"

namespace flumo {

class uo_stepthreads;

namespace stepkernels {

// One chunk's K and rest lengths.
struct uo_chunkforces {
    uo_springK* K;
    const uo_springrest* rest;
};

// The loops below walk the stores' records chunk by chunk, in place order,
// which is the walk order; holes are skipped by their live flag. A spring's
// ends are places in the masses' store, whose records lie one after another
// from uf_hotbase() on.
constexpr std::uint32_t gi_bits = uo_massstore::gi_bits;
constexpr std::uint32_t gi_mask = uo_massstore::gi_mask;
constexpr std::uint32_t gi_chunk = uo_massstore::gi_chunk;

// Every place of a chunk, in order: the list of a full chunk's springs.
inline const std::array<std::uint32_t, gi_chunk> gi_every = [] {
    std::array<std::uint32_t, gi_chunk> la_places{};
    for (std::uint32_t li = 0; li < gi_chunk; ++li) {
        la_places[li] = li;
    }
    return la_places;
}();

// After a mass: a side wall other than the one of the last reversal turns
// the phase's direction round.
inline void uf_autoreverse(const uo_stepsettings& ao_set, uo_stepstate& ao_state) {
    if (ao_set.ib_autoreverse && ao_state.ii_code != gi_nowall &&
        ao_state.ii_code != ao_state.ii_lastwall) {
        ao_state.ii_lastwall = ao_state.ii_code;
        ao_state.ii_direction = static_cast<std::int16_t>(-ao_state.ii_direction);
    }
}

// Whether the springs' ends are places in this masses' store (always so
// in the program: a World's springs join its own masses).
inline bool uf_joined(masses& ao_masses, springs& ao_springs) {
    const auto& lo_bound = ao_springs.uf_store().io_masses;
    return !lo_bound || lo_bound.get() == &ao_masses.uf_store();
}

// The widest impulse pass this machine has, and the one the step uses.
int uf_widestimpulses();
extern int gi_impulsewidth;

// A spring without its own K takes the common one when it pushes; written
// only when it changes, so a step leaves the records of plain springs clean
// in the cache.
inline void uf_takek(const uo_springwarm& ao_e, uo_springK& ao_f, double ad_k) {
    if (!ao_e.ib_fixedK &&
        std::bit_cast<std::uint64_t>(ao_f.id_K) != std::bit_cast<std::uint64_t>(ad_k)) {
        ao_f.id_K = ad_k;
    }
}

// The impulses of one chunk's springs from ai_first on: aa_at their places
// in the chunk, aa_m1/aa_m2 their ends; gives the impulse along x and y and whether the spring pushes (a
// spring of length 0 does not).
inline void uf_impulses1(std::uint32_t ai_first, std::uint32_t ai_n, const std::uint32_t* aa_at,
                         uo_mass* const* aa_m1, uo_mass* const* aa_m2, const uo_springwarm* ao_e, uo_chunkforces ao_f,
                         double ad_k, double* aa_ix, double* aa_iy, std::uint8_t* aa_pushes) {
    for (std::uint32_t lj = ai_first; lj < ai_n; ++lj) {
        const uo_mass& lo_m1 = *aa_m1[lj];
        const uo_mass& lo_m2 = *aa_m2[lj];
        const double ld_dx = lo_m2.id_x - lo_m1.id_x;
        const double ld_dy = lo_m2.id_y - lo_m1.id_y;
        const double ld_length = std::sqrt(ld_dx * ld_dx + ld_dy * ld_dy);
        aa_pushes[lj] = ld_length > 0;
        if (!(ld_length > 0)) {
            continue;
        }
        const std::uint32_t li_at = aa_at[lj];
        uo_springK& lo_spring = ao_f.K[li_at];
        uf_takek(ao_e[li_at], lo_spring, ad_k);
        // Unit masses and unit time: K (L - rest) along the spring is the
        // change of velocity; f scales the centre difference to it.
        const double ld_f =
            ((ld_length - ao_f.rest[li_at].id_freelength) * lo_spring.id_K) / ld_length;
        aa_ix[lj] = (lo_m1.id_x - lo_m2.id_x) * ld_f;
        aa_iy[lj] = (lo_m1.id_y - lo_m2.id_y) * ld_f;
    }
}

// Where a four-spring pass finds its springs: a full chunk (ab_full: every
// place a live spring with both ends, the ends' records at ao_masses +
// place, K and rest lengths in a row), or the list of the springs that
// push (aa_at their places in the chunk, aa_m1/aa_m2 their ends' records).
struct uo_springs4 {
    const std::uint32_t* aa_at;
    uo_mass* const* aa_m1;
    uo_mass* const* aa_m2;
    const uo_springends* ao_ends;
    const uo_mass* ao_masses;
};

#if defined(__x86_64__)
// Four springs at a time in 256-bit registers. Packed square roots and
// divisions round exactly as the scalar ones do, and this function is built
// for AVX2 without FMA, so no multiply-add can be formed: the numbers are
// those of the scalar loop. A centre comes in as one 128-bit load of x and
// y; in a full chunk four K and four rest lengths come in as one 256-bit
// load each, and ao_next and ao_nexte, the next chunk's forces and ends,
// are fetched into the cache on the way.
//
// With ab_Kknown every spring is known to hold K ad_k already, so no K is
// read. Gives whether every spring pushed.
//
// With ab_energy (a full chunk only) the same pass also adds the chunk's
// spring energy to aa_energy as uf_springenergychunk does, to the bit, from
// the lengths it works out anyway: with the rest lengths at ao_oldrest (as
// they were before the step set its muscles') and each K as it finds it.
template <bool ab_full, bool ab_Kknown, bool ab_energy = false>
__attribute__((target("avx2"))) bool uf_impulsesavx2(std::uint32_t ai_n, uo_springs4 ao_s, const uo_springwarm* ao_e,
                     uo_chunkforces ao_f, double ad_k, double* aa_ix, double* aa_iy,
                     std::uint8_t* aa_pushes, uo_chunkforces ao_next,
                     const uo_springends* ao_nexte, const uo_springrest* ao_oldrest = nullptr,
                     double* aa_energy = nullptr);
#endif

// What the spring pass of one chunk works from and leaves: the springs
// that push, their places in the chunk and their ends' records.
struct uo_chunkbuffers {
    std::uint32_t la_at[gi_chunk];
    uo_mass* la_m1[gi_chunk];
    uo_mass* la_m2[gi_chunk];
    double la_ix[gi_chunk], la_iy[gi_chunk];
    std::uint8_t la_pushes[gi_chunk];
    // A full chunk's rest lengths as they were before its muscles' were set,
    // for the energy of the state the step starts from.
    uo_springrest la_oldrest[gi_chunk];
};
// The ii_n springs of a chunk that were worked out, their impulses and push
// flags at 0 .. ii_n - 1 of the arrays given: spring j is at place
// aa_places[j] of the chunk. With ib_flat, a full chunk, that is place j,
// and its ends are the chunk's own; otherwise uo_chunkbuffers' la_m1 and
// la_m2 hold them.
struct uo_chunkwork {
    std::uint32_t ii_n;
    bool ib_flat;
    const std::uint32_t* aa_places;
};

// The impulses of ai_n listed springs at the width the step uses (see
// uf_impulses1 for the arguments).
void uf_impulses(std::uint32_t ai_n, const std::uint32_t* aa_at, uo_mass* const* aa_m1,
                 uo_mass* const* aa_m2, const uo_springwarm* ao_e, uo_chunkforces ao_f,
                 double ad_k, double* aa_ix, double* aa_iy, std::uint8_t* aa_pushes);

// Adds each spring's impulse to its ends' velocities, in spring order (the
// first end loses it, the second gains it). af_ends(j) gives spring j's
// two records. The velocity of the first end of the latest springs stays
// in registers while the next springs start at the same mass (a mass's
// springs tend to follow one another); every mass still takes its
// impulses in spring order, so the sums are the same.
template <class G>
inline void uf_addimpulses(std::uint32_t ai_n, const std::uint8_t* aa_pushes, const double* aa_ix,
                           const double* aa_iy, G af_ends) {
    uo_mass* lo_kept = nullptr;
    double ld_vx = 0, ld_vy = 0;
    for (std::uint32_t lj = 0; lj < ai_n; ++lj) {
        if (!aa_pushes[lj]) {
            continue;
        }
        const auto [lo_m1, lo_m2] = af_ends(lj);
        if (lo_m1 != lo_kept) {
            if (lo_kept) {
                lo_kept->id_velX = ld_vx;
                lo_kept->id_velY = ld_vy;
            }
            lo_kept = lo_m1;
            ld_vx = lo_m1->id_velX;
            ld_vy = lo_m1->id_velY;
        }
        ld_vx -= aa_ix[lj];
        ld_vy -= aa_iy[lj];
        if (lo_m2 == lo_kept) {
            ld_vx += aa_ix[lj];
            ld_vy += aa_iy[lj];
        } else {
            lo_m2->id_velX += aa_ix[lj];
            lo_m2->id_velY += aa_iy[lj];
        }
    }
    if (lo_kept) {
        lo_kept->id_velX = ld_vx;
        lo_kept->id_velY = ld_vy;
    }
}

// Adds one chunk's impulses, as springchunk left them in ao_work and ao_b,
// to both ends' velocities in spring order; ao_ends are the chunk's ends.
inline void uf_addchunk(const uo_chunkwork& ao_work, const uo_chunkbuffers& ao_b,
                        const uo_springends* ao_ends, uo_mass* ao_masses) {
    if (ao_work.ib_flat) {
        uf_addimpulses(ao_work.ii_n, ao_b.la_pushes, ao_b.la_ix, ao_b.la_iy, [&](std::uint32_t aj) {
            return std::pair{ao_masses + ao_ends[aj].ii_m1, ao_masses + ao_ends[aj].ii_m2};
        });
    } else {
        uf_addimpulses(ao_work.ii_n, ao_b.la_pushes, ao_b.la_ix, ao_b.la_iy,
                       [&](std::uint32_t aj) { return std::pair{ao_b.la_m1[aj], ao_b.la_m2[aj]}; });
    }
}

// Whether ao_mass is one of the ai_n records from ao_first on.
inline bool uf_among(const uo_mass* ao_mass, const uo_mass* ao_first, std::uint32_t ai_n) {
    const auto li_at = reinterpret_cast<std::uintptr_t>(ao_mass);
    const auto li_first = reinterpret_cast<std::uintptr_t>(ao_first);
    return li_at >= li_first && li_at < li_first + ai_n * sizeof(uo_mass);
}

} // namespace stepkernels

// The step's loops over the records (a friend of the records).
struct uo_steploops {
#if defined(__x86_64__)
    static bool move4avx2(uo_mass* ao_m, const uo_stepinputs& ao_in, float ad_width,
                          float ad_height);
    static int pixels4avx2(const uo_mass* ao_m, double ad_tx, double ad_ty, float* aa_x,
                           float* aa_y);
#endif
    static void plan(uo_springstore& ao_store, std::uint32_t ai_masses);
    // The plan made afresh when stale, and the sine of each of its phases
    // plus ad_angle (shared out to ao_threads, may be null, when many).
    static void preparesprings(uo_springstore& ao_store, std::uint32_t ai_masses,
                               double ad_angle, uo_stepthreads* ao_threads);
    // One chunk's springs from place ai_base: its muscles' rest lengths,
    // then the impulses of those that are live and have ends (see
    // uo_chunkwork), into aa_ix, aa_iy and aa_pushes.
    static stepkernels::uo_chunkwork springchunk(uo_springstore& ao_store, uo_mass* ao_masses,
                                    std::uint32_t ai_base, double ad_magnitude, double ad_k,
                                    stepkernels::uo_chunkbuffers& ao_b, double* aa_ix, double* aa_iy,
                                    std::uint8_t* aa_pushes);
    // The runs of springs and masses of a step shared out as ai_items items
    // (uo_springstore::ii_shareitems).
    static void share(uo_springstore& ao_store, std::uint32_t ai_masses, std::uint32_t ai_items);
    // The step's springs and masses on ao_threads (uo_stepparallel.cpp).
    static void threadedstep(uo_massstore& ao_mstore, uo_springstore& ao_sstore,
                             const uo_stepsettings& ao_set, uo_stepstate& ao_state,
                             const uo_mass* ao_held, double ad_heldx, double ad_heldy,
                             uo_stepthreads& ao_threads);
    template <class F>
    static void springpass(uo_springstore& ao_store, uo_mass* ao_masses,
                           std::uint32_t ai_masses, double ad_angle, double ad_magnitude,
                           double ad_k, F af_massesready);
};

} // namespace flumo
