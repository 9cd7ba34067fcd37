// The timedemo: the window's own loop, at Normal speed, for a span of wall
// time, counted in steps and in pictures of the World made. The command line
// runs it on a World file; bench_loop runs it on a cloth of its own.
#include "mainwindow/w_main.h"

#include <QTimer>

#include <chrono>

#include "platform/qt/uo_canvaswidget.h"

namespace flumo {

w_main::uo_timedemo w_main::uf_timedemo(double ad_seconds) {
    setspeed(gi_normalspeed);
    // Pause is pressed from the event loop the run dispatches, as a user's
    // click would be; the run then ends after its current step.
    QTimer lo_stop;
    lo_stop.setSingleShot(true);
    lo_stop.setTimerType(Qt::PreciseTimer);
    connect(&lo_stop, &QTimer::timeout, this, [this] { cb_cancel_Click(); });

    const std::int64_t li_steps = ii_steps;
    const std::int64_t li_paints = pb_main->uf_paints();
    const auto lo_start = std::chrono::steady_clock::now();
    lo_stop.start(static_cast<int>(ad_seconds * 1000.0 + 0.5));
    Animate();
    uo_timedemo lo_result;
    lo_result.id_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - lo_start).count();
    lo_result.ii_steps = ii_steps - li_steps;
    lo_result.ii_paints = pb_main->uf_paints() - li_paints;
    return lo_result;
}

} // namespace flumo
