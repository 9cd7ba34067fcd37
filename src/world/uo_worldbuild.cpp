#include "world/uo_worldbuild.h"

#include <utility>
#include <variant>

namespace flumo {

namespace {

std::string uf_quoted(const std::string& as_name) {
    return "\"" + as_name + "\"";
}

} // namespace

ge_take uo_worldbuilder::uf_stop(ge_take ae_why, std::string as_why) {
    io_built.ib_complete = false;
    io_built.is_why = std::move(as_why);
    return ae_why;
}

ge_take uo_worldbuilder::uf_take(const uo_massrecord& ao_mass) {
    if (!io_built.ib_complete) {
        return ge_take::refused;
    }
    // Refused when the key is present or its canvas object name is taken
    // (" 5" and "5" share one).
    uo_mass* const lo_new =
        io_masses.Add(ip_canvas, ao_mass.id_x, ao_mass.id_y, ao_mass.ib_fixed, ao_mass.is_name)
            .get();
    if (!lo_new) {
        return uf_stop(io_masses.Item(ao_mass.is_name) ? ge_take::samename : ge_take::refused,
                       "the mass name " + uf_quoted(ao_mass.is_name) +
                           " clashes with a mass already in the World");
    }
    lo_new->id_velX = ao_mass.id_velX;
    lo_new->id_velY = ao_mass.id_velY;
    ++io_built.ii_masses;
    io_built.id_lastx = ao_mass.id_x;
    io_built.id_lasty = ao_mass.id_y;
    io_built.ii_springsatlastmass = io_springs.Count();
    return ge_take::taken;
}

ge_take uo_worldbuilder::uf_take(const uo_springrecord& ao_spring) {
    if (!io_built.ib_complete) {
        return ge_take::refused;
    }
    auto lo_mass1 = io_masses.Item(ao_spring.is_mass1);
    auto lo_mass2 = io_masses.Item(ao_spring.is_mass2);
    if (!lo_mass1 || !lo_mass2) {
        return uf_stop(lo_mass1 ? ge_take::nomass2 : ge_take::nomass1,
                       "a spring is joined to the mass " +
                       uf_quoted(lo_mass1 ? ao_spring.is_mass2 : ao_spring.is_mass1) +
                       ", which is not in the World");
    }
    uo_spring* const lo_new =
        io_springs.Add(ip_canvas, std::move(lo_mass1), std::move(lo_mass2), id_k).get();
    if (!lo_new) {
        return uf_stop(ge_take::refused,
                       "a spring could not be made between " + uf_quoted(ao_spring.is_mass1) +
                       " and " + uf_quoted(ao_spring.is_mass2));
    }
    lo_new->uf_setstartlength(ao_spring.id_startlength);
    if (ao_spring.ib_muscle) {
        lo_new->uf_setphase(ao_spring.id_phase, true);
    }
    ++io_built.ii_springs;
    return ge_take::taken;
}

uo_built uf_buildworld(const std::vector<uo_worldrecord>& ao_records, masses& ao_masses,
                       springs& ao_springs, uo_canvas* apb_canvas, double ad_k) {
    uo_worldbuilder lo_builder(ao_masses, ao_springs, apb_canvas, ad_k);
    for (const uo_worldrecord& lo_record : ao_records) {
        if (std::visit([&](const auto& ao_record) { return lo_builder.uf_take(ao_record); },
                       lo_record) != ge_take::taken) {
            break;
        }
    }
    return lo_builder.uf_built();
}

namespace {

uo_massrecord uf_massrecord(const uo_mass& ao_mass) {
    uo_massrecord lo_record;
    lo_record.is_name = ao_mass.Name();
    ao_mass.uf_getpos(lo_record.id_x, lo_record.id_y);
    lo_record.id_velX = ao_mass.id_velX;
    lo_record.id_velY = ao_mass.id_velY;
    lo_record.ib_fixed = ao_mass.uf_isfixed();
    return lo_record;
}

uo_springrecord uf_springrecord(const uo_spring& ao_spring) {
    uo_springrecord lo_record;
    lo_record.is_name = ao_spring.Name();
    ao_spring.uf_getmasses(lo_record.is_mass1, lo_record.is_mass2);
    lo_record.id_startlength = ao_spring.uf_getstartlength();
    lo_record.ib_muscle = ao_spring.uf_ismuscle();
    lo_record.id_phase = ao_spring.uf_getphase();
    return lo_record;
}

// Places per piece of the text: a few megabytes of it.
constexpr std::uint32_t gi_pieceplaces = 1u << 15;

} // namespace

uo_worlddata uf_worlddata(const uo_worldsettings& ao_settings, const masses& ao_masses,
                          const springs& ao_springs) {
    uo_worlddata lo_world;
    lo_world.io_settings = ao_settings;
    lo_world.io_records.reserve(static_cast<std::size_t>(ao_masses.Count()) +
                                static_cast<std::size_t>(ao_springs.Count()));
    ao_masses.uf_each([&](const uo_mass& ao_mass) { lo_world.io_records.emplace_back(uf_massrecord(ao_mass)); });
    ao_springs.uf_each(
        [&](const uo_spring& ao_spring) { lo_world.io_records.emplace_back(uf_springrecord(ao_spring)); });
    return lo_world;
}


bool uf_writepieces(const uo_worldsettings& ao_settings, const masses& ao_masses,
                    const springs& ao_springs, uo_stepthreads* ao_threads,
                    std::vector<std::string>& ao_pieces, std::string& as_error) {
    const std::uint32_t li_massparts = (ao_masses.uf_places() + gi_pieceplaces - 1) / gi_pieceplaces;
    const std::uint32_t li_springparts =
        (ao_springs.uf_places() + gi_pieceplaces - 1) / gi_pieceplaces;
    const std::uint32_t li_parts = li_massparts + li_springparts;
    ao_pieces.assign(std::size_t{li_parts} + 2, std::string());
    std::vector<std::string> la_errors(ao_pieces.size());
    const auto lf_keep = [&](std::size_t ai_piece, uo_worldwriter& ao_out) {
        if (ao_out.uf_ok()) {
            ao_pieces[ai_piece] = ao_out.take();
        } else {
            la_errors[ai_piece] = ao_out.uf_error();
        }
    };
    {
        uo_worldwriter lo_head;
        lo_head.head(ao_settings);
        lf_keep(0, lo_head);
        uo_worldwriter lo_end;
        lo_end.end();
        lf_keep(ao_pieces.size() - 1, lo_end);
    }
    // Each part reads its own places and writes its own piece.
    const auto lf_parts = [&](std::uint32_t ai_first, std::uint32_t ai_end) {
        for (std::uint32_t li_part = ai_first; li_part < ai_end; ++li_part) {
            uo_worldwriter lo_out;
            if (li_part < li_massparts) {
                ao_masses.uf_eachin(li_part * gi_pieceplaces, (li_part + 1) * gi_pieceplaces,
                                    [&](const uo_mass& ao_mass) { lo_out.record(uf_massrecord(ao_mass)); });
            } else {
                const std::uint32_t li_at = li_part - li_massparts;
                ao_springs.uf_eachin(li_at * gi_pieceplaces, (li_at + 1) * gi_pieceplaces,
                                     [&](const uo_spring& ao_spring) {
                                         lo_out.record(uf_springrecord(ao_spring));
                                     });
            }
            lf_keep(std::size_t{li_part} + 1, lo_out);
        }
    };
    if (ao_threads) {
        ao_threads->each(li_parts, lf_parts);
    } else {
        lf_parts(0, li_parts);
    }
    for (const std::string& ls_error : la_errors) {
        if (!ls_error.empty()) {
            ao_pieces.clear();
            as_error = ls_error;
            return false;
        }
    }
    as_error.clear();
    return true;
}

} // namespace flumo
