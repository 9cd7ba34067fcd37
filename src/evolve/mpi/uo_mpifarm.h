#pragma once
// The other way to spread a search over MPI ranks, kept to measure against
// the islands of uo_mpiexchange: the first rank runs one population
// (pagmo's PSO, the one algorithm of the set that evaluates a generation as
// a batch) and every generation's trials are farmed out in equal slices to
// all ranks, itself included. flumo-mpi --farm runs it.

#include <mpi.h>

#include <functional>
#include <memory>

#include "evolve/uo_evolvesearch.h"

namespace flumo {

// On the first rank the search's result; on the others an empty result
// once the first rank has sent them home.
uo_evolveresult uf_evolvefarm(MPI_Comm ao_comm, std::shared_ptr<const uo_trialbase> ao_base,
                              const uo_evolvesettings& ao_settings,
                              const std::function<void(const uo_evolveprogress&)>& ao_progress);

} // namespace flumo
