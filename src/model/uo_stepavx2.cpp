// The four-wide kernels: four springs' impulses, four masses' move, four
// masses' pixel test, in 256-bit registers. Built for AVX2 without FMA (no
// multiply-add can be formed), with packed square roots and divisions,
// which round as the scalar ones do: the numbers are those of the scalar
// loops. Chosen at run time where the machine has AVX2.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cmath>

#include "model/uo_stepkernels.h"
#include "platform/twips.h"

namespace flumo {
namespace stepkernels {
namespace {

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

} // namespace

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
template <bool ab_full, bool ab_Kknown, bool ab_energy>
__attribute__((target("avx2"))) bool uf_impulsesavx2(
    std::uint32_t ai_n, uo_springs4 ao_s, const uo_springwarm* ao_e, uo_chunkforces ao_f,
    double ad_k, double* aa_ix, double* aa_iy, std::uint8_t* aa_pushes, uo_chunkforces ao_next,
    const uo_springends* ao_nexte, const uo_springrest* ao_oldrest, double* aa_energy) {
    static_assert(ab_full || !ab_energy);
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
    // The energy's four sums, place n to sum n mod 4: ((K / 2) s) s with s
    // the stretch over the rest length the step started from.
    __m256d ld_energy = ab_energy ? _mm256_loadu_pd(aa_energy) : _mm256_setzero_pd();
    const auto lf_energy = [&](__m256d ad_length, __m256d ad_K) __attribute__((target("avx2"))) {
        const __m256d ld_stretch =
            _mm256_sub_pd(ad_length, _mm256_loadu_pd(&ao_oldrest[lj].id_freelength));
        ld_energy = _mm256_add_pd(
            ld_energy, _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(0.5), ad_K),
                                                   ld_stretch),
                                     ld_stretch));
    };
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
        if (ab_energy && ab_Kknown) {
            lf_energy(ld_length, ld_kk);
        }
        if (!ab_Kknown) {
            ld_kk = lf_K();
            if (ab_energy) {
                lf_energy(ld_length, ld_kk); // each K before it may take the common one
            }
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
    if (ab_energy) {
        _mm256_storeu_pd(aa_energy, ld_energy);
        // The last few, before a K of theirs may change.
        for (std::uint32_t li = lj; li < ai_n; ++li) {
            aa_energy[li & 3] += uf_springenergyof(*lf_m1(li), *lf_m2(li), ao_f.K[li].id_K,
                                                   ao_oldrest[li].id_freelength);
        }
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

template bool uf_impulsesavx2<false, false, false>(
    std::uint32_t, uo_springs4, const uo_springwarm*, uo_chunkforces, double, double*, double*,
    std::uint8_t*, uo_chunkforces, const uo_springends*, const uo_springrest*, double*);
template bool uf_impulsesavx2<true, false, false>(
    std::uint32_t, uo_springs4, const uo_springwarm*, uo_chunkforces, double, double*, double*,
    std::uint8_t*, uo_chunkforces, const uo_springends*, const uo_springrest*, double*);
template bool uf_impulsesavx2<true, false, true>(
    std::uint32_t, uo_springs4, const uo_springwarm*, uo_chunkforces, double, double*, double*,
    std::uint8_t*, uo_chunkforces, const uo_springends*, const uo_springrest*, double*);
template bool uf_impulsesavx2<true, true, true>(
    std::uint32_t, uo_springs4, const uo_springwarm*, uo_chunkforces, double, double*, double*,
    std::uint8_t*, uo_chunkforces, const uo_springends*, const uo_springrest*, double*);
template bool uf_impulsesavx2<true, true, false>(
    std::uint32_t, uo_springs4, const uo_springwarm*, uo_chunkforces, double, double*, double*,
    std::uint8_t*, uo_chunkforces, const uo_springends*, const uo_springrest*, double*);

} // namespace stepkernels

using namespace stepkernels;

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
    // Where every square of a speed lies clearly below the cap's square,
    // no speed reaches the cap (a square root rounds to within half a unit
    // of the last place), and the square root and the division, the
    // slowest links of the chain, are left out: the factor is 1 all the
    // same. A NaN square compares false either way.
    constexpr double gd_surelyslow = gd_speedcap * gd_speedcap * 0.999;
    const __m256d ld_square =
        _mm256_add_pd(_mm256_mul_pd(ld_vx, ld_vx), _mm256_mul_pd(ld_vyg, ld_vyg));
    __m256d ld_cap = _mm256_set1_pd(1.0);
    if (_mm256_movemask_pd(_mm256_cmp_pd(ld_square, _mm256_set1_pd(gd_surelyslow), _CMP_GE_OQ))) {
        const __m256d ld_speed = _mm256_sqrt_pd(ld_square);
        ld_cap = _mm256_blendv_pd(
            ld_cap, _mm256_div_pd(_mm256_set1_pd(gd_speedcap), ld_speed),
            _mm256_cmp_pd(ld_speed, _mm256_set1_pd(gd_speedcap), _CMP_GE_OQ));
    }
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

} // namespace flumo
#endif
