#include "model/uo_step.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/twips.h"

namespace flumo {
namespace {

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
const std::array<std::uint32_t, gi_chunk> gi_every = [] {
    std::array<std::uint32_t, gi_chunk> la_places{};
    for (std::uint32_t li = 0; li < gi_chunk; ++li) {
        la_places[li] = li;
    }
    return la_places;
}();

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

// Whether the springs' ends are places in this masses' store (always so
// in the program: a World's springs join its own masses).
bool uf_joined(masses& ao_masses, springs& ao_springs) {
    const auto& lo_bound = ao_springs.uf_store().io_masses;
    return !lo_bound || lo_bound.get() == &ao_masses.uf_store();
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

void uf_autoreverse(const uo_stepsettings& ao_set, uo_stepstate& ao_state) {
    if (ao_set.ib_autoreverse && ao_state.ii_code != gi_nowall &&
        ao_state.ii_code != ao_state.ii_lastwall) {
        ao_state.ii_lastwall = ao_state.ii_code;
        ao_state.ii_direction = static_cast<std::int16_t>(-ao_state.ii_direction);
    }
}

// The same step through the elements' own methods, for collections whose
// springs join masses of another store.
void uf_stepeach(masses& ao_masses, springs& ao_springs, const uo_stepsettings& ao_set,
                 uo_stepstate& ao_state, const uo_mass* ao_held, double ad_heldx,
                 double ad_heldy) {
    const double ld_magnitude = ao_set.id_amp / 2;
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

#if defined(__x86_64__)
// Two pairs of doubles side by side, *aa_a in the low half: (x, y) of two
// centres, say (id_y follows id_x in the record, id_velY id_velX).
__attribute__((target("avx2"), always_inline)) inline __m256d uf_pair(const double* aa_a,
                                                                      const double* aa_b) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(aa_a)), _mm_loadu_pd(aa_b), 1);
}

// Four springs' lengths from their ends' centres.
__attribute__((target("avx2"), always_inline)) inline __m256d uf_length4(__m256d ad_x1,
                                                                         __m256d ad_y1,
                                                                         __m256d ad_x2,
                                                                         __m256d ad_y2) {
    const __m256d ld_dx = _mm256_sub_pd(ad_x2, ad_x1);
    const __m256d ld_dy = _mm256_sub_pd(ad_y2, ad_y1);
    return _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(ld_dx, ld_dx), _mm256_mul_pd(ld_dy, ld_dy)));
}

// The last part of four springs' impulses: f = (L - rest) K / L scales the
// centre difference; the impulses and whether each spring pushes go to
// aa_ix, aa_iy and aa_pushes.
__attribute__((target("avx2"), always_inline)) inline void uf_putimpulses4(
    __m256d ad_length, __m256d ad_rest, __m256d ad_kk, __m256d ad_x1, __m256d ad_y1,
    __m256d ad_x2, __m256d ad_y2, int ai_pushes, double* aa_ix, double* aa_iy,
    std::uint8_t* aa_pushes) {
    const __m256d ld_f =
        _mm256_div_pd(_mm256_mul_pd(_mm256_sub_pd(ad_length, ad_rest), ad_kk), ad_length);
    _mm256_storeu_pd(aa_ix, _mm256_mul_pd(_mm256_sub_pd(ad_x1, ad_x2), ld_f));
    _mm256_storeu_pd(aa_iy, _mm256_mul_pd(_mm256_sub_pd(ad_y1, ad_y2), ld_f));
    for (int li = 0; li < 4; ++li) {
        aa_pushes[li] = static_cast<std::uint8_t>((ai_pushes >> li) & 1);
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
template <bool ab_full, bool ab_Kknown>
__attribute__((target("avx2"))) bool uf_impulsesavx2(
    std::uint32_t ai_n, uo_springs4 ao_s, const uo_springwarm* ao_e, uo_chunkforces ao_f,
    double ad_k, double* aa_ix, double* aa_iy, std::uint8_t* aa_pushes, uo_chunkforces ao_next,
    const uo_springends* ao_nexte) {
    static_assert(sizeof(uo_springK) == sizeof(double) && sizeof(uo_springrest) == sizeof(double));
    static_assert(sizeof(uo_springends) == 8);
    const __m256i ld_common = _mm256_set1_epi64x(std::bit_cast<std::int64_t>(ad_k));
    const auto lf_m1 = [&](std::uint32_t aj) -> const uo_mass* {
        return ab_full ? ao_s.ao_masses + ao_s.ao_ends[aj].ii_m1 : ao_s.aa_m1[aj];
    };
    const auto lf_m2 = [&](std::uint32_t aj) -> const uo_mass* {
        return ab_full ? ao_s.ao_masses + ao_s.ao_ends[aj].ii_m2 : ao_s.aa_m2[aj];
    };
    const auto lf_at = [&](std::uint32_t aj) { return ab_full ? aj : ao_s.aa_at[aj]; };
    int li_allpushed = 15;
    std::uint32_t lj = 0;
    for (; lj + 4 <= ai_n; lj += 4) {
        // Eight springs' K, rest lengths or ends fill a cache line.
        if (ab_full && (lj & 7) == 0) {
            if (!ab_Kknown) {
                __builtin_prefetch(ao_next.K + lj);
            }
            __builtin_prefetch(ao_next.rest + lj, 1);
            __builtin_prefetch(ao_nexte + lj);
        }
        // Springs 0 and 2 in one register, 1 and 3 in another; unpacking
        // gives x and y of all four in order.
        const __m256d ld_a02 = uf_pair(&lf_m1(lj)->id_x, &lf_m1(lj + 2)->id_x);
        const __m256d ld_a13 = uf_pair(&lf_m1(lj + 1)->id_x, &lf_m1(lj + 3)->id_x);
        const __m256d ld_b02 = uf_pair(&lf_m2(lj)->id_x, &lf_m2(lj + 2)->id_x);
        const __m256d ld_b13 = uf_pair(&lf_m2(lj + 1)->id_x, &lf_m2(lj + 3)->id_x);
        const __m256d ld_x1 = _mm256_unpacklo_pd(ld_a02, ld_a13);
        const __m256d ld_y1 = _mm256_unpackhi_pd(ld_a02, ld_a13);
        const __m256d ld_x2 = _mm256_unpacklo_pd(ld_b02, ld_b13);
        const __m256d ld_y2 = _mm256_unpackhi_pd(ld_b02, ld_b13);
        const __m256d ld_length = uf_length4(ld_x1, ld_y1, ld_x2, ld_y2);
        // A spring of length 0 does not push.
        const int li_pushes =
            _mm256_movemask_pd(_mm256_cmp_pd(ld_length, _mm256_setzero_pd(), _CMP_GT_OQ));
        li_allpushed &= li_pushes;
        const std::uint32_t li_a0 = lf_at(lj), li_a1 = lf_at(lj + 1), li_a2 = lf_at(lj + 2),
                            li_a3 = lf_at(lj + 3);
        const auto lf_K = [&]() __attribute__((target("avx2"))) {
            return ab_full ? _mm256_loadu_pd(&ao_f.K[lj].id_K)
                           : _mm256_set_pd(ao_f.K[li_a3].id_K, ao_f.K[li_a2].id_K,
                                           ao_f.K[li_a1].id_K, ao_f.K[li_a0].id_K);
        };
        const __m256d ld_rest =
            ab_full ? _mm256_loadu_pd(&ao_f.rest[lj].id_freelength)
                    : _mm256_set_pd(ao_f.rest[li_a3].id_freelength, ao_f.rest[li_a2].id_freelength,
                                    ao_f.rest[li_a1].id_freelength, ao_f.rest[li_a0].id_freelength);
        __m256d ld_kk = _mm256_castsi256_pd(ld_common);
        if (!ab_Kknown) {
            ld_kk = lf_K();
            // Mostly every K already is the common one: one compare of the
            // bits finds the springs that may have to take it.
            const int li_other = li_pushes & ~_mm256_movemask_pd(_mm256_castsi256_pd(
                                                 _mm256_cmpeq_epi64(_mm256_castpd_si256(ld_kk), ld_common)));
            if (li_other) {
                const std::uint32_t la_at[4] = {li_a0, li_a1, li_a2, li_a3};
                for (std::uint32_t li = 0; li < 4; ++li) {
                    if ((li_other >> li) & 1) {
                        uf_takek(ao_e[la_at[li]], ao_f.K[la_at[li]], ad_k);
                    }
                }
                ld_kk = lf_K();
            }
        }
        uf_putimpulses4(ld_length, ld_rest, ld_kk, ld_x1, ld_y1, ld_x2, ld_y2, li_pushes, aa_ix + lj,
                        aa_iy + lj, aa_pushes + lj);
    }
    // The last few one at a time.
    uo_mass* la_m1[4];
    uo_mass* la_m2[4];
    std::uint32_t la_at[4];
    for (std::uint32_t li = lj; li < ai_n; ++li) {
        la_m1[li - lj] = const_cast<uo_mass*>(lf_m1(li));
        la_m2[li - lj] = const_cast<uo_mass*>(lf_m2(li));
        la_at[li - lj] = lf_at(li);
    }
    uf_impulses1(0, ai_n - lj, la_at, la_m1, la_m2, ao_e, ao_f, ad_k, aa_ix + lj, aa_iy + lj,
                 aa_pushes + lj);
    bool lb_all = li_allpushed == 15;
    for (std::uint32_t li = lj; li < ai_n; ++li) {
        lb_all = lb_all && aa_pushes[li];
    }
    return lb_all;
}

#endif

// The widest impulse pass this machine has.
int uf_widestimpulses() {
#if defined(__x86_64__)
    __builtin_cpu_init(); // may run before the runtime's own detection, at start-up
    if (__builtin_cpu_supports("avx2")) {
        return 4;
    }
#endif
#if defined(__SSE2__)
    return 2;
#else
    return 1;
#endif
}

int gi_impulsewidth = uf_widestimpulses();

void uf_impulses(std::uint32_t ai_n, const std::uint32_t* aa_at, uo_mass* const* aa_m1,
                 uo_mass* const* aa_m2, const uo_springwarm* ao_e, uo_chunkforces ao_f, double ad_k, double* aa_ix,
                 double* aa_iy, std::uint8_t* aa_pushes) {
#if defined(__x86_64__)
    if (gi_impulsewidth == 4) {
        uf_impulsesavx2<false, false>(ai_n, uo_springs4{aa_at, aa_m1, aa_m2, nullptr, nullptr},
                                      ao_e, ao_f, ad_k, aa_ix, aa_iy, aa_pushes, ao_f, nullptr);
        return;
    }
#endif
    std::uint32_t lj = 0;
#if defined(__SSE2__)
    // Two at a time where the machine has packed doubles.
    for (; gi_impulsewidth == 2 && lj + 2 <= ai_n; lj += 2) {
        const uo_mass& lo_a0 = *aa_m1[lj];
        const uo_mass& lo_b0 = *aa_m2[lj];
        const uo_mass& lo_a1 = *aa_m1[lj + 1];
        const uo_mass& lo_b1 = *aa_m2[lj + 1];
        const __m128d ld_x1 = _mm_set_pd(lo_a1.id_x, lo_a0.id_x);
        const __m128d ld_y1 = _mm_set_pd(lo_a1.id_y, lo_a0.id_y);
        const __m128d ld_x2 = _mm_set_pd(lo_b1.id_x, lo_b0.id_x);
        const __m128d ld_y2 = _mm_set_pd(lo_b1.id_y, lo_b0.id_y);
        const __m128d ld_dx = _mm_sub_pd(ld_x2, ld_x1);
        const __m128d ld_dy = _mm_sub_pd(ld_y2, ld_y1);
        const __m128d ld_length =
            _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(ld_dx, ld_dx), _mm_mul_pd(ld_dy, ld_dy)));
        const int li_pushes = _mm_movemask_pd(_mm_cmpgt_pd(ld_length, _mm_setzero_pd()));
        uo_springK& lo_s0 = ao_f.K[aa_at[lj]];
        uo_springK& lo_s1 = ao_f.K[aa_at[lj + 1]];
        if (li_pushes & 1) {
            uf_takek(ao_e[aa_at[lj + 0]], lo_s0, ad_k);
        }
        if (li_pushes & 2) {
            uf_takek(ao_e[aa_at[lj + 1]], lo_s1, ad_k);
        }
        const __m128d ld_rest = _mm_set_pd(ao_f.rest[aa_at[lj + 1]].id_freelength,
                                           ao_f.rest[aa_at[lj]].id_freelength);
        const __m128d ld_kk = _mm_set_pd(lo_s1.id_K, lo_s0.id_K);
        const __m128d ld_f =
            _mm_div_pd(_mm_mul_pd(_mm_sub_pd(ld_length, ld_rest), ld_kk), ld_length);
        _mm_storeu_pd(&aa_ix[lj], _mm_mul_pd(_mm_sub_pd(ld_x1, ld_x2), ld_f));
        _mm_storeu_pd(&aa_iy[lj], _mm_mul_pd(_mm_sub_pd(ld_y1, ld_y2), ld_f));
        aa_pushes[lj] = static_cast<std::uint8_t>(li_pushes & 1);
        aa_pushes[lj + 1] = static_cast<std::uint8_t>((li_pushes >> 1) & 1);
    }
#endif
    uf_impulses1(lj, ai_n, aa_at, aa_m1, aa_m2, ao_e, ao_f, ad_k, aa_ix, aa_iy, aa_pushes);
}

} // namespace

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

// Whether ao_mass is one of the ai_n records from ao_first on.
inline bool uf_among(const uo_mass* ao_mass, const uo_mass* ao_first, std::uint32_t ai_n) {
    const auto li_at = reinterpret_cast<std::uintptr_t>(ao_mass);
    const auto li_first = reinterpret_cast<std::uintptr_t>(ao_first);
    return li_at >= li_first && li_at < li_first + ai_n * sizeof(uo_mass);
}

// The step's loops over the records (a friend of the records).
struct uo_steploops {
#if defined(__x86_64__)
    static bool move4avx2(uo_mass* ao_m, const uo_stepinputs& ao_in, float ad_width,
                          float ad_height);
    static int pixels4avx2(const uo_mass* ao_m, double ad_tx, double ad_ty, float* aa_x,
                           float* aa_y);
#endif
    static void plan(uo_springstore& ao_store, std::uint32_t ai_masses);
    template <class F>
    static void springpass(uo_springstore& ao_store, uo_mass* ao_masses,
                           std::uint32_t ai_masses, double ad_angle, double ad_magnitude,
                           double ad_k, F af_massesready);
};

#if defined(__x86_64__)
// Four masses in a row (live, none of them held, all on one canvas) moved
// as uf_move moves them, four at a time, floor and ceiling included. When
// one of them meets a side wall it gives false and has changed nothing: the
// caller then moves the four one by one. Same arithmetic, same rounding, no
// multiply-add.
__attribute__((target("avx2"))) bool uo_steploops::move4avx2(uo_mass* ao_m,
                                                              const uo_stepinputs& ao_in,
                                                              float ad_width, float ad_height) {
    // Centres and velocities; the lanes hold masses 0, 2, 1, 3.
    const __m256d ld_p01 = uf_pair(&ao_m[0].id_x, &ao_m[1].id_x);
    const __m256d ld_p23 = uf_pair(&ao_m[2].id_x, &ao_m[3].id_x);
    const __m256d ld_v01 = uf_pair(&ao_m[0].id_velX, &ao_m[1].id_velX);
    const __m256d ld_v23 = uf_pair(&ao_m[2].id_velX, &ao_m[3].id_velX);
    const __m256d ld_x = _mm256_unpacklo_pd(ld_p01, ld_p23);
    const __m256d ld_y = _mm256_unpackhi_pd(ld_p01, ld_p23);
    const __m256d ld_vx = _mm256_unpacklo_pd(ld_v01, ld_v23);
    const __m256d ld_vy = _mm256_unpackhi_pd(ld_v01, ld_v23);
    const auto lf_mask = [](const uo_mass& ao) { return ao.ib_fixed ? std::bit_cast<double>(~0ull) : 0.0; };
    const __m256d ld_fixed = _mm256_set_pd(lf_mask(ao_m[3]), lf_mask(ao_m[1]), lf_mask(ao_m[2]),
                                           lf_mask(ao_m[0]));
    const __m256d ld_half = _mm256_set_pd(ao_m[3].ii_size / 2.0, ao_m[1].ii_size / 2.0,
                                          ao_m[2].ii_size / 2.0, ao_m[0].ii_size / 2.0);
    // Gravity, the speed cap (before drag), drag, the move.
    const __m256d ld_vyg =
        _mm256_add_pd(ld_vy, _mm256_set1_pd(ao_in.ii_gravity * ao_in.id_gravity));
    const __m256d ld_speed = _mm256_sqrt_pd(
        _mm256_add_pd(_mm256_mul_pd(ld_vx, ld_vx), _mm256_mul_pd(ld_vyg, ld_vyg)));
    const __m256d ld_cap = _mm256_blendv_pd(
        _mm256_set1_pd(1.0), _mm256_div_pd(_mm256_set1_pd(gd_speedcap), ld_speed),
        _mm256_cmp_pd(ld_speed, _mm256_set1_pd(gd_speedcap), _CMP_GE_OQ));
    const __m256d ld_k = _mm256_mul_pd(ld_cap, _mm256_set1_pd(1.0 - ao_in.id_drag));
    __m256d ld_nvx = _mm256_blendv_pd(_mm256_mul_pd(ld_k, ld_vx), ld_vx, ld_fixed);
    __m256d ld_nvy = _mm256_blendv_pd(_mm256_mul_pd(ld_k, ld_vyg), ld_vy, ld_fixed);
    const __m256d ld_nx = _mm256_blendv_pd(_mm256_add_pd(ld_x, ld_nvx), ld_x, ld_fixed);
    __m256d ld_ny = _mm256_blendv_pd(_mm256_add_pd(ld_y, ld_nvy), ld_y, ld_fixed);
    // The walls: far ones in single precision, as the canvas keeps its size.
    const __m128 ld_sizes = _mm_set_ps(static_cast<float>(ao_m[3].ii_size),
                                       static_cast<float>(ao_m[1].ii_size),
                                       static_cast<float>(ao_m[2].ii_size),
                                       static_cast<float>(ao_m[0].ii_size));
    const __m128 ld_floor = _mm_sub_ps(_mm_set1_ps(ad_height), ld_sizes);
    const __m128 ld_right = _mm_sub_ps(_mm_set1_ps(ad_width), ld_sizes);
    // A side wall makes a wall code, which the reversal rule reads mass by
    // mass: such four go one by one.
    if (_mm_movemask_ps(_mm_cmpgt_ps(_mm256_cvtpd_ps(ld_nx), ld_right)) |
        _mm256_movemask_pd(_mm256_cmp_pd(ld_nx, ld_half, _CMP_LT_OQ))) {
        return false;
    }
    // Floor (before the ceiling): the centre onto it, the velocity scaled
    // by -0.75 across and 0.1 along.
    const __m256d ld_onfloor =
        _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_castps_si128(_mm_cmpgt_ps(_mm256_cvtpd_ps(ld_ny), ld_floor))));
    const __m256d ld_onceiling =
        _mm256_andnot_pd(ld_onfloor, _mm256_cmp_pd(ld_ny, ld_half, _CMP_LT_OQ));
    const __m256d ld_vertical = _mm256_or_pd(ld_onfloor, ld_onceiling);
    ld_ny = _mm256_blendv_pd(_mm256_blendv_pd(ld_ny, ld_half, ld_onceiling),
                             _mm256_cvtps_pd(ld_floor), ld_onfloor);
    ld_nvy = _mm256_blendv_pd(ld_nvy, _mm256_mul_pd(_mm256_set1_pd(-0.75), ld_nvy), ld_vertical);
    ld_nvx = _mm256_blendv_pd(ld_nvx, _mm256_mul_pd(_mm256_set1_pd(0.1), ld_nvx), ld_vertical);
    // Pairs of fields back into the four records: masses 0 and 1 from one
    // register, 2 and 3 from the other.
#define FLUMO_STORE(field, ad_01, ad_23)                                   \
    _mm_storeu_pd(&ao_m[0].field, _mm256_castpd256_pd128(ad_01));          \
    _mm_storeu_pd(&ao_m[1].field, _mm256_extractf128_pd(ad_01, 1));        \
    _mm_storeu_pd(&ao_m[2].field, _mm256_castpd256_pd128(ad_23));          \
    _mm_storeu_pd(&ao_m[3].field, _mm256_extractf128_pd(ad_23, 1))
    FLUMO_STORE(id_oldx, ld_p01, ld_p23);
    FLUMO_STORE(id_x, _mm256_unpacklo_pd(ld_nx, ld_ny), _mm256_unpackhi_pd(ld_nx, ld_ny));
    FLUMO_STORE(id_velX, _mm256_unpacklo_pd(ld_nvx, ld_nvy), _mm256_unpackhi_pd(ld_nvx, ld_nvy));
#undef FLUMO_STORE
    return true;
}
#endif

#if defined(__x86_64__)
// Whether each of four masses in a row entered another pixel (centre now
// against the old centre, each divided by the twips per pixel and rounded
// as uf_round rounds): bit i for mass i, or -1 when a quotient lies beyond
// the range the rounding by adding and taking away 1.5 * 2^52 covers (the
// caller then asks uf_round). aa_x, aa_y get the centres in single
// precision, as uf_single gives them.
__attribute__((target("avx2"))) int uo_steploops::pixels4avx2(const uo_mass* ao_m, double ad_tx,
                                                               double ad_ty, float* aa_x,
                                                               float* aa_y) {
    // Lanes: masses 0, 2, 1, 3.
    const __m256d ld_p01 = uf_pair(&ao_m[0].id_x, &ao_m[1].id_x);
    const __m256d ld_p23 = uf_pair(&ao_m[2].id_x, &ao_m[3].id_x);
    const __m256d ld_o01 = uf_pair(&ao_m[0].id_oldx, &ao_m[1].id_oldx);
    const __m256d ld_o23 = uf_pair(&ao_m[2].id_oldx, &ao_m[3].id_oldx);
    const __m256d ld_tx = _mm256_set1_pd(ad_tx), ld_ty = _mm256_set1_pd(ad_ty);
    const __m256d ld_x = _mm256_div_pd(_mm256_unpacklo_pd(ld_p01, ld_p23), ld_tx);
    const __m256d ld_y = _mm256_div_pd(_mm256_unpackhi_pd(ld_p01, ld_p23), ld_ty);
    const __m256d ld_ox = _mm256_div_pd(_mm256_unpacklo_pd(ld_o01, ld_o23), ld_tx);
    const __m256d ld_oy = _mm256_div_pd(_mm256_unpackhi_pd(ld_o01, ld_o23), ld_ty);
    const __m256d ld_abs = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m256d ld_range = _mm256_set1_pd(2251799813685248.0); // 2^51
    const __m256d ld_big = _mm256_max_pd(
        _mm256_max_pd(_mm256_and_pd(ld_x, ld_abs), _mm256_and_pd(ld_y, ld_abs)),
        _mm256_max_pd(_mm256_and_pd(ld_ox, ld_abs), _mm256_and_pd(ld_oy, ld_abs)));
    // NaN fails the test too.
    if (_mm256_movemask_pd(_mm256_cmp_pd(ld_big, ld_range, _CMP_LT_OQ)) != 15) {
        return -1;
    }
    const __m256d ld_magic = _mm256_set1_pd(6755399441055744.0); // 1.5 * 2^52
#define FLUMO_ROUND(v) _mm256_sub_pd(_mm256_add_pd(v, ld_magic), ld_magic)
    const int li_lanes = _mm256_movemask_pd(
        _mm256_or_pd(_mm256_cmp_pd(FLUMO_ROUND(ld_x), FLUMO_ROUND(ld_ox), _CMP_NEQ_OQ),
                     _mm256_cmp_pd(FLUMO_ROUND(ld_y), FLUMO_ROUND(ld_oy), _CMP_NEQ_OQ)));
#undef FLUMO_ROUND
    for (int li = 0; li < 4; ++li) {
        aa_x[li] = uf_single(ao_m[li].id_x);
        aa_y[li] = uf_single(ao_m[li].id_y);
    }
    // Lanes 0, 1, 2, 3 are masses 0, 2, 1, 3.
    return (li_lanes & 1) | ((li_lanes >> 1) & 2) | ((li_lanes << 1) & 4) | (li_lanes & 8);
}
#endif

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
    std::uint32_t la_at[gi_chunk];
    uo_mass* la_m1[gi_chunk];
    uo_mass* la_m2[gi_chunk];
    double la_ix[gi_chunk], la_iy[gi_chunk];
    std::uint8_t la_pushes[gi_chunk];
    const std::uint32_t li_size = ao_store.uf_size();
    if (ao_store.ib_plandirty || ao_store.ii_plansize != li_size ||
        ao_store.ii_planmasses != ai_masses) {
        plan(ao_store, ai_masses);
    }
    // The sine of every distinct muscle angle, once.
    ao_store.ia_sines.resize(ao_store.ia_phases.size());
    for (std::size_t li = 0; li < ao_store.ia_phases.size(); ++li) {
        ao_store.ia_sines[li] = std::sin(ao_store.ia_phases[li] + ad_angle);
    }
    const double* const la_sines = ao_store.ia_sines.data();
    const std::uint64_t li_kbits = std::bit_cast<std::uint64_t>(ad_k);
    const uo_springstore::uo_muscle* const la_muscles = ao_store.ia_muscles.data();
    const std::uint32_t* const la_chunkmuscles = ao_store.ia_chunkmuscles.data();
    const uo_springwarm* const* lo_warm = ao_store.uf_warmchunks();
    const uo_springends* const* lo_endchunks = ao_store.uf_extra2chunks();
    uo_springK* const* lo_Ks = ao_store.uf_extrachunks();
    uo_springrest* const* lo_rests = ao_store.uf_extra3chunks();
    for (std::uint32_t li_base = 0; li_base < li_size; li_base += gi_chunk) {
        const uo_springwarm* const lo_e = lo_warm[li_base >> gi_bits];
        const uo_springends* const lo_ends = lo_endchunks[li_base >> gi_bits];
        uo_springrest* const lo_rest = lo_rests[li_base >> gi_bits];
        const uo_chunkforces lo_f{lo_Ks[li_base >> gi_bits], lo_rest};
        const std::uint32_t li_count = std::min(gi_chunk, li_size - li_base);
        // Muscles first: their rest lengths from the phase.
        for (std::uint32_t lk = la_chunkmuscles[li_base >> gi_bits];
             lk < la_chunkmuscles[(li_base >> gi_bits) + 1]; ++lk) {
            const uo_springstore::uo_muscle& lo_muscle = la_muscles[lk];
            const double ld_l0 = lo_muscle.id_startlength;
            lo_rest[lo_muscle.ii_place & gi_mask].id_freelength =
                ld_l0 + la_sines[lo_muscle.ii_phase] * ld_l0 * ad_magnitude;
        }
        const std::uint32_t* la_places = gi_every.data();
        std::uint32_t li_n = 0;
        // Impulses worked out already, with the ends read straight from
        // their records (no lists of them).
        bool lb_flat = false;
        if (ao_store.ia_fullchunk[li_base >> gi_bits]) {
            li_n = li_count;
#if defined(__x86_64__)
            if (gi_impulsewidth == 4) {
                // The next chunk's forces and ends are asked for while this
                // one is worked out, so that a World too big for the cache
                // does not wait for memory at each of their lines.
                const std::uint32_t li_next =
                    std::min((li_base >> gi_bits) + 1, (li_size - 1) >> gi_bits);
                const uo_chunkforces lo_next{lo_Ks[li_next], lo_rests[li_next]};
                // Once every spring of a chunk without springs of their own
                // K has taken the common one, its K need not be read while
                // the common K stays the same.
                std::uint64_t& li_chunkK = ao_store.ia_chunkK[li_base >> gi_bits];
                const uo_springs4 lo_full{nullptr, nullptr, nullptr, lo_ends, ao_masses};
                if (li_chunkK == li_kbits) {
                    uf_impulsesavx2<true, true>(li_n, lo_full, lo_e, lo_f, ad_k, la_ix, la_iy,
                                                la_pushes, lo_next, lo_endchunks[li_next]);
                } else if (uf_impulsesavx2<true, false>(li_n, lo_full, lo_e, lo_f, ad_k, la_ix,
                                                        la_iy, la_pushes, lo_next,
                                                        lo_endchunks[li_next]) &&
                           ao_store.ia_ownKfree[li_base >> gi_bits]) {
                    li_chunkK = li_kbits;
                }
                lb_flat = true;
            }
#endif
            for (std::uint32_t li = 0; !lb_flat && li < li_n; ++li) {
                la_m1[li] = ao_masses + lo_ends[li].ii_m1;
                la_m2[li] = ao_masses + lo_ends[li].ii_m2;
            }
        } else {
            la_places = la_at;
            for (std::uint32_t li = 0; li < li_count; ++li) {
                // A spring that let go pushes nothing.
                if (lo_e[li].ib_live && lo_ends[li].ii_m1 != gi_noplace) {
                    la_at[li_n] = li;
                    la_m1[li_n] = ao_masses + lo_ends[li].ii_m1;
                    la_m2[li_n] = ao_masses + lo_ends[li].ii_m2;
                    ++li_n;
                }
            }
        }

        if (!lb_flat) {
            uf_impulses(li_n, la_places, la_m1, la_m2, lo_e, lo_f, ad_k, la_ix, la_iy, la_pushes);
        }

        if (lb_flat) {
            uf_addimpulses(li_n, la_pushes, la_ix, la_iy, [&](std::uint32_t aj) {
                return std::pair{ao_masses + lo_ends[aj].ii_m1, ao_masses + lo_ends[aj].ii_m2};
            });
        } else {
            uf_addimpulses(li_n, la_pushes, la_ix, la_iy,
                           [&](std::uint32_t aj) { return std::pair{la_m1[aj], la_m2[aj]}; });
        }
        af_massesready(ao_store.ia_massready[li_base >> gi_bits]);
    }
    af_massesready(ai_masses);
}


int uf_impulsewidth() { return gi_impulsewidth; }

void setimpulsewidth(int ai_width) {
    gi_impulsewidth = std::clamp(ai_width <= 1 ? 1 : ai_width <= 2 ? 2 : 4, 1, uf_widestimpulses());
}

void uf_step(masses& ao_masses, springs& ao_springs, const uo_stepsettings& ao_set,
             uo_stepstate& ao_state, const uo_mass* ao_held, double ad_heldx, double ad_heldy) {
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

void uf_redraw(masses& ao_masses, springs& ao_springs) {
    if (!uf_joined(ao_masses, ao_springs)) {
        for (const auto& lo_spring : ao_springs.NewEnum()) {
            lo_spring->drawspring();
        }
        for (const auto& lo_mass : ao_masses.NewEnum()) {
            lo_mass->drawmass();
        }
        return;
    }
    uo_massstore& lo_mstore = ao_masses.uf_store();
    uo_springstore& lo_sstore = ao_springs.uf_store();

    // Per mass, once: did the circle enter another pixel (centre now
    // against the centre before its move, at the screen's twips per pixel),
    // and did the centre, as the lines see it, enter another pixel since the
    // spring pass (at the whole twips per pixel new springs round to)? Where
    // both divisors and both earlier centres agree, one test answers both.
    const double ld_tx = uf_twipsperpixelx();
    const double ld_ty = uf_twipsperpixely();
    std::int16_t li_sx = static_cast<std::int16_t>(uf_round(ld_tx));
    std::int16_t li_sy = static_cast<std::int16_t>(uf_round(ld_ty));
    li_sx = li_sx == 0 ? std::int16_t{1} : li_sx;
    li_sy = li_sy == 0 ? std::int16_t{1} : li_sy;
    const double ld_sx = li_sx;
    const double ld_sy = li_sy;
    const bool lb_whole = ld_sx == ld_tx && ld_sy == ld_ty;
    constexpr std::uint8_t gi_circle = 1, gi_lines = 2;

    std::vector<uo_massstore::uo_moved>& la_moved = lo_mstore.ia_moved;
    la_moved.resize(lo_mstore.uf_size());
    uo_masswarm* const* lo_warm = lo_mstore.uf_warmchunks();
    uo_canvas* const lo_circlecanvas = lo_mstore.ib_onecanvas ? lo_mstore.io_canvas : nullptr;
    const auto lf_one = [&](const uo_mass& ao_m, std::uint32_t ai_place) {
        const uo_masswarm& lo_warmrecord = lo_warm[ai_place >> gi_bits][ai_place & gi_mask];
        // The centre at the latest spring pass: mostly the old centre.
        struct {
            double id_lastx, id_lasty;
        } lo_last{ao_m.id_oldx, ao_m.id_oldy};
        if (lo_warmrecord.ii_apart >= 0) {
            const uo_massstore::uo_last& lo_apart =
                lo_mstore.ia_apart[static_cast<std::size_t>(lo_warmrecord.ii_apart)];
            lo_last = {lo_apart.id_x, lo_apart.id_y};
        }
        const std::int64_t li_cx = uf_round(ao_m.id_x / ld_tx);
        const std::int64_t li_cy = uf_round(ao_m.id_y / ld_ty);
        const bool lb_circle =
            uf_round(ao_m.id_oldx / ld_tx) != li_cx || uf_round(ao_m.id_oldy / ld_ty) != li_cy;
        bool lb_lines;
        if (lb_whole && lo_last.id_lastx == ao_m.id_oldx && lo_last.id_lasty == ao_m.id_oldy) {
            lb_lines = lb_circle;
        } else if (lb_whole) {
            lb_lines = uf_round(lo_last.id_lastx / ld_sx) != li_cx ||
                       uf_round(lo_last.id_lasty / ld_sy) != li_cy;
        } else {
            lb_lines = uf_round(lo_last.id_lastx / ld_sx) != uf_round(ao_m.id_x / ld_sx) ||
                       uf_round(lo_last.id_lasty / ld_sy) != uf_round(ao_m.id_y / ld_sy);
        }
        la_moved[ai_place] = {uf_single(ao_m.id_x), uf_single(ao_m.id_y),
                              static_cast<std::uint8_t>((lb_circle ? gi_circle : 0) |
                                                        (lb_lines ? gi_lines : 0))};
        // The circle moves here and now: no line reads it, so the canvas
        // ends up as after the lines and then the circles.
        if (lb_circle && ao_m.ib_live && lo_warmrecord.io_shape != uo_canvas::gi_none) {
            const double ld_half = ao_m.ii_size / 2.0;
            uo_canvas* lo_canvas =
                lo_circlecanvas ? lo_circlecanvas : lo_mstore.cold(ai_place).io_canvas;
            lo_canvas->setcirclepos(lo_warmrecord.io_shape, uf_single(ao_m.id_x - ld_half),
                                    uf_single(ao_m.id_y - ld_half));
        }
    };
    const std::uint32_t li_masses = lo_mstore.uf_size();
    uo_mass* const* lo_records = lo_mstore.uf_hotchunks();
    // Four at a time where the lines see the old centres (so one test
    // answers for circle and lines) and the centres are within the range
    // the packed rounding covers.
    const bool lb_four = lb_whole && gi_impulsewidth == 4;
    for (std::uint32_t li_base = 0; li_base < li_masses; li_base += gi_chunk) {
        const uo_mass* const lo_chunk = lo_records[li_base >> gi_bits];
        const uo_masswarm* const lo_warmchunk = lo_warm[li_base >> gi_bits];
        const std::uint32_t li_count = std::min(gi_chunk, li_masses - li_base);
        for (std::uint32_t li = 0; li < li_count; ++li) {
#if defined(__x86_64__)
            if (lb_four && li + 4 <= li_count && lo_warmchunk[li].ii_apart < 0 &&
                lo_warmchunk[li + 1].ii_apart < 0 && lo_warmchunk[li + 2].ii_apart < 0 &&
                lo_warmchunk[li + 3].ii_apart < 0) {
                float la_x[4], la_y[4];
                const int li_moved =
                    uo_steploops::pixels4avx2(lo_chunk + li, ld_tx, ld_ty, la_x, la_y);
                if (li_moved >= 0) {
                    for (std::uint32_t lj = 0; lj < 4; ++lj) {
                        const bool lb_moved = (li_moved >> lj) & 1;
                        la_moved[li_base + li + lj] = {
                            la_x[lj], la_y[lj],
                            static_cast<std::uint8_t>(lb_moved ? gi_circle | gi_lines : 0)};
                        const uo_mass& lo_m = lo_chunk[li + lj];
                        const std::int32_t li_shape = lo_warmchunk[li + lj].io_shape;
                        if (lb_moved && lo_m.ib_live && li_shape != uo_canvas::gi_none) {
                            const double ld_half = lo_m.ii_size / 2.0;
                            uo_canvas* lo_canvas = lo_circlecanvas
                                                       ? lo_circlecanvas
                                                       : lo_mstore.cold(li_base + li + lj).io_canvas;
                            lo_canvas->setcirclepos(li_shape, uf_single(lo_m.id_x - ld_half),
                                                    uf_single(lo_m.id_y - ld_half));
                        }
                    }
                    li += 3;
                    continue;
                }
            }
#endif
            lf_one(lo_chunk[li], li_base + li);
        }
    }

    // Lines: a spring made under twips per pixel other than the screen's
    // now, or one no spring pass has seen yet, makes its own test.
    uo_springwarm* const* lo_warms = lo_sstore.uf_warmchunks();
    uo_springends* const* lo_endchunks = lo_sstore.uf_extra2chunks();
    uo_canvas* const lo_linecanvas = lo_sstore.ib_onecanvas ? lo_sstore.io_canvas : nullptr;
    const bool lb_commonnow = lo_sstore.ii_tppx == li_sx && lo_sstore.ii_tppy == li_sy;
    const std::uint32_t li_springs = lo_sstore.uf_size();
    // The plan of the latest spring pass still holds: no spring came, went
    // or changed since, so every one was recorded by that pass.
    const bool lb_planned = lo_linecanvas && lb_commonnow && !lo_sstore.ib_plandirty &&
                            lo_sstore.ii_plansize == li_springs && !lo_sstore.ib_unrecorded;
    for (std::uint32_t li_base = 0; li_base < li_springs; li_base += gi_chunk) {
        const uo_springwarm* lo_chunk = lo_warms[li_base >> gi_bits];
        const uo_springends* lo_endchunk = lo_endchunks[li_base >> gi_bits];
        const std::uint32_t li_count = std::min(gi_chunk, li_springs - li_base);
        if (lb_planned && lo_sstore.ia_plainlines[li_base >> gi_bits]) {
            // Every spring of the chunk is live, has both ends and a line,
            // and tests at the common twips per pixel: only whether its
            // ends moved is left to ask.
            for (std::uint32_t li = 0; li < li_count; ++li) {
                const uo_springends& lo_e = lo_endchunk[li];
                const uo_massstore::uo_moved& lo_end1 = la_moved[lo_e.ii_m1];
                const uo_massstore::uo_moved& lo_end2 = la_moved[lo_e.ii_m2];
                if ((lo_end1.ii_flags | lo_end2.ii_flags) & gi_lines) {
                    lo_linecanvas->setlineends(lo_chunk[li].io_line, lo_end1.id_x, lo_end1.id_y,
                                               lo_end2.id_x, lo_end2.id_y);
                }
            }
            continue;
        }
        for (std::uint32_t li = 0; li < li_count; ++li) {
            const uo_springwarm& lo_s = lo_chunk[li];
            const uo_springends& lo_e = lo_endchunk[li];
            if (!lo_s.ib_live) {
                continue;
            }
            const std::uint32_t li_place = li_base + li;
            if (!(lb_commonnow && lo_s.ib_commontpp && lo_s.ib_recorded) ||
                lo_e.ii_m1 == gi_noplace) {
                lo_sstore.hot(li_place).drawspring();
                continue;
            }
            const uo_massstore::uo_moved& lo_end1 = la_moved[lo_e.ii_m1];
            const uo_massstore::uo_moved& lo_end2 = la_moved[lo_e.ii_m2];
            if (!((lo_end1.ii_flags | lo_end2.ii_flags) & gi_lines)) {
                continue;
            }
            if (lo_s.io_line == uo_canvas::gi_none) {
                continue;
            }
            uo_canvas* lo_canvas = lo_linecanvas ? lo_linecanvas : lo_sstore.cold(li_place).io_canvas;
            lo_canvas->setlineends(lo_s.io_line, lo_end1.id_x, lo_end1.id_y, lo_end2.id_x,
                                   lo_end2.id_y);
        }
    }
}

} // namespace flumo
