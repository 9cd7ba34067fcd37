// The Edit menu (undo and redo of the editing commands), the pop-up item
// "Remove Sprin&g" and the Delete key, and World > "&Reset" and "S&tep".
//
// Undo and redo are offered only while the World is paused: the loop holds
// no element across its dispatch, but a run moves every mass, and putting a
// shape back in the middle of one would mean nothing. Commands chosen during
// a run (from the pop-up menu) are kept all the same and can be undone once
// it stops.
//
// Reset goes back to the World's motion as the last Play found it (every
// mass's centre and velocity, every muscle's rest length, phase, direction
// and last reversing wall), as long as nothing has been edited since: the
// undo stack is marked clean when the run starts, so any command made after
// it, and not undone again, takes Reset away. A Step while there is no such
// start takes one, so that Reset undoes stepping too.
#include "mainwindow/w_main.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>

#include <cstdint>
#include <utility>

#include "mainwindow/uo_commands.h"
#include "platform/qt/uo_canvaswidget.h"

namespace flumo {

void w_main::createhistory() {
    io_history = std::make_unique<QUndoStack>();
    io_history->setObjectName(QStringLiteral("io_history"));

    m_edit = new QMenu(QStringLiteral("&Edit"), this);
    m_edit->setObjectName(QStringLiteral("m_edit"));
    menuBar()->insertMenu(m_world->menuAction(), m_edit);
    m_undo = m_edit->addAction(QStringLiteral("&Undo"));
    m_undo->setObjectName(QStringLiteral("m_undo"));
    m_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(m_undo, &QAction::triggered, this, &w_main::m_undo_Click);
    m_redo = m_edit->addAction(QStringLiteral("&Redo"));
    m_redo->setObjectName(QStringLiteral("m_redo"));
    m_redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(m_redo, &QAction::triggered, this, &w_main::m_redo_Click);

    m_world->addSeparator();
    m_reset = m_world->addAction(QStringLiteral("&Reset"));
    m_reset->setObjectName(QStringLiteral("m_reset"));
    m_reset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(m_reset, &QAction::triggered, this, &w_main::m_reset_Click);
    m_step = m_world->addAction(QStringLiteral("S&tep"));
    m_step->setObjectName(QStringLiteral("m_step"));
    m_step->setShortcut(QKeySequence(Qt::Key_Period));
    connect(m_step, &QAction::triggered, this, &w_main::m_step_Click);

    // "Remove Sprin&g" stands right after "&Remove Mass". The right-button
    // release enables "Spring &Properties..." exactly when a spring is
    // selected, which is when a spring can be removed too.
    m_removespring = new QAction(QStringLiteral("Remove Sprin&g"), m_action);
    m_removespring->setObjectName(QStringLiteral("m_removespring"));
    const QList<QAction*> la_items = m_action->actions();
    const qsizetype li_after = la_items.indexOf(m_removemass) + 1;
    m_action->insertAction(li_after < la_items.size() ? la_items[li_after] : nullptr,
                           m_removespring);
    connect(m_removespring, &QAction::triggered, this, &w_main::m_removespring_Click);
    m_removespring->setEnabled(m_springproperties->isEnabled());
    connect(m_springproperties, &QAction::changed, m_removespring,
            [this] { m_removespring->setEnabled(m_springproperties->isEnabled()); });

    m_delete = new QAction(QStringLiteral("Delete"), pb_main);
    m_delete->setObjectName(QStringLiteral("m_delete"));
    m_delete->setShortcut(QKeySequence(Qt::Key_Delete));
    m_delete->setShortcutContext(Qt::WidgetShortcut);
    pb_main->addAction(m_delete);
    connect(m_delete, &QAction::triggered, this, &w_main::deleteselection);

    // Runs after the window's own press handler, which has selected and
    // started the drag by then.
    connect(pb_main, &uo_canvaswidget::MouseDown, this, [this] { dragstarts(); });

    connect(io_history.get(), &QUndoStack::indexChanged, this, [this] { updatehistory(); });
    connect(io_history.get(), &QUndoStack::cleanChanged, this, [this] { updatehistory(); });
    // Step is offered where Play is: a World with a mass.
    connect(m_play, &QAction::changed, this, [this] { updatehistory(); });
    updatehistory();
}

void w_main::clearhistory() {
    io_history->clear();
    io_runstart.reset();
    io_dragrecord.reset();
    updatehistory();
}

void w_main::docommand(QUndoCommand* ao_command) { io_history->push(ao_command); }

void w_main::updatehistory() {
    if (!io_history) {
        return;
    }
    const bool lb_idle = !ib_running;
    const auto lf_text = [](const QString& as_verb, const QString& as_command) {
        return as_command.isEmpty() ? as_verb : as_verb + QLatin1Char(' ') + as_command;
    };
    m_undo->setText(lf_text(QStringLiteral("&Undo"), io_history->undoText()));
    m_redo->setText(lf_text(QStringLiteral("&Redo"), io_history->redoText()));
    m_undo->setEnabled(lb_idle && io_history->canUndo());
    m_redo->setEnabled(lb_idle && io_history->canRedo());
    m_reset->setEnabled(lb_idle && io_runstart && io_history->isClean());
    m_step->setEnabled(lb_idle && m_play->isEnabled());
}

void w_main::historyplay() {
    // A drag that outlives the start of a run is part of the run.
    io_dragrecord.reset();
    io_runstart = std::make_shared<const uo_worldmotion>(uf_worldmotion(*this));
    io_history->setClean();
}

namespace {

// A drag still in progress ends before the World changes under it, as if
// the button had been released there.
void enddrag(w_main& ao_main) {
    if (!ao_main.ib_dragging) {
        return;
    }
    if (const auto lo_mass =
            ao_main.is_seltype == "mass" ? ao_main.io_masses->Item(ao_main.is_selname) : nullptr) {
        lo_mass->uf_setvel(0, 0);
    }
    ao_main.ib_dragging = false;
    ao_main.dragends();
}

} // namespace

void w_main::m_undo_Click() {
    if (ib_running || !io_history->canUndo()) {
        return;
    }
    enddrag(*this);
    io_history->undo();
}

void w_main::m_redo_Click() {
    if (ib_running || !io_history->canRedo()) {
        return;
    }
    enddrag(*this);
    io_history->redo();
}

void w_main::m_reset_Click() {
    if (ib_running || !io_runstart || !io_history->isClean()) {
        return;
    }
    enddrag(*this);
    docommand(new uo_resetcommand(*this, io_runstart));
}

void w_main::m_step_Click() {
    if (ib_running || !m_play->isEnabled()) {
        return;
    }
    if (!io_runstart || !io_history->isClean()) {
        historyplay();
    }
    // A mass held at the pointer stays held, as in a run; its drag is now
    // part of the stepping, not an edit.
    io_dragrecord.reset();
    // One pass of the loop's body, as the first step of a run takes it.
    std::int16_t li_code = 0;
    StepWorld(li_code);
    DrawWorld();
    ib_saved = false;
    updatehistory();
}

void w_main::m_removespring_Click() {
    if (is_seltype != "spring") {
        return;
    }
    docommand(new uo_removespringcommand(*this, is_selname));
}

void w_main::deleteselection() {
    if (is_seltype == "mass") {
        enddrag(*this);
        docommand(new uo_removemasscommand(*this, is_selname));
    } else if (is_seltype == "spring") {
        docommand(new uo_removespringcommand(*this, is_selname));
    }
}

void w_main::dragstarts() {
    io_dragrecord.reset();
    if (!ib_dragging || ib_running || is_seltype != "mass") {
        return;
    }
    if (const auto lo_mass = io_masses->Item(is_selname)) {
        io_dragrecord = uf_dragstate(*this, *lo_mass);
    }
}

void w_main::dragends() {
    if (!io_dragrecord) {
        return;
    }
    uo_dragstart lo_start = std::move(*io_dragrecord);
    io_dragrecord.reset();
    const auto lo_mass = io_masses->uf_at(lo_start.io_mass.ii_place);
    if (ib_running || !lo_mass) {
        return;
    }
    uo_dragstart lo_after = uf_dragstate(*this, *lo_mass);
    // A click on a mass, or a drag back to the very point it began at with
    // no spring's length changed, changes nothing worth a command (letting
    // go at rest zeroes the velocity, as any release of a held mass does).
    const uo_motion& lo_before = lo_start.io_mass;
    bool lb_changed = lo_after.io_mass.id_x != lo_before.id_x ||
                      lo_after.io_mass.id_y != lo_before.id_y ||
                      lo_after.io_springs.size() != lo_start.io_springs.size();
    for (std::size_t li = 0; !lb_changed && li < lo_after.io_springs.size(); ++li) {
        const uo_lengths& lo_now = lo_after.io_springs[li];
        const uo_lengths& lo_then = lo_start.io_springs[li];
        lb_changed = lo_now.id_freelength != lo_then.id_freelength ||
                     lo_now.id_startlength != lo_then.id_startlength;
    }
    if (!lb_changed) {
        return;
    }
    docommand(new uo_dragcommand(*this, std::move(lo_start), std::move(lo_after)));
}

} // namespace flumo
