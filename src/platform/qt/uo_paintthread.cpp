/*
 * Passes one picture at a time to a drawing thread and back. A job goes from io_job through
 * ib_drawing to io_done, each change made under io_lock. submit wakes the loop, which wakes the
 * waiters once the result is stored; uf_wait or uf_take then empties the slot for the next job.
 */
#include "platform/qt/uo_paintthread.h"

#include "platform/qt/uo_rasterpool.h"

namespace flumo {

uo_paintthread::uo_paintthread(std::function<void()> ao_landed)
    : io_landed(std::move(ao_landed)), io_thread([this] { loop(); }) {}

uo_paintthread::~uo_paintthread() {
    {
        std::unique_lock lo_hold(io_lock);
        // loop tests ib_quit before io_job, so quitting earlier could drop a queued job.
        io_finished.wait(lo_hold, [&] { return !ib_drawing && !io_job; });
        ib_quit = true;
    }
    io_wake.notify_one();
    io_thread.join();
}

void uo_paintthread::submit(uo_job ao_job) {
    {
        std::lock_guard lo_guard(io_lock);
        io_job = std::move(ao_job);
    }
    io_wake.notify_one();
}

bool uo_paintthread::uf_busy() const {
    std::lock_guard lo_guard(io_lock);
    return ib_drawing || io_job || io_done;
}

std::optional<uo_paintthread::uo_done> uo_paintthread::uf_wait() {
    std::unique_lock lo_hold(io_lock);
    io_finished.wait(lo_hold, [&] { return !ib_drawing && !io_job; });
    std::optional<uo_done> lo_done = std::move(io_done);
    // A moved-from optional still holds a value; without the reset uf_busy would stay true.
    io_done.reset();
    return lo_done;
}

std::optional<uo_paintthread::uo_done> uo_paintthread::uf_take() {
    std::lock_guard lo_guard(io_lock);
    std::optional<uo_done> lo_done = std::move(io_done);
    io_done.reset();
    return lo_done;
}

void uo_paintthread::loop() {
    std::unique_lock lo_hold(io_lock);
    for (;;) {
        io_wake.wait(lo_hold, [&] { return ib_quit || io_job; });
        if (ib_quit) {
            return;
        }
        uo_job lo_job = std::move(*io_job);
        io_job.reset();
        // Set under the same lock that empties io_job, so no waiter sees a false idle between.
        ib_drawing = true;
        lo_hold.unlock();
        io_raster.draw(*lo_job.io_scene, lo_job.io_view, lo_job.io_image, lo_job.ib_ground,
                       &uo_rasterpool::uf_shared());
        lo_job.io_scene.reset(); // the widget may copy the canvas into it again
        lo_hold.lock();
        io_done = uo_done{std::move(lo_job.io_image), lo_job.io_view};
        ib_drawing = false;
        io_finished.notify_all();
        // Unlocked so that the callback can call uf_take without deadlock.
        lo_hold.unlock();
        io_landed();
        lo_hold.lock();
    }
}

} // namespace flumo
