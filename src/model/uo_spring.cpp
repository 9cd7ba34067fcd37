#include "model/uo_spring.h"

#include <algorithm>
#include <cmath>

#include "model/objectname.h"
#include "platform/twips.h"

namespace flumo {
namespace {

// Points nearer the segment than this, in twips, hit the spring.
constexpr double gd_hitdistance = 75.0;

} // namespace

void uo_spring::doforces(const uo_stepinputs& ao_in) {
    uo_mass& lo_m1 = *io_mass1;
    uo_mass& lo_m2 = *io_mass2;
    id_lastx1 = lo_m1.id_x;
    id_lasty1 = lo_m1.id_y;
    id_lastx2 = lo_m2.id_x;
    id_lasty2 = lo_m2.id_y;
    const double ld_length = uf_calclen(false);
    if (!(ld_length > 0)) {
        return;
    }
    if (!ib_fixedK) {
        id_K = ao_in.id_k;
    }
    // Unit masses and unit time: the force K (L - rest) along the spring is
    // the change of velocity; f scales the centre difference to it.
    const double ld_f = ((ld_length - id_freelength) * id_K) / ld_length;
    const double ld_ix = (lo_m1.id_x - lo_m2.id_x) * ld_f;
    const double ld_iy = (lo_m1.id_y - lo_m2.id_y) * ld_f;
    lo_m1.id_velX -= ld_ix;
    lo_m1.id_velY -= ld_iy;
    lo_m2.id_velX += ld_ix;
    lo_m2.id_velY += ld_iy;
}

void uo_spring::drawspring() {
    if (io_line == uo_canvas::gi_none) {
        return;
    }
    const uo_mass& lo_m1 = *io_mass1;
    const uo_mass& lo_m2 = *io_mass2;
    const double ld_tx = ii_tppx;
    const double ld_ty = ii_tppy;
    if (uf_round(id_lastx1 / ld_tx) == uf_round(lo_m1.id_x / ld_tx) &&
        uf_round(id_lastx2 / ld_tx) == uf_round(lo_m2.id_x / ld_tx) &&
        uf_round(id_lasty1 / ld_ty) == uf_round(lo_m1.id_y / ld_ty) &&
        uf_round(id_lasty2 / ld_ty) == uf_round(lo_m2.id_y / ld_ty)) {
        return;
    }
    io_canvas->setlineends(io_line, uf_single(lo_m1.id_x), uf_single(lo_m1.id_y),
                           uf_single(lo_m2.id_x), uf_single(lo_m2.id_y));
}

bool uo_spring::uf_hasmass(const std::string& as_name) const {
    return (io_mass1 && io_mass1->Name() == as_name) || (io_mass2 && io_mass2->Name() == as_name);
}

void uo_spring::uf_setK(double ad_K) {
    if (!ib_fixedK) {
        id_K = ad_K;
    }
}

void uo_spring::uf_select() {
    if (io_line != uo_canvas::gi_none) {
        io_canvas->setlinecolour(io_line, gc_red);
    }
}

void uo_spring::uf_unselect() {
    if (io_line != uo_canvas::gi_none) {
        io_canvas->setlinecolour(io_line, gc_black);
    }
}

bool uo_spring::uf_within(double ad_x, double ad_y) const {
    if (!io_mass1 || !io_mass2) {
        return false;
    }
    const double ld_a = static_cast<double>(uf_round(io_mass1->Size() / 2.0));
    const double ld_x1 = io_mass1->id_x, ld_y1 = io_mass1->id_y;
    const double ld_x2 = io_mass2->id_x, ld_y2 = io_mass2->id_y;
    const double ld_xlo = std::min(ld_x1, ld_x2), ld_xhi = std::max(ld_x1, ld_x2);
    const double ld_ylo = std::min(ld_y1, ld_y2), ld_yhi = std::max(ld_y1, ld_y2);
    if (!(ld_xlo - ld_a < ad_x && ad_x < ld_xhi + ld_a && ld_ylo - ld_a < ad_y &&
          ad_y < ld_yhi + ld_a)) {
        return false;
    }
    const double ld_dx = ld_x2 - ld_x1;
    const double ld_dy = ld_y2 - ld_y1;
    const double ld_len2 = ld_dx * ld_dx + ld_dy * ld_dy;
    if (ld_len2 == 0) {
        // Both ends at one point: such a spring is never hit (the masses'
        // own squares cover every point that passed the box test).
        return false;
    }
    // Position of the point's projection along the segment, 0 at end 1.
    const double ld_t = ((ad_x - ld_x1) * ld_dx + (ad_y - ld_y1) * ld_dy) / ld_len2;
    if (ld_t < 0 || ld_t > 1) {
        return false;
    }
    const double ld_px = ld_t * ld_x2 + (1 - ld_t) * ld_x1;
    const double ld_py = ld_t * ld_y2 + (1 - ld_t) * ld_y1;
    const double ld_ex = ad_x - ld_px;
    const double ld_ey = ad_y - ld_py;
    return std::sqrt(ld_ex * ld_ex + ld_ey * ld_ey) < gd_hitdistance;
}

std::int16_t uo_spring::uf_create(uo_canvas* apb_parent, const std::string& as_name,
                                  std::shared_ptr<uo_mass> auo_mass1,
                                  std::shared_ptr<uo_mass> auo_mass2, double ad_K) {
    const std::string ls_object = uf_objectname('s', as_name);
    const std::int32_t li_line = apb_parent->uf_addline(ls_object);
    if (li_line == uo_canvas::gi_none) {
        return 0;
    }
    io_mass1 = std::move(auo_mass1);
    io_mass2 = std::move(auo_mass2);
    is_name = as_name;
    ii_tppx = static_cast<std::int16_t>(uf_round(uf_twipsperpixelx()));
    ii_tppy = static_cast<std::int16_t>(uf_round(uf_twipsperpixely()));
    if (ii_tppx == 0) {
        ii_tppx = 1; // a screen above 2880 DPI; keeps the pixel test defined
    }
    if (ii_tppy == 0) {
        ii_tppy = 1;
    }
    io_canvas = apb_parent;
    io_line = li_line;
    is_objectname = ls_object;
    uf_setfixedK(false);
    uf_setK(ad_K);
    uf_calclen(true);
    io_canvas->setlinestyle(io_line, 1, true);
    io_canvas->setlinecolour(io_line, gc_black);
    drawspring();
    return 1;
}

double uo_spring::uf_calclen(bool ab_setfreelength) {
    const double ld_dx = io_mass2->id_x - io_mass1->id_x;
    const double ld_dy = io_mass2->id_y - io_mass1->id_y;
    const double ld_length = std::sqrt(ld_dx * ld_dx + ld_dy * ld_dy);
    if (ab_setfreelength) {
        id_freelength = ld_length;
        id_startlength = ld_length;
    }
    return ld_length;
}

void uo_spring::uf_destroy() {
    if (io_line != uo_canvas::gi_none) {
        io_canvas->uf_remove(is_objectname);
        io_line = uo_canvas::gi_none;
    }
    io_mass1.reset();
    io_mass2.reset();
}

void uo_spring::uf_tense(double ad_angle, double ad_magnitude) {
    if (!ib_muscle) {
        return;
    }
    const double ld_l0 = id_startlength;
    id_freelength = ld_l0 + std::sin(id_phaseangle + ad_angle) * ld_l0 * ad_magnitude;
}

void uo_spring::uf_setphase(double ad_phaseangle, bool ab_muscle) {
    id_phaseangle = ad_phaseangle;
    ib_muscle = ab_muscle;
}

std::int16_t uo_spring::uf_getmasses(std::string& as_m1, std::string& as_m2) const {
    as_m1 = io_mass1 ? io_mass1->Name() : std::string();
    as_m2 = io_mass2 ? io_mass2->Name() : std::string();
    return 1;
}

} // namespace flumo
