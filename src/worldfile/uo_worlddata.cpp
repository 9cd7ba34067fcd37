#include "worldfile/uo_worlddata.h"

#include <algorithm>
#include <unordered_set>

#include "worldfile/uo_fieldstream.h"

namespace flumo {

std::int32_t uf_storedside(std::int32_t ai_twips) {
    if (ai_twips <= 0) {
        return 0;
    }
    if (ai_twips <= 32767) {
        return ai_twips;
    }
    return std::min(gi_largestworld, (ai_twips + 50) / 100 * 100);
}

namespace {

// A World side in its settings field, and back.
std::int16_t uf_sidefield(std::int32_t ai_twips) {
    const std::int32_t li_side = uf_storedside(ai_twips);
    return static_cast<std::int16_t>(li_side <= 32767 ? li_side : -(li_side / 100));
}

std::int32_t uf_sidefrom(std::int16_t ai_field) {
    return ai_field >= 0 ? ai_field : -static_cast<std::int32_t>(ai_field) * 100;
}

} // namespace

std::string uf_titleline() {
    return std::string(gs_apptitle) + " " + std::to_string(gi_versionmajor) + "." +
           std::to_string(gi_versionminor) + "." + std::to_string(gi_versionrevision);
}

bool uf_writeworld(const uo_worlddata& ao_world, std::string& as_text, std::string& as_error) {
    uo_fieldwriter lo_out;
    // The reader refuses sizes no World can have, so they are not written
    // either: the file would not read back.
    bool lb_toolarge = false;
    const auto lf_sized = [&lb_toolarge](double ad_value) {
        lb_toolarge = lb_toolarge || (std::isfinite(ad_value) && !uf_worldsized(ad_value));
        return ad_value;
    };
    lo_out.writestring(uf_titleline());
    lo_out.endline();

    const uo_worldsettings& lo_set = ao_world.io_settings;
    lo_out.writereal(lo_set.id_k);
    lo_out.writereal(lo_set.id_gravity);
    lo_out.writereal(lf_sized(lo_set.id_phase));
    lo_out.writereal(lo_set.id_amp);
    lo_out.writereal(lo_set.id_drag);
    lo_out.writeint(lo_set.ii_direction);
    lo_out.writeint(lo_set.ii_gravity);
    const bool lb_sized = lo_set.ii_worldwidth > 0 && lo_set.ii_worldheight > 0;
    lo_out.writeint(lb_sized ? uf_sidefield(lo_set.ii_worldwidth) : std::int16_t{0});
    lo_out.writeint(lb_sized ? uf_sidefield(lo_set.ii_worldheight) : std::int16_t{0});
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
            lo_out.writereal(lf_sized(lo_mass->id_x));
            lo_out.writereal(lf_sized(lo_mass->id_y));
            lo_out.writereal(lf_sized(lo_mass->id_velX));
            lo_out.writereal(lf_sized(lo_mass->id_velY));
            lo_out.writebool(lo_mass->ib_fixed);
        } else {
            const auto& lo_spring = std::get<uo_springrecord>(lo_record);
            lo_out.writestring("spring");
            lo_out.endline();
            lo_out.writestring(lo_spring.is_name);
            lo_out.writestring(lo_spring.is_mass1);
            lo_out.writestring(lo_spring.is_mass2);
            lo_out.writereal(lf_sized(lo_spring.id_startlength));
            lo_out.writebool(lo_spring.ib_muscle);
            lo_out.writereal(lf_sized(lo_spring.id_phase));
        }
        lo_out.endline();
    }
    lo_out.writestring("...");
    lo_out.endline();

    if (!lo_out.uf_ok() || lb_toolarge) {
        as_text.clear();
        as_error = !lo_out.uf_ok() ? lo_out.uf_error()
                                   : "the World holds a number too large for a World file";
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
    std::int16_t li_width = 0, li_height = 0;
    (void)(ao_in.uf_readreal(ao_set.id_k) && ao_in.uf_readreal(ao_set.id_gravity) &&
           ao_in.uf_readreal(ao_set.id_phase) && ao_in.uf_readreal(ao_set.id_amp) &&
           ao_in.uf_readreal(ao_set.id_drag) && ao_in.uf_readint(ao_set.ii_direction) &&
           ao_in.uf_readint(ao_set.ii_gravity) && ao_in.uf_readint(li_width) &&
           ao_in.uf_readint(li_height));
    // A size needs both sides; anything else leaves the walls to the window.
    const std::int32_t li_w = uf_sidefrom(li_width), li_h = uf_sidefrom(li_height);
    ao_set.ii_worldwidth = li_w > 0 && li_h > 0 ? li_w : 0;
    ao_set.ii_worldheight = li_w > 0 && li_h > 0 ? li_h : 0;
}

void readflags(uo_fieldreader& ao_in, uo_worldsettings& ao_set) {
    bool lb_gravity = false;
    bool lb_reserved = false;
    (void)(ao_in.uf_readbool(ao_set.ib_autoreverse) && ao_in.uf_readbool(lb_gravity) &&
           ao_in.uf_readbool(lb_reserved));
    ao_set.ib_gravityactsdown = lb_gravity;
}

// How one record's read went.
enum class ge_field { read, ended, refused };

// One real of a record. Refused when it is not finite or larger than any
// World holds.
ge_field uf_recordreal(uo_fieldreader& ao_in, double& ad_value) {
    std::string ls_field;
    if (!ao_in.uf_readfield(ls_field)) {
        return ge_field::ended;
    }
    double ld_value = 0;
    if (uf_readnumber(ls_field, ld_value) == ge_number::nonfinite || !uf_worldsized(ld_value)) {
        return ge_field::refused;
    }
    ad_value = ld_value;
    return ge_field::read;
}

// Reads the fields in turn while each is read; gives how the first that was
// not ended the record.
class uo_recordfields {
  public:
    explicit uo_recordfields(uo_fieldreader& ao_in) : io_in(ao_in) {}
    uo_recordfields& string(std::string& as_value) {
        if (ie_state == ge_field::read && !io_in.uf_readstring(as_value)) {
            ie_state = ge_field::ended;
        }
        return *this;
    }
    uo_recordfields& real(double& ad_value) {
        if (ie_state == ge_field::read) {
            ie_state = uf_recordreal(io_in, ad_value);
        }
        return *this;
    }
    uo_recordfields& boolean(bool& ab_value) {
        if (ie_state == ge_field::read && !io_in.uf_readbool(ab_value)) {
            ie_state = ge_field::ended;
        }
        return *this;
    }
    ge_field uf_state() const { return ie_state; }

  private:
    uo_fieldreader& io_in;
    ge_field ie_state = ge_field::read;
};

ge_field uf_readmass(uo_fieldreader& ao_in, uo_massrecord& ao_mass) {
    return uo_recordfields(ao_in)
        .string(ao_mass.is_name)
        .real(ao_mass.id_x)
        .real(ao_mass.id_y)
        .real(ao_mass.id_velX)
        .real(ao_mass.id_velY)
        .boolean(ao_mass.ib_fixed)
        .uf_state();
}

ge_field uf_readspring(uo_fieldreader& ao_in, uo_springrecord& ao_spring) {
    return uo_recordfields(ao_in)
        .string(ao_spring.is_name)
        .string(ao_spring.is_mass1)
        .string(ao_spring.is_mass2)
        .real(ao_spring.id_startlength)
        .boolean(ao_spring.ib_muscle)
        .real(ao_spring.id_phase)
        .uf_state();
}

std::string uf_quoted(const std::string& as_name) {
    return "\"" + as_name + "\"";
}

uo_worldread uf_readfrom(uo_fieldreader& ao_in, const uo_worldsettings& ao_before) {
    uo_worldread lo_read;
    lo_read.io_settings = ao_before;

    const auto lf_invalid = [&](std::string as_keyword) {
        lo_read.ie_end = ge_readend::invalid;
        lo_read.is_keyword = std::move(as_keyword);
        return std::move(lo_read);
    };
    const auto lf_stopped = [&](std::string as_why) {
        lo_read.ie_end = ge_readend::stopped;
        lo_read.is_why = std::move(as_why);
        return std::move(lo_read);
    };

    std::string ls_title;
    (void)ao_in.uf_readstring(ls_title);
    readsettings(ao_in, lo_read.io_settings);
    readflags(ao_in, lo_read.io_settings);
    // A phase no World can have would turn every muscle's length into NaN
    // at the first step.
    if (!uf_worldsized(lo_read.io_settings.id_phase)) {
        return lf_invalid({});
    }

    std::string ls_keyword;
    if (!ao_in.uf_readstring(ls_keyword)) {
        ls_keyword = ls_title;
    }
    if (ao_in.uf_overlong()) {
        return lf_invalid({});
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
            const ge_field le_field = uf_readmass(ao_in, lo_mass);
            if (le_field == ge_field::refused || ao_in.uf_overlong()) {
                return lf_invalid({});
            }
            if (le_field == ge_field::ended) {
                return lf_stopped("the file ends inside a mass");
            }
            if (!lo_mass.is_name.empty() && !lo_names.insert(lo_mass.is_name).second) {
                return lf_stopped("the name " + uf_quoted(lo_mass.is_name) +
                                  " is given to two masses");
            }
            lb_freshkeys = lb_freshkeys || lo_mass.is_name.empty();
            lo_read.io_records.emplace_back(std::move(lo_mass));
        } else if (ls_keyword == "spring") {
            uo_springrecord lo_spring;
            const ge_field le_field = uf_readspring(ao_in, lo_spring);
            if (le_field == ge_field::refused || ao_in.uf_overlong()) {
                return lf_invalid({});
            }
            if (le_field == ge_field::ended) {
                return lf_stopped("the file ends inside a spring");
            }
            if (!lb_freshkeys) {
                for (const std::string* ls_end : {&lo_spring.is_mass1, &lo_spring.is_mass2}) {
                    if (!lo_names.count(*ls_end)) {
                        return lf_stopped("a spring is joined to the mass " + uf_quoted(*ls_end) +
                                          ", which is not in the World");
                    }
                }
            }
            lo_read.io_records.emplace_back(std::move(lo_spring));
        } else {
            return lf_invalid(ls_keyword);
        }
        if (!ao_in.uf_readstring(ls_keyword)) {
            // The data ends where the next keyword is due: every record was
            // read whole.
            break;
        }
        if (ao_in.uf_overlong()) {
            return lf_invalid({});
        }
    }
    lo_read.ie_end = ge_readend::complete;
    return lo_read;
}

} // namespace

uo_worldread uf_readworld(std::string_view as_bytes, const uo_worldsettings& ao_before) {
    uo_fieldreader lo_in(as_bytes);
    return uf_readfrom(lo_in, ao_before);
}

uo_worldread uf_readworld(uo_bytesource ao_source, const uo_worldsettings& ao_before) {
    uo_fieldreader lo_in(std::move(ao_source));
    return uf_readfrom(lo_in, ao_before);
}

} // namespace flumo
