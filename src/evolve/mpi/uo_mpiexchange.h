#pragma once
// A search spread over MPI ranks: every rank evolves islands of its own on
// its own threads, and after every round the ranks agree on the whole
// search's numbers and pass the best gait found anywhere to every rank
// (a few collective calls; a round of trials takes far longer). With a
// budget of seconds every rank's islands race the same deadline, set as
// the ranks leave the exchange, so a rank slowed by other work on its core
// runs fewer generations instead of holding the others up.

#include <mpi.h>

#include "evolve/uo_evolvesearch.h"

namespace flumo {

class uo_mpiexchange : public uo_evolveexchange {
  public:
    explicit uo_mpiexchange(MPI_Comm ao_comm);
    void exchange(uo_evolveprogress& ao_step, std::vector<double>& aa_bestx,
                  double& ad_best) override;

    int uf_rank() const { return ii_rank; }
    int uf_ranks() const { return ii_ranks; }

  private:
    MPI_Comm io_comm;
    int ii_rank = 0;
    int ii_ranks = 1;
};

// Ranks sharing this rank's machine (itself included).
int uf_localranks(MPI_Comm ao_comm);

// The search over every rank of ao_comm: each rank's islands get seeds of
// their own, and the result (best phases and score) is the same on every
// rank.
uo_evolveresult uf_evolvempi(MPI_Comm ao_comm, std::shared_ptr<const uo_trialbase> ao_base,
                             const uo_evolvesettings& ao_settings,
                             const std::function<void(const uo_evolveprogress&)>& ao_progress);

} // namespace flumo
