#pragma once
// A World as the file holds it, apart from any window or canvas: the
// settings, the flags and the records in file order. The writer turns one
// into the file's bytes; the reader turns bytes into one, following the
// file's reading rules up to the point where the main window takes over
// (sliders, AddMass, AddSpring).
//
// File layout, every line ended by CR LF:
//   title line     "Flumo! 1.2.1"                         (read and ignored)
//   settings line  K, G, phase, muscle drive, drag, direction, gravity sign,
//                  World width, World height (0, 0: the walls follow the window)
//   flags line     auto-reverse, gravity acts down, #FALSE#
//   records        "mass" / name,x,y,velX,velY,fixed
//                  "spring" / name,mass1,mass2,startlength,muscle,phase
//   end marker     "..."

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "flumo_version.h"
#include "worldfile/uo_fieldstream.h"

namespace flumo {

inline constexpr std::string_view gs_apptitle = "Flumo!";
// gi_versionmajor, gi_versionminor, gi_versionrevision come from the build.

// "Flumo! 1.2.1": the title, a blank, the version without leading zeros.
std::string uf_titleline();

// The settings line in file order, then the two flags the file stores.
struct uo_worldsettings {
    double id_k = 0.2;       // common spring constant
    double id_gravity = 1.0; // G
    double id_phase = 0;     // global phase, radians
    double id_amp = 0.25;    // muscle drive
    double id_drag = 0.1;
    std::int16_t ii_direction = 1; // phase direction, +1 or -1
    std::int16_t ii_gravity = 1;   // gravity sign, 1 down, -1 up
    bool ib_autoreverse = true;
    bool ib_gravityactsdown = true; // the check mark of "Gravity acts down"
    // The World's own size, twips; 0 x 0 when its walls follow the window.
    // In the file each side is one 16-bit field, so that a reader that
    // takes both as reserved integers still reads them: 1 to 32767 is that
    // many twips, -1 to -32768 that many hundreds of twips (sizes above
    // 32767 twips are kept in whole hundreds); 0 is no size. The window's
    // size of old is 0, 0, the bytes every file had there.
    std::int32_t ii_worldwidth = 0;
    std::int32_t ii_worldheight = 0;
};

// The largest World side, twips, and the side as the file keeps it (a side
// above 32767 twips to the nearest hundred, ties up).
inline constexpr std::int32_t gi_largestworld = 3'276'800;
std::int32_t uf_storedside(std::int32_t ai_twips);

struct uo_massrecord {
    std::string is_name;             // the mass's key, bytes as held
    double id_x = 0, id_y = 0;       // centre, twips
    double id_velX = 0, id_velY = 0; // twips per step
    bool ib_fixed = false;
};

struct uo_springrecord {
    std::string is_name;            // written as held, ignored on reading
    std::string is_mass1, is_mass2; // keys of the two ends
    double id_startlength = 0;      // twips
    bool ib_muscle = false;
    double id_phase = 0; // the muscle's own phase, radians
};

using uo_worldrecord = std::variant<uo_massrecord, uo_springrecord>;

struct uo_worlddata {
    uo_worldsettings io_settings;
    std::vector<uo_worldrecord> io_records; // in file order
};

// The writer of the file's text a part at a time, for a caller that writes
// parts of one World apart (on threads of its own, one writer each) and
// stores the texts one after another: the head (title, settings and flags
// lines), any records, the end marker. The texts joined in that order are
// uf_writeworld's bytes. uf_ok is false once a field could not be written
// so that it reads back the same (see uf_writeworld).
class uo_worldwriter {
public:
    void head(const uo_worldsettings& ao_settings);
    void record(const uo_massrecord& ao_mass);
    void record(const uo_springrecord& ao_spring);
    void end();

    bool uf_ok() const { return io_out.uf_ok() && !ib_toolarge; }
    // Why the text is not to be stored, when uf_ok is false.
    std::string uf_error() const;
    const std::string& uf_text() const { return io_out.uf_text(); }
    // Takes the text out, leaving the writer empty.
    std::string take() { return io_out.take(); }

private:
    double uf_sized(double ad_value);
    double uf_velocity(double ad_value);

    uo_fieldwriter io_out;
    bool ib_toolarge = false;
};

// The file's bytes for ao_world, records in the given order. False, with
// as_text cleared and as_error saying why, when a field cannot be written so
// that it reads back unchanged (uo_fieldwriter::uf_ok); nothing should be
// stored then.
bool uf_writeworld(const uo_worlddata& ao_world, std::string& as_text, std::string& as_error);

// The largest magnitude of a coordinate or length (twips) or a phase
// (radians) that a World can hold. Walls keep positions within the canvas,
// lengths stay as they were made and the phase turns within one period;
// anything near this is a hand-edited number whose squares and sums overflow
// at the first step.
inline constexpr double gd_largest = 1e15;
inline bool uf_worldsized(double ad_value) {
    return std::fabs(ad_value) <= gd_largest;
}

// The largest magnitude of a velocity (twips per step). Velocities are not
// bounded by running: a fixed mass gathers every impulse its springs give it
// and never spends it, and a mass held at the pointer gathers them until it
// is let go. Neither number feeds another one (the step never moves a fixed
// mass by its velocity, and caps a free mass's speed before it moves), and
// up to this bound the square of a velocity, the speed cap's first
// operation, stays finite. Gathering impulses of at most about 1E+16 per
// step, a World needs more than 1E+130 steps to reach it.
inline constexpr double gd_largestvelocity = 1e150;
inline bool uf_velocitysized(double ad_value) {
    return std::fabs(ad_value) <= gd_largestvelocity;
}

// How reading a World ended.
enum class ge_readend {
    complete, // at "...", an empty keyword, or the data's end where a keyword is due
    stopped,  // at a failing record (is_why says what failed); what came before stands
    invalid   // the World is to be thrown away: a keyword that is no record keyword, a
              // number no World can have, a field longer than any World file holds
};

struct uo_worldread {
    uo_worldsettings io_settings; // the settings before, with what the head lines held over them
    std::vector<uo_worldrecord> io_records; // every record read before the end (none when
                                            // they went to a sink)
    std::size_t ii_records = 0;             // how many records were read before the end
    ge_readend ie_end = ge_readend::complete;
    // complete at "..." or an empty keyword the data holds, not at the data's
    // end: what a writer that finished leaves. The window loads a World
    // without it; a copy meant to be whole (a recovery, a headless input)
    // is cut short without it.
    bool ib_endline = false;
    std::string is_keyword; // for invalid at a keyword: the keyword met
    std::string is_why;     // for stopped: what stopped the reading, as a clause
                            // ("the file ends inside a mass")
};

// Reads a World from the file's bytes.
// Head (title, settings, flags, first keyword): a read step that fails (the
// data ends, an integer outside -32768..32767, a real that is not finite)
// leaves the rest of its fields at their values in ao_before and the next
// step goes on with the field after the failing one. The gravity flag that
// was not read counts as false. When the first keyword cannot be read, the
// title read (or empty) stands in for it.
// Records, keyword compared exactly: "mass" and "spring" read their six
// fields; a record stops the reading when a read fails, when a mass has the
// name of a mass before it, or when a spring names a mass that is not before
// it. A mass with an empty name is kept: the World gives it a fresh key, so
// after one the springs' names are not checked here. "..." or an empty
// keyword completes, and so does the end of the data where a keyword is due;
// any other text is invalid.
// Numbers no World can have make the file invalid: a record's real that is
// not finite or beyond gd_largest (a velocity: gd_largestvelocity), and a
// global phase beyond gd_largest. So does a
// field longer than uo_fieldreader::gi_maxfield anywhere.
uo_worldread uf_readworld(std::string_view as_bytes, const uo_worldsettings& ao_before);
// The same with the records parsed ahead on ai_threads threads of its own,
// in parts of about a megabyte that start at record keywords, a few parts
// per thread ahead of the reading; whatever a part cannot settle on its own
// (a part that does not start where a record starts, anything but a whole
// mass or spring record) is read in order as above, and every name is
// checked in order. The result is that of the reading above. Bytes fewer
// than ai_least are read on the caller's thread alone.
// ao_donebelow (may be empty) is told, as the reading goes on, offsets below
// which neither the reading nor its threads will read a byte again, so that
// a caller can give the memory of those bytes back.
using uo_donebelow = std::function<void(std::size_t ai_offset)>;
uo_worldread uf_readworld(std::string_view as_bytes, const uo_worldsettings& ao_before,
                          int ai_threads, std::size_t ai_least = std::size_t{1} << 22,
                          const uo_donebelow& ao_donebelow = {});
// How a sink took a record: taken, or refused because a mass of that name
// is there already, because the spring's first or second mass is not
// there, or for another reason.
enum class ge_take { taken, samename, nomass1, nomass2, refused };

// Takes the records of a reading in file order as they are read, so that a
// caller that builds from them keeps no list of them. A sink starts empty
// and keys its masses by name, as a World does: while it takes every record
// and no mass comes without a name, the reading leaves the names' checks
// to it (a refusal samename, nomass1 or nomass2 then stops the reading as
// the reading's own check would).
class uo_recordsink {
  public:
    virtual ~uo_recordsink() = default;
    // The settings the head lines gave, before any record.
    virtual void settings(const uo_worldsettings& ao_settings) = 0;
    // After a refusal the sink gets no more records (the reading goes on
    // to its end, to find how the data ends).
    virtual ge_take uf_take(const uo_massrecord& ao_mass) = 0;
    virtual ge_take uf_take(const uo_springrecord& ao_spring) = 0;
    // Adds the keys of the masses taken so far to ao_names.
    virtual void names(std::unordered_set<std::string>& ao_names) const = 0;
};
// The same as the reading on threads above, every record going to ao_sink
// in place of io_records.
uo_worldread uf_readworld(std::string_view as_bytes, const uo_worldsettings& ao_before,
                          int ai_threads, uo_recordsink& ao_sink,
                          std::size_t ai_least = std::size_t{1} << 22,
                          const uo_donebelow& ao_donebelow = {});
// The same, pulling the bytes from ao_source piece by piece: memory follows
// the records read, not the size of the file.
uo_worldread uf_readworld(uo_bytesource ao_source, const uo_worldsettings& ao_before);
// The same, every record going to ao_sink in place of io_records: neither
// the file nor its records are ever held whole.
uo_worldread uf_readworld(uo_bytesource ao_source, const uo_worldsettings& ao_before,
                          uo_recordsink& ao_sink);

} // namespace flumo
