/*
 * Waits by moving a counter; max comes after the hook, which may itself advance ii_now.
 */
#include "platform/qt/uo_testclock.h"

#include <algorithm>

namespace flumo {

void uo_testclock::dispatchuntil(std::int64_t ai_deadline) {
    ++ii_dispatches;
    DoEvents();
    if (io_ondispatch) {
        io_ondispatch();
    }
    ii_now = std::max(ii_now, ai_deadline);
}

} // namespace flumo
