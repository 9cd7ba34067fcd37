// The World file's writer: the title line, the settings, a record at a
// time, the end line.
#include "worldfile/uo_worlddata.h"

#include <variant>

#include "worldfile/uo_fieldstream.h"

namespace flumo {

namespace {

// A World side in its settings field: up to 32767 twips as it is, beyond
// that in hundreds, negative (the reader's uf_sidefrom).
std::int16_t uf_sidefield(std::int32_t ai_twips) {
    // Rounding comes before the test and the division, so the division by 100 loses nothing: 40040
    // twips are kept as 40000 and written as -400. The largest World, 3276800 twips, gives -32768,
    // which a 16-bit field still holds only because the sign is negative.
    const std::int32_t li_side = uf_storedside(ai_twips);
    return static_cast<std::int16_t>(li_side <= 32767 ? li_side : -(li_side / 100));
}

} // namespace

std::string uf_titleline() {
    return std::string(gs_apptitle) + " " + std::to_string(gi_versionmajor) + "." +
           std::to_string(gi_versionminor) + "." + std::to_string(gi_versionrevision);
}

// Hands the value back unchanged, so it can wrap an argument of writereal. The flag is only ever
// raised, so one bad field marks the whole text. NaN and infinity do not raise it, as its message
// speaks of a number too large.
double uo_worldwriter::uf_sized(double ad_value) {
    // The reader refuses sizes no World can have, so they are not written
    // either: the file would not read back.
    ib_toolarge = ib_toolarge || (std::isfinite(ad_value) && !uf_worldsized(ad_value));
    return ad_value;
}

// Velocities have their own, far wider bound: 1e20 passes here but would raise the flag in
// uf_sized.
double uo_worldwriter::uf_velocity(double ad_value) {
    ib_toolarge = ib_toolarge || (std::isfinite(ad_value) && !uf_velocitysized(ad_value));
    return ad_value;
}

// When both checks have failed, the field writer's own message wins.
std::string uo_worldwriter::uf_error() const {
    if (!io_out.uf_ok()) {
        return io_out.uf_error();
    }
    return ib_toolarge ? "the World holds a number too large for a World file" : std::string();
}

void uo_worldwriter::head(const uo_worldsettings& ao_settings) {
    io_out.writestring(uf_titleline());
    io_out.endline();

    io_out.writereal(ao_settings.id_k);
    io_out.writereal(ao_settings.id_gravity);
    // Of the reals on this line only the phase is bounded, matching the reader's one size check
    // there.
    io_out.writereal(uf_sized(ao_settings.id_phase));
    io_out.writereal(ao_settings.id_amp);
    io_out.writereal(ao_settings.id_drag);
    io_out.writeint(ao_settings.ii_direction);
    io_out.writeint(ao_settings.ii_gravity);
    // A size counts only when both sides are positive: 5000 x 0 is written as 0, 0.
    const bool lb_sized = ao_settings.ii_worldwidth > 0 && ao_settings.ii_worldheight > 0;
    io_out.writeint(lb_sized ? uf_sidefield(ao_settings.ii_worldwidth) : std::int16_t{0});
    io_out.writeint(lb_sized ? uf_sidefield(ao_settings.ii_worldheight) : std::int16_t{0});
    io_out.endline();

    io_out.writebool(ao_settings.ib_autoreverse);
    io_out.writebool(ao_settings.ib_gravityactsdown);
    io_out.writebool(false);
    io_out.endline();
}

void uo_worldwriter::record(const uo_massrecord& ao_mass) {
    io_out.writestring("mass");
    io_out.endline();
    io_out.writestring(ao_mass.is_name);
    io_out.writereal(uf_sized(ao_mass.id_x));
    io_out.writereal(uf_sized(ao_mass.id_y));
    io_out.writereal(uf_velocity(ao_mass.id_velX));
    io_out.writereal(uf_velocity(ao_mass.id_velY));
    io_out.writebool(ao_mass.ib_fixed);
    io_out.endline();
}

// The end keys are not checked here. The reader can stop at a spring whose masses do not come
// before it, so callers must pass those masses first.
void uo_worldwriter::record(const uo_springrecord& ao_spring) {
    io_out.writestring("spring");
    io_out.endline();
    io_out.writestring(ao_spring.is_name);
    io_out.writestring(ao_spring.is_mass1);
    io_out.writestring(ao_spring.is_mass2);
    io_out.writereal(uf_sized(ao_spring.id_startlength));
    io_out.writebool(ao_spring.ib_muscle);
    io_out.writereal(uf_sized(ao_spring.id_phase));
    io_out.endline();
}

void uo_worldwriter::end() {
    io_out.writestring("...");
    io_out.endline();
}

bool uf_writeworld(const uo_worlddata& ao_world, std::string& as_text, std::string& as_error) {
    uo_worldwriter lo_out;
    lo_out.head(ao_world.io_settings);
    for (const uo_worldrecord& lo_record : ao_world.io_records) {
        std::visit([&lo_out](const auto& ao_record) { lo_out.record(ao_record); }, lo_record);
    }
    lo_out.end();
    // One check after the last field is enough, since a failure anywhere stays recorded.
    if (!lo_out.uf_ok()) {
        as_text.clear();
        as_error = lo_out.uf_error();
        return false;
    }
    as_text = lo_out.take();
    as_error.clear();
    return true;
}

} // namespace flumo
