#include "evolve/uo_lanealgorithm.h"

#include <bit>
#include <cstring>

#include "evolve/uo_gaitproblem.h"

namespace flumo {

namespace {

thread_local uo_trialnotes* gt_notes = nullptr;

bool uf_samebits(const pagmo::vector_double& aa_a, const pagmo::vector_double& aa_b) {
    return aa_a.size() == aa_b.size() &&
           (aa_a.empty() || std::memcmp(aa_a.data(), aa_b.data(), aa_a.size() * sizeof(double)) == 0);
}

} // namespace

uo_trialnotes* uo_trialnotes::uf_current() { return gt_notes; }

bool uo_trialnotes::uf_note(const pagmo::vector_double& aa_x) {
    if (!ib_noting) {
        return false;
    }
    ia_x.push_back(aa_x);
    return true;
}

bool uo_trialnotes::uf_score(const pagmo::vector_double& aa_x, double& ad_f) {
    for (std::size_t li = 0; li < ia_f.size(); ++li) {
        if (uf_samebits(ia_x[li], aa_x)) {
            ad_f = ia_f[li];
            ++ii_found;
            return true;
        }
    }
    ++ii_missed;
    return false;
}

uo_lanealgorithm::uo_lanealgorithm(pagmo::algorithm ao_inner, unsigned ai_generations)
    : io_inner(std::move(ao_inner)), ii_generations(ai_generations) {}

std::string uo_lanealgorithm::get_name() const { return io_inner.get_name() + ", four trials at once"; }

pagmo::population uo_lanealgorithm::evolve(pagmo::population ao_pop) const {
    // The notes serve the fitness calls of this thread while it runs.
    struct uo_restore {
        uo_trialnotes* io_was;
        ~uo_restore() { gt_notes = io_was; }
    } const lo_restore{gt_notes};
    gt_notes = &io_notes;
    for (unsigned li = 0; li < ii_generations; ++li) {
        // The population's own problem (each generation gives a new one).
        const uo_gaitproblem* lo_gait = ao_pop.get_problem().extract<uo_gaitproblem>();
        io_notes.ia_x.clear();
        io_notes.ia_f.clear();
        if (lo_gait) {
            // A copy runs the generation with placeholder scores and writes
            // its candidates down; whatever becomes of the copy (even an
            // error of its own over those scores) is thrown away.
            io_notes.ib_noting = true;
            try {
                pagmo::algorithm lo_copy = io_inner;
                (void)lo_copy.evolve(ao_pop);
            } catch (...) {
            }
            io_notes.ib_noting = false;
            pagmo::vector_double la_xs;
            for (const pagmo::vector_double& la_x : io_notes.ia_x) {
                la_xs.insert(la_xs.end(), la_x.begin(), la_x.end());
            }
            io_notes.ia_f = lo_gait->batch_fitness(la_xs);
        }
        ao_pop = io_inner.evolve(ao_pop);
    }
    return ao_pop;
}

} // namespace flumo
