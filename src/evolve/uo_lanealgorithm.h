#pragma once
// An optimiser's generations with their trials four at a time, on one island
// and one thread, the numbers unchanged.
//
// The library's algorithms (differential evolution and its self-adaptive
// form, CMA-ES, xNES) build every candidate of a generation from the
// population as the generation began, and judge them one after another. So
// a copy of the algorithm, run over the generation first with every trial
// only written down (uo_trialnotes), names the candidates the real run will
// judge: the gait problem works them out in batches (batch_fitness), and
// the real run then finds each score noted. A candidate the copy did not
// foresee (an algorithm whose later candidates follow from earlier scores)
// is judged on its own, as before. Either way each score is the trial's own,
// so a seeded one-island search repeats exactly.

#include <cstdint>
#include <string>
#include <vector>

#include <pagmo/algorithm.hpp>
#include <pagmo/population.hpp>
#include <pagmo/types.hpp>

namespace flumo {

// What the gait problem's fitness does on the thread of a lane algorithm's
// run: write the candidate down, or give the score worked out for it.
class uo_trialnotes {
  public:
    // The notes of the run on this thread, or null outside one.
    static uo_trialnotes* uf_current();

    // While writing down: notes aa_x and gives true (the caller then gives
    // a placeholder score). Otherwise false.
    bool uf_note(const pagmo::vector_double& aa_x);
    // The score worked out for aa_x, if it was (counted as found or missed).
    bool uf_score(const pagmo::vector_double& aa_x, double& ad_f);

    std::int64_t ii_found = 0;  // scores given from the notes
    std::int64_t ii_missed = 0; // candidates judged on their own

  private:
    friend class uo_lanealgorithm;
    bool ib_noting = false;
    std::vector<pagmo::vector_double> ia_x;
    std::vector<double> ia_f;
};

// A population-based algorithm run ii_generations times one generation at
// a time (make it with one generation per call and memory kept), each
// generation's candidates judged four at a time first. The population's
// problem must be the gait problem.
class uo_lanealgorithm {
  public:
    uo_lanealgorithm() = default;
    uo_lanealgorithm(pagmo::algorithm ao_inner, unsigned ai_generations);

    pagmo::population evolve(pagmo::population ao_pop) const;
    std::string get_name() const;
    // Scores found in the notes and candidates judged alone, over every run.
    std::int64_t uf_found() const { return io_notes.ii_found; }
    std::int64_t uf_missed() const { return io_notes.ii_missed; }

  private:
    mutable pagmo::algorithm io_inner;
    unsigned ii_generations = 1;
    mutable uo_trialnotes io_notes;
};

} // namespace flumo
