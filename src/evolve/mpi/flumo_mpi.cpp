// flumo-mpi: the search of flumo --evolve spread over the ranks of an MPI
// job, on one machine or many:
//
//   mpirun -np R flumo-mpi --evolve [options of flumo --evolve] --output OUT.flm IN.flm
//
// Every rank reads IN and runs islands of its own (--threads per rank; by
// default the machine's cores shared among the ranks on it); the first rank
// prints the generations and writes OUT. With --farm instead, the first
// rank runs one population and hands out every generation's trials to all
// ranks (uo_mpifarm: kept to compare the two ways).

#include <mpi.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "evolve/mpi/uo_mpiexchange.h"
#include "evolve/mpi/uo_mpifarm.h"
#include "evolve/uo_evolveline.h"
#include "evolve/uo_evolverun.h"

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    int li_rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &li_rank);

    std::vector<std::string> la_arguments(argv, argv + argc);
    const auto lo_farm = std::find(la_arguments.begin(), la_arguments.end(), "--farm");
    const bool lb_farm = lo_farm != la_arguments.end();
    if (lb_farm) {
        la_arguments.erase(lo_farm);
    }
    // The search is all this program does; --evolve may be left out.
    if (!flumo::uf_wantsevolve(la_arguments)) {
        la_arguments.insert(la_arguments.begin() + 1, "--evolve");
    }
    int li_code = 0;
    flumo::uo_evolveline lo_line = flumo::uf_parseevolve(la_arguments);
    if (!lo_line.ib_ok) {
        if (li_rank == 0) {
            std::cerr << "flumo-mpi: " << lo_line.is_message << "\n" << flumo::uf_evolvehelp();
        }
        li_code = 2;
    } else {
        if (lo_line.io_settings.ii_threads <= 0) {
            lo_line.io_settings.ii_threads =
                std::max(1, flumo::uf_cores() / flumo::uf_localranks(MPI_COMM_WORLD));
        }
        const flumo::uo_searcher lo_search =
            [lb_farm](std::shared_ptr<const flumo::uo_trialbase> ao_base,
                      const flumo::uo_evolvesettings& ao_settings,
                      const std::function<void(const flumo::uo_evolveprogress&)>& ao_progress) {
                return lb_farm ? flumo::uf_evolvefarm(MPI_COMM_WORLD, std::move(ao_base),
                                                      ao_settings, ao_progress)
                               : flumo::uf_evolvempi(MPI_COMM_WORLD, std::move(ao_base),
                                                     ao_settings, ao_progress);
            };
        // Every rank reads the same file and so fails alike; the first
        // one says why.
        li_code = flumo::uf_runevolve(lo_line, std::cout, std::cerr, lo_search, li_rank == 0);
    }
    MPI_Finalize();
    return li_code;
}
