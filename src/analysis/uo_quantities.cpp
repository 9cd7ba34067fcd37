#include "analysis/uo_quantities.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace flumo {

uo_massmeans uf_massmeans(const masses& ao_masses) {
    uo_massmeans lo_means;
    double ld_sumx = 0;
    double ld_minx = std::numeric_limits<double>::infinity();
    double ld_maxx = -std::numeric_limits<double>::infinity();
    ao_masses.uf_each([&](const uo_mass& ao_mass) {
        if (ao_mass.uf_isfixed()) {
            return;
        }
        ++lo_means.ii_free;
        ld_sumx += ao_mass.id_x;
        ld_minx = std::min(ld_minx, ao_mass.id_x);
        ld_maxx = std::max(ld_maxx, ao_mass.id_x);
    });
    if (lo_means.ii_free > 0) {
        lo_means.id_meanx = ld_sumx / lo_means.ii_free;
        lo_means.id_minx = ld_minx;
        lo_means.id_maxx = ld_maxx;
    }
    return lo_means;
}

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
    const uo_mass& lo_a = ao_masses[lo_end.ii_m1];
    const uo_mass& lo_b = ao_masses[lo_end.ii_m2];
    const double ld_dx = lo_a.id_x - lo_b.id_x;
    const double ld_dy = lo_a.id_y - lo_b.id_y;
    const double ld_stretch =
        std::sqrt(ld_dx * ld_dx + ld_dy * ld_dy) - ao_c.io_rest[ai].id_freelength;
    return 0.5 * ao_c.io_K[ai].id_K * ld_stretch * ld_stretch;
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

namespace {

// The spring energy, straight over the store's arrays, chunk by chunk: the
// ends' centres from the masses' hot records, K and the rest length from
// the arrays the spring pass reads; no handle is made. Each chunk keeps four
// sums of its own, place n going to sum n mod 4 (a chunk holds a multiple
// of four places); the chunks' sums are added up in chunk order and the
// four at the end in a fixed order: the same number wherever, on however
// many threads, it is worked out.
class uo_springsums {
  public:
    explicit uo_springsums(const springs& ao_springs) : io_store(ao_springs.uf_store()) {
        static_assert(sizeof(uo_springK) == sizeof(double) &&
                      sizeof(uo_springrest) == sizeof(double));
        static_assert(uo_sstore::gi_chunk % 4 == 0);
        ii_size = io_store.io_masses ? io_store.uf_size() : 0;
        io_masses = ii_size > 0 ? io_store.io_masses->uf_hotbase() : nullptr;
        ii_chunks = (ii_size + uo_sstore::gi_chunk - 1) >> uo_sstore::gi_bits;
        io_sums.assign(ii_chunks, {0, 0, 0, 0});
    }
    std::uint32_t uf_chunks() const { return ii_chunks; }
    // Sums chunk ai_chunk; chunks may be summed on any threads, each once.
    void sum(std::uint32_t ai_chunk) {
        const std::uint32_t li_first = ai_chunk << uo_sstore::gi_bits;
        const uo_springchunk lo_chunk{
            io_store.uf_warmchunks()[ai_chunk], io_store.uf_extrachunks()[ai_chunk],
            io_store.uf_extra2chunks()[ai_chunk], io_store.uf_extra3chunks()[ai_chunk]};
        const std::uint32_t li_count = std::min(uo_sstore::gi_chunk, ii_size - li_first);
#if defined(__x86_64__)
        if (gb_avx2 && gb_widesprings) {
            addchunkavx2(lo_chunk, io_masses, li_count, io_sums[ai_chunk].data());
            return;
        }
#endif
        addchunk(lo_chunk, io_masses, li_count, io_sums[ai_chunk].data());
    }
    double uf_total() const {
        double la_sum[4] = {0, 0, 0, 0};
        for (const std::array<double, 4>& la_chunk : io_sums) {
            for (int li = 0; li < 4; ++li) {
                la_sum[li] += la_chunk[li];
            }
        }
        return (la_sum[0] + la_sum[1]) + (la_sum[2] + la_sum[3]);
    }

  private:
    const uo_sstore& io_store;
    const uo_mass* io_masses = nullptr;
    std::uint32_t ii_size = 0, ii_chunks = 0;
    std::vector<std::array<double, 4>> io_sums;
};

} // namespace

double uf_springenergy(const springs& ao_springs, uo_stepthreads* ao_threads) {
    uo_springsums lo_sums(ao_springs);
    const auto lf_chunks = [&lo_sums](std::uint32_t ai_first, std::uint32_t ai_end) {
        for (std::uint32_t li = ai_first; li < ai_end; ++li) {
            lo_sums.sum(li);
        }
    };
    if (ao_threads && lo_sums.uf_chunks() > 1) {
        ao_threads->each(lo_sums.uf_chunks(), lf_chunks);
    } else {
        lf_chunks(0, lo_sums.uf_chunks());
    }
    return lo_sums.uf_total();
}

namespace {

// What the free masses of one block of places add to a sample.
struct uo_masssums {
    double id_sumx = 0;
    double id_kinetic = 0;
    double id_height = 0; // sum of (floor y - y)
    std::int32_t ii_free = 0;
};

// Places a block of masses holds: the sums of each block are added up in
// block order, whatever thread worked them out.
constexpr std::uint32_t gi_massblock = 1024;

} // namespace

uo_sample uf_measure(const masses& ao_masses, const springs& ao_springs, const uo_stepinputs& ao_in,
                     float ad_height, uo_massmeans* ao_means, uo_stepthreads* ao_threads) {
    uo_sample lo_sample;
    const std::uint32_t li_blocks = (ao_masses.uf_places() + gi_massblock - 1) / gi_massblock;
    std::vector<uo_masssums> la_blocks(li_blocks);
    const auto lf_blocks = [&](std::uint32_t ai_first, std::uint32_t ai_end) {
        for (std::uint32_t li_block = ai_first; li_block < ai_end; ++li_block) {
            // Summed in locals and stored once: sums kept in the block's
            // record would go through memory at every mass.
            uo_masssums lo_sums;
            ao_masses.uf_eachin(li_block * gi_massblock, (li_block + 1) * gi_massblock,
                                [&lo_sums, ad_height](const uo_mass& ao_mass) {
                if (ao_mass.uf_isfixed()) {
                    return;
                }
                ++lo_sums.ii_free;
                lo_sums.id_sumx += ao_mass.id_x;
                lo_sums.id_kinetic +=
                    0.5 * (ao_mass.id_velX * ao_mass.id_velX + ao_mass.id_velY * ao_mass.id_velY);
                // The floor the wall rule keeps the mass above, as it computes it.
                const float ld_floor = ad_height - static_cast<float>(ao_mass.Size());
                lo_sums.id_height += static_cast<double>(ld_floor) - ao_mass.id_y;
            });
            la_blocks[li_block] = lo_sums;
        }
    };
    // One share-out for the masses' blocks and the springs' chunks alike.
    uo_springsums lo_springsums(ao_springs);
    const std::uint32_t li_work = li_blocks + lo_springsums.uf_chunks();
    const auto lf_work = [&](std::uint32_t ai_first, std::uint32_t ai_end) {
        for (std::uint32_t li = ai_first; li < ai_end; ++li) {
            if (li < li_blocks) {
                lf_blocks(li, li + 1);
            } else {
                lo_springsums.sum(li - li_blocks);
            }
        }
    };
    if (ao_threads && li_work > 1) {
        ao_threads->each(li_work, lf_work);
    } else {
        lf_work(0, li_work);
    }
    uo_masssums lo_all;
    for (const uo_masssums& lo_sums : la_blocks) {
        lo_all.id_sumx += lo_sums.id_sumx;
        lo_all.id_kinetic += lo_sums.id_kinetic;
        lo_all.id_height += lo_sums.id_height;
        lo_all.ii_free += lo_sums.ii_free;
    }
    lo_sample.id_kinetic = lo_all.id_kinetic;
    lo_sample.id_gravitational = ao_in.id_gravity * ao_in.ii_gravity * lo_all.id_height;
    lo_sample.id_spring = lo_springsums.uf_total();
    lo_sample.id_total = lo_sample.id_kinetic + lo_sample.id_gravitational + lo_sample.id_spring;
    lo_sample.id_comy = lo_all.ii_free > 0 ? lo_all.id_height / lo_all.ii_free : 0.0;
    if (ao_means) {
        *ao_means = uo_massmeans{};
        ao_means->ii_free = lo_all.ii_free;
        ao_means->id_meanx = lo_all.ii_free > 0 ? lo_all.id_sumx / lo_all.ii_free : 0.0;
    }
    return lo_sample;
}

void uo_analysis::restart() {
    ii_steps = 0;
    ib_started = false;
    id_startx = 0;
    id_bodylength = 0;
}

void uo_analysis::start(const masses& ao_masses) {
    if (ib_started) {
        return;
    }
    const uo_massmeans lo_means = uf_massmeans(ao_masses);
    ib_started = true;
    id_startx = lo_means.id_meanx;
    id_bodylength = lo_means.ii_free > 1 ? lo_means.id_maxx - lo_means.id_minx : 0.0;
}

double uo_analysis::uf_distance(const masses& ao_masses) const {
    if (!ib_started) {
        return 0;
    }
    const uo_massmeans lo_means = uf_massmeans(ao_masses);
    return lo_means.ii_free > 0 ? lo_means.id_meanx - id_startx : 0.0;
}

uo_sample uo_analysis::uf_sample(const masses& ao_masses, const springs& ao_springs,
                                 const uo_stepinputs& ao_in, float ad_height,
                                 uo_stepthreads* ao_threads) const {
    uo_massmeans lo_means;
    uo_sample lo_sample =
        uf_measure(ao_masses, ao_springs, ao_in, ad_height, &lo_means, ao_threads);
    lo_sample.ii_step = ii_steps;
    lo_sample.id_time = uf_time();
    // As uf_distance, from the same pass over the masses.
    lo_sample.id_distance =
        ib_started && lo_means.ii_free > 0 ? lo_means.id_meanx - id_startx : 0.0;
    return lo_sample;
}

std::string uf_csvheader() {
    return "step,time,kinetic,gravitational,spring,total,distance,com_y\n";
}

std::string uf_csvnumber(double ad_value) {
    if (!std::isfinite(ad_value)) {
        return std::isnan(ad_value) ? "nan" : (ad_value > 0 ? "inf" : "-inf");
    }
    if (ad_value == 0) {
        return "0"; // and no "-0"
    }
    // The shortest digits that read back to the same double, in plain
    // fixed notation: spreadsheets and notebooks take it whatever their
    // locale, with no exponent to misread.
    char la_buffer[400];
    const std::to_chars_result lo_result =
        std::to_chars(la_buffer, la_buffer + sizeof la_buffer, ad_value, std::chars_format::fixed);
    return std::string(la_buffer, lo_result.ec == std::errc() ? lo_result.ptr : la_buffer);
}

std::string uf_csvrow(const uo_sample& ao_sample) {
    std::string ls_row = std::to_string(ao_sample.ii_step);
    for (const double ld_value :
         {ao_sample.id_time, ao_sample.id_kinetic, ao_sample.id_gravitational, ao_sample.id_spring,
          ao_sample.id_total, ao_sample.id_distance, ao_sample.id_comy}) {
        ls_row += ',';
        ls_row += uf_csvnumber(ld_value);
    }
    ls_row += '\n';
    return ls_row;
}

} // namespace flumo
