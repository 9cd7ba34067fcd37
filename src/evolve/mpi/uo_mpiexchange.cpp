#include "evolve/mpi/uo_mpiexchange.h"

namespace flumo {

uo_mpiexchange::uo_mpiexchange(MPI_Comm ao_comm) : io_comm(ao_comm) {
    MPI_Comm_rank(io_comm, &ii_rank);
    MPI_Comm_size(io_comm, &ii_ranks);
}

void uo_mpiexchange::exchange(uo_evolveprogress& ao_step, std::vector<double>& aa_bestx,
                              double& ad_best) {
    // Trials summed; the mean over ranks of their means (every rank runs
    // the same number of islands of the same size).
    double la_sums[2] = {static_cast<double>(ao_step.ii_evaluations), ao_step.id_mean};
    MPI_Allreduce(MPI_IN_PLACE, la_sums, 2, MPI_DOUBLE, MPI_SUM, io_comm);
    ao_step.ii_evaluations = static_cast<std::int64_t>(la_sums[0]);
    ao_step.id_mean = la_sums[1] / ii_ranks;

    // The best score and the lowest rank holding it, whose coordinates go
    // to everyone.
    struct {
        double id_score;
        int ii_rank;
    } lo_best{ad_best, ii_rank};
    MPI_Allreduce(MPI_IN_PLACE, &lo_best, 1, MPI_DOUBLE_INT, MPI_MAXLOC, io_comm);
    MPI_Bcast(aa_bestx.data(), static_cast<int>(aa_bestx.size()), MPI_DOUBLE, lo_best.ii_rank,
              io_comm);
    ad_best = lo_best.id_score;
    ao_step.id_best = ad_best;

    // One clock for the time budget: the first rank's.
    MPI_Bcast(&ao_step.id_seconds, 1, MPI_DOUBLE, 0, io_comm);
}

int uf_localranks(MPI_Comm ao_comm) {
    MPI_Comm lo_local;
    MPI_Comm_split_type(ao_comm, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &lo_local);
    int li_size = 1;
    MPI_Comm_size(lo_local, &li_size);
    MPI_Comm_free(&lo_local);
    return li_size;
}

uo_evolveresult uf_evolvempi(MPI_Comm ao_comm, std::shared_ptr<const uo_trialbase> ao_base,
                             const uo_evolvesettings& ao_settings,
                             const std::function<void(const uo_evolveprogress&)>& ao_progress) {
    uo_mpiexchange lo_exchange(ao_comm);
    uo_evolvesettings lo_mine = ao_settings;
    // Seeds apart by rank: rank r's islands never repeat another rank's.
    lo_mine.ii_seed =
        ao_settings.ii_seed + 1000003u * static_cast<std::uint32_t>(lo_exchange.uf_rank());
    return uf_evolve(std::move(ao_base), lo_mine, ao_progress, nullptr, &lo_exchange);
}

} // namespace flumo
