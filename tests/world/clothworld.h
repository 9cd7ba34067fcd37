#pragma once
// A cloth of masses for tests and benchmarks: a grid joined by structural
// springs (right and down neighbours) and diagonal springs (both diagonals
// of every cell), as the World file's records, in file order.

#include <cstdint>
#include <string>

#include "worldfile/uo_worlddata.h"

namespace flumo::testworld {

struct uo_cloth {
    int ii_columns = 4;
    int ii_rows = 3;
    double id_left = 1000, id_top = 600; // first mass, twips
    double id_spacing = 300;             // between neighbours, twips
    double id_velX = 0, id_velY = 0;     // every free mass's start velocity
    bool ib_fixedtop = false;            // the top row is fixed
    int ii_muscleevery = 0;              // every n-th spring a muscle (0: none)
    double id_stretch = 1.0;             // start length = spacing distance x this
};

inline std::string uf_key(std::int64_t ai_n) {
    std::string ls_key(1, ' ');
    ls_key += std::to_string(ai_n);
    return ls_key;
}

// Appends the cloth's masses and then its springs to ao_world's records.
inline void addcloth(uo_worlddata& ao_world, const uo_cloth& ao_cloth) {
    const auto lf_index = [&ao_cloth](int ai_col, int ai_row) {
        return static_cast<std::int64_t>(ai_row) * ao_cloth.ii_columns + ai_col;
    };
    for (int li_row = 0; li_row < ao_cloth.ii_rows; ++li_row) {
        for (int li_col = 0; li_col < ao_cloth.ii_columns; ++li_col) {
            uo_massrecord lo_mass;
            lo_mass.is_name = uf_key(lf_index(li_col, li_row));
            lo_mass.id_x = ao_cloth.id_left + li_col * ao_cloth.id_spacing;
            lo_mass.id_y = ao_cloth.id_top + li_row * ao_cloth.id_spacing;
            lo_mass.ib_fixed = ao_cloth.ib_fixedtop && li_row == 0;
            if (!lo_mass.ib_fixed) {
                lo_mass.id_velX = ao_cloth.id_velX;
                lo_mass.id_velY = ao_cloth.id_velY;
            }
            ao_world.io_records.emplace_back(std::move(lo_mass));
        }
    }
    std::int64_t li_spring = 0;
    const auto lf_spring = [&](int ai_c1, int ai_r1, int ai_c2, int ai_r2, double ad_length) {
        uo_springrecord lo_spring;
        lo_spring.is_name = uf_key(li_spring);
        lo_spring.is_mass1 = uf_key(lf_index(ai_c1, ai_r1));
        lo_spring.is_mass2 = uf_key(lf_index(ai_c2, ai_r2));
        lo_spring.id_startlength = ad_length * ao_cloth.id_stretch;
        lo_spring.ib_muscle =
            ao_cloth.ii_muscleevery > 0 && li_spring % ao_cloth.ii_muscleevery == 0;
        lo_spring.id_phase = 0.25 * static_cast<double>(li_spring % 7);
        ao_world.io_records.emplace_back(std::move(lo_spring));
        ++li_spring;
    };
    const double ld_diagonal = ao_cloth.id_spacing * 1.4142135623730951;
    for (int li_row = 0; li_row < ao_cloth.ii_rows; ++li_row) {
        for (int li_col = 0; li_col < ao_cloth.ii_columns; ++li_col) {
            if (li_col + 1 < ao_cloth.ii_columns) {
                lf_spring(li_col, li_row, li_col + 1, li_row, ao_cloth.id_spacing);
            }
            if (li_row + 1 < ao_cloth.ii_rows) {
                lf_spring(li_col, li_row, li_col, li_row + 1, ao_cloth.id_spacing);
            }
            if (li_col + 1 < ao_cloth.ii_columns && li_row + 1 < ao_cloth.ii_rows) {
                lf_spring(li_col, li_row, li_col + 1, li_row + 1, ld_diagonal);
                lf_spring(li_col + 1, li_row, li_col, li_row + 1, ld_diagonal);
            }
        }
    }
}

// The file's bytes of ao_world (the test's own input is always writable).
inline std::string uf_filetext(const uo_worlddata& ao_world) {
    std::string ls_text, ls_error;
    (void)uf_writeworld(ao_world, ls_text, ls_error);
    return ls_text;
}

} // namespace flumo::testworld
