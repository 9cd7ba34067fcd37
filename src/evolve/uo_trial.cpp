/*
 * Turns a World into a reusable base, then measures how far its free masses travel in a fixed
 * number of steps under a given set of muscle phases. The base carries the records plus what they
 * leave out: spring extras, the last wall, the canvas size and the starting mean x. One path
 * builds a new World for each trial; the other keeps a World in a runner and puts it back to the
 * base's state before each run. Both step it with a wall code that starts at 0 and subtract the
 * base's starting mean x. The two must restore the same state, since a search may judge a gait by
 * one and report it by the other.
 */
#include "evolve/uo_trial.h"

#include <bit>
#include <cmath>
#include <variant>

#include "world/uo_world.h"
#include "worldfile/uo_fieldstream.h"

namespace flumo {

// Fixed masses are left out of both sum and count: free masses at 100 and 300 with a fixed one at
// 900 give 200. With no free mass the result is 0, not a division by zero.
double uf_meanx(const uo_world& ao_world) {
    double ld_sum = 0;
    std::int32_t li_free = 0;
    ao_world.io_masses->uf_each([&](const uo_mass& ao_mass) {
        if (!ao_mass.uf_isfixed()) {
            double ld_x = 0, ld_y = 0;
            ao_mass.uf_getpos(ld_x, ld_y);
            ld_sum += ld_x;
            ++li_free;
        }
    });
    return li_free > 0 ? ld_sum / li_free : 0.0;
}

uo_trialbase uf_trialbase(const uo_world& ao_world) {
    uo_trialbase lo_base;
    lo_base.io_data = ao_world.uf_worlddata();
    lo_base.ii_lastwall = ao_world.ii_lastwall;
    lo_base.id_width = ao_world.io_canvas.Width();
    lo_base.id_height = ao_world.io_canvas.Height();
    // The extras are matched to springs by position alone, here and when a trial is built or
    // reset, so this walk must meet the springs in the order of their records.
    ao_world.io_springs->uf_each([&](const uo_spring& ao_spring) {
        uo_trialbase::uo_springextra lo_extra;
        lo_extra.id_freelength = ao_spring.uf_getfreelength();
        lo_extra.id_K = ao_spring.uf_getK();
        lo_extra.ib_fixedK = ao_spring.uf_getfixedK();
        lo_base.ia_extra.push_back(lo_extra);
    });
    for (std::size_t li = 0; li < lo_base.io_data.io_records.size(); ++li) {
        const auto* lo_spring = std::get_if<uo_springrecord>(&lo_base.io_data.io_records[li]);
        if (lo_spring && lo_spring->ib_muscle) {
            // An index into all the records, masses included, not a count of springs. The order of
            // these indexes is the order of every phase vector.
            lo_base.ia_muscles.push_back(li);
        }
        const auto* lo_mass = std::get_if<uo_massrecord>(&lo_base.io_data.io_records[li]);
        if (lo_mass && !lo_mass->ib_fixed) {
            ++lo_base.ii_free;
        }
    }
    lo_base.id_startx = uf_meanx(ao_world);
    return lo_base;
}

// Goes through the file's text form and back, so a trial runs with the very number a saved World
// would give when read again.
double uf_fileheld(double ad_phase) {
    double ld_read = 0;
    (void)uf_readnumber(uf_formatreal(ad_phase), ld_read);
    return ld_read;
}

// Brings any real into one turn: a quarter turn below zero becomes three quarters of a turn, and
// two and a half turns become a half. Infinities and NaN become 0, so they never reach a trial.
double uf_wrapphase(double ad_value) {
    if (!std::isfinite(ad_value)) {
        return 0;
    }
    // fmod keeps the sign of its first argument, hence the turn added to negative results below.
    double ld_phase = std::fmod(ad_value, gd_phaseturn);
    if (ld_phase < 0) {
        ld_phase += gd_phaseturn;
    }
    // fmod of a tiny negative value plus a turn rounds up to a whole turn.
    if (ld_phase >= gd_phaseturn) {
        ld_phase = 0;
    }
    return uf_fileheld(ld_phase);
}

std::vector<double> uf_phases(const uo_trialbase& ao_base) {
    std::vector<double> la_phases;
    la_phases.reserve(ao_base.ia_muscles.size());
    for (const std::size_t li_record : ao_base.ia_muscles) {
        la_phases.push_back(
            std::get<uo_springrecord>(ao_base.io_data.io_records[li_record]).id_phase);
    }
    return la_phases;
}

// Works on a copy, so the shared base stays as it was. Phases beyond the number of muscles are
// ignored, and muscles beyond the number of phases keep their own.
uo_worlddata uf_withphases(const uo_trialbase& ao_base, const std::vector<double>& aa_phases) {
    uo_worlddata lo_data = ao_base.io_data;
    for (std::size_t li = 0; li < ao_base.ia_muscles.size() && li < aa_phases.size(); ++li) {
        std::get<uo_springrecord>(lo_data.io_records[ao_base.ia_muscles[li]]).id_phase =
            aa_phases[li];
    }
    return lo_data;
}

void buildtrial(const uo_trialbase& ao_base, const std::vector<double>& aa_phases,
                uo_world& ao_world) {
    // The settings as the World held them: already limited, so they are
    // taken as they are rather than through the sliders' limits again.
    const uo_worldsettings& lo_set = ao_base.io_data.io_settings;
    ao_world.id_k = lo_set.id_k;
    ao_world.id_gravity = lo_set.id_gravity;
    ao_world.id_amp = lo_set.id_amp;
    ao_world.id_drag = lo_set.id_drag;
    ao_world.id_phase = lo_set.id_phase;
    ao_world.ii_direction = lo_set.ii_direction;
    ao_world.ii_gravity = lo_set.ii_gravity;
    ao_world.ib_autoreverse = lo_set.ib_autoreverse;
    ao_world.ib_gravityactsdown = lo_set.ib_gravityactsdown;
    ao_world.ii_lastwall = ao_base.ii_lastwall;
    // The World's own size is kept as the file keeps it; the walls stand
    // where the base has them.
    ao_world.ii_worldwidth = lo_set.ii_worldwidth;
    ao_world.ii_worldheight = lo_set.ii_worldheight;
    ao_world.io_canvas.setsize(ao_base.id_width, ao_base.id_height);

    uo_worldread lo_read;
    lo_read.io_settings = lo_set;
    lo_read.io_records = uf_withphases(ao_base, aa_phases).io_records;
    // The records hold masses and springs together, so their count is an upper bound for the
    // masses.
    ao_world.io_masses->reserve(lo_read.io_records.size());
    ao_world.io_springs->reserve(ao_base.ia_extra.size());
    ao_world.io_canvas.reservemore(lo_read.io_records.size(), ao_base.ia_extra.size());
    // Building places no mass through the wall rule, so the walls' place
    // during it does not matter.
    (void)uf_buildworld(lo_read.io_records, *ao_world.io_masses, *ao_world.io_springs,
                        &ao_world.io_canvas, ao_world.id_k);

    std::size_t li_spring = 0;
    for (const auto& lo_spring : ao_world.io_springs->NewEnum()) {
        if (li_spring >= ao_base.ia_extra.size()) {
            break;
        }
        const uo_trialbase::uo_springextra& lo_extra = ao_base.ia_extra[li_spring++];
        lo_spring->uf_setfreelength(lo_extra.id_freelength);
        // The flag is cleared before K is set and gets its base value last, so K is always written
        // to a spring that is not fixed.
        lo_spring->uf_setfixedK(false);
        lo_spring->uf_setK(lo_extra.id_K);
        lo_spring->uf_setfixedK(lo_extra.ib_fixedK);
    }
}

// For a change of -300, right scores -300, left 300 and either 300. Higher is better in each case.
double uf_score(double ad_dx, ge_direction ae_direction) {
    switch (ae_direction) {
    case ge_direction::right:
        return ad_dx;
    case ge_direction::left:
        return -ad_dx;
    case ge_direction::either:
        break;
    }
    return std::fabs(ad_dx);
}

void runtrial(const uo_trialbase& ao_base, const std::vector<double>& aa_phases,
              std::int64_t ai_steps, uo_world& ao_world) {
    buildtrial(ao_base, aa_phases, ao_world);
    // One run of Play: the wall code starts at 0 and is carried from step
    // to step.
    std::int16_t li_code = 0;
    for (std::int64_t li_step = 0; li_step < ai_steps; ++li_step) {
        ao_world.step(li_code);
    }
}

double uf_trialdx(const uo_trialbase& ao_base, const std::vector<double>& aa_phases,
                  std::int64_t ai_steps) {
    uo_world lo_world;
    runtrial(ao_base, aa_phases, ai_steps, lo_world);
    return uf_meanx(lo_world) - ao_base.id_startx;
}

// Builds the World once with the base's own phases and lists its masses and springs in order. The
// lists are plain pointers into that World, so they hold only while it keeps the same objects.
uo_trialrunner::uo_trialrunner(std::shared_ptr<const uo_trialbase> ao_base)
    : io_base(std::move(ao_base)), io_world(std::make_unique<uo_world>()) {
    buildtrial(*io_base, uf_phases(*io_base), *io_world);
    for (const auto& lo_mass : io_world->io_masses->NewEnum()) {
        ia_masses.push_back(lo_mass.get());
    }
    for (const auto& lo_spring : io_world->io_springs->NewEnum()) {
        ia_springs.push_back(lo_spring.get());
    }
}

uo_trialrunner::~uo_trialrunner() = default;

// Walks the records with separate counters for masses, springs and muscles, so each record meets
// the object built from it. Settings not put back here keep the values given at construction.
void uo_trialrunner::reset(const std::vector<double>& aa_phases) {
    const uo_trialbase& lo_base = *io_base;
    uo_world& lo_world = *io_world;
    lo_world.id_phase = lo_base.io_data.io_settings.id_phase;
    lo_world.ii_direction = lo_base.io_data.io_settings.ii_direction;
    lo_world.ii_lastwall = lo_base.ii_lastwall;
    std::size_t li_mass = 0, li_spring = 0, li_muscle = 0;
    for (const uo_worldrecord& lo_record : lo_base.io_data.io_records) {
        if (const auto* lo_m = std::get_if<uo_massrecord>(&lo_record)) {
            // Placed as built: no wall rule, the old centre where it stands.
            uo_mass& lo_mass = *ia_masses[li_mass++];
            lo_mass.id_x = lo_mass.id_oldx = lo_m->id_x;
            lo_mass.id_y = lo_mass.id_oldy = lo_m->id_y;
            lo_mass.id_velX = lo_m->id_velX;
            lo_mass.id_velY = lo_m->id_velY;
            continue;
        }
        const auto& lo_s = std::get<uo_springrecord>(lo_record);
        const uo_trialbase::uo_springextra& lo_extra = lo_base.ia_extra[li_spring];
        uo_spring& lo_spring = *ia_springs[li_spring++];
        lo_spring.uf_setfreelength(lo_extra.id_freelength);
        if (!lo_extra.ib_fixedK) {
            // A step gives such a spring the common K again; a spring with
            // its own K never changes it.
            lo_spring.uf_setK(lo_extra.id_K);
        }
        if (lo_s.ib_muscle) {
            // A missing phase falls back to the base's own, not to whatever the previous trial
            // left in the spring.
            const double ld_phase =
                li_muscle < aa_phases.size() ? aa_phases[li_muscle] : lo_s.id_phase;
            ++li_muscle;
            // Compared by bits, so 0.0 and -0.0 count as different; only an identical phase skips
            // the call.
            if (std::bit_cast<std::uint64_t>(ld_phase) !=
                std::bit_cast<std::uint64_t>(lo_spring.uf_getphase())) {
                lo_spring.uf_setphase(ld_phase, true);
            }
        }
    }
}

// Resetting first makes the result independent of earlier trials on this runner.
double uo_trialrunner::uf_dx(const std::vector<double>& aa_phases, std::int64_t ai_steps) {
    reset(aa_phases);
    std::int16_t li_code = 0;
    for (std::int64_t li_step = 0; li_step < ai_steps; ++li_step) {
        io_world->step(li_code);
    }
    return uf_meanx(*io_world) - io_base->id_startx;
}

} // namespace flumo
