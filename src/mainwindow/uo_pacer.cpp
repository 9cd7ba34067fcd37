#include "mainwindow/uo_pacer.h"

#include "platform/qt/uo_clock.h"

namespace flumo {

namespace {

constexpr std::int64_t gi_second = 1'000'000'000; // clock units (ns) per second

// Due time of step ai_n of a count: whole nanoseconds, exact for any n a
// run reaches (n * 8 s stays far inside 64 bits).
std::int64_t uf_due(std::int64_t ai_base, std::int64_t ai_n, std::int32_t ai_rate,
                    std::int32_t ai_slowmotion) {
    return ai_base + ai_n * ai_slowmotion * gi_second / ai_rate;
}

} // namespace

void uo_pacer::beforestep(std::int32_t ai_rate, std::int32_t ai_slowmotion) {
    ai_slowmotion = ai_slowmotion > 1 ? ai_slowmotion : 1;
    ib_paced = ai_rate > 0;
    if (!ib_paced) {
        ii_rate = 0;
        return;
    }
    // Smaller delays than gi_maxlate, such as a paint of a large World that
    // takes longer than one period, are made up by the next steps, so the
    // rate holds; a longer one is not made up.
    const std::int64_t li_now = uf_clock().uf_now();
    if (ii_rate != ai_rate || ii_slowmotion != ai_slowmotion ||
        li_now - uf_due(ii_base, ii_count, ii_rate, ii_slowmotion) > gi_maxlate) {
        ii_rate = ai_rate;
        ii_slowmotion = ai_slowmotion;
        ii_base = li_now;
        ii_count = 0;
    }
}

void uo_pacer::afterstep() {
    if (ib_paced) {
        ++ii_count;
        uf_clock().dispatchuntil(uf_due(ii_base, ii_count, ii_rate, ii_slowmotion));
    } else {
        DoEvents();
    }
}

} // namespace flumo
