#pragma once
// A World run without a window: read a World file, step it as Play would
// with nothing held at the pointer, write it back in the file format.
// Standard library and the World only; no Qt.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace flumo {

struct uo_headlessrun {
    std::string is_input;          // IN.flm
    std::string is_output;         // OUT.flm; empty: standard output
    std::int64_t ii_steps = 0;     // N >= 0 (the caller has checked it)
    double id_width = 9855, id_height = 4575; // canvas, twips
    int ii_threads = 0; // threads to step on; 0: as many as the machine has
};

// Reads, steps, writes; messages to standard error. Gives the process exit code
// (0 done; non-zero for a missing, unreadable or malformed file, or a failed write,
// and then nothing is written to the output).
//
// The input must be a regular file holding a whole World: a file the window
// would open only in part (a record it refuses or that breaks off) or not at
// all (a keyword that is no record keyword, no bytes) is malformed. Data
// ending after a whole record without the end marker is a whole World, as
// for the window. The stepping follows the window's loop to the bit, without its
// canvas bookkeeping, which changes no saved number. On success ao_err gets
// one line "steps=N masses=M springs=S seconds=T", T the stepping alone.
// OUT is replaced atomically: the bytes go to a new file beside it, renamed
// over it once complete; on any failure OUT stays as it was.
int uf_runheadless(const uo_headlessrun& ao_run, std::ostream& ao_out, std::ostream& ao_err);

// Exit codes of uf_runheadless.
inline constexpr int gi_headlessdone = 0;
inline constexpr int gi_headlessbadinput = 1;  // missing, unreadable, not regular or malformed
inline constexpr int gi_headlessbadoutput = 2; // the World could not be written

// Replaces as_path with as_bytes through a new file in the same folder,
// flushed to the disk and renamed over as_path. False, with as_error, on any
// failure; as_path is then untouched and no temporary file is left.
bool uf_replacefile(const std::string& as_path, const std::string& as_bytes,
                    std::string& as_error);
// The same with the bytes in pieces, written one after another.
bool uf_replacefile(const std::string& as_path, const std::vector<std::string>& ao_pieces,
                    std::string& as_error);

} // namespace flumo
