#pragma once
// The quantities a World shows while it runs, worked out from the model's
// arrays between two steps (never inside one), so that the headless run,
// the graph dock, the status bar and the tests share one definition.
//
// Units are the World's own: lengths in twips, time in steps, every mass a
// unit mass, so an energy is twips^2 / step^2.
//
//   kinetic        sum over free masses of (vx^2 + vy^2) / 2
//   gravitational  sum over free masses of G x sign x (floor y - y), where
//                  the floor of a mass is where the wall rule stops it,
//                  canvas height - size (compared in single precision, as
//                  the rule compares it); sign 1 when gravity acts down
//   spring         sum over springs of K x (length - rest length)^2 / 2,
//                  with the K and rest length the latest step gave it (a
//                  muscle's rest length is the one of its swing)
//   total          kinetic + gravitational + spring
//   com_y          height of the free masses' centre above their floors,
//                  mean of (floor y - y), twips; 0 without free masses
//   distance       mean x of the free masses now minus their mean x at time
//                  zero (twips; positive to the right)
//   body length    extent in x of the free masses at time zero (max x -
//                  min x), the unit of "body lengths"
//
// Time zero is when the World was loaded, made new or reset; simulated time
// is steps since then / 300 s. Fixed masses never move, so they carry no
// kinetic or gravitational energy and no part of the distance; their
// springs count in full.

#include <cstdint>
#include <string>

#include "model/masses.h"
#include "model/springs.h"
#include "model/uo_springenergy.h"
#include "model/uo_stepinputs.h"
#include "model/uo_stepthreads.h"

namespace flumo {

// Steps per simulated second (Normal speed runs in real time).
inline constexpr double gd_stepspersecond = 300.0;

// One sample of the quantities, at ii_step steps after time zero.
struct uo_sample {
    std::int64_t ii_step = 0;
    double id_time = 0; // seconds of simulated time
    double id_kinetic = 0;
    double id_gravitational = 0;
    double id_spring = 0;
    double id_total = 0;
    double id_distance = 0; // twips
    double id_comy = 0;     // twips above the floor
    friend bool operator==(const uo_sample&, const uo_sample&) = default;
};

// What the free masses' positions give alone (one pass over the masses).
struct uo_massmeans {
    std::int32_t ii_free = 0; // free masses
    double id_meanx = 0;      // mean x of the free masses, twips
    double id_minx = 0, id_maxx = 0;
};
uo_massmeans uf_massmeans(const masses& ao_masses);

// The energies and com_y of the World as it stands; ad_height is the
// canvas's outer height, twips (the walls'). ao_means, when given, gets
// the free masses' count and mean x from the same pass (not their extent).
// The sums go by blocks of places, added up in block order, so ao_threads
// (a World's step threads, or none) shares the work out without changing
// a bit of the result.
uo_sample uf_measure(const masses& ao_masses, const springs& ao_springs, const uo_stepinputs& ao_in,
                     float ad_height, uo_massmeans* ao_means = nullptr,
                     uo_stepthreads* ao_threads = nullptr);
// The same without the springs: spring energy 0, total kinetic +
// gravitational; uf_setspringenergy completes it.
uo_sample uf_measuremasses(const masses& ao_masses, const uo_stepinputs& ao_in, float ad_height,
                           uo_massmeans* ao_means = nullptr, uo_stepthreads* ao_threads = nullptr);
// Sets a sample's spring energy and its total (kinetic + gravitational +
// spring, in that order, as uf_measure adds them).
void uf_setspringenergy(uo_sample& ao_sample, double ad_spring);
// The spring energy alone.
double uf_springenergy(const springs& ao_springs, uo_stepthreads* ao_threads = nullptr);
// The spring energy of the state the latest step started from, as the step
// worked it out while its springs' store had ib_energy set: the number
// uf_springenergy gave for that state, to the bit. A run that samples every
// step thus takes the springs' square roots once, in the step's own pass.
double uf_steppedspringenergy(const springs& ao_springs);

// Time zero and the steps since, the start of the distance, and sampling.
class uo_analysis {
  public:
    // Time zero again: no steps, and the next start() takes the World as it
    // then stands as the start of the distance.
    void restart();
    // Takes the start of the distance from the World, unless one was taken
    // since time zero. Called before the first step after time zero.
    void start(const masses& ao_masses);
    // One step was taken.
    void stepped() { ++ii_steps; }

    std::int64_t uf_steps() const { return ii_steps; }
    double uf_time() const { return static_cast<double>(ii_steps) / gd_stepspersecond; }
    bool uf_started() const { return ib_started; }
    // Twips; 0 before the start was taken or without free masses.
    double uf_distance(const masses& ao_masses) const;
    // The free masses' extent in x at the start (twips); 0 when there is
    // no start or it had at most one free mass.
    double uf_bodylength() const { return ib_started ? id_bodylength : 0.0; }

    // Every quantity now, at the present step.
    uo_sample uf_sample(const masses& ao_masses, const springs& ao_springs,
                        const uo_stepinputs& ao_in, float ad_height,
                        uo_stepthreads* ao_threads = nullptr) const;
    // The same from the masses alone (see uf_measuremasses).
    uo_sample uf_samplemasses(const masses& ao_masses, const uo_stepinputs& ao_in,
                              float ad_height, uo_stepthreads* ao_threads = nullptr) const;

  private:
    // A sample's step, time and distance.
    void stamp(uo_sample& ao_sample, const uo_massmeans& ao_means) const;

    std::int64_t ii_steps = 0;
    bool ib_started = false;
    double id_startx = 0;
    double id_bodylength = 0;
};

// The CSV form of samples: a header line and one line per sample, fields in
// the order of the header, numbers with a '.' and as few digits as read
// back to the same value, never an exponent; lines end in "\n".
std::string uf_csvheader();
std::string uf_csvrow(const uo_sample& ao_sample);
// A number as the CSV writes it.
std::string uf_csvnumber(double ad_value);

} // namespace flumo
