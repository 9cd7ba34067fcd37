// The canvas widget's pictures: the frame timer, the copy of the canvas,
// the paint thread's pictures and the paints that put them on screen.
#include "platform/qt/uo_canvaswidget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <optional>

#include "platform/qt/uo_paintthread.h"
#include "platform/qt/uo_rasterpool.h"
#include "platform/twips.h"

namespace flumo {

void uo_canvaswidget::paintnow() {
    startpicture(true);
    repaint();
}

// The first change after a paint. Later changes before the next paint only
// set the canvas's flag and do not come here.
void uo_canvaswidget::canvaschanged() {
    if (io_frame.isActive()) {
        return;
    }
    qint64 li_wait = 0;
    if (io_sincepaint.isValid()) {
        li_wait = std::max<qint64>(0, gi_frameinterval - io_sincepaint.elapsed());
    }
    io_frame.start(static_cast<int>(li_wait));
}

// The frame is due. A hidden widget keeps its changes until it is shown,
// and a picture under way is followed by the next one when it lands.
void uo_canvaswidget::frameelapsed() {
    if (!uf_stale() || !isVisible()) {
        return;
    }
    if (ib_inflight) {
        return; // landed() sees the changes and asks again
    }
    startpicture(false);
}

uo_rasterview uo_canvaswidget::uf_view() const {
    uo_rasterview lo_view;
    lo_view.id_sx = (1.0 / uf_twipsperpixelx()) * id_zoom;
    lo_view.id_sy = (1.0 / uf_twipsperpixely()) * id_zoom;
    lo_view.ii_ox = io_origin.x();
    lo_view.ii_oy = io_origin.y();
    if (io_canvas) {
        lo_view.id_worldwidth = io_canvas->Width();
        lo_view.id_worldheight = io_canvas->Height();
    }
    return lo_view;
}

// The picture on screen does not show the World as it is now.
bool uo_canvaswidget::uf_stale() const {
    return io_front.isNull() || io_front.size() != size().expandedTo(QSize(1, 1)) ||
           !(io_frontview == uf_view()) ||
           (io_canvas && io_canvas->uf_changed());
}

void uo_canvaswidget::startpicture(bool ab_now) {
    if (ib_inflight) {
        if (!ab_now) {
            return;
        }
        // Whatever it shows is older than what is drawn now; its buffer
        // is used again.
        if (std::optional<uo_paintthread::uo_done> lo_done = io_painter->uf_wait()) {
            io_back = std::move(lo_done->io_image);
        }
        ib_inflight = false;
    }
    io_frame.stop();
    ++ii_paints;
    io_sincepaint.start();
    io_idle.start(gi_idlems);
    if (io_canvas) {
        io_canvas->uf_takechanged();
    }
    const uo_rasterview lo_view = uf_view();
    QImage lo_image = std::move(io_back);
    io_back = QImage();
    if (lo_image.size() != size().expandedTo(QSize(1, 1)) || !lo_image.isDetached()) {
        lo_image = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    }
    bool lb_ground = true;
    if (std::any_of(io_layers.begin(), io_layers.end(),
                    [](const uo_layer& ao_l) { return ao_l.ie_layer == ge_layer::behind; })) {
        // What lies behind the World goes on the ground first, here, where
        // the layers may read the window; the World is drawn over it.
        uo_raster::fillground(lo_image, lo_view);
        QPainter lo_painter(&lo_image);
        paintlayers(lo_painter, ge_layer::behind);
        lb_ground = false;
    }
    uo_rasterpool& lo_pool = uo_rasterpool::uf_shared();
    if (io_canvas) {
        io_scene->take(*io_canvas, &lo_pool);
    } else {
        io_scene->take(uo_canvas(), nullptr);
    }
    if (ab_now) {
        io_painter->uf_raster().draw(*io_scene, lo_view, lo_image, lb_ground, &lo_pool);
        putonscreen(std::move(lo_image), lo_view);
        return;
    }
    ib_inflight = true;
    io_painter->submit(uo_paintthread::uo_job{io_scene, lo_view, std::move(lo_image), lb_ground});
}

void uo_canvaswidget::idle() {
    if (ib_inflight) {
        io_idle.start(gi_idlems);
        return;
    }
    io_scene->release();
    io_painter->uf_raster().release();
    io_back = QImage();
}

void uo_canvaswidget::landed() {
    std::optional<uo_paintthread::uo_done> lo_done = io_painter->uf_take();
    if (!lo_done) {
        return; // taken already by a picture drawn at once
    }
    ib_inflight = false;
    putonscreen(std::move(lo_done->io_image), lo_done->io_view);
    update();
    if (!uf_stale()) {
        return;
    }
    // A picture slower than a frame: the next one starts now rather than
    // at the next turn of the window's events, which in a running World
    // comes only after a further step.
    if (isVisible() && !io_frame.isActive() && io_sincepaint.isValid() &&
        io_sincepaint.elapsed() >= gi_frameinterval) {
        startpicture(false);
    } else {
        canvaschanged();
    }
}

void uo_canvaswidget::putonscreen(QImage ao_image, const uo_rasterview& ao_view) {
    io_back = std::move(io_front);
    io_front = std::move(ao_image);
    io_frontview = ao_view;
    ib_fresh = true;
}

void uo_canvaswidget::paintEvent(QPaintEvent* ao_event) {
    // What lies behind the World is in the picture: a paint asked for from
    // outside (a layer's update()) may mean it changed.
    const bool lb_behind =
        !ib_fresh && std::any_of(io_layers.begin(), io_layers.end(), [](const uo_layer& ao_l) {
            return ao_l.ie_layer == ge_layer::behind;
        });
    if (uf_stale() || lb_behind) {
        // The region, not its bounding rectangle: scroll bars coming into
        // view ask for two strips whose bounding rectangle is all of it.
        if (!ib_fresh && QRegion(rect()).subtracted(ao_event->region()).isEmpty()) {
            startpicture(true);
        } else {
            // Only part of the widget is painted (a menu or dialog went away
            // from it), or a picture just made is shown while the World has
            // moved on: a whole picture follows one frame from now.
            canvaschanged();
        }
    }
    ib_fresh = false;
    QPainter lo_painter(this);
    if (io_front.isNull()) {
        lo_painter.fillRect(ao_event->rect(), Qt::white);
    } else {
        lo_painter.drawImage(ao_event->rect().topLeft(), io_front, ao_event->rect());
    }
    paintlayers(lo_painter, ge_layer::above);
    paintwords(lo_painter);
}

} // namespace flumo
