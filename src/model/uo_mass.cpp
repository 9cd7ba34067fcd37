#include "model/uo_mass.h"

#include <cmath>

#include "model/objectname.h"
#include "platform/twips.h"

namespace flumo {
namespace {

// Bounce factor across a wall and friction factor along it.
constexpr double gd_bounce = -0.75;
constexpr double gd_friction = 0.1;

const std::string gs_noname;

} // namespace

std::int16_t uo_mass::MoveMass(const uo_stepinputs& ao_in) {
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
    return doBounds();
}

std::int16_t uo_mass::doBounds() {
    // The far walls are compared in single precision, as the canvas keeps
    // its size; the near walls in double.
    const float ld_height = io_canvas->Height();
    const float ld_width = io_canvas->Width();
    const float ld_floor = ld_height - static_cast<float>(ii_size);
    const float ld_rightwall = ld_width - static_cast<float>(ii_size);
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
        id_velY = gd_bounce * id_velY;
        id_velX = gd_friction * id_velX;
    }
    if (id_x < ld_half) {
        id_x = ld_half;
        id_velX = gd_bounce * id_velX;
        id_velY = gd_friction * id_velY;
        return gi_leftwall;
    }
    if (uf_single(id_x) > ld_rightwall) {
        id_x = ld_rightwall;
        id_velX = gd_bounce * id_velX;
        id_velY = gd_friction * id_velY;
        return gi_rightwall;
    }
    return gi_nowall;
}

const std::string& uo_mass::Name() const {
    return io_store ? io_store->cold(ii_place).io_key.is_name : gs_noname;
}

std::int32_t uo_mass::uf_shape() const {
    return io_store ? io_store->cold(ii_place).io_shape : uo_canvas::gi_none;
}

// A destroyed mass has no circle any more; its canvas stays known, since the
// wall rule still reads the canvas's size.
void uo_mass::uf_select() {
    const std::int32_t li_shape = uf_shape();
    if (li_shape != uo_canvas::gi_none) {
        io_canvas->setcirclefill(li_shape, gc_red);
    }
}

void uo_mass::uf_unselect() {
    const std::int32_t li_shape = uf_shape();
    if (li_shape != uo_canvas::gi_none) {
        io_canvas->setcirclefill(li_shape, ib_fixed ? gc_grey : gc_black);
    }
}

void uo_mass::drawmass() {
    const std::int32_t li_shape = uf_shape();
    if (li_shape == uo_canvas::gi_none) {
        return;
    }
    const double ld_tppx = uf_twipsperpixelx();
    const double ld_tppy = uf_twipsperpixely();
    if (uf_round(id_oldx / ld_tppx) != uf_round(id_x / ld_tppx) ||
        uf_round(id_oldy / ld_tppy) != uf_round(id_y / ld_tppy)) {
        const double ld_half = ii_size / 2.0;
        io_canvas->setcirclepos(li_shape, uf_single(id_x - ld_half), uf_single(id_y - ld_half));
    }
}

std::int16_t uo_mass::uf_setpos(double ad_x, double ad_y) {
    id_x = ad_x;
    id_y = ad_y;
    doBounds();
    drawmass();
    return 1;
}

std::int16_t uo_mass::uf_setvel(double ad_x, double ad_y) {
    id_velX = ad_x;
    id_velY = ad_y;
    return 1;
}

std::int16_t uo_mass::uf_getpos(double& ad_x, double& ad_y) const {
    ad_x = id_x;
    ad_y = id_y;
    return 1;
}

std::int16_t uo_mass::uf_create(uo_canvas* apb_parent, const std::string& as_name, double ad_x,
                                double ad_y, bool ab_fixed) {
    const std::int32_t li_shape = apb_parent->uf_addcircle(uf_objectname('m', as_name));
    if (li_shape == uo_canvas::gi_none) {
        return 0;
    }
    io_canvas = apb_parent;
    io_store->cold(ii_place).io_shape = li_shape;
    const auto ld_size = static_cast<float>(ii_size);
    io_canvas->setcirclebox(li_shape, 0, 0, ld_size, ld_size);
    io_canvas->setcirclecolours(li_shape, ab_fixed ? gc_grey : gc_black, gc_black);
    io_canvas->setcirclevisible(li_shape, true);
    ib_fixed = ab_fixed;
    id_x = ad_x;
    id_y = ad_y;
    drawmass();
    return 1;
}

bool uo_mass::uf_within(std::int64_t ai_x, std::int64_t ai_y) const {
    const double ld_half = ii_size / 2.0;
    const auto ld_x = static_cast<double>(ai_x);
    const auto ld_y = static_cast<double>(ai_y);
    return id_x - ld_half <= ld_x && ld_x <= id_x + ld_half && id_y - ld_half <= ld_y &&
           ld_y <= id_y + ld_half;
}

void uo_mass::uf_destroy() {
    if (!io_store) {
        return;
    }
    std::int32_t& li_shape = io_store->cold(ii_place).io_shape;
    if (li_shape != uo_canvas::gi_none) {
        io_canvas->uf_remove(uf_objectname('m', Name()));
        li_shape = uo_canvas::gi_none;
    }
}

} // namespace flumo
