// The spring kernels one and two springs at a time, and the choice of the
// width the step uses.
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/uo_stepkernels.h"

namespace flumo {
namespace stepkernels {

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

// Results go by position in the list: entry lj of aa_ix, aa_iy and aa_pushes belongs to the spring
// at aa_at[lj], which indexes ao_e and the arrays of ao_f. Nothing is added to the masses here;
// the caller does that, and must skip entries whose aa_pushes is 0.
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
        // _mm_set_pd takes the high half first, so spring lj sits in the low half and lj + 1 in
        // the high half, as the stores and mask bits below expect.
        const __m128d ld_x1 = _mm_set_pd(lo_a1.id_x, lo_a0.id_x);
        const __m128d ld_y1 = _mm_set_pd(lo_a1.id_y, lo_a0.id_y);
        const __m128d ld_x2 = _mm_set_pd(lo_b1.id_x, lo_b0.id_x);
        const __m128d ld_y2 = _mm_set_pd(lo_b1.id_y, lo_b0.id_y);
        const __m128d ld_dx = _mm_sub_pd(ld_x2, ld_x1);
        const __m128d ld_dy = _mm_sub_pd(ld_y2, ld_y1);
        const __m128d ld_length =
            _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(ld_dx, ld_dx), _mm_mul_pd(ld_dy, ld_dy)));
        // Bit 0 stands for lj, bit 1 for lj + 1. A zero or NaN length leaves its bit clear.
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
        // Read only after the uf_takek calls, since lo_s0 and lo_s1 refer to entries of ao_f.K
        // that those calls are handed.
        const __m128d ld_kk = _mm_set_pd(lo_s1.id_K, lo_s0.id_K);
        // A zero length divides by zero here, which does no harm only because its push flag is 0.
        const __m128d ld_f =
            _mm_div_pd(_mm_mul_pd(_mm_sub_pd(ld_length, ld_rest), ld_kk), ld_length);
        // With x1 = 0, x2 = 10, rest 8 and K 0.5, ld_f is 0.1 and the impulse -1; subtracted from
        // the first mass and added to the second, it draws them together.
        _mm_storeu_pd(&aa_ix[lj], _mm_mul_pd(_mm_sub_pd(ld_x1, ld_x2), ld_f));
        _mm_storeu_pd(&aa_iy[lj], _mm_mul_pd(_mm_sub_pd(ld_y1, ld_y2), ld_f));
        aa_pushes[lj] = static_cast<std::uint8_t>(li_pushes & 1);
        aa_pushes[lj + 1] = static_cast<std::uint8_t>((li_pushes >> 1) & 1);
    }
#endif
    // Takes what the pairs left: the last spring of an odd count, or the whole list at width 1.
    uf_impulses1(lj, ai_n, aa_at, aa_m1, aa_m2, ao_e, ao_f, ad_k, aa_ix, aa_iy, aa_pushes);
}

} // namespace stepkernels

int uf_impulsewidth() { return stepkernels::gi_impulsewidth; }

void setimpulsewidth(int ai_width) {
    // Rounds up to 1, 2 or 4, then cuts to what the machine has: 3 becomes 4, or 2 where the
    // widest is 2.
    stepkernels::gi_impulsewidth =
        std::clamp(ai_width <= 1 ? 1 : ai_width <= 2 ? 2 : 4, 1, stepkernels::uf_widestimpulses());
}

} // namespace flumo
