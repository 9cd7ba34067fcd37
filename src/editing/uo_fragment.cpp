/*
 * Copies masses and springs into plain records, turns those records into World text and back, and
 * adds them to a World as new elements. Within a fragment a spring knows its ends only by mass
 * name, so each step has to keep the springs' names matched to masses of the same fragment. On
 * adding, the collections make the new masses, and the old names serve only to look up which new
 * mass a spring end means. A K of a spring's own travels beside the spring records, in a list with
 * the same order.
 */
#include "editing/uo_fragment.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "model/uo_stepthreads.h"

namespace flumo {

uo_fragment uf_fragment(const std::vector<std::shared_ptr<uo_mass>>& ao_masses,
                        const std::vector<std::shared_ptr<uo_spring>>& ao_springs) {
    uo_fragment lo_fragment;
    // Membership goes by object and not by name; the raw pointers stay valid because ao_masses
    // holds the masses throughout the call.
    std::unordered_set<const uo_mass*> lo_inside;
    lo_fragment.io_masses.reserve(ao_masses.size());
    for (const auto& lo_mass : ao_masses) {
        lo_inside.insert(lo_mass.get());
        lo_fragment.io_masses.push_back({lo_mass->Name(), lo_mass->id_x, lo_mass->id_y,
                                         lo_mass->id_velX, lo_mass->id_velY,
                                         lo_mass->uf_isfixed()});
    }
    for (const auto& lo_spring : ao_springs) {
        const auto lo_m1 = lo_spring->uf_mass1();
        const auto lo_m2 = lo_spring->uf_mass2();
        // A spring with an end missing or outside the given masses is left out, since its record
        // would name a mass the fragment does not have.
        if (!lo_m1 || !lo_m2 || !lo_inside.count(lo_m1.get()) || !lo_inside.count(lo_m2.get())) {
            continue;
        }
        lo_fragment.io_springs.push_back({lo_spring->Name(), lo_m1->Name(), lo_m2->Name(),
                                          lo_spring->uf_getstartlength(), lo_spring->uf_ismuscle(),
                                          lo_spring->uf_getphase()});
        // One entry is pushed for each spring kept, so index i here belongs to spring i. An own K
        // of 0 is stored as 0 and stays distinct from -1, which means no K of its own.
        lo_fragment.ia_ownK.push_back(lo_spring->uf_getfixedK() ? lo_spring->uf_getK() : -1.0);
    }
    return lo_fragment;
}

bool uf_fragmenttext(const uo_fragment& ao_fragment, const uo_worldsettings& ao_settings,
                     std::string& as_text, std::string& as_error) {
    // Masses are written before springs, because the reader checks a spring's ends against the
    // masses that came before it. The own K values in ia_ownK do not go into the text.
    uo_worlddata lo_data;
    lo_data.io_settings = ao_settings;
    lo_data.io_records.reserve(ao_fragment.io_masses.size() + ao_fragment.io_springs.size());
    for (const uo_massrecord& lo_mass : ao_fragment.io_masses) {
        lo_data.io_records.emplace_back(lo_mass);
    }
    for (const uo_springrecord& lo_spring : ao_fragment.io_springs) {
        lo_data.io_records.emplace_back(lo_spring);
    }
    return uf_writeworld(lo_data, as_text, as_error);
}

bool uf_readfragment(std::string_view as_text, uo_fragment& ao_fragment, std::string& as_error,
                     int ai_threads, std::size_t ai_least) {
    // Emptied first, and emptied again on the later failures, so a caller that gets false finds no
    // old or half-read contents.
    ao_fragment = {};
    uo_worldread lo_read = uf_readworld(
        as_text, uo_worldsettings{}, ai_threads > 0 ? ai_threads : uf_machinethreads(), ai_least);
    if (lo_read.ie_end == ge_readend::invalid) {
        as_error = "The clipboard does not hold a Flumo! World.";
        return false;
    }
    if (lo_read.ie_end == ge_readend::stopped) {
        as_error = "The World on the clipboard cannot be pasted: " + lo_read.is_why + ".";
        return false;
    }
    ao_fragment.io_masses.reserve(lo_read.io_records.size());
    // The reader has checked every spring's ends against the masses before
    // it up to the first mass without a name; from there on it is done here.
    std::unordered_set<std::string> lo_names;
    bool lb_unnamed = false;
    // The records are moved, not copied: their names are most of the
    // strings a paste makes.
    for (uo_worldrecord& lo_record : lo_read.io_records) {
        if (auto* lo_mass = std::get_if<uo_massrecord>(&lo_record)) {
            lb_unnamed = lb_unnamed || lo_mass->is_name.empty();
            ao_fragment.io_masses.push_back(std::move(*lo_mass));
        } else {
            auto& lo_spring = std::get<uo_springrecord>(lo_record);
            if (lb_unnamed && lo_names.empty()) {
                for (const uo_massrecord& lo_named : ao_fragment.io_masses) {
                    lo_names.insert(lo_named.is_name);
                }
            }
            if (lb_unnamed && (!lo_names.count(lo_spring.is_mass1) || !lo_names.count(lo_spring.is_mass2))) {
                ao_fragment = {};
                as_error = "The World on the clipboard cannot be pasted: a spring is joined to "
                           "a mass that is not there.";
                return false;
            }
            ao_fragment.io_springs.push_back(std::move(lo_spring));
            // Keeps the list as long as io_springs; the text has no own K to give, so each spring
            // read will follow the World's.
            ao_fragment.ia_ownK.push_back(-1.0);
        }
    }
    if (ao_fragment.uf_empty()) {
        // uf_empty looks at the masses alone, so springs may have been stored by now and are
        // cleared too.
        ao_fragment = {};
        as_error = "The World on the clipboard holds no mass.";
        return false;
    }
    return true;
}

void uf_fragmentcentre(const uo_fragment& ao_fragment, double& ad_x, double& ad_y) {
    // Without this, the infinities below would be added to each other and give NaN.
    if (ao_fragment.io_masses.empty()) {
        ad_x = ad_y = 0;
        return;
    }
    // Starting from the infinities lets the first mass set all four sides.
    double ld_left = std::numeric_limits<double>::infinity(), ld_right = -ld_left;
    double ld_top = ld_left, ld_bottom = -ld_left;
    for (const uo_massrecord& lo_mass : ao_fragment.io_masses) {
        ld_left = std::min(ld_left, lo_mass.id_x);
        ld_right = std::max(ld_right, lo_mass.id_x);
        ld_top = std::min(ld_top, lo_mass.id_y);
        ld_bottom = std::max(ld_bottom, lo_mass.id_y);
    }
    // The middle of the box, not the average of the masses: x values of 100, 200 and 900 give 500,
    // where the average would be 400.
    ad_x = (ld_left + ld_right) / 2;
    ad_y = (ld_top + ld_bottom) / 2;
}

uo_addedfragment uf_addfragment(const uo_fragment& ao_fragment, double ad_dx, double ad_dy,
                                masses& ao_masses, springs& ao_springs, uo_canvas* apb_canvas,
                                double ad_k) {
    uo_addedfragment lo_added;
    // Room made once, so that a large paste does not grow the tables step by step.
    ao_masses.reserve(static_cast<std::size_t>(ao_masses.Count()) + ao_fragment.io_masses.size());
    ao_springs.reserve(static_cast<std::size_t>(ao_springs.Count()) + ao_fragment.io_springs.size());
    if (apb_canvas) {
        apb_canvas->reservemore(ao_fragment.io_masses.size(), ao_fragment.io_springs.size());
    }
    lo_added.io_masses.reserve(ao_fragment.io_masses.size());
    lo_added.io_springs.reserve(ao_fragment.io_springs.size());
    // The fragment's names of the masses made; a name that came twice (or
    // empty) names the first.
    std::unordered_map<std::string, std::shared_ptr<uo_mass>> lo_made;
    lo_made.reserve(ao_fragment.io_masses.size());
    for (const uo_massrecord& lo_record : ao_fragment.io_masses) {
        auto lo_mass = ao_masses.Add(apb_canvas, lo_record.id_x + ad_dx, lo_record.id_y + ad_dy,
                                     lo_record.ib_fixed);
        // Skipping before the name is entered in lo_made is what makes the spring loop leave out
        // the springs of this mass.
        if (!lo_mass) {
            continue;
        }
        lo_mass->id_velX = lo_record.id_velX;
        lo_mass->id_velY = lo_record.id_velY;
        // The pointer is copied here and moved away in the next step, so this must come first.
        // emplace keeps an entry that exists: of two masses with one name both are added, but
        // springs join the first.
        lo_made.emplace(lo_record.is_name, lo_mass);
        lo_added.io_masses.push_back(std::move(lo_mass));
    }
    for (std::size_t li = 0; li < ao_fragment.io_springs.size(); ++li) {
        const uo_springrecord& lo_record = ao_fragment.io_springs[li];
        const auto lo_m1 = lo_made.find(lo_record.is_mass1);
        const auto lo_m2 = lo_made.find(lo_record.is_mass2);
        if (lo_m1 == lo_made.end() || lo_m2 == lo_made.end()) {
            continue;
        }
        auto lo_spring = ao_springs.Add(apb_canvas, lo_m1->second, lo_m2->second, ad_k);
        if (!lo_spring) {
            continue;
        }
        // Replaces the length the spring got from its new masses' distance, so a spring copied
        // while stretched or squeezed is still so after the paste.
        lo_spring->uf_setstartlength(lo_record.id_startlength);
        // A phase is carried over even when the spring is no muscle at present; only a plain
        // spring with phase 0 is left as Add made it.
        if (lo_record.ib_muscle || lo_record.id_phase != 0) {
            lo_spring->uf_setphase(lo_record.id_phase, lo_record.ib_muscle);
        }
        // A list shorter than the springs is accepted; the springs past its end follow ad_k.
        const double ld_ownK = li < ao_fragment.ia_ownK.size() ? ao_fragment.ia_ownK[li] : -1.0;
        // 0 counts as an own K, since only negative values mean none.
        if (ld_ownK >= 0) {
            lo_spring->uf_setK(ld_ownK);
            lo_spring->uf_setfixedK(true);
        }
        lo_added.io_springs.push_back(std::move(lo_spring));
    }
    return lo_added;
}

} // namespace flumo
