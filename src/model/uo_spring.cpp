/*
 * Works on one spring of a store: its ends, line, K and rest length lie in the store's parallel
 * arrays at ii_place, while the start length and phase stay in the object. uf_create sets the ends
 * first, since linking, measuring and drawing all read them. In a step, doforces notes where both
 * ends stand and then changes their velocities; drawspring later compares the noted centres with
 * the current ones and moves the line if a pixel changed. Changes to the ends, K, start length or
 * phase call uf_replan, which ends the validity of the store's plan.
 */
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

// While the flag is set, uf_setK ignores its argument and doforces keeps the spring's K instead of
// taking the step's id_k.
void uo_spring::uf_setfixedK(bool ab_fixed) {
    if (io_store) {
        io_store->warm(ii_place).ib_fixedK = ab_fixed;
        io_store->uf_replan();
    }
}

// Null for a spring without a store, a store without masses, or an end at gi_noplace. doforces,
// drawspring and uf_calclen dereference the result unchecked, so they need both ends set.
uo_mass* uo_spring::uf_endrecord(std::uint32_t ai_place) const {
    if (ai_place == gi_noplace || !io_store || !io_store->io_masses) {
        return nullptr;
    }
    return &io_store->io_masses->hot(ai_place);
}

std::shared_ptr<uo_mass> uo_spring::uf_end(std::uint32_t ai_place) const {
    uo_mass* lo_mass = uf_endrecord(ai_place);
    if (!lo_mass) {
        return nullptr;
    }
    // A handle shares the ownership of the whole store, as every handle
    // the masses' collection gives does.
    return std::shared_ptr<uo_mass>(io_store->io_masses, lo_mass);
}

// A spring without a recorded pass is compared against the origin, so drawspring moves its line
// unless both ends still round to pixel 0 in x and y.
void uo_spring::uf_lastend(std::uint32_t ai_place, double& ad_x, double& ad_y) const {
    if (io_store->warm(ii_place).ib_recorded) {
        io_store->io_masses->uf_last(ai_place, ad_x, ad_y);
    } else {
        ad_x = 0;
        ad_y = 0;
    }
}

void uo_spring::doforces(const uo_stepinputs& ao_in) {
    uo_springwarm& lo_warm = io_store->warm(ii_place);
    const uo_springends& lo_ends = io_store->extra2(ii_place);
    uo_mass& lo_m1 = *uf_endrecord(lo_ends.ii_m1);
    uo_mass& lo_m2 = *uf_endrecord(lo_ends.ii_m2);
    // Noted before the return for zero length below, so that drawspring has the earlier centres
    // even of a spring that exerts no force.
    io_store->io_masses->setlast(lo_ends.ii_m1, lo_m1.id_x, lo_m1.id_y);
    io_store->io_masses->setlast(lo_ends.ii_m2, lo_m2.id_x, lo_m2.id_y);
    lo_warm.ib_recorded = true;
    const double ld_length = uf_calclen(false);
    // Zero length would divide by zero below; the negated form also turns away a NaN.
    if (!(ld_length > 0)) {
        return;
    }
    uo_springK& lo_K = io_store->extra(ii_place);
    if (!lo_warm.ib_fixedK) {
        lo_K.id_K = ao_in.id_k;
        io_store->uf_replan(); // K set outside the step's own pass
    }
    // Unit masses and unit time: the force K (L - rest) along the spring is
    // the change of velocity; f scales the centre difference to it.
    const double ld_f =
        ((ld_length - io_store->extra3(ii_place).id_freelength) * lo_K.id_K) / ld_length;
    // Ends at x 0 and 200, rest length 100, K 0.5: f = (200 - 100) * 0.5 / 200 = 0.25 and ix = (0
    // - 200) * 0.25 = -50. End 1 gains 50 and end 2 loses 50, so a stretched spring pulls them
    // together, and the sum of the two velocities stays the same.
    const double ld_ix = (lo_m1.id_x - lo_m2.id_x) * ld_f;
    const double ld_iy = (lo_m1.id_y - lo_m2.id_y) * ld_f;
    lo_m1.id_velX -= ld_ix;
    lo_m1.id_velY -= ld_iy;
    lo_m2.id_velX += ld_ix;
    lo_m2.id_velY += ld_iy;
}

void uo_spring::drawspring() {
    // uf_line also gives gi_none without a store, so the return below covers that case for the
    // io_store uses after it.
    const std::int32_t li_line = uf_line();
    if (li_line == uo_canvas::gi_none) {
        return;
    }
    const uo_springends& lo_ends = io_store->extra2(ii_place);
    const uo_mass& lo_m1 = *uf_endrecord(lo_ends.ii_m1);
    const uo_mass& lo_m2 = *uf_endrecord(lo_ends.ii_m2);
    double ld_lastx1 = 0, ld_lasty1 = 0, ld_lastx2 = 0, ld_lasty2 = 0;
    uf_lastend(lo_ends.ii_m1, ld_lastx1, ld_lasty1);
    uf_lastend(lo_ends.ii_m2, ld_lastx2, ld_lasty2);
    const uo_springcold& lo_cold = io_store->cold(ii_place);
    const double ld_tx = lo_cold.ii_tppx;
    const double ld_ty = lo_cold.ii_tppy;
    // At 15 twips per pixel, a centre going from 100 to 110 stays on pixel 7 (6.67 and 7.33), but
    // at 120 it is on pixel 8 and the line moves. The divisors are the ones kept when the spring
    // was made, not the screen's present ones.
    if (uf_round(ld_lastx1 / ld_tx) == uf_round(lo_m1.id_x / ld_tx) &&
        uf_round(ld_lastx2 / ld_tx) == uf_round(lo_m2.id_x / ld_tx) &&
        uf_round(ld_lasty1 / ld_ty) == uf_round(lo_m1.id_y / ld_ty) &&
        uf_round(ld_lasty2 / ld_ty) == uf_round(lo_m2.id_y / ld_ty)) {
        return;
    }
    io_store->uf_canvas(ii_place)->setlineends(li_line, uf_single(lo_m1.id_x), uf_single(lo_m1.id_y),
                                               uf_single(lo_m2.id_x), uf_single(lo_m2.id_y));
}

bool uo_spring::uf_hasmass(const std::string& as_name) const {
    const uo_mass* lo_m1 = uf_endrecord(uf_m1());
    const uo_mass* lo_m2 = uf_endrecord(uf_m2());
    return (lo_m1 && lo_m1->Name() == as_name) || (lo_m2 && lo_m2->Name() == as_name);
}

void uo_spring::uf_setK(double ad_K) {
    if (io_store && !io_store->warm(ii_place).ib_fixedK) {
        io_store->extra(ii_place).id_K = ad_K;
        io_store->uf_replan();
    }
}

std::string uo_spring::Name() const {
    return io_store ? uf_keytext(io_store->cold(ii_place).io_key, io_store->io_keysapart, ii_place)
                    : std::string();
}

std::int32_t uo_spring::uf_line() const {
    return io_store ? io_store->warm(ii_place).io_line : uo_canvas::gi_none;
}

void uo_spring::uf_select() {
    const std::int32_t li_line = uf_line();
    if (li_line != uo_canvas::gi_none) {
        io_store->uf_canvas(ii_place)->setlinecolour(li_line, gc_red);
    }
}

void uo_spring::uf_unselect() {
    const std::int32_t li_line = uf_line();
    if (li_line != uo_canvas::gi_none) {
        io_store->uf_canvas(ii_place)->setlinecolour(li_line, gc_black);
    }
}

// Three tests, cheapest first: a box around both ends, the projection onto the segment, then the
// distance to the projected point. A spring lacking an end is never hit.
bool uo_spring::uf_within(double ad_x, double ad_y) const {
    const uo_mass* lo_m1 = uf_endrecord(uf_m1());
    const uo_mass* lo_m2 = uf_endrecord(uf_m2());
    if (!lo_m1 || !lo_m2) {
        return false;
    }
    // Half the size of end 1 widens the box. Without a margin, a level or upright spring would
    // have a box of no height or width, and the strict comparisons would reject every point.
    const double ld_a = static_cast<double>(uf_round(lo_m1->Size() / 2.0));
    const double ld_x1 = lo_m1->id_x, ld_y1 = lo_m1->id_y;
    const double ld_x2 = lo_m2->id_x, ld_y2 = lo_m2->id_y;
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
    // Past either end the nearest point would be the end itself, and that does not count as a hit.
    if (ld_t < 0 || ld_t > 1) {
        return false;
    }
    // Segment (0, 0) to (300, 0), point (100, 50): t = 30000 / 90000 = 1/3, the foot is (100, 0)
    // and the distance 50, a hit once the box test has passed.
    const double ld_px = ld_t * ld_x2 + (1 - ld_t) * ld_x1;
    const double ld_py = ld_t * ld_y2 + (1 - ld_t) * ld_y1;
    const double ld_ex = ad_x - ld_px;
    const double ld_ey = ad_y - ld_py;
    return std::sqrt(ld_ex * ld_ex + ld_ey * ld_ey) < gd_hitdistance;
}

// Returns 0, before touching the spring's records, when the canvas gives no line, and 1 otherwise.
// The store, the place and both masses must be there already, as they are used unchecked.
std::int16_t uo_spring::uf_create(uo_canvas* apb_parent, const std::string& as_name,
                                  std::shared_ptr<uo_mass> auo_mass1,
                                  std::shared_ptr<uo_mass> auo_mass2, double ad_K) {
    const std::int32_t li_line = apb_parent->uf_addline(uf_objectname('s', as_name));
    if (li_line == uo_canvas::gi_none) {
        return 0;
    }
    uo_springwarm& lo_warm = io_store->warm(ii_place);
    uo_springends& lo_ends = io_store->extra2(ii_place);
    lo_ends.ii_m1 = auo_mass1->ii_place;
    lo_ends.ii_m2 = auo_mass2->ii_place;
    io_store->uf_replan();
    uo_springcold& lo_cold = io_store->cold(ii_place);
    lo_cold.ii_tppx = static_cast<std::int16_t>(uf_round(uf_twipsperpixelx()));
    lo_cold.ii_tppy = static_cast<std::int16_t>(uf_round(uf_twipsperpixely()));
    if (lo_cold.ii_tppx == 0) {
        lo_cold.ii_tppx = 1; // a screen above 2880 DPI; keeps the pixel test defined
    }
    if (lo_cold.ii_tppy == 0) {
        lo_cold.ii_tppy = 1;
    }
    // The first spring made sets the store's common twips per pixel, with 0 meaning none yet. One
    // made later under other values gets ib_commontpp false, and uf_redraw then leaves it to
    // drawspring, which uses the spring's own values.
    if (io_store->ii_tppx == 0) {
        io_store->ii_tppx = lo_cold.ii_tppx;
        io_store->ii_tppy = lo_cold.ii_tppy;
    }
    lo_warm.ib_commontpp =
        lo_cold.ii_tppx == io_store->ii_tppx && lo_cold.ii_tppy == io_store->ii_tppy;
    lo_cold.ii_canvas = io_store->uf_canvasnumber(apb_parent);
    lo_warm.io_line = li_line;
    link();
    // Cleared before uf_setK, which would otherwise drop ad_K.
    uf_setfixedK(false);
    uf_setK(ad_K);
    // The present distance becomes both rest length and start length, so a new spring exerts no
    // force until that distance or the rest length changes.
    uf_calclen(true);
    apb_parent->setlinestyle(li_line, 1, true);
    apb_parent->setlinecolour(li_line, gc_black);
    drawspring();
    return 1;
}

double uo_spring::uf_calclen(bool ab_setfreelength) {
    const uo_mass& lo_m1 = *uf_endrecord(uf_m1());
    const uo_mass& lo_m2 = *uf_endrecord(uf_m2());
    const double ld_dx = lo_m2.id_x - lo_m1.id_x;
    const double ld_dy = lo_m2.id_y - lo_m1.id_y;
    const double ld_length = std::sqrt(ld_dx * ld_dx + ld_dy * ld_dy);
    if (ab_setfreelength) {
        io_store->extra3(ii_place).id_freelength = ld_length;
        uf_setstartlength(ld_length);
    }
    return ld_length;
}

// Puts the spring at the head of each end's list. ia_first holds the heads by mass place; the list
// goes on through ii_next1 where the mass is the spring's end 1, and through ii_next2 where it is
// end 2.
void uo_spring::link() {
    const std::uint32_t li_m1 = uf_m1(), li_m2 = uf_m2();
    std::vector<std::uint32_t>& la_first = io_store->ia_first;
    const std::uint32_t li_need = std::max(li_m1, li_m2) + 1;
    if (la_first.size() < li_need) {
        // Grows by half where that is enough: with 100 entries and 101 needed, it goes to 150. New
        // entries hold gi_noplace, an empty list.
        la_first.resize(std::max<std::size_t>(li_need, la_first.size() * 3 / 2), gi_noplace);
    }
    uo_springcold& lo_cold = io_store->cold(ii_place);
    lo_cold.ii_next1 = la_first[li_m1];
    la_first[li_m1] = ii_place;
    // A spring with both ends on one mass enters that list once, through ii_next1, the link the
    // walk in unlink also takes when ii_m1 matches.
    if (li_m2 != li_m1) {
        lo_cold.ii_next2 = la_first[li_m2];
        la_first[li_m2] = ii_place;
    }
}

void uo_spring::unlink() {
    const std::uint32_t li_m1 = uf_m1(), li_m2 = uf_m2();
    // Each list is short (the springs of one mass), so a walk finds the link.
    for (const std::uint32_t li_end : {li_m1, li_m2}) {
        // Points at the link itself, be it the head or a field of the spring before, so one write
        // removes the spring in either case. In a list 9, 7, 2, removing 7 stops at the link
        // inside 9, which then receives 2.
        std::uint32_t* li_at = &io_store->ia_first[li_end];
        while (*li_at != gi_noplace && *li_at != ii_place) {
            uo_springcold& lo_cold = io_store->cold(*li_at);
            li_at = io_store->extra2(*li_at).ii_m1 == li_end ? &lo_cold.ii_next1 : &lo_cold.ii_next2;
        }
        if (*li_at == ii_place) {
            uo_springcold& lo_cold = io_store->cold(ii_place);
            *li_at = li_m1 == li_end ? lo_cold.ii_next1 : lo_cold.ii_next2;
        }
        if (li_m2 == li_m1) {
            break;
        }
    }
}

// A second call does nothing more, because the line and the ends are each marked as gone once
// dealt with.
void uo_spring::uf_destroy() {
    if (!io_store) {
        return;
    }
    uo_springwarm& lo_warm = io_store->warm(ii_place);
    if (lo_warm.io_line != uo_canvas::gi_none) {
        io_store->uf_canvas(ii_place)->uf_remove(uf_objectname('s', Name()));
        lo_warm.io_line = uo_canvas::gi_none;
    }
    uo_springends& lo_ends = io_store->extra2(ii_place);
    if (lo_ends.ii_m1 != gi_noplace) {
        // Must come before the ends are cleared, since unlink finds the lists through them.
        unlink();
        lo_ends.ii_m1 = gi_noplace;
        lo_ends.ii_m2 = gi_noplace;
        io_store->uf_replan();
    }
}

void uo_spring::uf_tense(double ad_angle, double ad_magnitude) {
    if (!io_store || !io_store->cold(ii_place).ib_muscle) {
        return;
    }
    // Works from the start length, not the present rest length, so repeated calls do not add up.
    // Start length 200, magnitude 0.25 and a sine of 1 give 200 + 200 * 0.25 = 250.
    const double ld_l0 = id_startlength;
    io_store->extra3(ii_place).id_freelength =
        ld_l0 + std::sin(id_phaseangle + ad_angle) * ld_l0 * ad_magnitude;
}

// Leaves the start length alone, so on a muscle the next uf_tense replaces this value.
void uo_spring::uf_setfreelength(double ad_freelength) {
    if (io_store) {
        io_store->extra3(ii_place).id_freelength = ad_freelength;
    }
}

void uo_spring::uf_setstartlength(double ad_length) {
    id_startlength = ad_length;
    if (io_store) {
        io_store->uf_replan();
    }
}

void uo_spring::uf_setphase(double ad_phaseangle, bool ab_muscle) {
    id_phaseangle = ad_phaseangle;
    if (io_store) {
        io_store->uf_replan();
    }
    if (io_store) {
        io_store->cold(ii_place).ib_muscle = ab_muscle;
    }
}

// Returns 1 even when an end is missing; its name then comes back empty.
std::int16_t uo_spring::uf_getmasses(std::string& as_m1, std::string& as_m2) const {
    const uo_mass* lo_m1 = uf_endrecord(uf_m1());
    const uo_mass* lo_m2 = uf_endrecord(uf_m2());
    as_m1 = lo_m1 ? lo_m1->Name() : std::string();
    as_m2 = lo_m2 ? lo_m2->Name() : std::string();
    return 1;
}

} // namespace flumo
