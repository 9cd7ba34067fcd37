#include "model/uo_springenergy.h"

#include <algorithm>
#include <cmath>

#include "model/uo_mass.h"
#include "model/uo_spring.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace flumo {

namespace {

using uo_sstore = uo_springstore;

// The arrays of one chunk of the springs' store that the energy reads.
struct uo_springchunk {
    const uo_springwarm* io_warm;
    const uo_springK* io_K;
    const uo_springends* io_ends;
    const uo_springrest* io_rest;
};

// One spring's energy: K (L - rest)^2 / 2, as ((0.5 K) s) s; 0 for a place
// without a live spring holding both ends.
inline double uf_energyof(const uo_springchunk& ao_c, const uo_mass* ao_masses, std::uint32_t ai) {
    const uo_springends lo_end = ao_c.io_ends[ai];
    if (!ao_c.io_warm[ai].ib_live || lo_end.ii_m1 == gi_noplace || lo_end.ii_m2 == gi_noplace) {
        return 0.0;
    }
    return uf_springenergyof(ao_masses[lo_end.ii_m1], ao_masses[lo_end.ii_m2],
                             ao_c.io_K[ai].id_K, ao_c.io_rest[ai].id_freelength);
}

// Adds the energies of places [0, ai_count) of a chunk to the four sums,
// place n to sum n mod 4.
void addchunk(const uo_springchunk& ao_c, const uo_mass* ao_masses, std::uint32_t ai_count,
              double* aa_sum) {
    for (std::uint32_t li = 0; li < ai_count; ++li) {
        aa_sum[li & 3] += uf_energyof(ao_c, ao_masses, li);
    }
}

#if defined(__x86_64__)
// The same, four springs at a time where all four hold both ends: the same
// operations in the same order, so the same sums to the bit. (The square
// root is what a spring costs; four of them go at once.)
__attribute__((target("avx2"))) void addchunkavx2(const uo_springchunk& ao_c,
                                                  const uo_mass* ao_masses, std::uint32_t ai_count,
                                                  double* aa_sum) {
    __m256d ld_sum = _mm256_loadu_pd(aa_sum);
    const __m256d ld_half = _mm256_set1_pd(0.5);
    std::uint32_t li = 0;
    for (; li + 4 <= ai_count; li += 4) {
        const uo_springends* lo_e = ao_c.io_ends + li;
        const uo_springwarm* lo_w = ao_c.io_warm + li;
        const bool lb_whole = lo_w[0].ib_live && lo_w[1].ib_live && lo_w[2].ib_live &&
                              lo_w[3].ib_live && lo_e[0].ii_m1 != gi_noplace &&
                              lo_e[0].ii_m2 != gi_noplace && lo_e[1].ii_m1 != gi_noplace &&
                              lo_e[1].ii_m2 != gi_noplace && lo_e[2].ii_m1 != gi_noplace &&
                              lo_e[2].ii_m2 != gi_noplace && lo_e[3].ii_m1 != gi_noplace &&
                              lo_e[3].ii_m2 != gi_noplace;
        if (!lb_whole) {
            alignas(32) double la_four[4];
            for (std::uint32_t lj = 0; lj < 4; ++lj) {
                la_four[lj] = uf_energyof(ao_c, ao_masses, li + lj);
            }
            ld_sum = _mm256_add_pd(ld_sum, _mm256_load_pd(la_four));
            continue;
        }
        // Centres as (x, y) pairs; springs 0 and 2 in one register, 1 and 3
        // in another, unpacked into x and y of all four in order.
        const auto lf_pair = [&](std::uint32_t ai_m, std::uint32_t ai_n)
            __attribute__((target("avx2"))) {
            return _mm256_set_m128d(_mm_loadu_pd(&ao_masses[ai_n].id_x),
                                    _mm_loadu_pd(&ao_masses[ai_m].id_x));
        };
        const __m256d ld_a02 = lf_pair(lo_e[0].ii_m1, lo_e[2].ii_m1);
        const __m256d ld_a13 = lf_pair(lo_e[1].ii_m1, lo_e[3].ii_m1);
        const __m256d ld_b02 = lf_pair(lo_e[0].ii_m2, lo_e[2].ii_m2);
        const __m256d ld_b13 = lf_pair(lo_e[1].ii_m2, lo_e[3].ii_m2);
        const __m256d ld_dx =
            _mm256_sub_pd(_mm256_unpacklo_pd(ld_a02, ld_a13), _mm256_unpacklo_pd(ld_b02, ld_b13));
        const __m256d ld_dy =
            _mm256_sub_pd(_mm256_unpackhi_pd(ld_a02, ld_a13), _mm256_unpackhi_pd(ld_b02, ld_b13));
        const __m256d ld_length =
            _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(ld_dx, ld_dx), _mm256_mul_pd(ld_dy, ld_dy)));
        const __m256d ld_stretch =
            _mm256_sub_pd(ld_length, _mm256_loadu_pd(&ao_c.io_rest[li].id_freelength));
        const __m256d ld_K = _mm256_loadu_pd(&ao_c.io_K[li].id_K);
        ld_sum = _mm256_add_pd(
            ld_sum,
            _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(ld_half, ld_K), ld_stretch), ld_stretch));
    }
    _mm256_storeu_pd(aa_sum, ld_sum);
    for (; li < ai_count; ++li) {
        aa_sum[li & 3] += uf_energyof(ao_c, ao_masses, li);
    }
}

const bool gb_avx2 = __builtin_cpu_supports("avx2");
#endif

bool gb_widesprings = true;

} // namespace


void setspringenergywide(bool ab_wide) {
    gb_widesprings = ab_wide;
}

void uf_springenergychunk(const uo_springstore& ao_store, const uo_mass* ao_masses,
                          std::uint32_t ai_chunk, uo_energysums& aa_sums) {
    static_assert(sizeof(uo_springK) == sizeof(double) && sizeof(uo_springrest) == sizeof(double));
    static_assert(uo_sstore::gi_chunk % 4 == 0);
    const std::uint32_t li_first = ai_chunk << uo_sstore::gi_bits;
    const std::uint32_t li_size = ao_store.uf_size();
    if (li_first >= li_size) {
        return;
    }
    const uo_springchunk lo_chunk{
        ao_store.uf_warmchunks()[ai_chunk], ao_store.uf_extrachunks()[ai_chunk],
        ao_store.uf_extra2chunks()[ai_chunk], ao_store.uf_extra3chunks()[ai_chunk]};
    const std::uint32_t li_count = std::min(uo_sstore::gi_chunk, li_size - li_first);
#if defined(__x86_64__)
    if (gb_avx2 && gb_widesprings) {
        addchunkavx2(lo_chunk, ao_masses, li_count, aa_sums.data());
        return;
    }
#endif
    addchunk(lo_chunk, ao_masses, li_count, aa_sums.data());
}

double uf_springenergytotal(const std::vector<uo_energysums>& aa_chunks) {
    double la_sum[4] = {0, 0, 0, 0};
    for (const uo_energysums& la_chunk : aa_chunks) {
        for (int li = 0; li < 4; ++li) {
            la_sum[li] += la_chunk[li];
        }
    }
    return (la_sum[0] + la_sum[1]) + (la_sum[2] + la_sum[3]);
}

} // namespace flumo
