#pragma once
// Window and dialog designs are laid out in twips; widgets are placed in
// pixels. Every edge is converted once with the screen's twips per pixel and
// rounded the way the whole program rounds (halves to even).

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>

#include "platform/twips.h"

namespace flumo {

inline int uf_pixelsx(double ad_twips) {
    return static_cast<int>(uf_round(ad_twips / uf_twipsperpixelx()));
}
inline int uf_pixelsy(double ad_twips) {
    return static_cast<int>(uf_round(ad_twips / uf_twipsperpixely()));
}

// A design rectangle (left, top, width, height in twips) in pixels.
inline QRect uf_pixelrect(double ad_left, double ad_top, double ad_width, double ad_height) {
    return {uf_pixelsx(ad_left), uf_pixelsy(ad_top), uf_pixelsx(ad_width), uf_pixelsy(ad_height)};
}

inline QSize uf_pixelsize(double ad_width, double ad_height) {
    return {uf_pixelsx(ad_width), uf_pixelsy(ad_height)};
}

// Moves a window so that it stands at the centre of its screen (the owner's
// screen, else the primary one): left = (screen width - window width) / 2,
// top likewise. The window's frame is not known before it is first shown,
// so the client size stands for the window size; the difference is the
// border's few pixels.
inline void centreonscreen(QWidget* ao_window) {
    const QWidget* lo_owner = ao_window->parentWidget();
    QScreen* lo_screen =
        lo_owner != nullptr ? lo_owner->screen() : QGuiApplication::primaryScreen();
    if (lo_screen == nullptr) {
        return;
    }
    const QRect lo_area = lo_screen->geometry();
    ao_window->move(lo_area.left() + (lo_area.width() - ao_window->width()) / 2,
                    lo_area.top() + (lo_area.height() - ao_window->height()) / 2);
}

} // namespace flumo
