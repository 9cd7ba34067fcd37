/*
 * Shares one job at a time between a fixed set of helper threads and the caller. run publishes the
 * part function and a new job number under io_lock, then the caller and the helpers draw part
 * numbers from ii_next until none is left.
 */
#include "platform/qt/uo_rasterpool.h"

#include <algorithm>

#include "platform/uo_processors.h"

namespace flumo {

uo_rasterpool::uo_rasterpool(int ai_helpers) {
    for (int li = 0; li < ai_helpers; ++li) {
        io_helpers.emplace_back([this] { helper(); });
    }
}

uo_rasterpool::~uo_rasterpool() {
    {
        std::lock_guard lo_guard(io_lock);
        ib_quit = true;
    }
    io_wake.notify_all();
    for (std::thread& lo_thread : io_helpers) {
        lo_thread.join();
    }
}

uo_rasterpool& uo_rasterpool::uf_shared() {
    // Half the processors draw, the paint thread that asks among them.
    static uo_rasterpool lo_pool(std::clamp(uf_machinethreads() / 2 - 1, 1, 7));
    return lo_pool;
}

// Takes parts until none is left.
void uo_rasterpool::work() {
    for (int li = ii_next.fetch_add(1); li < ii_parts; li = ii_next.fetch_add(1)) {
        (*io_part)(li);
    }
}

void uo_rasterpool::helper() {
    std::uint64_t li_seen = 0;
    std::unique_lock lo_hold(io_lock);
    for (;;) {
        // Comparing job numbers lets a helper that reaches the wait after the notification still
        // find its job.
        io_wake.wait(lo_hold, [&] { return ib_quit || ii_job != li_seen; });
        if (ib_quit) {
            return;
        }
        li_seen = ii_job;
        lo_hold.unlock();
        work();
        lo_hold.lock();
        if (--ii_busy == 0) {
            io_finished.notify_one();
        }
    }
}

void uo_rasterpool::run(int ai_parts, const std::function<void(int)>& ao_part) {
    if (ai_parts <= 0) {
        return;
    }
    // Held until the job ends, so a part must not call run on the same pool.
    std::lock_guard lo_turn(io_turn);
    if (io_helpers.empty() || ai_parts == 1) {
        for (int li = 0; li < ai_parts; ++li) {
            ao_part(li);
        }
        return;
    }
    {
        std::lock_guard lo_guard(io_lock);
        io_part = &ao_part;
        ii_parts = ai_parts;
        ii_next.store(0);
        // Helpers that find no part left are counted too, so the next job cannot change io_part or
        // ii_parts under a late one.
        ii_busy = static_cast<int>(io_helpers.size());
        ++ii_job;
    }
    io_wake.notify_all();
    work();
    // The part function lives in the caller's frame: every helper must be
    // out of it before this returns.
    std::unique_lock lo_hold(io_lock);
    io_finished.wait(lo_hold, [&] { return ii_busy == 0; });
    io_part = nullptr;
}

} // namespace flumo
