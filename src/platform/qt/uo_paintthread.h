#pragma once
// The canvas widget's paint thread: it draws one picture at a time from a
// copy of the canvas (uo_rasterscene) while the window's thread goes on
// stepping the World, sharing the drawing out over the raster pool. The
// finished picture waits in a slot for the window's thread, which is told
// through a callback run on the paint thread.

#include <QImage>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/qt/uo_raster.h"

namespace flumo {

class uo_paintthread {
  public:
    struct uo_job {
        std::shared_ptr<const uo_rasterscene> io_scene;
        uo_rasterview io_view;
        QImage io_image;     // not shared with anyone: the thread draws into it
        bool ib_ground = true; // false: the image holds its ground already
    };
    struct uo_done {
        QImage io_image;
        uo_rasterview io_view;
    };

    // ao_landed runs on the paint thread after each picture is in the slot.
    explicit uo_paintthread(std::function<void()> ao_landed);
    ~uo_paintthread(); // waits for the present picture, then ends the thread

    // Starts a picture; there must be none under way (uf_busy false).
    void submit(uo_job ao_job);
    // A picture is being drawn, or finished and not yet taken.
    bool uf_busy() const;
    // Waits until the present picture is finished, then takes it (nothing
    // when none was under way).
    std::optional<uo_done> uf_wait();
    // The finished picture, if there is one, without waiting.
    std::optional<uo_done> uf_take();
    // The drawer the thread uses; the caller may use it only while the
    // thread is idle (after uf_wait).
    uo_raster& uf_raster() { return io_raster; }

  private:
    void loop();

    std::function<void()> io_landed;
    uo_raster io_raster;
    mutable std::mutex io_lock;
    std::condition_variable io_wake;
    std::condition_variable io_finished;
    std::optional<uo_job> io_job;   // waiting to be drawn
    std::optional<uo_done> io_done; // drawn, waiting to be taken
    bool ib_drawing = false;
    bool ib_quit = false;
    std::thread io_thread; // last: it starts once everything else exists
};

} // namespace flumo
