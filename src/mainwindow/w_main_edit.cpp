// The commands that change the World's structure: adding and removing
// masses, joining two masses by a spring, and the pop-up menu's commands.
// They may run between two steps of a running World; a mass or spring added
// then takes part from the next step on, a removed one is gone from it.
#include "mainwindow/w_main.h"

#include <QAction>

#include "controls/uc_scroll.h"
#include "dialogs/frmSpring.h"
#include "mainwindow/uo_commands.h"
#include "platform/qt/uo_ask.h"

namespace flumo {

std::shared_ptr<uo_mass> w_main::AddMass(double ad_x, double ad_y, bool ab_fixed,
                                         const std::string& as_name) {
    auto lo_mass = io_masses->Add(&io_canvas, ad_x, ad_y, ab_fixed, as_name);
    if (!lo_mass) {
        // Key or canvas name in use: nothing was made, and Play and Save
        // keep the state the World they describe has.
        return nullptr;
    }
    // While the loop runs the File menu and "P&lay" are the loop's; it gives
    // them back when it stops.
    if (!ib_running) {
        setworldhasmasses(true);
    }
    SelectAt(static_cast<float>(ad_x), static_cast<float>(ad_y));
    return lo_mass;
}

void w_main::RemoveMass(const std::string& as_name) {
    // Springs refer to their masses, so they go first, in walk order; the
    // mass's own list of springs spares a walk over all of them.
    if (const auto lo_mass = io_masses->Item(as_name)) {
        for (const auto& lo_spring : io_springs->uf_springsof(*lo_mass)) {
            const std::string ls_key = lo_spring->Name();
            io_springs->Delete(ls_key);
        }
    }
    io_masses->Delete(as_name);
    if (io_masses->Count() == 0) {
        setworldhasmasses(false);
    }
}

std::shared_ptr<uo_spring> w_main::AddSpring(std::shared_ptr<uo_mass> auo_mass1,
                                             std::shared_ptr<uo_mass> auo_mass2) {
    // springs::Add draws the new line itself.
    return io_springs->Add(&io_canvas, std::move(auo_mass1), std::move(auo_mass2), id_k);
}

std::int16_t w_main::uf_GetSpring(std::shared_ptr<uo_spring>& auo_spring) {
    if (is_seltype == "spring") {
        if (auto lo_spring = io_springs->Item(is_selname)) {
            auo_spring = std::move(lo_spring);
            return 1;
        }
    }
    return -1;
}

void w_main::RemoveSpring(const std::string& as_name) { io_springs->Delete(as_name); }

// The pop-up commands go through the undo stack (w_main_history.cpp); each
// command calls AddMass, RemoveMass, AddSpring or RemoveSpring.
void w_main::m_addmass_Click() {
    docommand(new uo_addmasscommand(*this, id_mousex, id_mousey, false));
}

void w_main::m_addfixedmass_Click() {
    docommand(new uo_addmasscommand(*this, id_mousex, id_mousey, true));
}

void w_main::m_removemass_Click() {
    if (is_seltype != "mass") {
        return;
    }
    // Removes the mass, then clears is_seltype: nothing is selected after.
    docommand(new uo_removemasscommand(*this, is_selname));
}

void w_main::m_addspring_Click() {
    if (is_seltype != "mass") {
        return;
    }
    // The right-clicked mass is the first end, the remembered one the second.
    if (!io_masses->Item(is_selname) || !io_masses->Item(is_selname2) ||
        is_selname == is_selname2) {
        return;
    }
    docommand(new uo_addspringcommand(*this, is_selname, is_selname2));
}

void w_main::m_springproperties_Click() {
    // What OK may change, for undo.
    std::shared_ptr<uo_spring> lo_edited;
    const bool lb_spring = uf_GetSpring(lo_edited) == 1;
    const uo_springstate lo_before = lb_spring ? uf_springstate(*this, *lo_edited) : uo_springstate{};
    {
        frmSpring lo_dialog(this, [this](std::shared_ptr<uo_spring>& auo_spring) {
            return uf_GetSpring(auo_spring);
        });
        uf_ask().uf_exec(&lo_dialog);
    }
    // However the dialog closed: a spring whose own K was just switched off
    // follows the World's K again at once; springs with their own K keep it.
    const double ld_k = scroll_k->Value() / 1000.0;
    for (const auto& lo_spring : io_springs->NewEnum()) {
        lo_spring->uf_setK(ld_k);
    }
    if (lb_spring && io_springs->Item(lo_before.is_name) == lo_edited) {
        auto lo_command =
            std::make_unique<uo_springpropertiescommand>(*this, lo_before, uf_springstate(*this, *lo_edited));
        if (lo_command->uf_changed()) {
            docommand(lo_command.release());
        }
    }
}

} // namespace flumo
