/*
 * Flattens the state a window holds into a list of text lines, so that two snapshots can be
 * compared with a plain list comparison and a mismatch points at the part that differs. uf_image
 * walks the masses, then the springs, following each one to the canvas object it refers to, and
 * then adds the state that belongs to no single part. The two small helpers fix how numbers and
 * colours are spelled. The window is only read, and the save goes into a memory buffer, so no file
 * on disk is touched.
 */
#pragma once
// The main window's World as one line per part, for tests that compare a
// World before and after a command, its undo and its redo: every mass and
// spring in walk order with its place and every field bit for bit (numbers
// in hexadecimal floating point), every canvas object, both selections, the
// loop's phase state and the bytes a save would write.

#include <QBuffer>
#include <QString>
#include <QStringList>

#include <string>

#include "mainwindow/w_main.h"

namespace flumo::testimage {

inline QString uf_bits(double ad_value) { return QString::asprintf("%a", ad_value); }

// Zero padding keeps each channel from 0 to 255 two digits wide, so the channels cannot run
// together: 255, 0, 16 gives "ff0010".
inline QString uf_rgb(const uo_rgb& ao_rgb) {
    return QString::asprintf("%02x%02x%02x", ao_rgb.ii_red, ao_rgb.ii_green, ao_rgb.ii_blue);
}

// Line order follows the collections, so the same parts walked in another order give a different
// image.
inline QStringList uf_image(const w_main& ao_window) {
    QStringList lo_image;
    const uo_canvas& lo_canvas = ao_window.io_canvas;
    for (const auto& lo_mass : ao_window.io_masses->NewEnum()) {
        const QString ls_name = QString::fromStdString(lo_mass->Name());
        lo_image << QStringList{"mass", ls_name, QString::number(lo_mass->uf_place()),
                                uf_bits(lo_mass->id_x), uf_bits(lo_mass->id_y),
                                uf_bits(lo_mass->id_oldx), uf_bits(lo_mass->id_oldy),
                                uf_bits(lo_mass->id_velX), uf_bits(lo_mass->id_velY),
                                lo_mass->uf_isfixed() ? "fixed" : "free"}
                        .join('|');
        // The handle only finds the circle and is not printed, so a circle recreated under another
        // handle still matches if it looks the same.
        const uo_circle& lo_circle = lo_canvas.uf_circle(lo_mass->uf_shape());
        lo_image << QStringList{"circle", ls_name, uf_bits(lo_circle.id_left),
                                uf_bits(lo_circle.id_top), uf_bits(lo_circle.id_width),
                                uf_bits(lo_circle.id_height), uf_rgb(lo_circle.io_fill),
                                uf_rgb(lo_circle.io_border), lo_circle.ib_visible ? "shown" : "hidden"}
                        .join('|');
    }
    for (const auto& lo_spring : ao_window.io_springs->NewEnum()) {
        std::string ls_m1, ls_m2;
        lo_spring->uf_getmasses(ls_m1, ls_m2);
        const QString ls_name = QString::fromStdString(lo_spring->Name());
        lo_image << QStringList{"spring", ls_name, QString::number(lo_spring->uf_place()),
                                QString::fromStdString(ls_m1), QString::fromStdString(ls_m2),
                                uf_bits(lo_spring->uf_getK()), lo_spring->uf_getfixedK() ? "ownK" : "K",
                                uf_bits(lo_spring->uf_getfreelength()),
                                uf_bits(lo_spring->uf_getstartlength()),
                                lo_spring->uf_ismuscle() ? "muscle" : "spring",
                                uf_bits(lo_spring->uf_getphase())}
                        .join('|');
        const uo_line& lo_line = lo_canvas.uf_line(lo_spring->uf_line());
        lo_image << QStringList{"line", ls_name, uf_bits(lo_line.id_x1), uf_bits(lo_line.id_y1),
                                uf_bits(lo_line.id_x2), uf_bits(lo_line.id_y2),
                                uf_rgb(lo_line.io_colour), QString::number(lo_line.ii_width),
                                lo_line.ib_visible ? "shown" : "hidden"}
                        .join('|');
    }
    // An object that no mass or spring refers to gets no line above; the count is what reveals it.
    lo_image << QStringLiteral("objects|%1").arg(lo_canvas.uf_count());
    lo_image << QStringList{"selection", QString::fromStdString(ao_window.is_seltype),
                            QString::fromStdString(ao_window.is_selname)}
                    .join('|');
    // The prefixes keep a mass and a spring of the same name apart: both named " 0" give "m 0" and
    // "s 0".
    QStringList lo_picked{"picked"};
    for (const auto& lo_mass : ao_window.io_picked.uf_masses(*ao_window.io_masses)) {
        lo_picked << "m" + QString::fromStdString(lo_mass->Name());
    }
    for (const auto& lo_spring : ao_window.io_picked.uf_springs(*ao_window.io_springs)) {
        lo_picked << "s" + QString::fromStdString(lo_spring->Name());
    }
    lo_image << lo_picked.join('|');
    lo_image << QStringList{"loop", uf_bits(ao_window.id_phase),
                            QString::number(ao_window.ii_direction),
                            QString::number(ao_window.ii_lastwall)}
                    .join('|');
    QBuffer lo_file;
    lo_file.open(QIODevice::WriteOnly);
    QString ls_error;
    // The write runs first as the condition, so the buffer or the error text is filled before
    // either branch reads it.
    lo_image << (ao_window.uf_writeworldto(lo_file, ls_error)
                     ? QStringLiteral("file|") + QString::fromLatin1(lo_file.data())
                     : QStringLiteral("file not written|") + ls_error);
    return lo_image;
}

} // namespace flumo::testimage
