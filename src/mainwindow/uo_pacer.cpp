#include "mainwindow/uo_pacer.h"

#include "platform/qt/uo_clock.h"

namespace flumo {

namespace {

constexpr std::int64_t gi_second = 1'000'000'000; // clock units (ns) per second

} // namespace

void uo_pacer::beforestep(std::int32_t ai_rate) {
    ib_paced = ai_rate > 0;
    if (!ib_paced) {
        ii_rate = 0;
        return;
    }
    // Smaller delays than gi_maxlate, such as a paint of a large World that
    // takes longer than one period, are made up by the next steps, so the
    // rate holds; a longer one is not made up.
    const std::int64_t li_now = uf_clock().uf_now();
    if (ii_rate != ai_rate || li_now - (ii_base + ii_count * gi_second / ii_rate) > gi_maxlate) {
        ii_rate = ai_rate;
        ii_base = li_now;
        ii_count = 0;
    }
}

void uo_pacer::afterstep() {
    if (ib_paced) {
        ++ii_count;
        uf_clock().dispatchuntil(ii_base + ii_count * gi_second / ii_rate);
    } else {
        DoEvents();
    }
}

} // namespace flumo
