/*
 * Copies a World's state into a compact snapshot and later expands such a snapshot into file
 * records. The names, which change only when masses or springs come or go, sit in a shared key
 * block apart from the numbers, which are read afresh for every copy. Passing the previous block
 * back to uf_snapshot lets it skip copying the strings while both collection versions still match.
 * Names and numbers are joined again purely by index, so both must be gathered in the same
 * collection order.
 */
#include "world/uo_worldsnapshot.h"

#include "model/masses.h"
#include "model/springs.h"

namespace flumo {
namespace {

// Reads the names of all masses and springs together with the two version numbers that tell later
// whether the block still fits. Each spring adds two entries to ia_ends, first mass then second,
// hence the doubled reserve.
std::shared_ptr<const uo_worldsnapshot::uo_keys> uf_readkeys(const masses& ao_masses,
                                                             const springs& ao_springs) {
    auto lo_keys = std::make_shared<uo_worldsnapshot::uo_keys>();
    lo_keys->ii_massversion = ao_masses.uf_version();
    lo_keys->ii_springversion = ao_springs.uf_version();
    lo_keys->ia_masses.reserve(static_cast<std::size_t>(ao_masses.Count()));
    lo_keys->ia_springs.reserve(static_cast<std::size_t>(ao_springs.Count()));
    lo_keys->ia_ends.reserve(2 * static_cast<std::size_t>(ao_springs.Count()));
    ao_masses.uf_each([&](const uo_mass& ao_mass) { lo_keys->ia_masses.push_back(ao_mass.Name()); });
    ao_springs.uf_each([&](const uo_spring& ao_spring) {
        lo_keys->ia_springs.push_back(ao_spring.Name());
        std::string ls_m1, ls_m2;
        ao_spring.uf_getmasses(ls_m1, ls_m2);
        lo_keys->ia_ends.push_back(std::move(ls_m1));
        lo_keys->ia_ends.push_back(std::move(ls_m2));
    });
    return lo_keys;
}

} // namespace

uo_worldsnapshot uf_snapshot(const uo_worldsettings& ao_settings, const masses& ao_masses,
                             const springs& ao_springs,
                             std::shared_ptr<const uo_worldsnapshot::uo_keys> ao_keys) {
    uo_worldsnapshot lo_copy;
    lo_copy.io_settings = ao_settings;
    // Both versions must match, since a change in either collection would shift names against
    // numbers. A null ao_keys, as on a first copy, leads to a fresh read.
    if (ao_keys && ao_keys->ii_massversion == ao_masses.uf_version() &&
        ao_keys->ii_springversion == ao_springs.uf_version()) {
        // The block is shared, not copied, and is const, so snapshots holding it cannot alter each
        // other's names.
        lo_copy.io_keys = std::move(ao_keys);
    } else {
        lo_copy.io_keys = uf_readkeys(ao_masses, ao_springs);
    }
    lo_copy.ia_masses.reserve(static_cast<std::size_t>(ao_masses.Count()));
    lo_copy.ia_springs.reserve(static_cast<std::size_t>(ao_springs.Count()));
    // Same walk as in uf_readkeys: entry li here belongs to name li there.
    ao_masses.uf_each([&](const uo_mass& ao_mass) {
        double ld_x = 0, ld_y = 0;
        ao_mass.uf_getpos(ld_x, ld_y);
        lo_copy.ia_masses.push_back(
            {ld_x, ld_y, ao_mass.id_velX, ao_mass.id_velY, ao_mass.uf_isfixed()});
    });
    ao_springs.uf_each([&](const uo_spring& ao_spring) {
        lo_copy.ia_springs.push_back(
            {ao_spring.uf_getstartlength(), ao_spring.uf_getphase(), ao_spring.uf_ismuscle()});
    });
    return lo_copy;
}

// Works from the snapshot alone, so the World may have moved on meanwhile. io_keys must be set,
// which uf_snapshot does on both of its paths.
uo_worlddata uf_worlddata(const uo_worldsnapshot& ao_snapshot) {
    const uo_worldsnapshot::uo_keys& lo_keys = *ao_snapshot.io_keys;
    uo_worlddata lo_world;
    lo_world.io_settings = ao_snapshot.io_settings;
    lo_world.io_records.reserve(ao_snapshot.ia_masses.size() + ao_snapshot.ia_springs.size());
    for (std::size_t li = 0; li < ao_snapshot.ia_masses.size(); ++li) {
        const uo_worldsnapshot::uo_massnumbers& lo_numbers = ao_snapshot.ia_masses[li];
        uo_massrecord lo_record;
        // Copied, not moved: other snapshots may be using the same key block.
        lo_record.is_name = lo_keys.ia_masses[li];
        lo_record.id_x = lo_numbers.id_x;
        lo_record.id_y = lo_numbers.id_y;
        lo_record.id_velX = lo_numbers.id_velX;
        lo_record.id_velY = lo_numbers.id_velY;
        lo_record.ib_fixed = lo_numbers.ib_fixed;
        lo_world.io_records.emplace_back(std::move(lo_record));
    }
    for (std::size_t li = 0; li < ao_snapshot.ia_springs.size(); ++li) {
        const uo_worldsnapshot::uo_springnumbers& lo_numbers = ao_snapshot.ia_springs[li];
        uo_springrecord lo_record;
        lo_record.is_name = lo_keys.ia_springs[li];
        // The ends lie in pairs: spring 3 has its masses at entries 6 and 7.
        lo_record.is_mass1 = lo_keys.ia_ends[2 * li];
        lo_record.is_mass2 = lo_keys.ia_ends[2 * li + 1];
        lo_record.id_startlength = lo_numbers.id_startlength;
        lo_record.ib_muscle = lo_numbers.ib_muscle;
        lo_record.id_phase = lo_numbers.id_phase;
        lo_world.io_records.emplace_back(std::move(lo_record));
    }
    return lo_world;
}

} // namespace flumo
