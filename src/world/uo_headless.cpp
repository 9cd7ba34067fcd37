#include "world/uo_headless.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iomanip>
#include <new>
#include <ostream>
#include <sstream>
#include <vector>

#include "model/uo_stepthreads.h"
#include "world/uo_inputbytes.h"
#include "world/uo_world.h"
#include "worldfile/uo_regularfile.h"
#include "worldfile/uo_replacefile.h"
#include "worldfile/uo_worlddata.h"

namespace flumo {

namespace {

std::string uf_syserror(int ai_errno) { return std::strerror(ai_errno); }

} // namespace

namespace {

// Why a read World is not one that a writer wrote whole, or empty when it
// is; ao_built is how building the World from the records went.
std::string uf_whyunwhole(bool ab_empty, const uo_worldread& ao_read, const uo_built& ao_built) {
    if (ab_empty) {
        return "the file is empty";
    }
    switch (ao_read.ie_end) {
    case ge_readend::invalid:
        return "invalid file format: \"" + ao_read.is_keyword + "\" where a record is due";
    case ge_readend::stopped:
        return "invalid file format: the World stops after " + std::to_string(ao_read.ii_records) +
               " records, before its end marker (a record cut short, a mass name used twice "
               "or a spring naming a mass not before it)";
    case ge_readend::complete:
        break;
    }
    if (!ao_built.ib_complete) {
        return "invalid file format: record " + std::to_string(ao_built.uf_records() + 1) +
               " names a mass that is not in the World or reuses a name";
    }
    if (!ao_read.ib_endline) {
        // A writer that finished ends with "..."; without it the file was cut
        // short, and what followed the last record is lost.
        return "invalid file format: the file ends after " + std::to_string(ao_read.ii_records) +
               " records without its end line \"...\", so it was cut short";
    }
    return {};
}

} // namespace

std::string uf_readwhole(uo_bytesource ao_source, uo_world& ao_world) {
    bool lb_empty = true;
    const uo_worldread lo_read = uf_readworld(
        [&ao_source, &lb_empty](char* aa_buffer, std::size_t ai_size) {
            const std::size_t li_n = ao_source(aa_buffer, ai_size);
            lb_empty = lb_empty && li_n == 0;
            return li_n;
        },
        ao_world.uf_settings());
    const uo_built lo_built =
        lo_read.ie_end == ge_readend::complete ? ao_world.uf_build(lo_read) : uo_built();
    return uf_whyunwhole(lb_empty, lo_read, lo_built);
}

int uf_runheadless(const uo_headlessrun& ao_run, std::ostream& ao_out, std::ostream& ao_err) {
    const auto lf_error = [&ao_err](const std::string& as_path, const std::string& as_why) {
        ao_err << "flumo: " << as_path << ": " << as_why << '\n';
    };

    uo_world lo_world;
    // Nothing shows the World, so its canvas keeps no pictures (a fifth of
    // what a large World takes); no number depends on them.
    lo_world.io_canvas.uf_keepnopictures();
    // The same numbers on any number of threads.
    const int li_threads = ao_run.ii_threads > 0 ? ao_run.ii_threads : uf_machinethreads();
    lo_world.setthreads(li_threads);
    std::string ls_error;
    try {
        uo_regularfile lo_file(ao_run.is_input);
        switch (lo_file.uf_state()) {
        case ge_fileopen::opened:
            break;
        case ge_fileopen::missing:
        case ge_fileopen::unstated:
            lf_error(ao_run.is_input, uf_syserror(lo_file.uf_errno()));
            return gi_headlessbadinput;
        case ge_fileopen::folder:
            lf_error(ao_run.is_input, "is a folder, not a World file");
            return gi_headlessbadinput;
        case ge_fileopen::notregular:
            lf_error(ao_run.is_input, "is not a regular file");
            return gi_headlessbadinput;
        }
        // The whole file first, so that its parts are parsed on the World's
        // threads while the World is built from the parts before them; the
        // bytes are let go once read.
        bool lb_empty = false;
        uo_worldread lo_read;
        uo_built lo_built;
        {
            // Room for the file as large as it was when opened; a file that
            // grew since grows it. The pages the reading is done with go
            // back as it goes on.
            uo_inputbytes lo_bytes(lo_file.uf_size());
            char la_buffer[1 << 16];
            for (std::size_t li_n; (li_n = lo_file.uf_read(la_buffer, sizeof la_buffer)) > 0;) {
                lo_bytes.append(la_buffer, li_n);
            }
            if (lo_file.uf_failed()) {
                lf_error(ao_run.is_input, uf_syserror(lo_file.uf_errno()));
                return gi_headlessbadinput;
            }
            lb_empty = lo_bytes.uf_bytes().empty();
            lo_built = lo_world.uf_readbuild(
                lo_bytes.uf_bytes(), lo_read,
                [&lo_bytes](std::size_t ai_offset) { lo_bytes.donebelow(ai_offset); });
        }
        ls_error = uf_whyunwhole(lb_empty, lo_read, lo_built);
        if (!ls_error.empty()) {
            lf_error(ao_run.is_input, ls_error);
            return gi_headlessbadinput;
        }
    } catch (const std::bad_alloc&) {
        lf_error(ao_run.is_input, "the World is too large for the memory there is");
        return gi_headlessbadinput;
    }
    // The walls stand where a canvas of this size has them; a World of a
    // size of its own has them there already (read with its settings).
    if (ao_run.ib_canvas || lo_world.ii_worldwidth <= 0 || lo_world.ii_worldheight <= 0) {
        lo_world.io_canvas.setsize(static_cast<float>(ao_run.id_width),
                                   static_cast<float>(ao_run.id_height));
    }

    // One run of Play: the wall code starts at 0 and is carried from step
    // to step; the canvas objects are not moved, which changes no number.
    const auto lo_start = std::chrono::steady_clock::now();
    lo_world.io_springs->uf_store().ib_energy = ao_run.ib_stepenergy;
    std::int16_t li_code = 0;
    const auto lf_onstep = [&ao_run, &lo_world](std::int64_t ai_step) {
        return !ao_run.io_onstep || ao_run.io_onstep(lo_world, ai_step);
    };
    if (!lf_onstep(0)) {
        return gi_headlessbadoutput;
    }
    for (std::int64_t li_step = 0; li_step < ao_run.ii_steps; ++li_step) {
        lo_world.step(li_code);
        if (!lf_onstep(li_step + 1)) {
            return gi_headlessbadoutput;
        }
    }
    const std::chrono::duration<double> lo_seconds = std::chrono::steady_clock::now() - lo_start;

    // The text is made in pieces on the World's threads and stored in
    // order, into a file as the pieces come.
    const std::string ls_target =
        ao_run.is_output.empty() ? std::string("standard output") : ao_run.is_output;
    const auto lf_unwritable = [&](const std::string& as_why) {
        lf_error(ls_target, "the World cannot be written: " + as_why);
        return gi_headlessbadoutput;
    };
    if (ao_run.is_output.empty()) {
        // Whole or not at all: nothing goes out before every piece is made.
        std::vector<std::string> la_text;
        if (!lo_world.uf_writepieces(la_text, ls_error)) {
            return lf_unwritable(ls_error);
        }
        for (const std::string& ls_piece : la_text) {
            ao_out.write(ls_piece.data(), static_cast<std::streamsize>(ls_piece.size()));
        }
        ao_out.flush();
        if (!ao_out) {
            lf_error("standard output", "the World could not be written");
            return gi_headlessbadoutput;
        }
    } else {
        // Whether the World itself could not be written, rather than the file.
        bool lb_unwritable = false;
        const uo_piecemaker lf_make = [&](const uo_piecestore& ao_store, std::string& as_why) {
            const bool lb_made = lo_world.uf_writepieces(ao_store, as_why);
            lb_unwritable = !lb_made && !as_why.empty();
            return lb_made;
        };
        if (!uf_replacefile(ao_run.is_output, lf_make, ls_error)) {
            if (lb_unwritable) {
                return lf_unwritable(ls_error);
            }
            lf_error(ao_run.is_output, ls_error);
            return gi_headlessbadoutput;
        }
    }

    std::ostringstream lo_line;
    lo_line << "steps=" << ao_run.ii_steps << " masses=" << lo_world.io_masses->Count()
            << " springs=" << lo_world.io_springs->Count() << " seconds=" << std::fixed
            << std::setprecision(6) << lo_seconds.count() << '\n';
    ao_err << lo_line.str();
    return gi_headlessdone;
}

} // namespace flumo
