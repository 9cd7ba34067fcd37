#include "model/uo_stepthreads.h"

#include <algorithm>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace flumo {

struct uo_stepthreads::uo_arena {
    explicit uo_arena(int ai_threads) : io_arena(ai_threads) {}
    tbb::task_arena io_arena;
};

uo_stepthreads::uo_stepthreads(int ai_threads)
    : ii_threads(std::max(1, ai_threads)),
      io_arena(ii_threads > 1 ? std::make_unique<uo_arena>(ii_threads) : nullptr) {}

uo_stepthreads::~uo_stepthreads() = default;

void uo_stepthreads::run(std::uint32_t ai_n, uo_rangefunction af_range, void* ap_work) {
    if (ai_n == 0) {
        return;
    }
    if (!io_arena || ai_n == 1) {
        af_range(ap_work, 0, ai_n);
        return;
    }
    io_arena->io_arena.execute([&] {
        tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, ai_n, 1),
                          [&](const tbb::blocked_range<std::uint32_t>& ao_range) {
                              af_range(ap_work, ao_range.begin(), ao_range.end());
                          });
    });
}

void uo_stepthreads::runtogether(uo_slotfunction af, void* ap_work) {
    if (!io_arena) {
        af(ap_work, 0);
        return;
    }
    // One task per thread; a worker still asleep when the others are done
    // finds nothing left. The arena's slot of a thread stays the same while
    // the thread stays in the arena, as its workers mostly do between calls.
    io_arena->io_arena.execute([&] {
        tbb::parallel_for(
            tbb::blocked_range<int>(0, ii_threads, 1),
            [&](const tbb::blocked_range<int>& ao_range) {
                const int li_slot = tbb::this_task_arena::current_thread_index();
                const auto li_mine = static_cast<std::uint32_t>(
                    li_slot >= 0 && li_slot < ii_threads ? li_slot : 0);
                for (int li = ao_range.begin(); li < ao_range.end(); ++li) {
                    af(ap_work, li_mine);
                }
            },
            tbb::simple_partitioner());
    });
}

} // namespace flumo
