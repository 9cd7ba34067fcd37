// Feeds arbitrary bytes to the whole load path of a World file: the reader,
// pulling the bytes in pieces as it does from a file, then building the World
// into the collections under their key and name rules, as Open does. Besides
// not crashing, hanging or leaking, what was built must survive the file: the
// World written, read and built again writes the very same bytes, and reading
// from memory agrees with reading in pieces. The same bytes read as a copy
// that must be whole (a recovery copy, a headless run's input) are taken
// exactly when Open reads them to their end line without a fault. Read in
// parts on two or three threads (as large files are), the bytes give the
// very reading of one thread, to the bit.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "world/uo_headless.h"
#include "world/uo_world.h"
#include "world/uo_worldbuild.h"
#include "worldfile/uo_worlddata.h"

using namespace flumo;

namespace {

// A World as Open leaves it: read from ls_bytes (in pieces of ai_piece
// bytes when ai_piece is not 0), built on a canvas of a usual size.
struct uo_fuzzworld {
    uo_world io_world;
    uo_worldread io_read;
    uo_built io_built;

    uo_fuzzworld(std::string_view as_bytes, std::size_t ai_piece) {
        io_world.io_canvas.setsize(9000, 6000);
        if (ai_piece == 0) {
            io_read = uf_readworld(as_bytes, uo_worldsettings{});
        } else {
            std::size_t li_at = 0;
            io_read = uf_readworld(
                [&](char* aa_buffer, std::size_t ai_size) {
                    const std::size_t li_n = std::min({ai_size, ai_piece, as_bytes.size() - li_at});
                    std::memcpy(aa_buffer, as_bytes.data() + li_at, li_n);
                    li_at += li_n;
                    return li_n;
                },
                uo_worldsettings{});
        }
        if (io_read.ie_end != ge_readend::invalid) {
            io_built = uf_buildworld(io_read.io_records, *io_world.io_masses, *io_world.io_springs,
                                     &io_world.io_canvas, 0.2);
        }
    }
    // As the window clears a World: every spring deleted, then every mass.
    ~uo_fuzzworld() { io_world.clear(); }
    // The built World's bytes; false when the file cannot hold it.
    bool uf_bytes(std::string& as_text) const {
        std::string ls_error;
        return uf_writeworld(
            uf_worlddata(io_read.io_settings, *io_world.io_masses, *io_world.io_springs), as_text,
            ls_error);
    }
};

bool uf_same(double ad_a, double ad_b) {
    return std::bit_cast<std::uint64_t>(ad_a) == std::bit_cast<std::uint64_t>(ad_b);
}

bool uf_same(const uo_worldsettings& ao_a, const uo_worldsettings& ao_b) {
    return uf_same(ao_a.id_k, ao_b.id_k) && uf_same(ao_a.id_gravity, ao_b.id_gravity) &&
           uf_same(ao_a.id_phase, ao_b.id_phase) && uf_same(ao_a.id_amp, ao_b.id_amp) &&
           uf_same(ao_a.id_drag, ao_b.id_drag) && ao_a.ii_direction == ao_b.ii_direction &&
           ao_a.ii_gravity == ao_b.ii_gravity && ao_a.ib_autoreverse == ao_b.ib_autoreverse &&
           ao_a.ib_gravityactsdown == ao_b.ib_gravityactsdown &&
           ao_a.ii_worldwidth == ao_b.ii_worldwidth && ao_a.ii_worldheight == ao_b.ii_worldheight;
}

bool uf_same(const uo_worldrecord& ao_a, const uo_worldrecord& ao_b) {
    if (ao_a.index() != ao_b.index()) {
        return false;
    }
    if (const auto* lo_a = std::get_if<uo_massrecord>(&ao_a)) {
        const auto& lo_b = std::get<uo_massrecord>(ao_b);
        return lo_a->is_name == lo_b.is_name && uf_same(lo_a->id_x, lo_b.id_x) &&
               uf_same(lo_a->id_y, lo_b.id_y) && uf_same(lo_a->id_velX, lo_b.id_velX) &&
               uf_same(lo_a->id_velY, lo_b.id_velY) && lo_a->ib_fixed == lo_b.ib_fixed;
    }
    const auto& lo_a = std::get<uo_springrecord>(ao_a);
    const auto& lo_b = std::get<uo_springrecord>(ao_b);
    return lo_a.is_name == lo_b.is_name && lo_a.is_mass1 == lo_b.is_mass1 &&
           lo_a.is_mass2 == lo_b.is_mass2 && uf_same(lo_a.id_startlength, lo_b.id_startlength) &&
           lo_a.ib_muscle == lo_b.ib_muscle && uf_same(lo_a.id_phase, lo_b.id_phase);
}

// Everything a reading gives: how it ended, why, the settings and every record.
bool uf_same(const uo_worldread& ao_a, const uo_worldread& ao_b) {
    return ao_a.ie_end == ao_b.ie_end && ao_a.ib_endline == ao_b.ib_endline &&
           ao_a.is_keyword == ao_b.is_keyword && ao_a.is_why == ao_b.is_why &&
           uf_same(ao_a.io_settings, ao_b.io_settings) &&
           std::equal(ao_a.io_records.begin(), ao_a.io_records.end(), ao_b.io_records.begin(),
                      ao_b.io_records.end(),
                      [](const uo_worldrecord& ao_x, const uo_worldrecord& ao_y) {
                          return uf_same(ao_x, ao_y);
                      });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aa_data, std::size_t ai_size) {
    const std::string_view ls_bytes(reinterpret_cast<const char*>(aa_data), ai_size);
    const uo_fuzzworld lo_first(ls_bytes, 0);
    {
        // Parts from the first byte on: whatever the size, the threads run.
        const int li_threads = 2 + static_cast<int>(ai_size % 2);
        const uo_worldread lo_parts = uf_readworld(ls_bytes, uo_worldsettings{}, li_threads, 1);
        if (!uf_same(lo_parts, lo_first.io_read)) {
            std::abort();
        }
    }
    {
        const uo_fuzzworld lo_pieces(ls_bytes, 1 + ai_size % 13);
        if (lo_pieces.io_read.ie_end != lo_first.io_read.ie_end ||
            lo_pieces.io_read.io_records.size() != lo_first.io_read.io_records.size() ||
            lo_pieces.io_world.io_masses->Count() != lo_first.io_world.io_masses->Count() ||
            lo_pieces.io_world.io_springs->Count() != lo_first.io_world.io_springs->Count()) {
            std::abort();
        }
    }
    {
        uo_world lo_copy;
        lo_copy.io_canvas.setsize(9000, 6000);
        std::size_t li_at = 0;
        const std::size_t li_piece = 1 + ai_size % 7;
        const bool lb_whole =
            uf_readwhole(
                [&](char* aa_buffer, std::size_t ai_want) {
                    const std::size_t li_n = std::min({ai_want, li_piece, ai_size - li_at});
                    std::memcpy(aa_buffer, aa_data + li_at, li_n);
                    li_at += li_n;
                    return li_n;
                },
                lo_copy)
                .empty();
        const bool lb_open = ai_size > 0 && lo_first.io_read.ie_end == ge_readend::complete &&
                             lo_first.io_read.ib_endline && lo_first.io_built.ib_complete;
        if (lb_whole != lb_open ||
            (lb_whole && lo_copy.io_masses->Count() != lo_first.io_world.io_masses->Count())) {
            std::abort();
        }
        lo_copy.clear();
    }
    if (lo_first.io_read.ie_end == ge_readend::invalid) {
        return 0; // thrown away, as Open does
    }
    std::string ls_text;
    if (!lo_first.uf_bytes(ls_text)) {
        return 0; // a name the file cannot hold: refused, nothing written
    }
    // What the collections hold reads back whole and builds the same World.
    const uo_fuzzworld lo_second(ls_text, 0);
    if (lo_second.io_read.ie_end != ge_readend::complete || !lo_second.io_built.ib_complete ||
        lo_second.io_world.io_masses->Count() != lo_first.io_world.io_masses->Count() ||
        lo_second.io_world.io_springs->Count() != lo_first.io_world.io_springs->Count()) {
        std::abort();
    }
    std::string ls_again;
    if (!lo_second.uf_bytes(ls_again) || ls_again != ls_text) {
        std::abort();
    }
    return 0;
}
