/*
 * Ties a mass's numbers to the circle that shows them. uf_create must succeed first: it sets the
 * canvas and circle handle that the moving, wall and drawing code reads through the store.
 * Position changes made here go through the wall rule before drawmass, while MoveMass changes only
 * the numbers and leaves the drawing to its caller. After uf_destroy the handle is gi_none, which
 * turns selecting and drawing into no-ops.
 */
#include "model/uo_mass.h"

#include <cmath>

#include "model/objectname.h"
#include "platform/twips.h"

namespace flumo {
std::int16_t uo_mass::MoveMass(const uo_stepinputs& ao_in) {
    // A move outside a step leaves the centre at the latest spring pass
    // where it was.
    io_store->keepold(ii_place);
    const uo_canvas* lo_canvas = uf_canvas();
    return uf_move(ao_in, lo_canvas->Width(), lo_canvas->Height());
}

std::int16_t uo_mass::doBounds() {
    const uo_canvas* lo_canvas = uf_canvas();
    return uf_bounds(lo_canvas->Width(), lo_canvas->Height());
}

// The text is rebuilt at each call from the stored number, so 12 gives " 12"; a mass without a
// store gives an empty string.
std::string uo_mass::Name() const {
    return io_store ? uf_keytext(io_store->cold(ii_place).io_key, io_store->io_keysapart, ii_place)
                    : std::string();
}

std::int32_t uo_mass::uf_shape() const {
    return io_store ? io_store->warm(ii_place).io_shape : uo_canvas::gi_none;
}

// A destroyed mass has no circle any more; its canvas stays known, since the
// wall rule still reads the canvas's size.
void uo_mass::uf_select() {
    const std::int32_t li_shape = uf_shape();
    if (li_shape != uo_canvas::gi_none) {
        uf_canvas()->setcirclefill(li_shape, gc_red);
    }
}

void uo_mass::uf_unselect() {
    const std::int32_t li_shape = uf_shape();
    if (li_shape != uo_canvas::gi_none) {
        uf_canvas()->setcirclefill(li_shape, ib_fixed ? gc_grey : gc_black);
    }
}

void uo_mass::drawmass() {
    const std::int32_t li_shape = uf_shape();
    if (li_shape == uo_canvas::gi_none) {
        return;
    }
    const double ld_tppx = uf_twipsperpixelx();
    const double ld_tppy = uf_twipsperpixely();
    // Old and new centres are compared as whole pixels: at 15 twips per pixel, going from 150 to
    // 153 stays on pixel 10 and leaves the circle alone.
    if (uf_round(id_oldx / ld_tppx) != uf_round(id_x / ld_tppx) ||
        uf_round(id_oldy / ld_tppy) != uf_round(id_y / ld_tppy)) {
        // The circle is placed by its top left corner: size 100 and centre 500 give 450.
        const double ld_half = ii_size / 2.0;
        uf_canvas()->setcirclepos(li_shape, uf_single(id_x - ld_half), uf_single(id_y - ld_half));
    }
}

void uo_mass::uf_setold(double ad_x, double ad_y) {
    if (io_store) {
        // Must run before the assignments below, as it copies the old centre they overwrite.
        io_store->keepold(ii_place);
    }
    id_oldx = ad_x;
    id_oldy = ad_y;
}

std::int16_t uo_mass::uf_setpos(double ad_x, double ad_y) {
    id_x = ad_x;
    id_y = ad_y;
    // May pull the centre back inside and also change the velocity, so it comes before the
    // drawing.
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
    uo_masscold& lo_cold = io_store->cold(ii_place);
    lo_cold.io_canvas = apb_parent;
    io_store->warm(ii_place).io_shape = li_shape;
    // The first mass sets the shared canvas; a later one on another canvas clears both fields, and
    // the flag then stays false here.
    if (io_store->ib_onecanvas && io_store->io_canvas != apb_parent) {
        io_store->ib_onecanvas = io_store->io_canvas == nullptr;
        io_store->io_canvas = io_store->ib_onecanvas ? apb_parent : nullptr;
    }
    const auto ld_size = static_cast<float>(ii_size);
    apb_parent->setcirclebox(li_shape, 0, 0, ld_size, ld_size);
    apb_parent->setcirclecolours(li_shape, ab_fixed ? gc_grey : gc_black, gc_black);
    apb_parent->setcirclevisible(li_shape, true);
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
    std::int32_t& li_shape = io_store->warm(ii_place).io_shape;
    if (li_shape != uo_canvas::gi_none) {
        uf_canvas()->uf_remove(uf_objectname('m', Name()));
        // Written through the reference into the store, so a second call removes nothing.
        li_shape = uo_canvas::gi_none;
    }
}

} // namespace flumo
