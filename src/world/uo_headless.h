#pragma once
// A World run without a window: read a World file, step it as Play would
// with nothing held at the pointer, write it back in the file format.
// Standard library and the World only; no Qt.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "worldfile/uo_fieldstream.h"
#include "worldfile/uo_replacefile.h"

namespace flumo {

class uo_world;

// Reads a World that must be the whole of what a writer wrote (a headless
// run's input, a recovery copy) from ao_source into ao_world, which holds
// no mass yet: every record read and built, and the records ended by the
// end line ("..." or an empty line), not by the data's end. Empty when it
// is whole, else why not, as a clause ("the file is empty", "invalid file
// format: ..."); what was built stays in ao_world either way. Memory
// follows the records, not the size of the data.
std::string uf_readwhole(uo_bytesource ao_source, uo_world& ao_world);

struct uo_headlessrun {
    std::string is_input;          // IN.flm
    std::string is_output;         // OUT.flm; empty: standard output
    std::int64_t ii_steps = 0;     // N >= 0 (the caller has checked it)
    // The canvas, twips. A World whose file stores a size of its own has its
    // walls there, as in the window, unless ib_canvas says this canvas was
    // asked for; a World that follows the window's size always gets it.
    double id_width = 9855, id_height = 4575;
    bool ib_canvas = false;
    // When set: called with the World before the first step (0) and after
    // every step (1 to N). False stops the run: no World is written and
    // the run ends with gi_headlessbadoutput (the callback says why).
    std::function<bool(const uo_world&, std::int64_t)> io_onstep;
    // When set, every step also leaves the spring energy of the state it
    // started from for io_onstep (uf_steppedspringenergy).
    bool ib_stepenergy = false;
    int ii_threads = 0; // threads to step on; 0: as many as the machine has
};

// Reads, steps, writes; messages to standard error. Gives the process exit code
// (0 done; non-zero for a missing, unreadable or malformed file, or a failed write,
// and then nothing is written to the output).
//
// The input must be a regular file holding a whole World: a file the window
// would open only in part (a record it refuses or that breaks off) or not at
// all (a keyword that is no record keyword, no bytes) is malformed, and so
// is data that ends without its end line ("..." or an empty line), which the
// window would open as it stands: a run's input must be the whole World that
// was written, not a copy cut short at a record's end. The stepping follows the window's loop to the bit, without its
// canvas bookkeeping, which changes no saved number. On success ao_err gets
// one line "steps=N masses=M springs=S seconds=T", T the stepping alone.
// OUT is replaced atomically: the bytes go to a new file beside it, renamed
// over it once complete; on any failure OUT stays as it was.
int uf_runheadless(const uo_headlessrun& ao_run, std::ostream& ao_out, std::ostream& ao_err);

// Exit codes of uf_runheadless.
inline constexpr int gi_headlessdone = 0;
inline constexpr int gi_headlessbadinput = 1;  // missing, unreadable, not regular or malformed
inline constexpr int gi_headlessbadoutput = 2; // the World could not be written

} // namespace flumo
