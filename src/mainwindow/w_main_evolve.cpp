// World > "E&volve Muscles...": the settings dialog, then the search's own
// window over a copy of the World as it stands; Apply there comes back here
// as one command on the history.

#include <QAction>
#include <QDialog>
#include <QMenu>

#include "evolve/uo_trial.h"
#include "mainwindow/uo_evolvecommand.h"
#include "mainwindow/w_evolvedialog.h"
#include "mainwindow/w_evolveprogress.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_ask.h"

namespace flumo {

void w_main::createevolve() {
    m_world->addSeparator();
    m_evolve = m_world->addAction(QStringLiteral("E&volve Muscles..."));
    m_evolve->setObjectName(QStringLiteral("m_evolve"));
    connect(m_evolve, &QAction::triggered, this, [this] { m_evolve_Click(); });
    // Runs start and stop with Play's enabled state; muscles come and go
    // through the history; a World replaced clears it.
    connect(m_play, &QAction::changed, this, [this] { updateevolve(); });
    connect(io_history.get(), &QUndoStack::indexChanged, this, [this] { updateevolve(); });
    connect(m_world, &QMenu::aboutToShow, this, [this] { updateevolve(); });
    updateevolve();
}

bool w_main::uf_hasmuscle() const {
    bool lb_any = false;
    io_springs->uf_each(
        [&lb_any](const uo_spring& ao_spring) { lb_any = lb_any || ao_spring.uf_ismuscle(); });
    return lb_any;
}

void w_main::updateevolve() {
    // Not while the window goes: the history and the collections go first.
    if (!m_evolve || !io_history || !io_springs) {
        return;
    }
    m_evolve->setEnabled(!ib_running && uf_hasmuscle() && !(io_evolve && io_evolve->uf_running()));
}

void w_main::m_evolve_Click() {
    updateevolve();
    if (!m_evolve->isEnabled()) {
        return;
    }
    w_evolvedialog lo_dialog(this);
    if (uf_ask().uf_exec(&lo_dialog) != QDialog::Accepted) {
        return;
    }
    if (io_evolve) {
        io_evolve->close();
    }
    // A copy of the World as it stands, within the walls the canvas has now.
    auto lo_base = std::make_shared<const uo_trialbase>(uf_trialbase(io_world));
    // The window deletes itself on closing, and io_evolve forgets it; the
    // item is brought up to date the next time the World menu opens.
    io_evolve = new w_evolveprogress(*this, std::move(lo_base), lo_dialog.uf_settings());
    connect(io_evolve, &w_evolveprogress::searchended, this, [this] { updateevolve(); });
    io_evolve->show();
    updateevolve();
}

void w_main::applyevolve(const uo_trialbase& ao_base, const std::vector<double>& aa_phases) {
    std::vector<uo_evolvecommand::uo_phase> la_phases;
    const std::vector<double> la_before = uf_phases(ao_base);
    for (std::size_t li = 0; li < ao_base.ia_muscles.size() && li < aa_phases.size(); ++li) {
        const auto& lo_record =
            std::get<uo_springrecord>(ao_base.io_data.io_records[ao_base.ia_muscles[li]]);
        la_phases.push_back({lo_record.is_name, la_before[li], aa_phases[li]});
    }
    docommand(new uo_evolvecommand(*this, std::move(la_phases)));
}

} // namespace flumo
