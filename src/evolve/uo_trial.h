#pragma once
// One trial of a gait: a World copied from a snapshot of everything its step
// reads, given a phase offset per muscle, stepped N times as Play steps it
// with nothing held, and judged by how far its free masses went.
//
// A trial owns all it touches (its own World and canvas, never drawn, no
// file, no global state written), so trials run side by side on threads.
// The same base, phases and N give the same distance to the bit on every
// thread and in every process.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "worldfile/uo_worlddata.h"

namespace flumo {

class uo_mass;
class uo_spring;
class uo_world;

// Which way a gait should go: right (+x), left (-x) or as far as it can
// either way.
enum class ge_direction { right, left, either };

// The World a trial starts from: the file's description of it plus what a
// step reads that the file does not hold (a spring's rest length and own K,
// the wall of the last reversal, the canvas size).
struct uo_trialbase {
    struct uo_springextra {
        double id_freelength = 0; // rest length, twips
        double id_K = 0;
        bool ib_fixedK = false;
    };
    uo_worlddata io_data;                 // settings, then masses and springs in walk order
    std::vector<uo_springextra> ia_extra; // one per spring record, in order
    std::vector<std::size_t> ia_muscles;  // index in io_data.io_records of each muscle
    std::int16_t ii_lastwall = 0;
    float id_width = 0, id_height = 0; // canvas, twips: where the walls stand
    std::int32_t ii_free = 0;          // free masses
    double id_startx = 0;              // their mean x at the start, twips
};

// Everything of ao_world a step reads, with the walls of its canvas.
uo_trialbase uf_trialbase(const uo_world& ao_world);

// One turn of a muscle's phase offset: the sine's period.
inline constexpr double gd_phaseturn = 6.283185307179586476925286766559;

// A phase offset as the World file holds it: the value read back from its
// written form (15 significant digits).
double uf_fileheld(double ad_phase);
// Any real as a phase offset: brought into [0, one turn) and then as the
// file holds it. The optimiser moves freely on the real line; this is where
// its coordinates become phases, so the turn is no wall to it.
double uf_wrapphase(double ad_value);

// The muscles' phase offsets of the base, in walk order.
std::vector<double> uf_phases(const uo_trialbase& ao_base);

// The base's World description with the muscles' phases replaced by
// aa_phases (one per muscle, used as given): what a written result holds.
uo_worlddata uf_withphases(const uo_trialbase& ao_base, const std::vector<double>& aa_phases);

// Fills ao_world, which must be empty, with the base and aa_phases: the
// World a trial steps, exactly as the base's World would stand with those
// phases. The canvas gets the base's size.
void buildtrial(const uo_trialbase& ao_base, const std::vector<double>& aa_phases,
                uo_world& ao_world);

// The score of a change of mean x for the direction wanted: larger is better.
double uf_score(double ad_dx, ge_direction ae_direction);

// Builds the trial's World into ao_world (empty) and steps it ai_steps
// times as one run of Play with nothing held; nothing is drawn.
void runtrial(const uo_trialbase& ao_base, const std::vector<double>& aa_phases,
              std::int64_t ai_steps, uo_world& ao_world);

// Mean x of the World's free masses in walk order (0 without one), twips.
double uf_meanx(const uo_world& ao_world);

// Change of the free masses' mean x (twips) after ai_steps steps of the base
// with aa_phases (one per muscle, used as given; pass uf_wrapphase'd values).
// The base must hold a free mass.
double uf_trialdx(const uo_trialbase& ao_base, const std::vector<double>& aa_phases,
                  std::int64_t ai_steps);

// Trials of one base, one after another, on one World built once: each
// trial puts every number a step reads back where the base has it and sets
// the phases, which gives the numbers of a World built afresh (uf_trialdx)
// without building one. One runner per thread.
class uo_trialrunner {
  public:
    explicit uo_trialrunner(std::shared_ptr<const uo_trialbase> ao_base);
    ~uo_trialrunner();
    uo_trialrunner(const uo_trialrunner&) = delete;
    uo_trialrunner& operator=(const uo_trialrunner&) = delete;

    // As uf_trialdx(base, aa_phases, ai_steps).
    double uf_dx(const std::vector<double>& aa_phases, std::int64_t ai_steps);
    const uo_trialbase& uf_base() const { return *io_base; }

  private:
    void reset(const std::vector<double>& aa_phases);

    std::shared_ptr<const uo_trialbase> io_base;
    std::unique_ptr<uo_world> io_world;
    std::vector<uo_mass*> ia_masses;    // walk order, beside the base's mass records
    std::vector<uo_spring*> ia_springs; // walk order, beside the base's spring records
};

} // namespace flumo
