#pragma once
// Pointer input on the main window's canvas for the editing and loop tests:
// positions in canvas twips, sent as real mouse events to pb_main. The tests
// run at 15 twips per pixel, so a position that is a multiple of 15 is hit
// exactly.

#include <QPoint>
#include <QTest>

#include "mainwindow/w_main.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/twips.h"

namespace flumo::testinput {

inline QPoint uf_pixel(double ad_x, double ad_y) {
    return QPoint(static_cast<int>(uf_round(ad_x / uf_twipsperpixelx())),
                  static_cast<int>(uf_round(ad_y / uf_twipsperpixely())));
}

inline void press(w_main& ao_window, Qt::MouseButton ae_button, double ad_x, double ad_y) {
    QTest::mousePress(ao_window.pb_main, ae_button, Qt::NoModifier, uf_pixel(ad_x, ad_y));
}

inline void release(w_main& ao_window, Qt::MouseButton ae_button, double ad_x, double ad_y) {
    QTest::mouseRelease(ao_window.pb_main, ae_button, Qt::NoModifier, uf_pixel(ad_x, ad_y));
}

// A move with whatever buttons are held since the last press.
inline void move(w_main& ao_window, double ad_x, double ad_y) {
    QTest::mouseMove(ao_window.pb_main, uf_pixel(ad_x, ad_y));
}

inline void click(w_main& ao_window, Qt::MouseButton ae_button, double ad_x, double ad_y) {
    press(ao_window, ae_button, ad_x, ad_y);
    release(ao_window, ae_button, ad_x, ad_y);
}

} // namespace flumo::testinput
