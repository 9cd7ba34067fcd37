// The Edit menu's commands on a selection (Cut, Copy, Paste, Duplicate,
// Delete, Mirror, Make Muscles, Make Springs, Set Phase, Select All), the
// pop-up menu's share of them while a selection of many exists, the
// clipboard's World files. The View menu's items are in w_main_editview.cpp.
//
// With nothing of this in use (no selection of many, grid and Show Muscles
// off) the window behaves as it did without it: the canvas's Delete key and
// the pop-up's "Add &Mass" items run what they always ran.
#include "mainwindow/w_main.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "editing/uo_fragment.h"
#include "mainwindow/uo_commands.h"
#include "mainwindow/uo_editcommands.h"
#include "platform/qt/uo_ask.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/twips.h"

namespace flumo {

namespace {

std::vector<std::string> uf_keys(const auto& ao_elements) {
    std::vector<std::string> ls_keys;
    ls_keys.reserve(ao_elements.size());
    for (const auto& lo_element : ao_elements) {
        ls_keys.push_back(lo_element->Name());
    }
    return ls_keys;
}

} // namespace

void w_main::createediting() {
    const auto lf_item = [this](QMenu* ao_menu, const char* as_name, const QString& as_text,
                                auto af_handler) {
        auto* lo_item = new QAction(as_text, this);
        lo_item->setObjectName(QString::fromLatin1(as_name));
        if (ao_menu) {
            ao_menu->addAction(lo_item);
        }
        connect(lo_item, &QAction::triggered, this, af_handler);
        return lo_item;
    };
    m_edit->addSeparator();
    m_cut = lf_item(m_edit, "m_cut", QStringLiteral("Cu&t"), [this] { m_cut_Click(); });
    m_cut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    m_copy = lf_item(m_edit, "m_copy", QStringLiteral("&Copy"), [this] { m_copy_Click(); });
    m_copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    m_paste = lf_item(m_edit, "m_paste", QStringLiteral("&Paste"), [this] { m_paste_Click(); });
    m_paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    m_duplicate = lf_item(m_edit, "m_duplicate", QStringLiteral("Dup&licate"),
                          [this] { m_duplicate_Click(); });
    m_duplicate->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    m_deletepicked = lf_item(m_edit, "m_deletepicked", QStringLiteral("&Delete"),
                             [this] { m_deletepicked_Click(); });
    m_edit->addSeparator();
    m_mirrorh = lf_item(m_edit, "m_mirrorh", QStringLiteral("Mirror Hori&zontally"),
                        [this] { m_mirror_Click(true); });
    m_mirrorv = lf_item(m_edit, "m_mirrorv", QStringLiteral("Mirror &Vertically"),
                        [this] { m_mirror_Click(false); });
    m_makemuscles = lf_item(m_edit, "m_makemuscles", QStringLiteral("Ma&ke Muscles"),
                            [this] { m_makemuscles_Click(true); });
    m_makesprings = lf_item(m_edit, "m_makesprings", QStringLiteral("Make Spri&ngs"),
                            [this] { m_makemuscles_Click(false); });
    m_setphase = lf_item(m_edit, "m_setphase", QStringLiteral("S&et Phase..."),
                         [this] { m_setphase_Click(); });
    m_edit->addSeparator();
    m_selectall = lf_item(m_edit, "m_selectall", QStringLiteral("Select &All"),
                          [this] { m_selectall_Click(); });
    m_selectall->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));

    // The pop-up's share: shown after its own items while a selection of
    // many exists; its Paste puts the copy at the right-click point. The
    // captions' letters differ from those of the pop-up's own items.
    m_pastehere = lf_item(nullptr, "m_pastehere", QStringLiteral("Paste &Here"),
                          [this] { m_pastehere_Click(); });
    auto* lo_dash = new QAction(this);
    lo_dash->setSeparator(true);
    io_popupitems = {lo_dash,   m_cut,       m_copy,        m_pastehere, m_duplicate,
                     m_deletepicked, m_mirrorh, m_mirrorv, m_makemuscles, m_makesprings,
                     m_setphase, m_selectall};

    createeditview();

    // The canvas's Delete key removes the selection of many when there is
    // one, else the single selection as before. "Add &Mass" and "Add &Fixed
    // Mass" put the mass on the grid while snapping.
    disconnect(m_delete, &QAction::triggered, this, &w_main::deleteselection);
    connect(m_delete, &QAction::triggered, this, [this] { m_deletepicked_Click(); });
    for (QAction* lo_add : {m_addmass, m_addfixedmass}) {
        const bool lb_fixed = lo_add == m_addfixedmass;
        disconnect(lo_add, &QAction::triggered, this,
                   lb_fixed ? &w_main::m_addfixedmass_Click : &w_main::m_addmass_Click);
        connect(lo_add, &QAction::triggered, this, [this, lb_fixed] {
            if (!io_grid.ib_snap) {
                lb_fixed ? m_addfixedmass_Click() : m_addmass_Click();
                return;
            }
            docommand(new uo_addmasscommand(*this, io_grid.uf_snap(id_mousex),
                                            io_grid.uf_snap(id_mousey), lb_fixed));
        });
    }

    // Undo and Redo pressed while a selection is being moved take the move
    // as done first, as they do for one dragged mass.
    for (QAction* lo_item : {m_undo, m_redo}) {
        const bool lb_undo = lo_item == m_undo;
        disconnect(lo_item, &QAction::triggered, this,
                   lb_undo ? &w_main::m_undo_Click : &w_main::m_redo_Click);
        connect(lo_item, &QAction::triggered, this, [this, lb_undo] {
            if (ie_gesture == ge_gesture::groupmove) {
                (void)uf_gestureup(1, 0, id_gesturex, id_gesturey);
            } else if (ie_gesture != ge_gesture::none) {
                ie_gesture = ge_gesture::none;
                pb_main->update();
            }
            lb_undo ? m_undo_Click() : m_redo_Click();
        });
    }

    pb_main->addlayer(uo_canvaswidget::ge_layer::above,
                      [this](QPainter& ao_painter) { painteditingover(ao_painter); });
    // The enabled states follow the selections: whatever changes them is
    // followed by a paint, a mouse release or a command, and the menu looks
    // again as it opens.
    connect(m_edit, &QMenu::aboutToShow, this, [this] {
        ib_editmenuopen = true;
        updateediting();
    });
    // The menu hides before its item runs: the item still sees it open.
    connect(m_edit, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, [this] { ib_editmenuopen = false; }); });
    // After the window's own handlers: the single selection may have changed.
    connect(pb_main, &uo_canvaswidget::MouseDown, this, [this] { showkinds(); });
    connect(pb_main, &uo_canvaswidget::MouseUp, this, [this] {
        showkinds();
        updateediting();
    });
    connect(pb_main, &uo_canvaswidget::KeyPress, this, [this](int ai_key) {
        if (ai_key == 27 && (!io_picked.uf_empty() || ie_gesture != ge_gesture::none)) {
            clearpicked();
        }
    });
    connect(io_history.get(), &QUndoStack::indexChanged, this, [this] {
        if (!pb_main || !io_masses || !io_springs) {
            return; // the window is going: the stack empties itself last
        }
        io_picked.prune(*io_masses, *io_springs);
        showkinds();
        updateediting();
        pb_main->update();
    });
    updateediting();
}

// ---- what is selected -----------------------------------------------------------

std::vector<std::shared_ptr<uo_mass>> w_main::uf_pickedmasses() const {
    if (!io_picked.uf_empty()) {
        return io_picked.uf_masses(*io_masses);
    }
    if (is_seltype == "mass") {
        if (auto lo_mass = io_masses->Item(is_selname)) {
            return {std::move(lo_mass)};
        }
    }
    return {};
}

std::vector<std::shared_ptr<uo_spring>> w_main::uf_pickedsprings() const {
    if (!io_picked.uf_empty()) {
        return io_picked.uf_springs(*io_springs);
    }
    if (is_seltype == "spring") {
        if (auto lo_spring = io_springs->Item(is_selname)) {
            return {std::move(lo_spring)};
        }
    }
    return {};
}

std::vector<std::shared_ptr<uo_mass>> w_main::uf_pickedshape() const {
    std::vector<std::shared_ptr<uo_mass>> lo_masses = uf_pickedmasses();
    // Marks by place, so that ends already there cost no search and the
    // list needs sorting only when an end was added.
    std::vector<std::uint8_t> la_in(io_masses->uf_places(), 0);
    for (const auto& lo_mass : lo_masses) {
        la_in[lo_mass->uf_place()] = 1;
    }
    bool lb_added = false;
    for (const auto& lo_spring : uf_pickedsprings()) {
        for (auto lo_end : {lo_spring->uf_mass1(), lo_spring->uf_mass2()}) {
            if (lo_end && !la_in[lo_end->uf_place()]) {
                la_in[lo_end->uf_place()] = 1;
                lo_masses.push_back(std::move(lo_end));
                lb_added = true;
            }
        }
    }
    if (lb_added) {
        std::sort(lo_masses.begin(), lo_masses.end(), [](const auto& ao_a, const auto& ao_b) {
            return ao_a->uf_place() < ao_b->uf_place();
        });
    }
    return lo_masses;
}

void w_main::updateediting() {
    if (!m_cut || !io_masses || !io_springs) { // inside ClearWorld the collections are gone
        return;
    }
    // Whether anything is selected: the first element found decides.
    bool lb_masses = false, lb_springs = false;
    if (!io_picked.uf_empty()) {
        lb_masses = io_picked.uf_anymass(*io_masses);
        lb_springs = io_picked.uf_anyspring(*io_springs);
    } else {
        lb_masses = is_seltype == "mass" && io_masses->Item(is_selname);
        lb_springs = is_seltype == "spring" && io_springs->Item(is_selname);
    }
    const bool lb_shape = lb_masses || lb_springs;
    for (QAction* lo_item : {m_cut, m_copy, m_duplicate, m_mirrorh, m_mirrorv}) {
        lo_item->setEnabled(lb_shape);
    }
    m_deletepicked->setEnabled(lb_shape);
    for (QAction* lo_item : {m_makemuscles, m_makesprings, m_setphase}) {
        lo_item->setEnabled(lb_springs);
    }
    // The pop-up carries them while a selection of many exists.
    const bool lb_popup = !io_picked.uf_empty();
    const bool lb_shown = m_action->actions().contains(m_cut);
    if (lb_popup && !lb_shown) {
        m_action->addActions(io_popupitems);
    } else if (!lb_popup && lb_shown) {
        for (QAction* lo_item : io_popupitems) {
            m_action->removeAction(lo_item);
        }
    }
}

// ---- the commands -----------------------------------------------------------------

void w_main::m_selectall_Click() {
    io_picked.selectall(*io_masses, *io_springs);
    updateediting();
    pb_main->update();
}

void w_main::m_deletepicked_Click() {
    if (io_picked.uf_empty()) {
        deleteselection(); // the single selection, as the Delete key always did
        return;
    }
    const auto lo_masses = uf_pickedmasses();
    const auto lo_springs = uf_pickedsprings();
    if (lo_masses.empty() && lo_springs.empty()) {
        io_picked.clear(); // only elements that are gone
        deleteselection();
        return;
    }
    docommand(new uo_removemanycommand(*this, QStringLiteral("Delete"), uf_keys(lo_masses),
                                       uf_keys(lo_springs)));
}

void w_main::m_cut_Click() {
    if (!uf_copy()) {
        return;
    }
    // Cut takes away what Delete would: the selected masses with their
    // springs, and the selected springs; a selected spring's masses were
    // copied with it but stay.
    docommand(new uo_removemanycommand(*this, QStringLiteral("Cut"), uf_keys(uf_pickedmasses()),
                                       uf_keys(uf_pickedsprings())));
}

void w_main::m_copy_Click() { (void)uf_copy(); }

bool w_main::uf_copy() {
    const auto lo_masses = uf_pickedshape();
    if (lo_masses.empty()) {
        return false;
    }
    auto lo_fragment = std::make_shared<uo_fragment>(uf_fragment(lo_masses, uf_pickedsprings()));
    std::string ls_text, ls_error;
    if (!uf_fragmenttext(*lo_fragment, io_world.uf_settings(), ls_text, ls_error)) {
        uf_ask().uf_message(this, QStringLiteral("The selection could not be copied: %1.")
                                      .arg(QString::fromStdString(ls_error)),
                            uf_errortitle(), ge_buttons::ok, false);
        return false;
    }
    const QByteArray lo_bytes = QByteArray::fromStdString(ls_text);
    auto* lo_data = new QMimeData;
    lo_data->setData(QString::fromLatin1(gs_worldmime), lo_bytes);
    lo_data->setText(QString::fromLatin1(lo_bytes));
    QGuiApplication::clipboard()->setMimeData(lo_data);
    io_copied = std::move(lo_fragment);
    is_copiedtext = std::move(ls_text);
    return true;
}

void w_main::m_paste_Click() {
    // At the pointer while it is over the canvas; from the menu (which may
    // lie over the canvas) or a key pressed elsewhere, beside the original.
    const QPoint lo_local = pb_main->mapFromGlobal(QCursor::pos());
    if (!ib_editmenuopen && pb_main->isVisible() && pb_main->rect().contains(lo_local)) {
        pasteat(true, lo_local.x() * uf_twipsperpixelx(), lo_local.y() * uf_twipsperpixely());
    } else {
        pasteat(false, 0, 0);
    }
}

void w_main::m_pastehere_Click() { pasteat(true, id_mousex, id_mousey); }

void w_main::pasteat(bool ab_at, double ad_x, double ad_y) {
    const QMimeData* lo_data = QGuiApplication::clipboard()->mimeData();
    QByteArray lo_bytes;
    if (lo_data && lo_data->hasFormat(QString::fromLatin1(gs_worldmime))) {
        lo_bytes = lo_data->data(QString::fromLatin1(gs_worldmime));
    } else if (lo_data && lo_data->hasText()) {
        lo_bytes = lo_data->text().toUtf8();
    }
    uo_fragment lo_fragment;
    if (io_copied && std::string_view(lo_bytes.constData(), static_cast<std::size_t>(lo_bytes.size())) ==
                         is_copiedtext) {
        lo_fragment = *io_copied; // own K included
    } else {
        std::string ls_error;
        if (lo_bytes.isEmpty()) {
            ls_error = "The clipboard holds no Flumo! World.";
        }
        if (!ls_error.empty() ||
            !uf_readfragment(std::string_view(lo_bytes.constData(), static_cast<std::size_t>(lo_bytes.size())),
                             lo_fragment, ls_error)) {
            uf_ask().uf_message(this, QString::fromStdString(ls_error), uf_errortitle(),
                                ge_buttons::ok, false);
            return;
        }
    }
    double ld_dx = io_grid.ii_spacing, ld_dy = io_grid.ii_spacing;
    if (ab_at) {
        double ld_cx = 0, ld_cy = 0;
        uf_fragmentcentre(lo_fragment, ld_cx, ld_cy);
        ld_dx = ad_x - ld_cx;
        ld_dy = ad_y - ld_cy;
    }
    // Snapping puts the first mass on a grid point; the rest keep their
    // places around it.
    const uo_massrecord& lo_first = lo_fragment.io_masses.front();
    ld_dx = io_grid.uf_snap(lo_first.id_x + ld_dx) - lo_first.id_x;
    ld_dy = io_grid.uf_snap(lo_first.id_y + ld_dy) - lo_first.id_y;
    docommand(new uo_addfragmentcommand(*this, QStringLiteral("Paste"), std::move(lo_fragment),
                                        ld_dx, ld_dy));
}

void w_main::m_duplicate_Click() {
    const auto lo_masses = uf_pickedshape();
    if (lo_masses.empty()) {
        return;
    }
    uo_fragment lo_fragment = uf_fragment(lo_masses, uf_pickedsprings());
    const double ld_step = io_grid.ii_spacing;
    docommand(new uo_addfragmentcommand(*this, QStringLiteral("Duplicate"), std::move(lo_fragment),
                                        ld_step, ld_step));
}

void w_main::m_mirror_Click(bool ab_horizontal) {
    const auto lo_masses = uf_pickedshape();
    if (lo_masses.empty()) {
        return;
    }
    // The box around the centres keeps its place.
    double ld_low = ab_horizontal ? lo_masses.front()->id_x : lo_masses.front()->id_y;
    double ld_high = ld_low;
    std::unordered_set<const uo_mass*> lo_inside;
    for (const auto& lo_mass : lo_masses) {
        const double ld_value = ab_horizontal ? lo_mass->id_x : lo_mass->id_y;
        ld_low = std::min(ld_low, ld_value);
        ld_high = std::max(ld_high, ld_value);
        lo_inside.insert(lo_mass.get());
    }
    const double ld_axis = (ld_low + ld_high) / 2;
    std::vector<std::shared_ptr<uo_spring>> lo_springs;
    for (const auto& lo_mass : lo_masses) {
        for (auto& lo_spring : io_springs->uf_springsof(*lo_mass)) {
            lo_springs.push_back(std::move(lo_spring));
        }
    }
    std::sort(lo_springs.begin(), lo_springs.end(),
              [](const auto& ao_a, const auto& ao_b) { return ao_a->uf_place() < ao_b->uf_place(); });
    lo_springs.erase(std::unique(lo_springs.begin(), lo_springs.end()), lo_springs.end());
    uo_shape lo_before = uf_shape(*this, lo_masses, lo_springs);

    for (const auto& lo_mass : lo_masses) {
        if (ab_horizontal) {
            lo_mass->id_x = uf_mirror(lo_mass->id_x, ld_axis);
            lo_mass->uf_setold(uf_mirror(lo_mass->id_oldx, ld_axis), lo_mass->id_oldy);
            lo_mass->id_velX = -lo_mass->id_velX;
        } else {
            lo_mass->id_y = uf_mirror(lo_mass->id_y, ld_axis);
            lo_mass->uf_setold(lo_mass->id_oldx, uf_mirror(lo_mass->id_oldy, ld_axis));
            lo_mass->id_velY = -lo_mass->id_velY;
        }
        placecircle(*this, *lo_mass);
    }
    for (const auto& lo_spring : lo_springs) {
        placeline(*this, *lo_spring);
        const bool lb_inside =
            lo_inside.count(lo_spring->uf_mass1().get()) && lo_inside.count(lo_spring->uf_mass2().get());
        if (lb_inside) {
            // Its length is kept; its swing is mirrored.
            if (lo_spring->uf_getphase() != 0) {
                lo_spring->uf_setphase(uf_mirrorphase(lo_spring->uf_getphase()),
                                       lo_spring->uf_ismuscle());
            }
        } else if (!ib_running) {
            // A spring to the rest of the World takes its new length, as a
            // paused drag leaves it.
            lo_spring->uf_calclen(true);
        }
    }
    docommand(new uo_reshapecommand(
        *this, ab_horizontal ? QStringLiteral("Mirror Horizontally") : QStringLiteral("Mirror Vertically"),
        std::move(lo_before), uf_shape(*this, lo_masses, lo_springs)));
}

void w_main::m_makemuscles_Click(bool ab_muscle) {
    std::vector<std::shared_ptr<uo_spring>> lo_springs;
    for (auto& lo_spring : uf_pickedsprings()) {
        if (lo_spring->uf_ismuscle() != ab_muscle) {
            lo_springs.push_back(std::move(lo_spring));
        }
    }
    if (lo_springs.empty()) {
        return;
    }
    uo_shape lo_before = uf_shape(*this, {}, lo_springs);
    for (const auto& lo_spring : lo_springs) {
        lo_spring->uf_setphase(lo_spring->uf_getphase(), ab_muscle);
    }
    docommand(new uo_reshapecommand(*this,
                                    ab_muscle ? QStringLiteral("Make Muscles") : QStringLiteral("Make Springs"),
                                    std::move(lo_before), uf_shape(*this, {}, lo_springs)));
}

void w_main::m_setphase_Click() {
    const auto lo_springs = uf_pickedsprings();
    if (lo_springs.empty()) {
        return;
    }
    QInputDialog lo_dialog(this);
    lo_dialog.setObjectName(QStringLiteral("frmSetPhase"));
    lo_dialog.setWindowTitle(QStringLiteral("Set Phase"));
    lo_dialog.setLabelText(QStringLiteral("Phase of the selected springs' swing (radians, 0 to 6.2832):"));
    lo_dialog.setInputMode(QInputDialog::DoubleInput);
    lo_dialog.setDoubleRange(0, 6.2832);
    lo_dialog.setDoubleDecimals(4);
    lo_dialog.setDoubleValue(lo_springs.front()->uf_getphase());
    if (uf_ask().uf_exec(&lo_dialog) != QDialog::Accepted) {
        return;
    }
    const double ld_phase = lo_dialog.doubleValue();
    uo_shape lo_before = uf_shape(*this, {}, lo_springs);
    bool lb_changed = false;
    for (const auto& lo_spring : lo_springs) {
        if (lo_spring->uf_getphase() != ld_phase) {
            lo_spring->uf_setphase(ld_phase, lo_spring->uf_ismuscle());
            lb_changed = true;
        }
    }
    if (lb_changed) {
        docommand(new uo_reshapecommand(*this, QStringLiteral("Set Phase"), std::move(lo_before),
                                        uf_shape(*this, {}, lo_springs)));
    }
}

} // namespace flumo
