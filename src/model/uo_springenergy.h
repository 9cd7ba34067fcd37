#pragma once
// The springs' energy, K (L - rest)^2 / 2 summed over the springs, chunk by
// chunk of the springs' store: each chunk keeps four sums of its own, place
// n adding to sum n mod 4, and the chunks' sums are added up in chunk order,
// the four at the end in a fixed order. The same number, to the bit,
// wherever and on however many threads the chunks are worked out: by the
// quantities between two steps, or by a step's spring pass for the state it
// starts from (uo_springstore::ib_energy).

#include <array>
#include <cstdint>
#include <vector>

namespace flumo {

struct uo_springstore;
class uo_mass;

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
