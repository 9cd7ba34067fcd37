/*
 * Keeps a list of drawn lines and one separate marker line in twips, and repaints both from
 * scratch at each paint event. The methods that change the picture only store the new state and
 * ask for an update; the drawing itself happens in paintEvent. Mouse moves take the opposite path,
 * from widget pixels back to the same twips, so a position from MouseMove can be used directly to
 * place the marker.
 */
#include "dialogs/uo_phasepicture.h"

#include <QMouseEvent>
#include <QPainter>

#include "dialogs/dialoglayout.h"
#include "platform/qt/mousecodes.h"
#include "platform/twips.h"

namespace flumo {

uo_phasepicture::uo_phasepicture(QWidget* apb_parent) : QFrame(apb_parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
    io_linephase.ib_live = true;
    io_linephase.ib_visible = true;
}

void uo_phasepicture::setplace(double ad_left, double ad_top, double ad_width, double ad_height) {
    id_width = ad_width;
    id_height = ad_height;
    setGeometry(uf_pixelrect(ad_left, ad_top, ad_width, ad_height));
}

void uo_phasepicture::BackColor(const QColor& ao_colour) {
    io_backcolour = ao_colour;
    io_drawn.clear();
    update();
}

void uo_phasepicture::Line(double ad_x1, double ad_y1, double ad_x2, double ad_y2) {
    // The colour is stored with the line, so a later ForeColor leaves lines already drawn as they
    // are.
    io_drawn.push_back({ad_x1, ad_y1, ad_x2, ad_y2, io_forecolour});
    update();
}

void uo_phasepicture::setlinephase(float ad_x1, float ad_y1, float ad_x2, float ad_y2) {
    io_linephase.id_x1 = ad_x1;
    io_linephase.id_y1 = ad_y1;
    io_linephase.id_x2 = ad_x2;
    io_linephase.id_y2 = ad_y2;
    update();
}

void uo_phasepicture::showlinephase(bool ab_visible) {
    io_linephase.ib_visible = ab_visible;
    update();
}

void uo_phasepicture::paintEvent(QPaintEvent* ao_event) {
    const QRect lo_inside = contentsRect();
    {
        QPainter lo_painter(this);
        lo_painter.fillRect(lo_inside, io_backcolour);
        lo_painter.setClipRect(lo_inside);
        lo_painter.translate(lo_inside.topLeft());
        // Twips to pixels; a zero-width pen stays one pixel wide at any scale.
        lo_painter.scale(1.0 / uf_twipsperpixelx(), 1.0 / uf_twipsperpixely());
        for (const uo_drawnline& lo_line : io_drawn) {
            lo_painter.setPen(QPen(lo_line.io_colour, 0));
            lo_painter.drawLine(QLineF(lo_line.id_x1, lo_line.id_y1, lo_line.id_x2, lo_line.id_y2));
        }
        // Painted last, so the marker lies over the drawn lines, and moving it leaves no trace on
        // them.
        if (io_linephase.ib_visible) {
            const uo_rgb& lo_rgb = io_linephase.io_colour;
            lo_painter.setPen(QPen(QColor(lo_rgb.ii_red, lo_rgb.ii_green, lo_rgb.ii_blue), 0));
            lo_painter.drawLine(QLineF(io_linephase.id_x1, io_linephase.id_y1, io_linephase.id_x2,
                                       io_linephase.id_y2));
        }
    }
    // The block above has ended its painter by now; the base class opens one of its own on this
    // widget to draw the border, and two may not be active at once.
    QFrame::paintEvent(ao_event);
}

void uo_phasepicture::mouseMoveEvent(QMouseEvent* ao_event) {
    // Drops the border, so that 0, 0 is the first pixel inside it: with a border of 2 pixels,
    // widget x 12 becomes 10, which at 15 twips a pixel is reported as 150.
    const QPointF lo_at = ao_event->position() - QPointF(contentsRect().topLeft());
    emit MouseMove(uf_buttoncode(ao_event->buttons()), uf_shiftcode(ao_event->modifiers()),
                   lo_at.x() * uf_twipsperpixelx(), lo_at.y() * uf_twipsperpixely());
    ao_event->accept();
}

} // namespace flumo
