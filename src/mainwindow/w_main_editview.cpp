// The View menu's editing aids: the grid (Snap to Grid, Show Grid, its
// spacing, kept between runs) and Show Muscles, which gives muscles and
// fixed masses colours of their own on the canvas itself, so that exported
// pictures show them too. Off, as every window starts, nothing here touches
// the canvas: the masses and springs keep the colours they give themselves.
#include "mainwindow/w_main.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QSettings>

#include <cstdint>

#include "mainwindow/uo_commands.h"
#include "platform/qt/uo_ask.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_settings.h"

namespace flumo {

namespace {

// Show Muscles: muscles' lines and the fill of fixed masses.
constexpr uo_rgb gc_muscle{150, 0, 200};
constexpr uo_rgb gc_fixedmark = gc_white; // a fixed mass shows as a ring
constexpr std::int16_t gi_musclewidth = 2;  // pixels

const QString gs_gridkey = QStringLiteral("editing/gridspacing");

QSettings uf_store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromLatin1(uo_settings::gs_organisation),
                     QString::fromLatin1(uo_settings::gs_application));
}

} // namespace

void w_main::createeditview() {
    const auto lf_item = [this](QMenu* ao_menu, const char* as_name, const QString& as_text,
                                auto af_handler) {
        QAction* lo_item = ao_menu->addAction(as_text);
        lo_item->setObjectName(QString::fromLatin1(as_name));
        connect(lo_item, &QAction::triggered, this, af_handler);
        return lo_item;
    };
    // Letters apart from those of the View menu's other items (G is Graphs').
    m_snapgrid = lf_item(m_view, "m_snapgrid", QStringLiteral("&Snap to Grid"),
                         [this](bool ab_on) { io_grid.ib_snap = ab_on; });
    m_snapgrid->setCheckable(true);
    m_showgrid = lf_item(m_view, "m_showgrid", QStringLiteral("Show Gri&d"), [this](bool ab_on) {
        io_grid.ib_show = ab_on;
        setshowmuscles(ib_showmuscles); // adds the layer under the World
        pb_main->update();
    });
    m_showgrid->setCheckable(true);
    m_gridspacing = lf_item(m_view, "m_gridspacing", QStringLiteral("Grid S&pacing..."),
                            [this] { m_gridspacing_Click(); });
    m_view->addSeparator();
    m_showmusclesitem = lf_item(m_view, "m_showmuscles", QStringLiteral("Show &Muscles"),
                                [this](bool ab_on) { setshowmuscles(ab_on); });
    m_showmusclesitem->setCheckable(true);
    io_grid.ii_spacing =
        uo_grid::uf_spacing(uf_store().value(gs_gridkey, uo_grid::gi_default).toLongLong());
}

void w_main::m_gridspacing_Click() {
    QInputDialog lo_dialog(this);
    lo_dialog.setObjectName(QStringLiteral("frmGridSpacing"));
    lo_dialog.setWindowTitle(QStringLiteral("Grid Spacing"));
    lo_dialog.setLabelText(QStringLiteral("Distance between grid points (twips):"));
    lo_dialog.setInputMode(QInputDialog::IntInput);
    lo_dialog.setIntRange(uo_grid::gi_least, uo_grid::gi_most);
    lo_dialog.setIntStep(15);
    lo_dialog.setIntValue(io_grid.ii_spacing);
    if (uf_ask().uf_exec(&lo_dialog) != QDialog::Accepted) {
        return;
    }
    io_grid.ii_spacing = uo_grid::uf_spacing(lo_dialog.intValue());
    uf_store().setValue(gs_gridkey, io_grid.ii_spacing);
    pb_main->update();
}

void w_main::setshowmuscles(bool ab_show) {
    if ((ab_show || io_grid.ib_show) && !ib_layersbehind) {
        // Added only once wanted, so that the canvas paints as it always did
        // until then.
        ib_layersbehind = true;
        pb_main->addlayer(uo_canvaswidget::ge_layer::behind,
                          [this](QPainter& ao_painter) { painteditingbehind(ao_painter); });
    }
    const bool lb_was = ib_showmuscles;
    ib_showmuscles = ab_show;
    if (m_showmusclesitem && m_showmusclesitem->isChecked() != ab_show) {
        m_showmusclesitem->setChecked(ab_show);
    }
    if (ab_show) {
        showkinds();
    } else if (lb_was) {
        // Back to the colours the masses and springs give themselves.
        for (const auto& lo_spring : io_springs->NewEnum()) {
            const std::int32_t li_line = lo_spring->uf_line();
            if (li_line != uo_canvas::gi_none && io_canvas.uf_line(li_line).ii_width != 1) {
                io_canvas.setlinestyle(li_line, 1, io_canvas.uf_line(li_line).ib_visible);
            }
            if (lo_spring->uf_ismuscle()) {
                lo_spring->uf_unselect();
            }
        }
        for (const auto& lo_mass : io_masses->NewEnum()) {
            if (lo_mass->uf_isfixed()) {
                lo_mass->uf_unselect();
            }
        }
        setselection(*this, uf_selection(*this));
    }
}

void w_main::showkinds(bool ab_keepselection) {
    if (!ib_showmuscles) {
        return;
    }
    // Every paint comes here: the walks hold no handles, and only what
    // differs is set.
    const uo_spring* lo_selspring = nullptr;
    const uo_mass* lo_selmass = nullptr;
    if (ab_keepselection && is_seltype == "spring") {
        lo_selspring = io_springs->Item(is_selname).get();
    } else if (ab_keepselection && is_seltype == "mass") {
        lo_selmass = io_masses->Item(is_selname).get();
    }
    io_springs->uf_each([&](const uo_spring& ao_spring) {
        const std::int32_t li_line = ao_spring.uf_line();
        if (li_line == uo_canvas::gi_none) {
            return;
        }
        const uo_line& lo_line = io_canvas.uf_line(li_line);
        const std::int16_t li_width = ao_spring.uf_ismuscle() ? gi_musclewidth : 1;
        if (lo_line.ii_width != li_width) {
            io_canvas.setlinestyle(li_line, li_width, lo_line.ib_visible);
        }
        const uo_rgb lo_colour = ao_spring.uf_ismuscle() ? gc_muscle : gc_black;
        if (&ao_spring != lo_selspring && !(lo_line.io_colour == lo_colour)) {
            io_canvas.setlinecolour(li_line, lo_colour);
        }
    });
    io_masses->uf_each([&](const uo_mass& ao_mass) {
        const std::int32_t li_shape = ao_mass.uf_shape();
        if (ao_mass.uf_isfixed() && li_shape != uo_canvas::gi_none && &ao_mass != lo_selmass &&
            !(io_canvas.uf_circle(li_shape).io_fill == gc_fixedmark)) {
            io_canvas.setcirclefill(li_shape, gc_fixedmark);
        }
    });
}

} // namespace flumo
