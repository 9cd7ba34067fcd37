#pragma once
// The search on one machine: an archipelago of islands, one per thread,
// each evolving its own population with the chosen algorithm and passing
// its best to the next island round a ring. The islands meet in rounds
// (progress, stop, the exchange with other processes): with a budget of
// trials every island runs the same generations in a round, so that one
// island and a seed make a search that repeats exactly; with a budget of
// time every island runs generations until the round's deadline, so that
// no island, and no process of a search spread over several, waits for a
// slower one.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "evolve/uo_trial.h"

namespace flumo {

// Algorithms the search can run (the library's names): the default is the
// one that did best on the example creatures.
std::vector<std::string> uf_algorithms();
inline constexpr const char* gs_defaultalgorithm = "sade";

// A round of islands racing a deadline, seconds: long enough that the
// generation an island has begun when it passes is a small part of it,
// short enough for a plot that moves and a Stop that answers.
inline constexpr double gd_roundseconds = 0.4;

struct uo_evolvesettings {
    std::int64_t ii_steps = 3000; // steps per trial
    ge_direction ie_direction = ge_direction::right;
    double id_seconds = 0;           // budget in wall-clock seconds, when > 0
    std::int64_t ii_evaluations = 0; // budget in trials, when > 0 (wins over seconds)
    int ii_threads = 0;              // islands; 0: one per core
    std::uint32_t ii_seed = 1;
    std::string is_algorithm = gs_defaultalgorithm;
    int ii_population = 0; // per island; 0: chosen from the muscles
};

// What the search reports after every round of all islands.
struct uo_evolveprogress {
    std::int64_t ii_generation = 0;
    double id_best = 0;              // best score so far, twips
    double id_mean = 0;              // mean score of the islands' populations now
    std::int64_t ii_evaluations = 0; // trials so far
    double id_seconds = 0;           // since the search began
};

struct uo_evolveresult {
    std::vector<double> ia_phases; // the best phases, as the file holds them
    double id_best = 0;            // their score
    double id_dx = 0;              // their change of mean x
    double id_start = 0;           // score of the base's own phases
    std::int64_t ii_evaluations = 0;
    std::int64_t ii_generations = 0;
    double id_seconds = 0;
    bool ib_stopped = false; // ended by ao_stop
};

// What a search spread over several processes does between rounds, every
// process at the end of the same round: it turns this process's numbers
// into the whole search's and hands every process the best gait found
// anywhere. Every process must then see the same numbers, so that all of
// them stop after the same round.
class uo_evolveexchange {
  public:
    virtual ~uo_evolveexchange() = default;
    // ao_step: this process's round (best, mean, evaluations and seconds
    // of its own islands); aa_bestx, ad_best: its best coordinates
    // and score. On return all three describe the whole search, its seconds
    // as the first process counts them.
    virtual void exchange(uo_evolveprogress& ao_step, std::vector<double>& aa_bestx,
                          double& ad_best) = 0;
};

// The processors this process may run on, at least 1: one island each.
int uf_cores();

// Runs the search until its budget is spent or *ao_stop (may be null)
// turns true; ao_progress (may be empty) runs on the calling thread after
// every round. Throws std::invalid_argument for an unknown algorithm.
// The base's own phases enter the first island's first population, so the
// result is never worse than the World as it stands. With ao_exchange the
// budget counts the whole search's trials and seconds, and a better gait
// from elsewhere replaces the worst of the first island.
uo_evolveresult uf_evolve(std::shared_ptr<const uo_trialbase> ao_base,
                          const uo_evolvesettings& ao_settings,
                          const std::function<void(const uo_evolveprogress&)>& ao_progress,
                          const std::atomic<bool>* ao_stop = nullptr,
                          uo_evolveexchange* ao_exchange = nullptr);

} // namespace flumo
