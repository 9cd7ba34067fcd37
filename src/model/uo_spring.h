#pragma once
// A spring between two masses, drawn as a line between their centres. It
// pulls or pushes its ends toward its rest length; as a muscle its rest
// length swings with the World's phase. It follows the common K unless it
// has its own.
//
// A uo_spring is the step's record of the spring, kept in its collection's
// store in walk order. Its ends are place numbers in the masses' store,
// which the springs' store holds on to; the name, the line's handle and the
// lists of each mass's springs sit apart in the cold array.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/uo_springenergy.h"

#include "model/uo_mass.h"
#include "model/uo_stepinputs.h"
#include "platform/uo_canvas.h"

namespace flumo {

// A spring's ends: places in the masses' store (gi_noplace once it let go).
struct uo_springends {
    std::uint32_t ii_m1 = gi_noplace, ii_m2 = gi_noplace;
};

// What the redraw reads of a spring besides its ends: its line and flags.
struct uo_springwarm {
    std::int32_t io_line = uo_canvas::gi_none;
    bool ib_live = false;     // in its collection's walk (as the record's flag)
    bool ib_recorded = false; // a spring pass recorded its ends
    bool ib_commontpp = false; // its line tests at the store's common twips per pixel
    bool ib_fixedK = false;   // keeps its own K rather than taking the common one
};

struct uo_springcold {
    uo_keycold io_key;
    // Next spring (place) in the list of the springs of end 1 and of end 2.
    std::uint32_t ii_next1 = gi_noplace, ii_next2 = gi_noplace;
    // Whole twips per pixel across and down that the line's own pixel test
    // divides by, rounded once when the spring was made.
    std::int16_t ii_tppx = 15, ii_tppy = 15;
    // The line's canvas: its place in the store's ia_canvases, plus one (0
    // for none). A number, not a pointer, keeps the record at 24 bytes.
    std::uint16_t ii_canvas = 0;
    bool ib_muscle = false;
};

// What the spring pass reads of every spring besides its ends: its K, and
// its rest length, which it writes for a muscle. Each in an array of its
// own, so that the muscles' new rest lengths leave the lines of K clean.
// (The flags that decide how they change sit in the warm and cold records.)
struct uo_springK {
    double id_K = 0;
};
struct uo_springrest {
    double id_freelength = 0;
};

class uo_spring;
class uo_stepthreads;
struct uo_springstore
    : uo_store<uo_spring, uo_springwarm, uo_springcold, uo_springK, uo_springends, uo_springrest> {
    uo_keysapart io_keysapart; // keys other than " N"
    // Every canvas a spring was made on, each once, in the order they came.
    std::vector<uo_canvas*> ia_canvases;
    uo_canvas* uf_canvas(std::uint32_t ai_place) const {
        const std::uint16_t li_number = cold(ai_place).ii_canvas;
        return li_number == 0 ? nullptr : ia_canvases[li_number - 1u];
    }
    // The canvas of every spring made so far, or null when they differ (or
    // none was made).
    uo_canvas* uf_onecanvas() const { return ia_canvases.size() == 1 ? ia_canvases[0] : nullptr; }
    // The number a spring on apb_canvas keeps (see uo_springcold).
    std::uint16_t uf_canvasnumber(uo_canvas* apb_canvas) {
        const auto lo_at = std::find(ia_canvases.begin(), ia_canvases.end(), apb_canvas);
        if (lo_at != ia_canvases.end()) {
            return static_cast<std::uint16_t>(lo_at - ia_canvases.begin() + 1);
        }
        if (ia_canvases.size() >= 0xFFFFu) {
            throw std::length_error("springs on more canvases than a collection keeps");
        }
        ia_canvases.push_back(apb_canvas);
        return static_cast<std::uint16_t>(ia_canvases.size());
    }
    // The store every spring's ends are places in. Set by the first spring;
    // a collection joins the masses of one collection only.
    std::shared_ptr<uo_massstore> io_masses;
    // First spring (place) of each mass place's list, gi_noplace for none.
    std::vector<std::uint32_t> ia_first;
    // Springs made since the latest spring pass: until a step records their
    // ends, their redraw compares with the origin, as a new line's does.
    bool ib_unrecorded = false;
    // The twips per pixel of the first spring made; springs made under it
    // have ib_commontpp.
    std::int16_t ii_tppx = 0, ii_tppy = 0;

    // What the spring pass works from, made again (uf_replan) when a spring
    // came or went, let go of its ends, or had its muscle flag, phase, base
    // length or K set: the live muscles in walk order with their base
    // lengths and phases, each chunk's first entry among them, and the
    // chunks' flags below. A full chunk holds a live spring with both ends
    // at every place, so that the pass walks it without a list of its own.
    bool ib_plandirty = true;
    std::uint32_t ii_plansize = 0; // places the plan was made for
    struct uo_muscle {
        std::uint32_t ii_place;
        std::uint32_t ii_phase;  // its phase angle's index in ia_phases
        double id_startlength;   // the spring's own, copied
    };
    // The muscles' phase angles, each distinct one once: a step works out
    // the sine of each (plus the World's phase) once for all muscles that
    // share it.
    std::vector<double> ia_phases;
    std::vector<double> ia_sines; // the step's, one per entry of ia_phases
    // When set, each step's spring pass first sums every chunk's spring
    // energy (uf_springenergychunk, into ia_energy by chunk) for the state the
    // step starts from: its ends have not moved yet, and the chunk's rest
    // lengths and K are still those the step before left.
    bool ib_energy = false;
    std::vector<uo_energysums> ia_energy;
    std::vector<uo_muscle> ia_muscles;
    std::vector<std::uint32_t> ia_chunkmuscles; // one per chunk, and one past the last
    std::vector<std::uint8_t> ia_fullchunk;
    // Per chunk: no spring of it keeps a K of its own; and the bits of the
    // K every spring of it is known to hold (gi_Kunknown until a step has
    // given the common K to all of them).
    std::vector<std::uint8_t> ia_ownKfree;
    static constexpr std::uint64_t gi_Kunknown = 0x7FF8DEADBEEF0001ull; // a NaN no K is
    std::vector<std::uint64_t> ia_chunkK;
    // Per chunk: every spring of it is live, has both ends and a line, and
    // tests its line at the common twips per pixel (the redraw's plain case).
    std::vector<std::uint8_t> ia_plainlines;
    // Per chunk, how many masses (a prefix of the places) no spring after
    // the chunk holds: once the chunk is done they have every impulse of
    // the step, and no later spring reads their centres, so they move then,
    // while they are still in the cache.
    std::vector<std::uint32_t> ia_massready;
    std::uint32_t ii_planmasses = 0; // mass places the plan was made for
    // For a step shared out to threads as ii_shareitems items, made with
    // the plan when such a step first needs it: the springs cut into that
    // many runs of whole chunks (run k from chunk ia_sharesprings[k] up to
    // ia_sharesprings[k + 1]; a run may be empty), the masses likewise
    // (ia_sharemasses, and each mass chunk's run in ia_sharerun). Runs of
    // springs go on any threads at once, each adding its impulses straight
    // to the velocities of the masses whose first spring is one of its own.
    // The other ends, whose masses an earlier run holds too, are marked in
    // ia_shareends (bit 0 the first end, bit 1 the second; read only in a
    // chunk whose ia_sharechunks is set): such an impulse is put aside for
    // the run of masses it goes to, which adds it after every run of
    // springs before has added its own, so that each mass still takes its
    // impulses in spring order. Run j of masses moves once the runs of
    // springs ia_sharewait[2j] up to ia_sharewait[2j + 1] (those that hold
    // its masses) are done.
    std::uint32_t ii_shareitems = 0; // 0: not made for the present plan
    std::vector<std::uint32_t> ia_sharesprings;
    std::vector<std::uint32_t> ia_sharemasses;
    std::vector<std::uint32_t> ia_sharerun; // per chunk of masses, its run
    std::vector<std::uint32_t> ia_sharewait;
    std::vector<std::uint8_t> ia_shareends;
    std::vector<std::uint8_t> ia_sharechunks;
    // An impulse put aside: the mass's place (with gi_secondend where it is
    // the spring's second end, which gains the impulse; the first loses it).
    struct uo_asideimpulse {
        std::uint32_t ii_entry;
        double id_x, id_y;
    };
    static constexpr std::uint32_t gi_secondend = 0x80000000u;
    // By run of springs, then run of masses: ia_aside[k * ii_shareitems + j].
    std::vector<std::vector<uo_asideimpulse>> ia_aside;
    void uf_replan() { ib_plandirty = true; }

    void uf_setlive(std::uint32_t ai_place, bool ab_live) {
        warm(ai_place).ib_live = ab_live;
        uf_replan();
    }
};

class uo_spring {
public:
    using store_type = uo_springstore;

    // Base length of a muscle's swing, twips.
    double uf_getstartlength() const { return id_startlength; }
    void uf_setstartlength(double ad_length);

    // Applies the spring's impulse to both ends, from their centres now;
    // records those centres for drawspring. A spring without its own K takes
    // ao_in.id_k first.
    void doforces(const uo_stepinputs& ao_in);

    // Moves the line's ends when an end changed pixel since the latest
    // spring pass (or, for a spring no step has seen, since the origin).
    void drawspring();

    bool uf_hasmass(const std::string& as_name) const;
    bool uf_ismuscle() const { return io_store && io_store->cold(ii_place).ib_muscle; }
    void uf_setK(double ad_K);
    void uf_select();
    void uf_unselect();

    // Within 75 twips of the segment, inside its box widened by half a mass.
    bool uf_within(double ad_x, double ad_y) const;

    // Builds the spring in the place springs::Add gave it: a line named "s"
    // + the key without surrounding blanks, the two ends, the common K,
    // relaxed at the present length. Gives 1, or 0 when the line's name is
    // taken (nothing was created).
    std::int16_t uf_create(uo_canvas* apb_parent, const std::string& as_name,
                           std::shared_ptr<uo_mass> auo_mass1, std::shared_ptr<uo_mass> auo_mass2,
                           double ad_K);

    // Present length; with the flag it becomes the rest and base length.
    double uf_calclen(bool ab_setfreelength);

    // Takes the line off the canvas and lets go of both ends.
    void uf_destroy();

    // The key; it stays readable after the spring was deleted.
    std::string Name() const;

    // A muscle's rest length from the phase: L0 + sin(own + angle) L0 mag.
    void uf_tense(double ad_angle, double ad_magnitude);

    void uf_setphase(double ad_phaseangle, bool ab_muscle);
    double uf_getphase() const { return id_phaseangle; }
    void uf_setfixedK(bool ab_fixed);
    bool uf_getfixedK() const { return io_store && io_store->warm(ii_place).ib_fixedK; }
    double uf_getK() const { return io_store ? io_store->extra(ii_place).id_K : 0; }
    std::int16_t uf_getmasses(std::string& as_m1, std::string& as_m2) const;

    // Rest length used by the force law.
    double uf_getfreelength() const {
        return io_store ? io_store->extra3(ii_place).id_freelength : 0;
    }
    // Sets that rest length and nothing else (not the base length, the flags
    // or K); a muscle's next step sets it again from the phase.
    void uf_setfreelength(double ad_freelength);
    // The line's handle on the canvas (for tests and the painter).
    std::int32_t uf_line() const;
    // The ends; null once the spring let go of them.
    std::shared_ptr<uo_mass> uf_mass1() const { return uf_end(uf_m1()); }
    std::shared_ptr<uo_mass> uf_mass2() const { return uf_end(uf_m2()); }

    // The spring's place in its collection's walk order (gi_noplace outside
    // any collection); see uo_mass::uf_place.
    std::uint32_t uf_place() const { return ii_place; }

private:
    template <class> friend class uo_collection;
    friend class springs;
    friend void uf_step(masses&, springs&, const uo_stepsettings&, uo_stepstate&,
                        const uo_mass*, double, double, uo_stepthreads*);
    friend void uf_redraw(masses&, springs&, uo_stepthreads*);
    friend struct uo_steploops;

    std::uint32_t uf_m1() const { return io_store ? io_store->extra2(ii_place).ii_m1 : gi_noplace; }
    std::uint32_t uf_m2() const { return io_store ? io_store->extra2(ii_place).ii_m2 : gi_noplace; }
    std::shared_ptr<uo_mass> uf_end(std::uint32_t ai_place) const;
    uo_mass* uf_endrecord(std::uint32_t ai_place) const;
    // Centre of end ai_place as the redraw compares it.
    void uf_lastend(std::uint32_t ai_place, double& ad_x, double& ad_y) const;
    // Takes the spring out of, or puts it into, the lists of its ends.
    void unlink();
    void link();

    uo_springstore* io_store = nullptr;
    double id_startlength = 0;
    double id_phaseangle = 0;
    std::uint32_t ii_place = gi_noplace;
    bool ib_live = false; // in its collection's walk
};

} // namespace flumo
