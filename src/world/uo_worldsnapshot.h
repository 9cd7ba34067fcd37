#pragma once
// A copy of what the World file holds of a World, taken on the main thread
// while the World runs (for the autosave) and turned into the file's
// records elsewhere. It copies the numbers of every mass and spring; the
// keys, which change only when a mass or spring comes or goes, are shared
// with the copy before while that has not happened, so a copy of a big
// running World costs little more than its numbers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "worldfile/uo_worlddata.h"

namespace flumo {

class masses;
class springs;

struct uo_worldsnapshot {
    // Every mass's key, every spring's key and its two ends' keys, in walk
    // order; and the collections' versions they were read at.
    struct uo_keys {
        std::vector<std::string> ia_masses;
        std::vector<std::string> ia_springs;
        std::vector<std::string> ia_ends; // two per spring
        std::uint64_t ii_massversion = 0, ii_springversion = 0;
    };
    struct uo_massnumbers {
        double id_x, id_y, id_velX, id_velY;
        bool ib_fixed;
    };
    struct uo_springnumbers {
        double id_startlength, id_phase;
        bool ib_muscle;
    };

    uo_worldsettings io_settings;
    std::shared_ptr<const uo_keys> io_keys;
    std::vector<uo_massnumbers> ia_masses;
    std::vector<uo_springnumbers> ia_springs;
};

// The copy of the collections, with ao_keys (the keys of an earlier copy,
// may be null) taken over when the collections still hold what it was read
// from.
uo_worldsnapshot uf_snapshot(const uo_worldsettings& ao_settings, const masses& ao_masses,
                             const springs& ao_springs,
                             std::shared_ptr<const uo_worldsnapshot::uo_keys> ao_keys);

// The file's records of the copy: the same records uf_worlddata gives for
// the collections it was taken from.
uo_worlddata uf_worlddata(const uo_worldsnapshot& ao_snapshot);

} // namespace flumo
