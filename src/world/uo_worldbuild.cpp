#include "world/uo_worldbuild.h"

#include <utility>
#include <variant>

namespace flumo {

namespace {

std::string uf_quoted(const std::string& as_name) {
    return "\"" + as_name + "\"";
}

} // namespace

uo_built uf_buildworld(const std::vector<uo_worldrecord>& ao_records, masses& ao_masses,
                       springs& ao_springs, uo_canvas* apb_canvas, double ad_k) {
    uo_built lo_built;
    const auto lf_stop = [&](std::string as_why) {
        lo_built.ib_complete = false;
        lo_built.is_why = std::move(as_why);
        return lo_built;
    };
    for (const uo_worldrecord& lo_record : ao_records) {
        if (const auto* lo_mass = std::get_if<uo_massrecord>(&lo_record)) {
            // Refused when the key is present or its canvas object name is
            // taken (" 5" and "5" share one).
            const auto lo_new = ao_masses.Add(apb_canvas, lo_mass->id_x, lo_mass->id_y,
                                              lo_mass->ib_fixed, lo_mass->is_name);
            if (!lo_new) {
                return lf_stop("the mass name " + uf_quoted(lo_mass->is_name) +
                               " clashes with a mass already in the World");
            }
            lo_new->id_velX = lo_mass->id_velX;
            lo_new->id_velY = lo_mass->id_velY;
            ++lo_built.ii_masses;
            lo_built.id_lastx = lo_mass->id_x;
            lo_built.id_lasty = lo_mass->id_y;
            lo_built.ii_springsatlastmass = ao_springs.Count();
        } else {
            const auto& lo_spring = std::get<uo_springrecord>(lo_record);
            auto lo_mass1 = ao_masses.Item(lo_spring.is_mass1);
            auto lo_mass2 = ao_masses.Item(lo_spring.is_mass2);
            if (!lo_mass1 || !lo_mass2) {
                return lf_stop("a spring is joined to the mass " +
                               uf_quoted(lo_mass1 ? lo_spring.is_mass2 : lo_spring.is_mass1) +
                               ", which is not in the World");
            }
            const auto lo_new =
                ao_springs.Add(apb_canvas, std::move(lo_mass1), std::move(lo_mass2), ad_k);
            if (!lo_new) {
                return lf_stop("a spring could not be made between " +
                               uf_quoted(lo_spring.is_mass1) + " and " +
                               uf_quoted(lo_spring.is_mass2));
            }
            lo_new->uf_setstartlength(lo_spring.id_startlength);
            if (lo_spring.ib_muscle) {
                lo_new->uf_setphase(lo_spring.id_phase, true);
            }
            ++lo_built.ii_springs;
        }
    }
    return lo_built;
}

uo_worlddata uf_worlddata(const uo_worldsettings& ao_settings, const masses& ao_masses,
                          const springs& ao_springs) {
    uo_worlddata lo_world;
    lo_world.io_settings = ao_settings;
    lo_world.io_records.reserve(static_cast<std::size_t>(ao_masses.Count()) +
                                static_cast<std::size_t>(ao_springs.Count()));
    for (const auto& lo_mass : ao_masses.NewEnum()) {
        uo_massrecord lo_record;
        lo_record.is_name = lo_mass->Name();
        lo_mass->uf_getpos(lo_record.id_x, lo_record.id_y);
        lo_record.id_velX = lo_mass->id_velX;
        lo_record.id_velY = lo_mass->id_velY;
        lo_record.ib_fixed = lo_mass->uf_isfixed();
        lo_world.io_records.emplace_back(std::move(lo_record));
    }
    for (const auto& lo_spring : ao_springs.NewEnum()) {
        uo_springrecord lo_record;
        lo_record.is_name = lo_spring->Name();
        lo_spring->uf_getmasses(lo_record.is_mass1, lo_record.is_mass2);
        lo_record.id_startlength = lo_spring->uf_getstartlength();
        lo_record.ib_muscle = lo_spring->uf_ismuscle();
        lo_record.id_phase = lo_spring->uf_getphase();
        lo_world.io_records.emplace_back(std::move(lo_record));
    }
    return lo_world;
}

} // namespace flumo
