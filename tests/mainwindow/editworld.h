#pragma once
// A World and the pointer gestures for the editing tests: positions in
// canvas twips, at 15 twips per pixel.

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QTest>

#include <functional>
#include <memory>

#include "editinput.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_testask.h"
#include "platform/qt/uo_testclock.h"

namespace flumo::testedit {

using namespace flumo::testinput;

// A fixed " 0" (1500, 900), B " 1" (2400, 1500), C " 2" (3300, 1500), D " 3"
// (2400, 2400), E " 4" (5400, 900); springs A-B " 0" (base length 1234.5),
// B-C " 1" (a muscle, phase 1, own K 0.35), B-D " 2", C-D " 3" (a muscle,
// phase 2), D-E " 4". Nothing selected.
inline void buildworld(w_main& ao_window) {
    const auto lo_a = ao_window.AddMass(1500, 900, true, {});
    const auto lo_b = ao_window.AddMass(2400, 1500, false, {});
    const auto lo_c = ao_window.AddMass(3300, 1500, false, {});
    const auto lo_d = ao_window.AddMass(2400, 2400, false, {});
    const auto lo_e = ao_window.AddMass(5400, 900, false, {});
    ao_window.AddSpring(lo_a, lo_b)->uf_setstartlength(1234.5);
    const auto lo_bc = ao_window.AddSpring(lo_b, lo_c);
    lo_bc->uf_setphase(1.0, true);
    lo_bc->uf_setK(0.35);
    lo_bc->uf_setfixedK(true);
    ao_window.AddSpring(lo_b, lo_d);
    ao_window.AddSpring(lo_c, lo_d)->uf_setphase(2.0, true);
    ao_window.AddSpring(lo_d, lo_e);
    ao_window.SelectAt(6000, 3000);
}

inline void shiftpress(w_main& ao_window, double ad_x, double ad_y) {
    QTest::mousePress(ao_window.pb_main, Qt::LeftButton, Qt::ShiftModifier, uf_pixel(ad_x, ad_y));
}

inline void shiftrelease(w_main& ao_window, double ad_x, double ad_y) {
    QTest::mouseRelease(ao_window.pb_main, Qt::LeftButton, Qt::ShiftModifier, uf_pixel(ad_x, ad_y));
}

inline void drag(w_main& ao_window, double ad_x0, double ad_y0, double ad_x1, double ad_y1) {
    press(ao_window, Qt::LeftButton, ad_x0, ad_y0);
    move(ao_window, (ad_x0 + ad_x1) / 2, (ad_y0 + ad_y1) / 2);
    move(ao_window, ad_x1, ad_y1);
    release(ao_window, Qt::LeftButton, ad_x1, ad_y1);
}

// B, C and D with the springs among them: a rectangle from empty canvas.
inline void selectbcd(w_main& ao_window) { drag(ao_window, 2100, 1200, 3600, 2700); }

inline QStringList uf_picked(const w_main& ao_window) {
    QStringList lo_names;
    for (const auto& lo_mass : ao_window.io_picked.uf_masses(*ao_window.io_masses)) {
        lo_names << "m" + QString::fromStdString(lo_mass->Name()).trimmed();
    }
    for (const auto& lo_spring : ao_window.io_picked.uf_springs(*ao_window.io_springs)) {
        lo_names << "s" + QString::fromStdString(lo_spring->Name()).trimmed();
    }
    return lo_names;
}

// The pointer somewhere no window is.
inline void pointeraway() { QCursor::setPos(QPoint(-5000, -5000)); }


// A shown, active main window with a scripted uo_ask and the test clock.
struct uo_editwindow {
    std::unique_ptr<uo_testask> io_ask;
    std::unique_ptr<uo_testclock> io_clock;
    std::unique_ptr<w_main> io_window;

    void start() {
        io_ask = std::make_unique<uo_testask>();
        setask(io_ask.get());
        io_clock = std::make_unique<uo_testclock>();
        setclock(io_clock.get());
        showwindow();
    }
    // A fresh window in place of the one there is.
    void showwindow() {
        io_window = std::make_unique<w_main>();
        io_window->show();
        QApplication::setActiveWindow(io_window.get());
        QVERIFY(QTest::qWaitForWindowActive(io_window.get()));
        io_window->pb_main->setFocus();
        QVERIFY(io_window->io_canvas.Width() > 6500);
        QVERIFY(io_window->io_canvas.Height() > 3200);
    }
    void stop() {
        io_window.reset();
        setclock(nullptr);
        io_clock.reset();
        setask(nullptr);
        io_ask.reset();
    }
    // The right click that chooses the pop-up item of that caption (empty:
    // dismissed).
    void rightclick(double ad_x, double ad_y, const QString& as_choice) {
        io_ask->io_onpopup.push_back([=](QMenu* ao_menu) {
            for (QAction* lo_item : ao_menu->actions()) {
                if (lo_item->text() == as_choice && lo_item->isEnabled()) {
                    lo_item->trigger();
                    return;
                }
            }
        });
        click(*io_window, Qt::RightButton, ad_x, ad_y);
    }
};

} // namespace flumo::testedit
