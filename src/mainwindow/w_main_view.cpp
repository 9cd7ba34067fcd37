// View > Zoom In, Zoom Out, Actual Size, Fit World, and World > World Size:
// the glue between the menus and the canvas widget's view. Zoom and scroll
// are the widget's alone; the World's size is the World's (its file keeps
// it), shown by the widget.
#include "mainwindow/w_main.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include <memory>

#include "dialogs/frmWorldSize.h"
#include "platform/qt/uo_ask.h"
#include "platform/qt/uo_canvaswidget.h"
#include "worldfile/uo_worlddata.h"

namespace flumo {

// The dialog's upper limit and the World's must stay equal; changing one constant alone stops the
// build here.
static_assert(frmWorldSize::gi_largest == gi_largestworld);

// Appends to m_view and m_world, so both menus have to exist first. createphysicsview adds a
// separator when it finds m_view filled, which keeps these items apart from the bars' items if
// this runs before it.
void w_main::createview() {
    const auto lf_item = [this](QMenu* ao_menu, const char* as_name, const QString& as_text,
                                void (w_main::*af_handler)()) {
        QAction* lo_item = ao_menu->addAction(as_text);
        lo_item->setObjectName(QString::fromLatin1(as_name));
        connect(lo_item, &QAction::triggered, this, af_handler);
        return lo_item;
    };
    m_zoomin = lf_item(m_view, "m_zoomin", QStringLiteral("Zoom &In"), &w_main::m_zoomin_Click);
    // Ctrl++ is Ctrl+Shift+= on many keyboards; Ctrl+= needs no Shift.
    m_zoomin->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    m_zoomout = lf_item(m_view, "m_zoomout", QStringLiteral("Zoom &Out"), &w_main::m_zoomout_Click);
    m_zoomout->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    m_actualsize =
        lf_item(m_view, "m_actualsize", QStringLiteral("&Actual Size"), &w_main::m_actualsize_Click);
    m_actualsize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    m_fitworld = lf_item(m_view, "m_fitworld", QStringLiteral("&Fit World"), &w_main::m_fitworld_Click);
    for (QAction* lo_item : {m_zoomin, m_zoomout, m_actualsize}) {
        lo_item->setShortcutContext(Qt::WindowShortcut);
    }

    m_world->addSeparator();
    m_worldsize =
        lf_item(m_world, "m_worldsize", QStringLiteral("World &Size..."), &w_main::m_worldsize_Click);
}

void w_main::m_zoomin_Click() { pb_main->zoomsteps(1); }

void w_main::m_zoomout_Click() { pb_main->zoomsteps(-1); }

void w_main::m_actualsize_Click() { pb_main->setzoom(1.0); }

void w_main::m_fitworld_Click() { pb_main->setzoom(pb_main->uf_fitzoom(), QPointF(0, 0)); }

void w_main::m_worldsize_Click() {
    // One side of zero or less is enough to count as no fixed size, so 800 by 0 follows the window
    // too. The dialog then opens on the canvas's present size instead of on zeros.
    const bool lb_follow = io_world.ii_worldwidth <= 0 || io_world.ii_worldheight <= 0;
    const auto lo_dialog = std::make_unique<frmWorldSize>(
        this, lb_follow,
        lb_follow ? static_cast<std::int32_t>(io_canvas.Width()) : io_world.ii_worldwidth,
        lb_follow ? static_cast<std::int32_t>(io_canvas.Height()) : io_world.ii_worldheight);
    if (uf_ask().uf_exec(lo_dialog.get()) != QDialog::Accepted) {
        return;
    }
    // The dialog answers whether to follow, while setworldsize asks whether the size is fixed,
    // hence the negation.
    setworldsize(!lo_dialog->uf_follow(), lo_dialog->uf_width(), lo_dialog->uf_height());
}

// Following is kept as 0 by 0, whatever sides were passed. The comparison uses the sides as they
// would be stored, so a choice that comes out equal to the present size neither touches the canvas
// nor marks the World as unsaved.
void w_main::setworldsize(bool ab_fixed, std::int32_t ai_width, std::int32_t ai_height) {
    const std::int32_t li_width = ab_fixed ? uf_storedside(ai_width) : 0;
    const std::int32_t li_height = ab_fixed ? uf_storedside(ai_height) : 0;
    if (li_width == io_world.ii_worldwidth && li_height == io_world.ii_worldheight) {
        return;
    }
    io_world.ii_worldwidth = li_width;
    io_world.ii_worldheight = li_height;
    // Reads the two sides from io_world, so they have to be set before this call.
    applyworldsize();
    ib_saved = false;
}

// Hands the size in io_world to the canvas widget and leaves ib_saved alone; marking a change is
// left to setworldsize.
void w_main::applyworldsize() {
    const bool lb_fixed = io_world.ii_worldwidth > 0 && io_world.ii_worldheight > 0;
    pb_main->setworldsize(!lb_fixed, io_world.ii_worldwidth, io_world.ii_worldheight);
}

} // namespace flumo
