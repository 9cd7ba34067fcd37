/*
 * Writes one of two recorded phases into each listed muscle; redo() and undo() differ only in
 * which one they choose.
 */
#include "mainwindow/uo_evolvecommand.h"

#include "mainwindow/w_main.h"

namespace flumo {

uo_evolvecommand::uo_evolvecommand(w_main& ao_main, std::vector<uo_phase> aa_phases)
    : uo_worldcommand(ao_main, QStringLiteral("Evolve Muscles")), ia_phases(std::move(aa_phases)) {}

void uo_evolvecommand::apply(bool ab_after) {
    for (const uo_phase& lo_phase : ia_phases) {
        const auto lo_spring = io_main.io_springs->Item(lo_phase.is_key);
        // The flag is tested first because passing true below would turn a plain spring back into
        // a muscle.
        if (lo_spring && lo_spring->uf_ismuscle()) {
            lo_spring->uf_setphase(ab_after ? lo_phase.id_after : lo_phase.id_before, true);
        }
    }
    // The phases are part of the World file.
    io_main.ib_saved = false;
}

void uo_evolvecommand::redo() {
    apply(true);
}

void uo_evolvecommand::undo() {
    apply(false);
}

} // namespace flumo
