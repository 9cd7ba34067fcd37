// Selection and mouse editing on the canvas: the hit test, dragging a mass
// with the left button, and the right-button pop-up menu, which Shift+F10
// and the Menu key open too. Pointer positions arrive in twips (the canvas
// widget converts them once). Every handler may run between two steps of a
// running World, so nothing here keeps an element across a call that could
// delete it: elements are looked up by key each time.
#include "mainwindow/w_main.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeySequence>
#include <QMenu>
#include <QPoint>
#include <QPointF>

#include <cmath>
#include <cstdint>
#include <string>

#include "dialogs/dialoglayout.h"
#include "platform/qt/uo_ask.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/twips.h"

namespace flumo {

namespace {

constexpr int gi_leftbutton = 1;
constexpr int gi_rightbutton = 2;

// The whole twip at or below a pointer coordinate. Held wide: a full-screen
// canvas on a wide display is more than 32767 twips across. Values no screen
// comes near (and NaN) are pinned to +-2^53, where every whole number is
// still exact as a double for the spring's hit test.
std::int64_t uf_floortwips(float ad_value) {
    constexpr double ld_limit = 9007199254740992.0; // 2^53
    const double ld_floor = std::floor(static_cast<double>(ad_value));
    if (!(ld_floor > -ld_limit)) {
        return ad_value > 0 ? static_cast<std::int64_t>(ld_limit)
                            : -static_cast<std::int64_t>(ld_limit);
    }
    if (ld_floor > ld_limit) {
        return static_cast<std::int64_t>(ld_limit);
    }
    return static_cast<std::int64_t>(ld_floor);
}

} // namespace

void w_main::SelectAt(float ad_x, float ad_y) {
    (void)uf_selectwalk(ad_x, ad_y, -1);
}

void w_main::clearselection() {
    if (is_seltype == "mass") {
        if (const auto lo_mass = io_masses->Item(is_selname)) {
            lo_mass->uf_unselect();
        }
    } else if (is_seltype == "spring") {
        if (const auto lo_spring = io_springs->Item(is_selname)) {
            lo_spring->uf_unselect();
        }
    }
    is_seltype.clear();
    is_selname.clear();
}

std::int64_t w_main::uf_selectwalk(float ad_x, float ad_y, std::int32_t ai_springs) {
    clearselection();
    std::int64_t li_tests = 0;
    const std::int64_t li_x = uf_floortwips(ad_x);
    const std::int64_t li_y = uf_floortwips(ad_y);
    for (const auto& lo_mass : io_masses->NewEnum()) {
        ++li_tests;
        if (lo_mass->uf_within(li_x, li_y)) {
            is_seltype = "mass";
            is_selname = lo_mass->Name();
            lo_mass->uf_select();
            return li_tests;
        }
    }
    std::int32_t li_left = ai_springs;
    for (const auto& lo_spring : io_springs->NewEnum()) {
        if (ai_springs >= 0 && li_left-- <= 0) {
            break;
        }
        ++li_tests;
        if (lo_spring->uf_within(static_cast<double>(li_x), static_cast<double>(li_y))) {
            is_seltype = "spring";
            is_selname = lo_spring->Name();
            lo_spring->uf_select();
            break;
        }
    }
    return li_tests;
}

void w_main::pb_main_MouseDown(int ai_button, int ai_shift, double ad_x, double ad_y) {
    if (uf_gesturedown(ai_button, ai_shift, ad_x, ad_y)) {
        return; // w_main_gestures.cpp
    }
    if (ai_button != gi_leftbutton) {
        return;
    }
    SelectAt(static_cast<float>(ad_x), static_cast<float>(ad_y));
    if (is_seltype == "mass") {
        id_mousex = ad_x;
        id_mousey = ad_y;
        ib_dragging = true;
    }
}

void w_main::pb_main_MouseMove(int ai_button, int ai_shift, double ad_x, double ad_y) {
    if (uf_gesturemove(ai_button, ai_shift, ad_x, ad_y)) {
        return;
    }
    if (!ib_dragging) {
        return;
    }
    id_mousex = ad_x;
    id_mousey = ad_y;
    const auto lo_mass = is_seltype == "mass" ? io_masses->Item(is_selname) : nullptr;
    if (!lo_mass) {
        // The held mass is gone (the World was cleared under the drag).
        ib_dragging = false;
        return;
    }
    double ld_oldx = 0, ld_oldy = 0;
    lo_mass->uf_getpos(ld_oldx, ld_oldy);
    lo_mass->uf_setpos(ad_x, ad_y);
    lo_mass->uf_setvel(0, 0);
    double ld_newx = 0, ld_newy = 0;
    lo_mass->uf_getpos(ld_newx, ld_newy);
    if (ld_newx != ld_oldx || ld_newy != ld_oldy) {
        // A World reshaped by hand is a changed World.
        ib_saved = false;
    }
    // While paused the attached springs take the dragged shape as their rest
    // shape; while running they stretch and pull on the rest of the World.
    // Only the mass's own springs are visited: a move costs what the mass
    // is joined to, not the size of the World.
    for (const auto& lo_spring : io_springs->uf_springsof(*lo_mass)) {
        lo_spring->drawspring();
        if (!ib_running) {
            lo_spring->uf_calclen(true);
        }
    }
}

void w_main::pb_main_MouseUp(int ai_button, int ai_shift, double ad_x, double ad_y) {
    (void)uf_gestureup(ai_button, ai_shift, ad_x, ad_y);
    if (ib_dragging) {
        // Let go at rest: no velocity is taken from the pointer's motion.
        if (const auto lo_mass = is_seltype == "mass" ? io_masses->Item(is_selname) : nullptr) {
            lo_mass->uf_setvel(0, 0);
        }
        ib_dragging = false;
        dragends(); // one undoable command per drag that moved the mass
    }
    if (ai_button == gi_leftbutton) {
        is_selname2.clear();
        return;
    }
    if (ai_button != gi_rightbutton) {
        return;
    }

    // The mass selected before this click is the other end of a spring that
    // "Add &Spring" would make.
    if (is_seltype == "mass") {
        is_selname2 = is_selname;
    } else {
        is_selname2.clear();
    }
    SelectAt(static_cast<float>(ad_x), static_cast<float>(ad_y));
    id_mousex = ad_x;
    id_mousey = ad_y;

    const bool lb_mass = is_seltype == "mass";
    m_addmass->setEnabled(true);
    m_addfixedmass->setEnabled(true);
    m_removemass->setEnabled(lb_mass);
    m_addspring->setEnabled(lb_mass && !is_selname2.empty() && is_selname2 != is_selname &&
                            io_masses->Count() > 1);
    m_springproperties->setEnabled(is_seltype == "spring");

    // Where the pointer is on the canvas at its present zoom and scroll.
    const QPointF lo_at = pb_main->uf_pixelat(ad_x, ad_y);
    const QPoint lo_pixel(static_cast<int>(uf_round(lo_at.x())), static_cast<int>(uf_round(lo_at.y())));
    // Returns when the menu has closed, after the chosen command ran.
    uf_ask().popup(m_action, pb_main->mapToGlobal(lo_pixel));
    // Every right-button release counts as a change, chosen or dismissed.
    ib_saved = false;
}

void w_main::createpopupkey() {
    // The canvas's one pop-up menu is the Action menu: the right button's
    // release and these keys open it, and no toolkit context menu (the
    // window's own list of its bars) comes up over the canvas as well.
    pb_main->setContextMenuPolicy(Qt::PreventContextMenu);
    io_popupkey = new QAction(this);
    io_popupkey->setObjectName(QStringLiteral("io_popupkey"));
    io_popupkey->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)});
    io_popupkey->setShortcutContext(Qt::WindowShortcut);
    addAction(io_popupkey);
    connect(io_popupkey, &QAction::triggered, this, &w_main::popupfromkeyboard);
}

QPointF w_main::uf_popuppoint() const {
    const QPoint lo_pointer = QCursor::pos();
    const QPoint lo_local = pb_main->mapFromGlobal(lo_pointer);
    if (pb_main->isVisible() && pb_main->rect().contains(lo_local) &&
        QApplication::widgetAt(lo_pointer) == pb_main) {
        return {lo_local.x() * uf_twipsperpixelx(), lo_local.y() * uf_twipsperpixely()};
    }
    if (is_seltype == "mass") {
        if (const auto lo_mass = io_masses->Item(is_selname)) {
            return {lo_mass->id_x, lo_mass->id_y};
        }
    } else if (is_seltype == "spring") {
        // Its middle hits it, unless a mass lies there.
        if (const auto lo_spring = io_springs->Item(is_selname)) {
            std::string ls_mass1, ls_mass2;
            lo_spring->uf_getmasses(ls_mass1, ls_mass2);
            const auto lo_mass1 = io_masses->Item(ls_mass1);
            const auto lo_mass2 = io_masses->Item(ls_mass2);
            if (lo_mass1 && lo_mass2) {
                return {(lo_mass1->id_x + lo_mass2->id_x) / 2, (lo_mass1->id_y + lo_mass2->id_y) / 2};
            }
        }
    }
    return {io_canvas.Width() / 2.0, io_canvas.Height() / 2.0};
}

void w_main::popupfromkeyboard() {
    const QPointF lo_point = uf_popuppoint();
    pb_main_MouseUp(gi_rightbutton, 0, lo_point.x(), lo_point.y());
}

void w_main::pb_main_DblClick() {
    if (ib_fullscreen) {
        LeaveFullScreen();
    }
}

void w_main::pb_main_KeyPress(int ai_keyascii) {
    if (ai_keyascii == 27 && ib_fullscreen) {
        LeaveFullScreen();
    }
}

} // namespace flumo
