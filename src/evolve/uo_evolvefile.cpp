/*
 * Turns a World file into the base that trials start from, and a set of phases back into a World
 * file. Loading builds the World twice, first from the input and then from its own rewritten text,
 * and takes the base from the second. Failures come back as false with a message in as_error.
 */
#include "evolve/uo_evolvefile.h"

#include <new>

#include "world/uo_headless.h"
#include "world/uo_world.h"
#include "worldfile/uo_regularfile.h"
#include "worldfile/uo_worlddata.h"

namespace flumo {

namespace {

// Builds ao_world (empty) from a World file's bytes; empty, or why the
// bytes are no whole World.
std::string uf_build(const std::string& as_bytes, uo_world& ao_world) {
    if (as_bytes.empty()) {
        return "the file is empty";
    }
    const uo_worldread lo_read = uf_readworld(as_bytes, ao_world.uf_settings());
    switch (lo_read.ie_end) {
    case ge_readend::invalid:
        return "invalid file format: \"" + lo_read.is_keyword + "\" where a record is due";
    case ge_readend::stopped:
        return "invalid file format: the World stops after " +
               std::to_string(lo_read.io_records.size()) + " records, before its end marker (" +
               lo_read.is_why + ")";
    case ge_readend::complete:
        break;
    }
    // A file that reads as complete can still hold a record that cannot be built, so this is a
    // second, separate check. The message counts records from 1: after 4 built records it names
    // record 5.
    const uo_built lo_built = ao_world.uf_build(lo_read);
    if (!lo_built.ib_complete) {
        return "invalid file format: record " + std::to_string(lo_built.uf_records() + 1) +
               " cannot be built: " + lo_built.is_why;
    }
    return {};
}

} // namespace

bool uf_loadbase(const std::string& as_path, float ad_width, float ad_height, uo_trialbase& ao_base,
                 std::string& as_error, bool ab_canvas) {
    try {
        std::string ls_bytes;
        if (!uf_readregularfile(as_path, ls_bytes, as_error)) {
            return false;
        }
        std::string ls_written;
        {
            // The inner block destroys the first World before the second is built; only its text
            // in ls_written lives on.
            uo_world lo_input;
            as_error = uf_build(ls_bytes, lo_input);
            if (!as_error.empty()) {
                return false;
            }
            if (!uf_writeworld(lo_input.uf_worlddata(), ls_written, as_error)) {
                as_error = "the World cannot be written: " + as_error;
                return false;
            }
        }
        // The World as the result file will hold it: numbers written to
        // 15 digits and read back, springs relaxed where they are read.
        uo_world lo_world;
        as_error = uf_build(ls_written, lo_world);
        if (!as_error.empty()) {
            return false;
        }
        // A World of a size of its own has its walls there from its settings.
        if (ab_canvas || lo_world.ii_worldwidth <= 0 || lo_world.ii_worldheight <= 0) {
            // The size must be set before uf_trialbase takes the base from this World, or the base
            // would not reflect it.
            lo_world.io_canvas.setsize(ad_width, ad_height);
        }
        ao_base = uf_trialbase(lo_world);
    } catch (const std::bad_alloc&) {
        // Running out of memory while reading, building or writing becomes an ordinary refusal, so
        // callers have just one kind of failure to handle.
        as_error = "the World is too large for the memory there is";
        return false;
    }
    // These last refusals come after ao_base has been filled, so a caller must go by the return
    // value and not by whether the base holds something.
    if (ao_base.ia_muscles.empty()) {
        as_error = "the World has no muscle, so there is no gait to evolve";
        return false;
    }
    if (ao_base.ii_free == 0) {
        as_error = "the World has no free mass, so nothing can go anywhere";
        return false;
    }
    return true;
}

bool uf_savephases(const uo_trialbase& ao_base, const std::vector<double>& aa_phases,
                   const std::string& as_path, std::string& as_error) {
    std::string ls_text;
    // The whole text is made in memory first, so a World that cannot be written fails before
    // as_path is touched.
    if (!uf_writeworld(uf_withphases(ao_base, aa_phases), ls_text, as_error)) {
        as_error = "the World cannot be written: " + as_error;
        return false;
    }
    return uf_replacefile(as_path, ls_text, as_error);
}

} // namespace flumo
