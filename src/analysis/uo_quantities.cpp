/*
 * Works out the energies, mean height and distance travelled of a World's free masses and its
 * springs, and turns the samples into CSV text. The masses are split into blocks and the springs
 * into chunks, which are summed separately, on threads if given, and then added up in index order,
 * so the thread count does not change a mass sum. uo_analysis holds the start position that
 * distances are measured from: start sets it once, and restart lets it be set again. Fixed masses
 * are left out of the counts, means and mass energies.
 */
#include "analysis/uo_quantities.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>


namespace flumo {

// One pass over the free masses. At x 100, 200 and 600 they give a mean of 300, a least of 100 and
// a greatest of 600. With no free mass the defaults are returned, so the infinities used as
// starting values never get out.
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

// The spring energy, straight over the store's arrays, chunk by chunk (see
// model/uo_springenergy.h): the same number wherever, on however many
// threads, it is worked out.
class uo_springsums {
  public:
    explicit uo_springsums(const springs& ao_springs) : io_store(ao_springs.uf_store()) {
        // Springs without a mass store count as none: there are then no chunks, and the null mass
        // pointer is never used.
        const std::uint32_t li_size = io_store.io_masses ? io_store.uf_size() : 0;
        io_masses = li_size > 0 ? io_store.io_masses->uf_hotbase() : nullptr;
        // Rounds up so that a part-filled last chunk is counted. If a chunk held 4 springs (2
        // bits), 9 springs would give (9 + 3) >> 2 = 3 chunks.
        ii_chunks = (li_size + uo_springstore::gi_chunk - 1) >> uo_springstore::gi_bits;
        // Sized before any summing, so each chunk writes a slot of its own and the threads need no
        // lock.
        io_sums.assign(ii_chunks, {0, 0, 0, 0});
    }
    std::uint32_t uf_chunks() const { return ii_chunks; }
    // Sums chunk ai_chunk; chunks may be summed on any threads, each once.
    void sum(std::uint32_t ai_chunk) {
        uf_springenergychunk(io_store, io_masses, ai_chunk, io_sums[ai_chunk]);
    }
    double uf_total() const { return uf_springenergytotal(io_sums); }

  private:
    // Held by reference: the springs must outlive this object and stay unchanged while it sums.
    const uo_springstore& io_store;
    const uo_mass* io_masses = nullptr;
    std::uint32_t ii_chunks = 0;
    std::vector<uo_energysums> io_sums;
};

} // namespace

double uf_springenergy(const springs& ao_springs, uo_stepthreads* ao_threads) {
    uo_springsums lo_sums(ao_springs);
    const auto lf_chunks = [&lo_sums](std::uint32_t ai_first, std::uint32_t ai_end) {
        for (std::uint32_t li = ai_first; li < ai_end; ++li) {
            lo_sums.sum(li);
        }
    };
    // A single chunk gains nothing from being shared out, so it is summed on the calling thread,
    // as is everything when ao_threads is null.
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

namespace {

// The sample from the masses and, given ao_springs, the springs: one
// share-out for the masses' blocks and the springs' chunks alike.
uo_sample measure(const masses& ao_masses, const springs* ao_springs, const uo_stepinputs& ao_in,
                  float ad_height, uo_massmeans* ao_means, uo_stepthreads* ao_threads) {
    uo_sample lo_sample;
    // Rounded up: 2500 places make (2500 + 1023) / 1024 = 3 blocks.
    const std::uint32_t li_blocks = (ao_masses.uf_places() + gi_massblock - 1) / gi_massblock;
    std::vector<uo_masssums> la_blocks(li_blocks);
    const auto lf_blocks = [&](std::uint32_t ai_first, std::uint32_t ai_end) {
        for (std::uint32_t li_block = ai_first; li_block < ai_end; ++li_block) {
            // Summed in locals and stored once: sums kept in the block's
            // record would go through memory at every mass.
            uo_masssums lo_sums;
            // The last block's end can lie past the last place: with 2500 places the third block
            // asks for 2048 to 3072.
            ao_masses.uf_eachin(li_block * gi_massblock, (li_block + 1) * gi_massblock,
                                [&lo_sums, ad_height](const uo_mass& ao_mass) {
                if (ao_mass.uf_isfixed()) {
                    return;
                }
                ++lo_sums.ii_free;
                lo_sums.id_sumx += ao_mass.id_x;
                // Half the speed squared: every mass weighs 1 here, as it does in the height sum.
                lo_sums.id_kinetic +=
                    0.5 * (ao_mass.id_velX * ao_mass.id_velX + ao_mass.id_velY * ao_mass.id_velY);
                // The floor the wall rule keeps the mass above, as it computes it.
                const float ld_floor = ad_height - static_cast<float>(ao_mass.Size());
                // y counts downwards, so a floor at 5800 and a mass at 5000 add a height of 800.
                lo_sums.id_height += static_cast<double>(ld_floor) - ao_mass.id_y;
            });
            la_blocks[li_block] = lo_sums;
        }
    };
    // Stays empty for a sample of masses alone, which then has no chunks to share out.
    std::optional<uo_springsums> lo_springsums;
    if (ao_springs) {
        lo_springsums.emplace(*ao_springs);
    }
    // One run of numbers covers both kinds of work: with 3 blocks and 2 chunks, 0 to 2 are blocks
    // and 3 and 4 are chunks 0 and 1.
    const std::uint32_t li_work = li_blocks + (lo_springsums ? lo_springsums->uf_chunks() : 0);
    const auto lf_work = [&](std::uint32_t ai_first, std::uint32_t ai_end) {
        for (std::uint32_t li = ai_first; li < ai_end; ++li) {
            if (li < li_blocks) {
                lf_blocks(li, li + 1);
            } else {
                lo_springsums->sum(li - li_blocks);
            }
        }
    };
    if (ao_threads && li_work > 1) {
        ao_threads->each(li_work, lf_work);
    } else {
        lf_work(0, li_work);
    }
    uo_masssums lo_all;
    // Floating-point sums depend on the order of adding, so the blocks are joined here by index
    // and not as threads finish.
    for (const uo_masssums& lo_sums : la_blocks) {
        lo_all.id_sumx += lo_sums.id_sumx;
        lo_all.id_kinetic += lo_sums.id_kinetic;
        lo_all.id_height += lo_sums.id_height;
        lo_all.ii_free += lo_sums.ii_free;
    }
    lo_sample.id_kinetic = lo_all.id_kinetic;
    lo_sample.id_gravitational = ao_in.id_gravity * ao_in.ii_gravity * lo_all.id_height;
    // Comes after the kinetic and gravitational energies are set, since it also works out the
    // total from them.
    uf_setspringenergy(lo_sample, lo_springsums ? lo_springsums->uf_total() : 0.0);
    // The mean height above the floor, not a mean of raw y; larger is higher up.
    lo_sample.id_comy = lo_all.ii_free > 0 ? lo_all.id_height / lo_all.ii_free : 0.0;
    if (ao_means) {
        *ao_means = uo_massmeans{};
        // Only the count and the mean are filled in; the least and greatest x keep their defaults.
        ao_means->ii_free = lo_all.ii_free;
        ao_means->id_meanx = lo_all.ii_free > 0 ? lo_all.id_sumx / lo_all.ii_free : 0.0;
    }
    return lo_sample;
}

} // namespace

uo_sample uf_measure(const masses& ao_masses, const springs& ao_springs, const uo_stepinputs& ao_in,
                     float ad_height, uo_massmeans* ao_means, uo_stepthreads* ao_threads) {
    return measure(ao_masses, &ao_springs, ao_in, ad_height, ao_means, ao_threads);
}

// The spring energy is 0 and the total lacks it until uf_setspringenergy is called on the sample.
uo_sample uf_measuremasses(const masses& ao_masses, const uo_stepinputs& ao_in, float ad_height,
                           uo_massmeans* ao_means, uo_stepthreads* ao_threads) {
    return measure(ao_masses, nullptr, ao_in, ad_height, ao_means, ao_threads);
}

// The total is added up afresh from its parts, so calling this again replaces the spring energy
// and does not count it twice.
void uf_setspringenergy(uo_sample& ao_sample, double ad_spring) {
    ao_sample.id_spring = ad_spring;
    ao_sample.id_total = ao_sample.id_kinetic + ao_sample.id_gravitational + ao_sample.id_spring;
}

// Adds up the sums already kept in the store without visiting the springs, so the result is only
// as current as those sums.
double uf_steppedspringenergy(const springs& ao_springs) {
    return uf_springenergytotal(ao_springs.uf_store().ia_energy);
}

// Distances read 0 from here until the next start.
void uo_analysis::restart() {
    ii_steps = 0;
    ib_started = false;
    id_startx = 0;
    id_bodylength = 0;
}

// Only the first call after a restart counts; later ones leave the start position alone. Free
// masses at x 100, 200 and 600 give a start of 300 and a body length of 500; a lone one has length
// 0.
void uo_analysis::start(const masses& ao_masses) {
    if (ib_started) {
        return;
    }
    const uo_massmeans lo_means = uf_massmeans(ao_masses);
    ib_started = true;
    id_startx = lo_means.id_meanx;
    id_bodylength = lo_means.ii_free > 1 ? lo_means.id_maxx - lo_means.id_minx : 0.0;
}

// Signed: a mean that went from 300 to 260 gives -40. It is 0 before start and when no mass is
// free.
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
    // Uses the means from the measuring pass, which saves a second walk over the masses.
    stamp(lo_sample, lo_means);
    return lo_sample;
}

uo_sample uo_analysis::uf_samplemasses(const masses& ao_masses, const uo_stepinputs& ao_in,
                                       float ad_height, uo_stepthreads* ao_threads) const {
    uo_massmeans lo_means;
    uo_sample lo_sample = uf_measuremasses(ao_masses, ao_in, ad_height, &lo_means, ao_threads);
    stamp(lo_sample, lo_means);
    return lo_sample;
}

void uo_analysis::stamp(uo_sample& ao_sample, const uo_massmeans& ao_means) const {
    ao_sample.ii_step = ii_steps;
    ao_sample.id_time = uf_time();
    // As uf_distance, from the same pass over the masses.
    ao_sample.id_distance =
        ib_started && ao_means.ii_free > 0 ? ao_means.id_meanx - id_startx : 0.0;
}

// The column order must match the order in which uf_csvrow writes its values.
std::string uf_csvheader() {
    return "step,time,kinetic,gravitational,spring,total,distance,com_y\n";
}

std::string uf_csvnumber(double ad_value) {
    if (!std::isfinite(ad_value)) {
        // NaN is tested first because it fails every comparison and would otherwise come out as
        // "-inf".
        return std::isnan(ad_value) ? "nan" : (ad_value > 0 ? "inf" : "-inf");
    }
    if (ad_value == 0) {
        return "0"; // and no "-0"
    }
    // The shortest digits that read back to the same double, in plain
    // fixed notation: spreadsheets and notebooks take it whatever their
    // locale, with no exponent to misread.
    char la_buffer[400];
    // The buffer fits any finite double: the largest has 309 digits before the point, and the
    // tiniest need fewer than 330 characters.
    const std::to_chars_result lo_result =
        std::to_chars(la_buffer, la_buffer + sizeof la_buffer, ad_value, std::chars_format::fixed);
    // to_chars writes no closing zero, so the end comes from its result; a failure would give an
    // empty string.
    return std::string(la_buffer, lo_result.ec == std::errc() ? lo_result.ptr : la_buffer);
}

std::string uf_csvrow(const uo_sample& ao_sample) {
    // The step comes first without a comma, so each later value can put one before itself.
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
