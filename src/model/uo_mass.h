#pragma once
// One point mass of the World: a centre and a velocity in twips (per step),
// a fixed-or-free flag, a size and the filled circle that shows it.
//
// A uo_mass is the step's record of the mass, kept in its collection's
// store (model/uo_store.h) in walk order; the name and the circle's handle
// sit apart in the store's cold array. The public fields are the record's
// own: writing id_x moves the mass the next step sees.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/uo_key.h"
#include "model/uo_stepinputs.h"
#include "model/uo_store.h"
#include "platform/twips.h"
#include "platform/uo_canvas.h"

namespace flumo {

// Wall codes of doBounds and MoveMass.
inline constexpr std::int16_t gi_nowall = 2;
inline constexpr std::int16_t gi_rightwall = 1;
inline constexpr std::int16_t gi_leftwall = -1;

class uo_mass;

// What the redraw reads of a mass besides its record: the circle's handle,
// and where to find the centre at the latest spring pass when that is not
// the record's old centre (see uo_massstore::ia_apart).
struct uo_masswarm {
    std::int32_t io_shape = uo_canvas::gi_none;
    std::int32_t ii_apart = -1; // index in ia_apart, or -1
};

struct uo_masscold {
    uo_keycold io_key;
    uo_canvas* io_canvas = nullptr; // the circle's, whose size the wall rule reads
};

class masses;
class springs;
class uo_stepthreads;
struct uo_stepsettings;
struct uo_stepstate;

struct uo_massstore : uo_store<uo_mass, uo_masswarm, uo_masscold> {
    uo_keysapart io_keysapart; // keys other than " N"
    // Filled by the redraw, one per place: the centre in single precision,
    // as line ends are kept, and whether it moved: bit 0 the circle moves,
    // bit 1 the lines at the common twips per pixel see a changed end.
    struct uo_moved {
        float id_x, id_y;
        std::uint8_t ii_flags;
    };
    std::vector<uo_moved> ia_moved;

    // The centre of each mass at the latest spring pass, which the lines'
    // redraw compares with the centre now. A step moves every mass it does
    // not hold right after that pass, starting from that very centre, so
    // then it is the old centre (id_oldx, id_oldy) and nothing is kept for
    // it. Kept apart, for the few masses where the two differ: the held
    // mass, a deleted mass that does not move, one whose old centre was set
    // from outside (an undo) or moved by MoveMass alone. The step starts
    // the list afresh.
    struct uo_last {
        std::uint32_t ii_place;
        double id_x, id_y;
    };
    std::vector<uo_last> ia_apart;
    // Records (ad_x, ad_y) as the centre at the latest spring pass.
    void setlast(std::uint32_t ai_place, double ad_x, double ad_y);
    // Keeps the present old centre as the one at the latest spring pass,
    // before something else than a step changes it.
    void keepold(std::uint32_t ai_place);
    void uf_last(std::uint32_t ai_place, double& ad_x, double& ad_y) const;
    void clearapart();
    // The canvas of every mass made so far, or null when they differ (or
    // none was made).
    uo_canvas* io_canvas = nullptr;
    bool ib_onecanvas = true;

    // A step shared out to threads moves each chunk's masses on a thread of
    // its own; what comes after them in walk order (the auto-reverse rule,
    // the held mass, centres kept apart) is noted per chunk, in walk order,
    // and done on the caller's thread afterwards: a wall code (the same
    // code twice in a row noted once), or ii_code gi_heldevent or
    // gi_standevent with the mass's place.
    struct uo_stepevent {
        std::int16_t ii_code;
        std::uint32_t ii_place;
    };
    static constexpr std::int16_t gi_heldevent = 0x7FFF;  // the held mass
    static constexpr std::int16_t gi_standevent = 0x7FFE; // a deleted mass standing apart
    std::vector<std::vector<uo_stepevent>> ia_stepevents;
};

class alignas(64) uo_mass {
public:
    using store_type = uo_massstore;

    // Centre, centre at the start of the latest MoveMass, and velocity.
    double id_x = 0, id_y = 0;
    double id_oldx = 0, id_oldy = 0;
    double id_velX = 0, id_velY = 0;

    double uf_getmass() const { return 1.0; } // every mass weighs one unit
    double uf_getvelX() const { return id_velX; }
    double uf_getvelY() const { return id_velY; }
    void uf_addvelX(double ad_velX) { id_velX += ad_velX; }
    void uf_addvelY(double ad_velY) { id_velY += ad_velY; }

    // One step of motion: gravity, speed cap, drag, move, then the wall
    // rule. A fixed mass only records its old centre and meets the walls.
    std::int16_t MoveMass(const uo_stepinputs& ao_in);

    // Wall rule against the canvas's outer size, read at every call: floor
    // at H - S, ceiling at S/2, left wall at S/2, right wall at W - S
    // (compared in single precision). Across a wall the velocity is scaled
    // by -0.75, along it by 0.1. Gives the wall code.
    std::int16_t doBounds();

    void uf_select();
    void uf_unselect();

    // Moves the circle only when the centre entered another pixel since
    // (id_oldx, id_oldy).
    void drawmass();

    // Sets the centre at the start of the latest move (an undo puts it
    // back); the lines' redraw still compares with the centre at the
    // latest spring pass.
    void uf_setold(double ad_x, double ad_y);

    // Places the centre, applies the wall rule and redraws. Gives 1.
    std::int16_t uf_setpos(double ad_x, double ad_y);
    std::int16_t uf_setvel(double ad_x, double ad_y);
    void uf_setvelX(double ad_x) { id_velX = ad_x; }
    void uf_setvelY(double ad_y) { id_velY = ad_y; }
    std::int16_t uf_getpos(double& ad_x, double& ad_y) const;

    // Builds the mass in the place masses::Add gave it: a circle named "m" +
    // the key without surrounding blanks on apb_parent, the centre, the
    // fixed flag. Gives 1, or 0 when that object name is already used on
    // the canvas; then nothing was created and the mass must not be used.
    std::int16_t uf_create(uo_canvas* apb_parent, const std::string& as_name, double ad_x,
                           double ad_y, bool ab_fixed);

    // Hit test on the bounding square, bounds inclusive. Whole twips, wide
    // enough for any canvas.
    bool uf_within(std::int64_t ai_x, std::int64_t ai_y) const;

    // Takes the circle off the canvas.
    void uf_destroy();

    // The key; it stays readable after the mass was deleted.
    std::string Name() const;
    std::int16_t Size() const { return ii_size; }
    void Size(std::int16_t as_size) { ii_size = as_size; }
    bool uf_isfixed() const { return ib_fixed; }

    // The circle's handle on the canvas (for tests and the painter).
    std::int32_t uf_shape() const;

    // The mass's place in its collection's walk order (gi_noplace for a
    // mass outside any collection). Deleting the mass leaves the place
    // empty; masses::Add can put a mass back there.
    std::uint32_t uf_place() const { return ii_place; }

private:
    template <class> friend class uo_collection;
    friend class masses;
    friend class springs;
    friend class uo_spring;
    friend void uf_step(masses&, springs&, const uo_stepsettings&, uo_stepstate&,
                        const uo_mass*, double, double, uo_stepthreads*);
    friend void uf_redraw(masses&, springs&, uo_stepthreads*);
    friend struct uo_steploops;

    // MoveMass and doBounds against a canvas of the given outer size; the
    // step reads the size once for all masses.
    std::int16_t uf_move(const uo_stepinputs& ao_in, float ad_width, float ad_height);
    std::int16_t uf_bounds(float ad_width, float ad_height);

    uo_canvas* uf_canvas() const { return io_store ? io_store->cold(ii_place).io_canvas : nullptr; }

    // One cache line: the six public fields, then what finds the rest.
    uo_massstore* io_store = nullptr;
    std::uint32_t ii_place = gi_noplace;
    std::int16_t ii_size = 100;
    bool ib_fixed = false;
    bool ib_live = false; // in its collection's walk
};

inline void uo_massstore::setlast(std::uint32_t ai_place, double ad_x, double ad_y) {
    std::int32_t& li_apart = warm(ai_place).ii_apart;
    if (li_apart < 0) {
        li_apart = static_cast<std::int32_t>(ia_apart.size());
        ia_apart.push_back({ai_place, ad_x, ad_y});
    } else {
        ia_apart[static_cast<std::size_t>(li_apart)] = {ai_place, ad_x, ad_y};
    }
}

inline void uo_massstore::keepold(std::uint32_t ai_place) {
    if (warm(ai_place).ii_apart < 0) {
        const uo_mass& lo_mass = hot(ai_place);
        setlast(ai_place, lo_mass.id_oldx, lo_mass.id_oldy);
    }
}

inline void uo_massstore::uf_last(std::uint32_t ai_place, double& ad_x, double& ad_y) const {
    const std::int32_t li_apart = warm(ai_place).ii_apart;
    if (li_apart >= 0) {
        ad_x = ia_apart[static_cast<std::size_t>(li_apart)].id_x;
        ad_y = ia_apart[static_cast<std::size_t>(li_apart)].id_y;
    } else {
        ad_x = hot(ai_place).id_oldx;
        ad_y = hot(ai_place).id_oldy;
    }
}

inline void uo_massstore::clearapart() {
    for (const uo_last& lo_last : ia_apart) {
        warm(lo_last.ii_place).ii_apart = -1;
    }
    ia_apart.clear();
}

inline std::int16_t uo_mass::uf_move(const uo_stepinputs& ao_in, float ad_width,
                                     float ad_height) {
    id_oldx = id_x;
    id_oldy = id_y;
    if (!ib_fixed) {
        id_velY = id_velY + ao_in.ii_gravity * ao_in.id_gravity;
        const double ld_speed = std::sqrt(id_velX * id_velX + id_velY * id_velY);
        // The cap acts before drag: no mass moves more than 200 (1 - drag)
        // twips in one step.
        const double ld_cap = ld_speed >= gd_speedcap ? gd_speedcap / ld_speed : 1.0;
        const double ld_k = ld_cap * (1.0 - ao_in.id_drag);
        id_velX = ld_k * id_velX;
        id_velY = ld_k * id_velY;
        id_x = id_x + id_velX;
        id_y = id_y + id_velY;
    }
    return uf_bounds(ad_width, ad_height);
}

inline std::int16_t uo_mass::uf_bounds(float ad_width, float ad_height) {
    // Bounce factor across a wall and friction factor along it.
    constexpr double ld_bounce = -0.75;
    constexpr double ld_friction = 0.1;
    // The far walls are compared in single precision, as the canvas keeps
    // its size; the near walls in double.
    const float ld_floor = ad_height - static_cast<float>(ii_size);
    const float ld_rightwall = ad_width - static_cast<float>(ii_size);
    const double ld_half = ii_size / 2.0;

    bool lb_vertical = false;
    if (uf_single(id_y) > ld_floor) {
        id_y = ld_floor;
        lb_vertical = true;
    } else if (id_y < ld_half) {
        id_y = ld_half;
        lb_vertical = true;
    }
    if (lb_vertical) {
        id_velY = ld_bounce * id_velY;
        id_velX = ld_friction * id_velX;
    }
    if (id_x < ld_half) {
        id_x = ld_half;
        id_velX = ld_bounce * id_velX;
        id_velY = ld_friction * id_velY;
        return gi_leftwall;
    }
    if (uf_single(id_x) > ld_rightwall) {
        id_x = ld_rightwall;
        id_velX = ld_bounce * id_velX;
        id_velY = ld_friction * id_velY;
        return gi_rightwall;
    }
    return gi_nowall;
}

} // namespace flumo
