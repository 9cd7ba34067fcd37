// The editing gestures on the canvas that come on top of the mouse editing
// of w_main_mouse.cpp, which asks these first:
//   Shift + left drag from a mass   a rubber band; released over another
//                                   mass it joins the two by a spring
//   Shift + left click              a mass or spring into or out of the
//                                   selection of many
//   left drag from empty canvas     a selection rectangle (with Shift it
//                                   adds to the selection)
//   left drag of a selected mass    moves the whole selection while paused
//   Esc                             the selection of many goes
// A press without Shift anywhere else leaves the selection of many and goes
// on as the canvas always did. The pictures of the gestures and of the
// selection of many are drawn over the World on screen only.
#include "mainwindow/w_main.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "mainwindow/uo_commands.h"
#include "mainwindow/uo_editcommands.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/twips.h"

namespace flumo {

namespace {

constexpr int gi_leftbutton = 1;
constexpr int gi_shiftkey = 1;

// The selection of many, on screen.
const QColor gc_picked(0, 120, 215);
const QColor gc_pickedspring(0, 120, 215, 110);
const QColor gc_target(0, 170, 60);

// The floored whole twips SelectAt tests with.
double uf_floored(double ad_value) {
    return std::floor(static_cast<double>(static_cast<float>(ad_value)));
}

} // namespace

std::shared_ptr<uo_mass> w_main::uf_massat(double ad_x, double ad_y) const {
    const double ld_x = uf_floored(ad_x), ld_y = uf_floored(ad_y);
    if (!std::isfinite(ld_x) || !std::isfinite(ld_y) || std::fabs(ld_x) > 9e15 ||
        std::fabs(ld_y) > 9e15) {
        return nullptr;
    }
    for (const auto& lo_mass : io_masses->NewEnum()) {
        if (lo_mass->uf_within(static_cast<std::int64_t>(ld_x), static_cast<std::int64_t>(ld_y))) {
            return lo_mass;
        }
    }
    return nullptr;
}

std::shared_ptr<uo_spring> w_main::uf_springat(double ad_x, double ad_y) const {
    const double ld_x = uf_floored(ad_x), ld_y = uf_floored(ad_y);
    for (const auto& lo_spring : io_springs->NewEnum()) {
        if (lo_spring->uf_within(ld_x, ld_y)) {
            return lo_spring;
        }
    }
    return nullptr;
}

namespace {

// Before the first Shift+click the single selection, if any, is where the
// selection of many starts from.
void seedpicked(w_main& ao_main) {
    if (!ao_main.io_picked.uf_empty()) {
        return;
    }
    if (ao_main.is_seltype == "mass") {
        if (const auto lo_mass = ao_main.io_masses->Item(ao_main.is_selname)) {
            ao_main.io_picked.setmass(lo_mass->uf_place(), true);
        }
    } else if (ao_main.is_seltype == "spring") {
        if (const auto lo_spring = ao_main.io_springs->Item(ao_main.is_selname)) {
            ao_main.io_picked.setspring(lo_spring->uf_place(), true);
        }
    }
}

// The masses of a group move, by place, from the shape recorded at its start.
std::vector<std::shared_ptr<uo_mass>> uf_groupmasses(const w_main& ao_main, const uo_shape& ao_shape) {
    std::vector<std::shared_ptr<uo_mass>> lo_masses;
    for (const uo_motion& lo_motion : ao_shape.io_masses) {
        if (auto lo_mass = ao_main.io_masses->uf_at(lo_motion.ii_place)) {
            lo_masses.push_back(std::move(lo_mass));
        }
    }
    return lo_masses;
}

std::vector<std::shared_ptr<uo_spring>> uf_groupsprings(const w_main& ao_main,
                                                        const uo_shape& ao_shape) {
    std::vector<std::shared_ptr<uo_spring>> lo_springs;
    for (const uo_springstate& lo_state : ao_shape.io_springs) {
        if (auto lo_spring = ao_main.io_springs->uf_at(lo_state.io_lengths.io_line.ii_place)) {
            lo_springs.push_back(std::move(lo_spring));
        }
    }
    return lo_springs;
}

// Every spring with an end among the masses, each once, in walk order.
std::vector<std::shared_ptr<uo_spring>>
uf_springsofall(const w_main& ao_main, const std::vector<std::shared_ptr<uo_mass>>& ao_masses) {
    std::vector<std::shared_ptr<uo_spring>> lo_springs;
    for (const auto& lo_mass : ao_masses) {
        for (auto& lo_spring : ao_main.io_springs->uf_springsof(*lo_mass)) {
            lo_springs.push_back(std::move(lo_spring));
        }
    }
    std::sort(lo_springs.begin(), lo_springs.end(),
              [](const auto& ao_a, const auto& ao_b) { return ao_a->uf_place() < ao_b->uf_place(); });
    lo_springs.erase(std::unique(lo_springs.begin(), lo_springs.end()), lo_springs.end());
    return lo_springs;
}

// Moves the group so that its held mass's centre stands (ad_dx, ad_dy) from
// where it began; the springs between take their new lengths as rest
// lengths, as a paused drag of one mass does.
void movegroup(w_main& ao_main, double ad_dx, double ad_dy) {
    const uo_shape& lo_start = *ao_main.io_groupstart;
    for (const uo_motion& lo_motion : lo_start.io_masses) {
        if (const auto lo_mass = ao_main.io_masses->uf_at(lo_motion.ii_place)) {
            lo_mass->uf_setpos(lo_motion.id_x + ad_dx, lo_motion.id_y + ad_dy);
            lo_mass->uf_setvel(0, 0);
            placecircle(ao_main, *lo_mass);
        }
    }
    for (const auto& lo_spring : uf_groupsprings(ao_main, lo_start)) {
        placeline(ao_main, *lo_spring);
        lo_spring->uf_calclen(true);
    }
}

} // namespace

bool w_main::uf_gesturedown(int ai_button, int ai_shift, double ad_x, double ad_y) {
    if (ai_button != gi_leftbutton) {
        return false;
    }
    ie_gesture = ge_gesture::none;
    id_gesturex0 = id_gesturex = ad_x;
    id_gesturey0 = id_gesturey = ad_y;
    const auto lo_mass = uf_massat(ad_x, ad_y);
    if (ai_shift & gi_shiftkey) {
        if (lo_mass) {
            ie_gesture = ge_gesture::band;
            is_bandfrom = lo_mass->Name();
            is_bandover.clear();
        } else if (const auto lo_spring = uf_springat(ad_x, ad_y)) {
            seedpicked(*this);
            io_picked.setspring(lo_spring->uf_place(), !io_picked.uf_hasspring(lo_spring->uf_place()));
            updateediting();
        } else {
            seedpicked(*this);
            ie_gesture = ge_gesture::rectangle;
            ib_gestureadd = true;
        }
        pb_main->update();
        return true;
    }
    if (lo_mass && io_picked.uf_hasmass(lo_mass->uf_place())) {
        if (ib_running) {
            return false; // a run drags one mass, as it always did
        }
        ie_gesture = ge_gesture::groupmove;
        is_grabbed = lo_mass->Name();
        const auto lo_masses = io_picked.uf_masses(*io_masses);
        io_groupstart = std::make_shared<uo_shape>(
            uf_shape(*this, lo_masses, uf_springsofall(*this, lo_masses)));
        return true;
    }
    if (!io_picked.uf_empty()) {
        io_picked.clear();
        updateediting();
        pb_main->update();
    }
    if (!lo_mass && !uf_springat(ad_x, ad_y)) {
        ie_gesture = ge_gesture::rectangle;
        ib_gestureadd = false;
    }
    return false;
}

bool w_main::uf_gesturemove(int /*ai_button*/, int /*ai_shift*/, double& ad_x, double& ad_y) {
    switch (ie_gesture) {
    case ge_gesture::none:
        if (ib_dragging && !ib_running && io_grid.ib_snap) {
            ad_x = io_grid.uf_snap(ad_x);
            ad_y = io_grid.uf_snap(ad_y);
        }
        return false;
    case ge_gesture::band: {
        id_gesturex = ad_x;
        id_gesturey = ad_y;
        const auto lo_over = uf_massat(ad_x, ad_y);
        is_bandover = lo_over && lo_over->Name() != is_bandfrom ? lo_over->Name() : std::string();
        pb_main->update();
        return true;
    }
    case ge_gesture::rectangle:
        id_gesturex = ad_x;
        id_gesturey = ad_y;
        pb_main->update();
        return true;
    case ge_gesture::groupmove: {
        id_gesturex = ad_x;
        id_gesturey = ad_y;
        const auto lo_held = io_masses->Item(is_grabbed);
        if (!lo_held || !io_groupstart) {
            ie_gesture = ge_gesture::none;
            return true;
        }
        // The held mass's own start, put on the grid when snapping.
        double ld_x0 = 0, ld_y0 = 0;
        for (const uo_motion& lo_motion : io_groupstart->io_masses) {
            if (lo_motion.ii_place == lo_held->uf_place()) {
                ld_x0 = lo_motion.id_x;
                ld_y0 = lo_motion.id_y;
            }
        }
        const double ld_dx = io_grid.uf_snap(ld_x0 + ad_x - id_gesturex0) - ld_x0;
        const double ld_dy = io_grid.uf_snap(ld_y0 + ad_y - id_gesturey0) - ld_y0;
        movegroup(*this, ld_dx, ld_dy);
        return true;
    }
    }
    return false;
}

bool w_main::uf_gestureup(int ai_button, int /*ai_shift*/, double ad_x, double ad_y) {
    if (ai_button == 2) {
        updateediting(); // the pop-up about to show carries the selection's items
    }
    const ge_gesture le_gesture = ie_gesture;
    ie_gesture = ge_gesture::none;
    switch (le_gesture) {
    case ge_gesture::none:
        break;
    case ge_gesture::band: {
        const auto lo_target = uf_massat(ad_x, ad_y);
        const auto lo_from = io_masses->Item(is_bandfrom);
        if (lo_target && lo_from && lo_target != lo_from) {
            // As "Add &Spring" joins the right-clicked mass (first end) and
            // the remembered one. The new spring is then the selection of
            // many, so that Copy or Duplicate takes it with its two masses.
            docommand(new uo_withpickedcommand(
                *this, std::make_unique<uo_addspringcommand>(*this, lo_target->Name(), is_bandfrom),
                [](w_main& ao_main) {
                    ao_main.io_picked.clear();
                    if (const auto lo_new = ao_main.io_springs->Item(ao_main.io_springs->uf_getmax())) {
                        ao_main.io_picked.setspring(lo_new->uf_place(), true);
                    }
                }));
        } else if (lo_target && lo_target == lo_from) {
            // Released where it began: a Shift+click on the mass.
            seedpicked(*this);
            io_picked.setmass(lo_from->uf_place(), !io_picked.uf_hasmass(lo_from->uf_place()));
        }
        is_bandfrom.clear();
        is_bandover.clear();
        break;
    }
    case ge_gesture::rectangle:
        io_picked.selectrect(*io_masses, *io_springs, id_gesturex0, id_gesturey0, ad_x, ad_y,
                             ib_gestureadd);
        break;
    case ge_gesture::groupmove: {
        const std::shared_ptr<uo_shape> lo_start = std::move(io_groupstart);
        io_groupstart.reset();
        if (!lo_start) {
            break;
        }
        uo_shape lo_after =
            uf_shape(*this, uf_groupmasses(*this, *lo_start), uf_groupsprings(*this, *lo_start));
        bool lb_changed = lo_after.io_masses.size() != lo_start->io_masses.size();
        for (std::size_t li = 0; !lb_changed && li < lo_after.io_masses.size(); ++li) {
            lb_changed = lo_after.io_masses[li].id_x != lo_start->io_masses[li].id_x ||
                         lo_after.io_masses[li].id_y != lo_start->io_masses[li].id_y;
        }
        if (lb_changed) {
            docommand(new uo_reshapecommand(*this, QStringLiteral("Move Selection"), *lo_start,
                                            std::move(lo_after)));
        }
        break;
    }
    }
    if (le_gesture != ge_gesture::none) {
        updateediting();
        pb_main->update();
    }
    return false;
}

void w_main::clearpicked() {
    // A group move given up puts the selection back where it began (not
    // inside ClearWorld, where the collections are gone).
    if (ie_gesture == ge_gesture::groupmove && io_groupstart && io_masses && io_springs) {
        setshape(*this, *io_groupstart);
    }
    ie_gesture = ge_gesture::none;
    io_groupstart.reset();
    is_bandfrom.clear();
    is_bandover.clear();
    io_picked.clear();
    if (m_cut) {
        updateediting();
    }
    if (ib_showmuscles) {
        // A World read in after a clear is drawn plain; once it is in, its
        // muscles get their colour, even before the next paint.
        QTimer::singleShot(0, this, [this] { showkinds(); });
    }
    if (pb_main) {
        pb_main->update();
    }
}

// ---- on screen: the selection of many, the band, the rectangle, the grid -------

void w_main::painteditingover(QPainter& ao_painter) {
    updateediting();
    const double ld_tpp = uf_twipsperpixelx();
    ao_painter.setRenderHint(QPainter::Antialiasing, true);
    if (!io_picked.uf_empty()) {
        ao_painter.setPen(QPen(gc_pickedspring, 5, Qt::SolidLine, Qt::RoundCap));
        for (const auto& lo_spring : io_picked.uf_springs(*io_springs)) {
            const auto lo_m1 = lo_spring->uf_mass1();
            const auto lo_m2 = lo_spring->uf_mass2();
            if (lo_m1 && lo_m2) {
                ao_painter.drawLine(pb_main->uf_pixelat(lo_m1->id_x, lo_m1->id_y),
                                    pb_main->uf_pixelat(lo_m2->id_x, lo_m2->id_y));
            }
        }
        ao_painter.setPen(QPen(gc_picked, 2));
        ao_painter.setBrush(Qt::NoBrush);
        for (const auto& lo_mass : io_picked.uf_masses(*io_masses)) {
            const double ld_r = lo_mass->Size() / 2.0 / ld_tpp + 2.5;
            ao_painter.drawEllipse(pb_main->uf_pixelat(lo_mass->id_x, lo_mass->id_y), ld_r, ld_r);
        }
    }
    if (ie_gesture == ge_gesture::band) {
        if (const auto lo_from = io_masses->Item(is_bandfrom)) {
            ao_painter.setPen(QPen(gc_picked, 2, Qt::DashLine));
            ao_painter.drawLine(pb_main->uf_pixelat(lo_from->id_x, lo_from->id_y),
                                pb_main->uf_pixelat(id_gesturex, id_gesturey));
        }
        if (const auto lo_over = io_masses->Item(is_bandover)) {
            const double ld_r = lo_over->Size() / 2.0 / ld_tpp + 3.5;
            ao_painter.setPen(QPen(gc_target, 3));
            ao_painter.setBrush(Qt::NoBrush);
            ao_painter.drawEllipse(pb_main->uf_pixelat(lo_over->id_x, lo_over->id_y), ld_r, ld_r);
        }
    } else if (ie_gesture == ge_gesture::rectangle) {
        const QRectF lo_rect =
            QRectF(pb_main->uf_pixelat(id_gesturex0, id_gesturey0),
                   pb_main->uf_pixelat(id_gesturex, id_gesturey))
                .normalized();
        ao_painter.setRenderHint(QPainter::Antialiasing, false);
        ao_painter.setPen(QPen(gc_picked, 1, Qt::DashLine));
        ao_painter.setBrush(QColor(0, 120, 215, 40));
        ao_painter.drawRect(lo_rect);
        // What letting go here would select, ringed lightly.
        const double ld_left = std::min(id_gesturex0, id_gesturex);
        const double ld_right = std::max(id_gesturex0, id_gesturex);
        const double ld_top = std::min(id_gesturey0, id_gesturey);
        const double ld_bottom = std::max(id_gesturey0, id_gesturey);
        ao_painter.setPen(QPen(gc_pickedspring, 2));
        ao_painter.setBrush(Qt::NoBrush);
        io_masses->uf_each([&](const uo_mass& ao_mass) {
            if (ao_mass.id_x >= ld_left && ao_mass.id_x <= ld_right && ao_mass.id_y >= ld_top &&
                ao_mass.id_y <= ld_bottom) {
                const double ld_r = ao_mass.Size() / 2.0 / ld_tpp + 2.5;
                ao_painter.drawEllipse(pb_main->uf_pixelat(ao_mass.id_x, ao_mass.id_y), ld_r, ld_r);
            }
        });
    }
}

void w_main::painteditingbehind(QPainter& ao_painter) {
    // Colours first: a load or another change may have drawn muscles plain
    // since the last look, and this paint is about to show them.
    showkinds();
    if (!io_grid.ib_show) {
        return;
    }
    const double ld_step = io_grid.ii_spacing;
    const QPointF lo_one = pb_main->uf_pixelat(ld_step, ld_step);
    if (lo_one.x() < 4 || lo_one.y() < 4) {
        return; // too dense to be worth drawing
    }
    ao_painter.setPen(QPen(QColor(190, 190, 190), 2, Qt::SolidLine, Qt::SquareCap));
    const double ld_width = io_canvas.Width(), ld_height = io_canvas.Height();
    for (int li_x = 0; li_x * ld_step <= ld_width; ++li_x) {
        for (int li_y = 0; li_y * ld_step <= ld_height; ++li_y) {
            ao_painter.drawPoint(pb_main->uf_pixelat(li_x * ld_step, li_y * ld_step));
        }
    }
}

} // namespace flumo
