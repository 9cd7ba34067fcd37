#pragma once
// How many threads are worth starting: the processors this process may run
// on (taskset, a container's CPU set, an MPI rank bound to its cores), not
// every one the machine has; threads beyond them only take turns.

namespace flumo {

// The processors this process may run on (its CPU affinity), at least 1.
int uf_machinethreads();

} // namespace flumo
