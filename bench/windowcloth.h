#pragma once
// A cloth built into a main window for the editing benchmarks: ai_columns x
// ai_rows masses ad_spacing twips apart from (300, 300), the top row fixed,
// each joined to its right and lower neighbours and across both diagonals,
// one diagonal of every square a muscle. The masses go in through the
// collection directly: AddMass selects at every new mass, which hit-tests
// the masses before it.
#include <QApplication>

#include <cstddef>
#include <memory>
#include <vector>

#include "mainwindow/w_main.h"

namespace flumo::bench {

inline void fillcloth(w_main& ao_window, int ai_columns, int ai_rows, double ad_spacing) {
    std::vector<std::shared_ptr<uo_mass>> la_masses;
    la_masses.reserve(static_cast<std::size_t>(ai_columns * ai_rows));
    for (int li_row = 0; li_row < ai_rows; ++li_row) {
        for (int li_col = 0; li_col < ai_columns; ++li_col) {
            la_masses.push_back(ao_window.io_masses->Add(&ao_window.io_canvas,
                                                         300 + li_col * ad_spacing,
                                                         300 + li_row * ad_spacing, li_row == 0));
        }
    }
    const auto at = [&](int ai_col, int ai_row) {
        return la_masses[static_cast<std::size_t>(ai_row * ai_columns + ai_col)];
    };
    for (int li_row = 0; li_row < ai_rows; ++li_row) {
        for (int li_col = 0; li_col < ai_columns; ++li_col) {
            const bool lb_right = li_col + 1 < ai_columns;
            const bool lb_down = li_row + 1 < ai_rows;
            if (lb_right) {
                ao_window.AddSpring(at(li_col, li_row), at(li_col + 1, li_row));
            }
            if (lb_down) {
                ao_window.AddSpring(at(li_col, li_row), at(li_col, li_row + 1));
            }
            if (lb_right && lb_down) {
                ao_window.AddSpring(at(li_col, li_row), at(li_col + 1, li_row + 1))
                    ->uf_setphase(0.3 * li_col, true);
                ao_window.AddSpring(at(li_col + 1, li_row), at(li_col, li_row + 1));
            }
        }
    }
    ao_window.setworldhasmasses(true);
    QApplication::processEvents();
}

} // namespace flumo::bench
