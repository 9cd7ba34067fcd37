#include "worldfile/uo_worlddata.h"

#include <unordered_set>

#include "worldfile/uo_fieldstream.h"

namespace flumo {

std::string uf_titleline() {
    return std::string(gs_apptitle) + " " + std::to_string(gi_versionmajor) + "." +
           std::to_string(gi_versionminor) + "." + std::to_string(gi_versionrevision);
}

bool uf_writeworld(const uo_worlddata& ao_world, std::string& as_text, std::string& as_error) {
    uo_fieldwriter lo_out;
    lo_out.writestring(uf_titleline());
    lo_out.endline();

    const uo_worldsettings& lo_set = ao_world.io_settings;
    lo_out.writereal(lo_set.id_k);
    lo_out.writereal(lo_set.id_gravity);
    lo_out.writereal(lo_set.id_phase);
    lo_out.writereal(lo_set.id_amp);
    lo_out.writereal(lo_set.id_drag);
    lo_out.writeint(lo_set.ii_direction);
    lo_out.writeint(lo_set.ii_gravity);
    lo_out.writeint(0);
    lo_out.writeint(0);
    lo_out.endline();

    lo_out.writebool(lo_set.ib_autoreverse);
    lo_out.writebool(lo_set.ib_gravityactsdown);
    lo_out.writebool(false);
    lo_out.endline();

    for (const uo_worldrecord& lo_record : ao_world.io_records) {
        if (const auto* lo_mass = std::get_if<uo_massrecord>(&lo_record)) {
            lo_out.writestring("mass");
            lo_out.endline();
            lo_out.writestring(lo_mass->is_name);
            lo_out.writereal(lo_mass->id_x);
            lo_out.writereal(lo_mass->id_y);
            lo_out.writereal(lo_mass->id_velX);
            lo_out.writereal(lo_mass->id_velY);
            lo_out.writebool(lo_mass->ib_fixed);
        } else {
            const auto& lo_spring = std::get<uo_springrecord>(lo_record);
            lo_out.writestring("spring");
            lo_out.endline();
            lo_out.writestring(lo_spring.is_name);
            lo_out.writestring(lo_spring.is_mass1);
            lo_out.writestring(lo_spring.is_mass2);
            lo_out.writereal(lo_spring.id_startlength);
            lo_out.writebool(lo_spring.ib_muscle);
            lo_out.writereal(lo_spring.id_phase);
        }
        lo_out.endline();
    }
    lo_out.writestring("...");
    lo_out.endline();

    if (!lo_out.uf_ok()) {
        as_text.clear();
        as_error = lo_out.uf_error();
        return false;
    }
    as_text = lo_out.uf_text();
    as_error.clear();
    return true;
}

namespace {

// The head's read steps: each takes its fields in turn and stops at the
// first that fails; the fields after it keep their earlier values.
void readsettings(uo_fieldreader& ao_in, uo_worldsettings& ao_set) {
    std::int16_t li_reserved = 0;
    (void)(ao_in.uf_readreal(ao_set.id_k) && ao_in.uf_readreal(ao_set.id_gravity) &&
           ao_in.uf_readreal(ao_set.id_phase) && ao_in.uf_readreal(ao_set.id_amp) &&
           ao_in.uf_readreal(ao_set.id_drag) && ao_in.uf_readint(ao_set.ii_direction) &&
           ao_in.uf_readint(ao_set.ii_gravity) && ao_in.uf_readint(li_reserved) &&
           ao_in.uf_readint(li_reserved));
}

void readflags(uo_fieldreader& ao_in, uo_worldsettings& ao_set) {
    bool lb_gravity = false;
    bool lb_reserved = false;
    (void)(ao_in.uf_readbool(ao_set.ib_autoreverse) && ao_in.uf_readbool(lb_gravity) &&
           ao_in.uf_readbool(lb_reserved));
    ao_set.ib_gravityactsdown = lb_gravity;
}

bool uf_readmass(uo_fieldreader& ao_in, uo_massrecord& ao_mass) {
    return ao_in.uf_readstring(ao_mass.is_name) && ao_in.uf_readreal(ao_mass.id_x) &&
           ao_in.uf_readreal(ao_mass.id_y) && ao_in.uf_readreal(ao_mass.id_velX) &&
           ao_in.uf_readreal(ao_mass.id_velY) && ao_in.uf_readbool(ao_mass.ib_fixed);
}

bool uf_readspring(uo_fieldreader& ao_in, uo_springrecord& ao_spring) {
    return ao_in.uf_readstring(ao_spring.is_name) && ao_in.uf_readstring(ao_spring.is_mass1) &&
           ao_in.uf_readstring(ao_spring.is_mass2) && ao_in.uf_readreal(ao_spring.id_startlength) &&
           ao_in.uf_readbool(ao_spring.ib_muscle) && ao_in.uf_readreal(ao_spring.id_phase);
}

} // namespace

uo_worldread uf_readworld(std::string_view as_bytes, const uo_worldsettings& ao_before) {
    uo_worldread lo_read;
    lo_read.io_settings = ao_before;
    uo_fieldreader lo_in(as_bytes);

    std::string ls_title;
    (void)lo_in.uf_readstring(ls_title);
    readsettings(lo_in, lo_read.io_settings);
    readflags(lo_in, lo_read.io_settings);

    std::string ls_keyword;
    if (!lo_in.uf_readstring(ls_keyword)) {
        ls_keyword = ls_title;
    }

    // Names of the masses read so far: what a spring may refer to and what a
    // later mass may not reuse. A mass with an empty name gets a fresh key
    // from the collection as it is added, which only the World knows; once
    // one has been read, whether a spring's masses exist and whether a later
    // name meets a fresh key is the World's to find out.
    std::unordered_set<std::string> lo_names;
    bool lb_freshkeys = false;
    while (!ls_keyword.empty() && ls_keyword != "...") {
        if (ls_keyword == "mass") {
            uo_massrecord lo_mass;
            if (!uf_readmass(lo_in, lo_mass) ||
                (!lo_mass.is_name.empty() && !lo_names.insert(lo_mass.is_name).second)) {
                lo_read.ie_end = ge_readend::stopped;
                return lo_read;
            }
            lb_freshkeys = lb_freshkeys || lo_mass.is_name.empty();
            lo_read.io_records.emplace_back(std::move(lo_mass));
        } else if (ls_keyword == "spring") {
            uo_springrecord lo_spring;
            if (!uf_readspring(lo_in, lo_spring) ||
                (!lb_freshkeys &&
                 (!lo_names.count(lo_spring.is_mass1) || !lo_names.count(lo_spring.is_mass2)))) {
                lo_read.ie_end = ge_readend::stopped;
                return lo_read;
            }
            lo_read.io_records.emplace_back(std::move(lo_spring));
        } else {
            lo_read.ie_end = ge_readend::invalid;
            lo_read.is_keyword = ls_keyword;
            return lo_read;
        }
        if (!lo_in.uf_readstring(ls_keyword)) {
            lo_read.ie_end = ge_readend::stopped;
            return lo_read;
        }
    }
    lo_read.ie_end = ge_readend::complete;
    return lo_read;
}

} // namespace flumo
