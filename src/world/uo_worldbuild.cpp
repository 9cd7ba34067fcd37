/*
 * Turns file records into masses and springs, and turns those collections back into records or
 * file text. In the building direction each record goes to uf_take of uo_worldbuilder, which adds
 * it to the collections it was given and counts it in io_built; the first refusal clears
 * ib_complete and ends the building. Masses have to come before the springs that name them, and
 * the writing side keeps that order. For the text, worker threads format ranges of the collections
 * into numbered pieces while the calling thread stores them in sequence, the two sides meeting
 * through one mutex and one condition variable.
 */
#include "world/uo_worldbuild.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

namespace flumo {

namespace {

std::string uf_quoted(const std::string& as_name) {
    return "\"" + as_name + "\"";
}

} // namespace

// Clearing ib_complete is what makes both uf_take overloads turn down every later record; handing
// ae_why back lets them record the reason and return in one statement.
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
    // Add gives null for either clash, so the key is looked up again to tell them apart: found
    // means samename, not found means only the canvas name was in the way, which is plain refused.
    if (!lo_new) {
        return uf_stop(io_masses.Item(ao_mass.is_name) ? ge_take::samename : ge_take::refused,
                       "the mass name " + uf_quoted(ao_mass.is_name) +
                           " clashes with a mass already in the World");
    }
    lo_new->id_velX = ao_mass.id_velX;
    lo_new->id_velY = ao_mass.id_velY;
    ++io_built.ii_masses;
    // The point comes from the record, not read back from the mass, since the mass may have been
    // placed elsewhere.
    io_built.id_lastx = ao_mass.id_x;
    io_built.id_lasty = ao_mass.id_y;
    // This is the whole collection's count, so it includes springs present before this builder
    // started, unlike ii_springs, which counts only the builder's own.
    io_built.ii_springsatlastmass = io_springs.Count();
    return ge_take::taken;
}

// The record's own is_name plays no part here; a spring is built from its two mass names, start
// length and phase.
ge_take uo_worldbuilder::uf_take(const uo_springrecord& ao_spring) {
    if (!io_built.ib_complete) {
        return ge_take::refused;
    }
    auto lo_mass1 = io_masses.Item(ao_spring.is_mass1);
    auto lo_mass2 = io_masses.Item(ao_spring.is_mass2);
    if (!lo_mass1 || !lo_mass2) {
        // The first end is tested first: when both masses are absent the result is nomass1 and the
        // message names is_mass1.
        return uf_stop(lo_mass1 ? ge_take::nomass2 : ge_take::nomass1,
                       "a spring is joined to the mass " +
                           uf_quoted(lo_mass1 ? ao_spring.is_mass2 : ao_spring.is_mass1) +
                           ", which is not in the World");
    }
    // Both pointers are moved into Add and are empty afterwards, so the message below takes the
    // names from the record.
    uo_spring* const lo_new =
        io_springs.Add(ip_canvas, std::move(lo_mass1), std::move(lo_mass2), id_k).get();
    if (!lo_new) {
        return uf_stop(ge_take::refused, "a spring could not be made between " +
                                             uf_quoted(ao_spring.is_mass1) + " and " +
                                             uf_quoted(ao_spring.is_mass2));
    }
    // Add leaves the spring relaxed at its masses' present distance; the file's start length has
    // to replace that afterwards.
    lo_new->uf_setstartlength(ao_spring.id_startlength);
    // A phase in the record of a spring that is no muscle is ignored.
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
        // The generic lambda lets overload resolution pick the uf_take for whichever record type
        // the variant holds.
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

// Places per piece of the text: about half a megabyte of it, so that the
// pieces made ahead of the one being stored stay a few tens of megabytes.
constexpr std::uint32_t gi_pieceplaces = 1u << 13;

} // namespace

uo_worlddata uf_worlddata(const uo_worldsettings& ao_settings, const masses& ao_masses,
                          const springs& ao_springs) {
    uo_worlddata lo_world;
    lo_world.io_settings = ao_settings;
    lo_world.io_records.reserve(static_cast<std::size_t>(ao_masses.Count()) +
                                static_cast<std::size_t>(ao_springs.Count()));
    // Masses go first because uf_take refuses a spring whose masses are not yet in the World.
    ao_masses.uf_each([&](const uo_mass& ao_mass) { lo_world.io_records.emplace_back(uf_massrecord(ao_mass)); });
    ao_springs.uf_each(
        [&](const uo_spring& ao_spring) { lo_world.io_records.emplace_back(uf_springrecord(ao_spring)); });
    return lo_world;
}

namespace {

// Piece ai_part of the records (the masses' parts first), written by ao_out.
void writepart(const masses& ao_masses, const springs& ao_springs, std::uint32_t ai_massparts,
               std::uint32_t ai_part, uo_worldwriter& ao_out) {
    if (ai_part < ai_massparts) {
        ao_masses.uf_eachin(ai_part * gi_pieceplaces, (ai_part + 1) * gi_pieceplaces,
                            [&](const uo_mass& ao_mass) { ao_out.record(uf_massrecord(ao_mass)); });
    } else {
        // Spring parts are numbered on from the mass parts: with 3 mass parts, part 4 is spring
        // part 1 and covers places 8192 up to 16384.
        const std::uint32_t li_at = ai_part - ai_massparts;
        ao_springs.uf_eachin(
            li_at * gi_pieceplaces, (li_at + 1) * gi_pieceplaces,
            [&](const uo_spring& ao_spring) { ao_out.record(uf_springrecord(ao_spring)); });
    }
}

} // namespace

// The worker threads read both collections without locking them, so nothing may change the masses
// or springs until this returns. ao_store is called only on the calling thread.
bool uf_writepieces(const uo_worldsettings& ao_settings, const masses& ao_masses,
                    const springs& ao_springs, int ai_threads,
                    const std::function<bool(std::string_view)>& ao_store, std::string& as_error) {
    // Rounds up so a partly filled last range gets its own part: 20000 places give 28191 / 8192 =
    // 3 parts, 8192 give 1 and none give 0.
    const std::uint32_t li_massparts =
        (ao_masses.uf_places() + gi_pieceplaces - 1) / gi_pieceplaces;
    const std::uint32_t li_parts =
        li_massparts + (ao_springs.uf_places() + gi_pieceplaces - 1) / gi_pieceplaces;
    as_error.clear();
    {
        uo_worldwriter lo_head;
        lo_head.head(ao_settings);
        if (!lo_head.uf_ok()) {
            as_error = lo_head.uf_error();
            return false;
        }
        // The head is stored before any thread is started, so a failure up to here can simply
        // return.
        if (!ao_store(lo_head.uf_text())) {
            return false;
        }
    }
    // Each part is written by whichever thread takes it; the caller stores
    // them in order. A part waits to be taken while ii_ahead parts after
    // the one being stored are made already, so that few texts are held.
    struct uo_piece {
        std::string is_text;
        std::string is_error;
        bool ib_made = false;
    };
    // Sized once for all parts, so the elements stay where they are while threads fill them by
    // index.
    std::vector<uo_piece> la_pieces(li_parts);
    // A count below 1 is taken as 1. Even then a separate thread does the formatting while the
    // caller stores.
    const std::uint32_t li_threads = static_cast<std::uint32_t>(std::max(ai_threads, 1));
    const std::uint32_t li_ahead = li_threads * 2;
    std::mutex lo_mutex;
    std::condition_variable lo_changed;
    std::uint32_t li_next = 0;   // the next part to make
    std::uint32_t li_stored = 0; // parts stored so far
    bool lb_stop = false;
    const auto lf_make = [&] {
        for (;;) {
            std::uint32_t li_part = 0;
            {
                std::unique_lock<std::mutex> lo_lock(lo_mutex);
                // With 4 threads li_ahead is 8: parts 0 to 7 may be taken at the start, and part 8
                // only once part 0 is stored. li_ahead is at least 2, so the part the caller is
                // waiting for is always inside the window and the two sides cannot block each
                // other.
                lo_changed.wait(lo_lock, [&] {
                    return lb_stop || li_next >= li_parts || li_next < li_stored + li_ahead;
                });
                if (lb_stop || li_next >= li_parts) {
                    return;
                }
                // Taking the number under the lock gives each part to exactly one thread.
                li_part = li_next++;
            }
            // Each part has its own writer and is formatted outside the lock, so the threads
            // really work side by side.
            uo_worldwriter lo_out;
            writepart(ao_masses, ao_springs, li_massparts, li_part, lo_out);
            {
                std::lock_guard<std::mutex> lo_lock(lo_mutex);
                if (lo_out.uf_ok()) {
                    la_pieces[li_part].is_text = lo_out.take();
                } else {
                    la_pieces[li_part].is_error = lo_out.uf_error();
                }
                // Set under the same lock as the text or the error, so the caller never sees a
                // part as made before its result is there.
                la_pieces[li_part].ib_made = true;
            }
            // The caller and idle workers wait on the same condition variable, so waking just one
            // could wake the wrong one.
            lo_changed.notify_all();
        }
    };
    std::vector<std::thread> la_threads;
    // No more threads than parts. An empty World starts none, skips the storing loop and gets just
    // the head and the end marker.
    for (std::uint32_t li = 0; li < li_threads && li < li_parts; ++li) {
        la_threads.emplace_back(lf_make);
    }
    bool lb_ok = true;
    for (std::uint32_t li_part = 0; li_part < li_parts && lb_ok; ++li_part) {
        std::string ls_text;
        {
            std::unique_lock<std::mutex> lo_lock(lo_mutex);
            lo_changed.wait(lo_lock, [&] { return la_pieces[li_part].ib_made; });
            // Errors surface in part order: a failing part 5 is reported only after parts 0 to 4
            // were stored.
            if (!la_pieces[li_part].is_error.empty()) {
                as_error = la_pieces[li_part].is_error;
                lb_ok = false;
                break;
            }
            // Moving the text out lets its memory go at the end of this round, and the lock is
            // released before ao_store so that slow storing does not hold up the workers.
            ls_text = std::move(la_pieces[li_part].is_text);
        }
        lb_ok = ao_store(ls_text);
        {
            std::lock_guard<std::mutex> lo_lock(lo_mutex);
            // Moves the window on by one part, which the notify below tells the waiting workers.
            li_stored = li_part + 1;
        }
        lo_changed.notify_all();
    }
    {
        // The threads use this function's locals, so every path past their start must stop and
        // join them before returning. A worker in the middle of a part finishes it first.
        std::lock_guard<std::mutex> lo_lock(lo_mutex);
        lb_stop = true;
    }
    lo_changed.notify_all();
    for (std::thread& lo_thread : la_threads) {
        lo_thread.join();
    }
    if (!lb_ok) {
        return false;
    }
    // The end marker is written only after every part was stored, so a text cut short by a failure
    // lacks it.
    uo_worldwriter lo_end;
    lo_end.end();
    return ao_store(lo_end.uf_text());
}

bool uf_writepieces(const uo_worldsettings& ao_settings, const masses& ao_masses,
                    const springs& ao_springs, int ai_threads,
                    std::vector<std::string>& ao_pieces, std::string& as_error) {
    ao_pieces.clear();
    const bool lb_made = uf_writepieces(
        ao_settings, ao_masses, ao_springs, ai_threads,
        [&ao_pieces](std::string_view as_piece) {
            // The view is valid only during the call, so the piece is copied into a string of its
            // own.
            ao_pieces.emplace_back(as_piece);
            return true;
        },
        as_error);
    // Drops the pieces stored before the failure, so the caller is not left with part of a text.
    if (!lb_made) {
        ao_pieces.clear();
    }
    return lb_made;
}

} // namespace flumo
