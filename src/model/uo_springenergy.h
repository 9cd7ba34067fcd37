#pragma once
// The springs' energy, K (L - rest)^2 / 2 summed over the springs, chunk by
// chunk of the springs' store: each chunk keeps four sums of its own, place
// n adding to sum n mod 4, and the chunks' sums are added up in chunk order,
// the four at the end in a fixed order. The same number, to the bit,
// wherever and on however many threads the chunks are worked out: by the
// quantities between two steps, or by a step's spring pass for the state it
// starts from (uo_springstore::ib_energy).

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/uo_mass.h"

namespace flumo {

struct uo_springstore;

// One spring's energy from its ends, K and rest length: ((K / 2) s) s with s
// the stretch, the arithmetic every sum of it repeats.
inline double uf_springenergyof(const uo_mass& ao_a, const uo_mass& ao_b, double ad_K,
                                double ad_rest) {
    const double ld_dx = ao_a.id_x - ao_b.id_x;
    const double ld_dy = ao_a.id_y - ao_b.id_y;
    const double ld_stretch = std::sqrt(ld_dx * ld_dx + ld_dy * ld_dy) - ad_rest;
    return 0.5 * ad_K * ld_stretch * ld_stretch;
}

using uo_energysums = std::array<double, 4>;

// Adds chunk ai_chunk's energies to aa_sums, its ends' centres read from
// ao_masses (the masses' hot records, by place). A place without a live
// spring holding both ends adds 0.
void uf_springenergychunk(const uo_springstore& ao_store, const uo_mass* ao_masses,
                          std::uint32_t ai_chunk, uo_energysums& aa_sums);
// The energy from every chunk's sums, in chunk order.
double uf_springenergytotal(const std::vector<uo_energysums>& aa_chunks);
// The chunks take four springs at a time where the machine has AVX2, else
// one; false takes one at a time anyway (tests and benchmarks compare the
// two, which give the same bits).
void setspringenergywide(bool ab_wide);

} // namespace flumo
