#pragma once
// The World file's records meeting the World's collections: building the
// masses and springs a file describes, and describing the collections as the
// file holds them. No window is involved, so the whole load path (reading,
// then building under the collections' key and name rules) runs the same in
// the program, its tests and the fuzzer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/masses.h"
#include "model/springs.h"
#include "platform/uo_canvas.h"
#include "worldfile/uo_worlddata.h"

namespace flumo {

// How building went.
struct uo_built {
    bool ib_complete = true; // every record became a mass or a spring
    std::string is_why;      // otherwise what stopped the building, as a clause
    std::int32_t ii_masses = 0;
    std::int32_t ii_springs = 0;
    // The last mass made: the point it was asked for (before the wall rule
    // moved it) and how many springs the World held when it was made.
    double id_lastx = 0, id_lasty = 0;
    std::int32_t ii_springsatlastmass = 0;

    // Records taken, in file order, before any refusal.
    std::size_t uf_records() const {
        return static_cast<std::size_t>(ii_masses) + static_cast<std::size_t>(ii_springs);
    }
};

// Adds records one at a time as uf_buildworld does, up to the first that
// cannot be built; after that it takes none.
class uo_worldbuilder {
  public:
    uo_worldbuilder(masses& ao_masses, springs& ao_springs, uo_canvas* apb_canvas, double ad_k)
        : io_masses(ao_masses), io_springs(ao_springs), ip_canvas(apb_canvas), id_k(ad_k) {}
    // Refused once a record was refused (this one or one before): a mass
    // whose key is present is samename, a spring whose mass is not present
    // nomass1 or nomass2.
    ge_take uf_take(const uo_massrecord& ao_mass);
    ge_take uf_take(const uo_springrecord& ao_spring);
    const uo_built& uf_built() const { return io_built; }

  private:
    ge_take uf_stop(ge_take ae_why, std::string as_why);

    masses& io_masses;
    springs& io_springs;
    uo_canvas* ip_canvas;
    double id_k;
    uo_built io_built;
};

// Adds the records in file order: a mass under its name (a fresh key when the
// name is empty) with its velocities; a spring between the two masses its
// record names, relaxed at their positions, with ad_k, its start length and,
// when it is a muscle, its phase. Stops at the first record that cannot be
// built (a name already used by a mass or by its canvas object, a spring end
// that is not a mass of the World); what was built before stays.
uo_built uf_buildworld(const std::vector<uo_worldrecord>& ao_records, masses& ao_masses,
                       springs& ao_springs, uo_canvas* apb_canvas, double ad_k);

// Every mass, then every spring, each in collection order, under ao_settings.
uo_worlddata uf_worlddata(const uo_worldsettings& ao_settings, const masses& ao_masses,
                          const springs& ao_springs);

// The file's text of the same, in pieces to be stored one after another
// (the head, parts of the masses, parts of the springs, the end marker),
// made on ai_threads threads of their own, a few pieces per thread ahead,
// each handed to ao_store in order as soon as it and those before it are
// made, then let go: the text is never held whole. False where
// uf_writeworld fails (as_error says why; ao_store then got none of the
// pieces after the failing one) or once ao_store failed (as_error empty).
bool uf_writepieces(const uo_worldsettings& ao_settings, const masses& ao_masses,
                    const springs& ao_springs, int ai_threads,
                    const std::function<bool(std::string_view)>& ao_store, std::string& as_error);
// The same pieces kept in ao_pieces; false, with ao_pieces cleared and
// as_error saying why, where uf_writeworld fails.
bool uf_writepieces(const uo_worldsettings& ao_settings, const masses& ao_masses,
                    const springs& ao_springs, int ai_threads,
                    std::vector<std::string>& ao_pieces, std::string& as_error);

} // namespace flumo
