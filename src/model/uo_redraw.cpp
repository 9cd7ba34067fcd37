// The canvas bookkeeping after a step: lines, then circles, moved where
// their pixels changed.
#include <algorithm>
#include <atomic>
#include <vector>

#include "model/uo_stepkernels.h"
#include "platform/twips.h"

namespace flumo {

using namespace stepkernels;

namespace {

// The canvas whose objects the redraw moves quietly (placecircle,
// placeline), or null, when they go through the objects' own canvases:
// the one canvas of them all, when it keeps pictures.
uo_canvas* uf_quietcanvas(uo_canvas* apb_one) {
    return apb_one && apb_one->uf_keepspictures() ? apb_one : nullptr;
}

} // namespace

void uf_redraw(masses& ao_masses, springs& ao_springs, uo_stepthreads* ao_threads) {
    if (!uf_joined(ao_masses, ao_springs)) {
        for (const auto& lo_spring : ao_springs.NewEnum()) {
            lo_spring->drawspring();
        }
        for (const auto& lo_mass : ao_masses.NewEnum()) {
            lo_mass->drawmass();
        }
        return;
    }
    uo_massstore& lo_mstore = ao_masses.uf_store();
    uo_springstore& lo_sstore = ao_springs.uf_store();

    // Per mass, once: did the circle enter another pixel (centre now
    // against the centre before its move, at the screen's twips per pixel),
    // and did the centre, as the lines see it, enter another pixel since the
    // spring pass (at the whole twips per pixel new springs round to)? Where
    // both divisors and both earlier centres agree, one test answers both.
    const double ld_tx = uf_twipsperpixelx();
    const double ld_ty = uf_twipsperpixely();
    std::int16_t li_sx = static_cast<std::int16_t>(uf_round(ld_tx));
    std::int16_t li_sy = static_cast<std::int16_t>(uf_round(ld_ty));
    li_sx = li_sx == 0 ? std::int16_t{1} : li_sx;
    li_sy = li_sy == 0 ? std::int16_t{1} : li_sy;
    const double ld_sx = li_sx;
    const double ld_sy = li_sy;
    const bool lb_whole = ld_sx == ld_tx && ld_sy == ld_ty;
    constexpr std::uint8_t gi_circle = 1, gi_lines = 2;

    std::vector<uo_massstore::uo_moved>& la_moved = lo_mstore.ia_moved;
    la_moved.resize(lo_mstore.uf_size());
    uo_masswarm* const* lo_warm = lo_mstore.uf_warmchunks();
    uo_canvas* const lo_circlecanvas =
        uf_quietcanvas(lo_mstore.ib_onecanvas ? lo_mstore.io_canvas : nullptr);
    // A circle moves quietly on the one canvas (which is marked changed
    // once, afterwards), and through its own canvas otherwise.
    const auto lf_circle = [&](const uo_mass& ao_m, std::int32_t ai_shape, std::uint32_t ai_place) {
        const double ld_half = ao_m.ii_size / 2.0;
        const float ld_left = uf_single(ao_m.id_x - ld_half);
        const float ld_top = uf_single(ao_m.id_y - ld_half);
        if (lo_circlecanvas) {
            lo_circlecanvas->placecircle(ai_shape, ld_left, ld_top);
        } else {
            lo_mstore.cold(ai_place).io_canvas->setcirclepos(ai_shape, ld_left, ld_top);
        }
    };
    const auto lf_one = [&](const uo_mass& ao_m, std::uint32_t ai_place) -> bool {
        const uo_masswarm& lo_warmrecord = lo_warm[ai_place >> gi_bits][ai_place & gi_mask];
        // The centre at the latest spring pass: mostly the old centre.
        struct {
            double id_lastx, id_lasty;
        } lo_last{ao_m.id_oldx, ao_m.id_oldy};
        if (lo_warmrecord.ii_apart >= 0) {
            const uo_massstore::uo_last& lo_apart =
                lo_mstore.ia_apart[static_cast<std::size_t>(lo_warmrecord.ii_apart)];
            lo_last = {lo_apart.id_x, lo_apart.id_y};
        }
        const std::int64_t li_cx = uf_round(ao_m.id_x / ld_tx);
        const std::int64_t li_cy = uf_round(ao_m.id_y / ld_ty);
        const bool lb_circle =
            uf_round(ao_m.id_oldx / ld_tx) != li_cx || uf_round(ao_m.id_oldy / ld_ty) != li_cy;
        bool lb_lines;
        if (lb_whole && lo_last.id_lastx == ao_m.id_oldx && lo_last.id_lasty == ao_m.id_oldy) {
            lb_lines = lb_circle;
        } else if (lb_whole) {
            lb_lines = uf_round(lo_last.id_lastx / ld_sx) != li_cx ||
                       uf_round(lo_last.id_lasty / ld_sy) != li_cy;
        } else {
            lb_lines = uf_round(lo_last.id_lastx / ld_sx) != uf_round(ao_m.id_x / ld_sx) ||
                       uf_round(lo_last.id_lasty / ld_sy) != uf_round(ao_m.id_y / ld_sy);
        }
        la_moved[ai_place] = {uf_single(ao_m.id_x), uf_single(ao_m.id_y),
                              static_cast<std::uint8_t>((lb_circle ? gi_circle : 0) |
                                                        (lb_lines ? gi_lines : 0))};
        // The circle moves here and now: no line reads it, so the canvas
        // ends up as after the lines and then the circles.
        if (lb_circle && ao_m.ib_live && lo_warmrecord.io_shape != uo_canvas::gi_none) {
            lf_circle(ao_m, lo_warmrecord.io_shape, ai_place);
            return true;
        }
        return false;
    };
    const std::uint32_t li_masses = lo_mstore.uf_size();
    uo_mass* const* lo_records = lo_mstore.uf_hotchunks();
    // Four at a time where the lines see the old centres (so one test
    // answers for circle and lines) and the centres are within the range
    // the packed rounding covers.
    const bool lb_four = lb_whole && gi_impulsewidth == 4;
    // One chunk of masses; true when a circle moved.
    const auto lf_masschunk = [&](std::uint32_t ai_chunk) {
        const std::uint32_t li_base = ai_chunk << gi_bits;
        const uo_mass* const lo_chunk = lo_records[ai_chunk];
        const uo_masswarm* const lo_warmchunk = lo_warm[ai_chunk];
        const std::uint32_t li_count = std::min(gi_chunk, li_masses - li_base);
        bool lb_moved = false;
        for (std::uint32_t li = 0; li < li_count; ++li) {
#if defined(__x86_64__)
            if (lb_four && li + 4 <= li_count && lo_warmchunk[li].ii_apart < 0 &&
                lo_warmchunk[li + 1].ii_apart < 0 && lo_warmchunk[li + 2].ii_apart < 0 &&
                lo_warmchunk[li + 3].ii_apart < 0) {
                float la_x[4], la_y[4];
                const int li_moved =
                    uo_steploops::pixels4avx2(lo_chunk + li, ld_tx, ld_ty, la_x, la_y);
                if (li_moved >= 0) {
                    for (std::uint32_t lj = 0; lj < 4; ++lj) {
                        const bool lb_four_moved = (li_moved >> lj) & 1;
                        la_moved[li_base + li + lj] = {
                            la_x[lj], la_y[lj],
                            static_cast<std::uint8_t>(lb_four_moved ? gi_circle | gi_lines : 0)};
                        const uo_mass& lo_m = lo_chunk[li + lj];
                        const std::int32_t li_shape = lo_warmchunk[li + lj].io_shape;
                        if (lb_four_moved && lo_m.ib_live && li_shape != uo_canvas::gi_none) {
                            lf_circle(lo_m, li_shape, li_base + li + lj);
                            lb_moved = true;
                        }
                    }
                    li += 3;
                    continue;
                }
            }
#endif
            lb_moved = lf_one(lo_chunk[li], li_base + li) || lb_moved;
        }
        return lb_moved;
    };
    const std::uint32_t li_masschunks = (li_masses + gi_mask) >> gi_bits;
    // Threads where every circle is on the one canvas: each chunk moves
    // circles of its own, and the canvas is marked changed once.
    const bool lb_threads = ao_threads && ao_threads->uf_threads() > 1;
    if (lb_threads && lo_circlecanvas && li_masschunks > 1) {
        std::atomic<bool> lb_any{false};
        ao_threads->each(li_masschunks, [&](std::uint32_t ai_first, std::uint32_t ai_end) {
            bool lb_moved = false;
            for (std::uint32_t lk = ai_first; lk < ai_end; ++lk) {
                lb_moved = lf_masschunk(lk) || lb_moved;
            }
            if (lb_moved) {
                lb_any.store(true, std::memory_order_relaxed);
            }
        });
        if (lb_any.load(std::memory_order_relaxed)) {
            lo_circlecanvas->markchanged();
        }
    } else {
        bool lb_moved = false;
        for (std::uint32_t lk = 0; lk < li_masschunks; ++lk) {
            lb_moved = lf_masschunk(lk) || lb_moved;
        }
        if (lb_moved && lo_circlecanvas) {
            lo_circlecanvas->markchanged();
        }
    }

    // Lines: a spring made under twips per pixel other than the screen's
    // now, or one no spring pass has seen yet, makes its own test.
    uo_springwarm* const* lo_warms = lo_sstore.uf_warmchunks();
    uo_springends* const* lo_endchunks = lo_sstore.uf_extra2chunks();
    uo_canvas* const lo_linecanvas = uf_quietcanvas(lo_sstore.uf_onecanvas());
    const bool lb_commonnow = lo_sstore.ii_tppx == li_sx && lo_sstore.ii_tppy == li_sy;
    const std::uint32_t li_springs = lo_sstore.uf_size();
    // The plan of the latest spring pass still holds: no spring came, went
    // or changed since, so every one was recorded by that pass.
    const bool lb_planned = lo_linecanvas && lb_commonnow && !lo_sstore.ib_plandirty &&
                            lo_sstore.ii_plansize == li_springs && !lo_sstore.ib_unrecorded;
    // One chunk of springs; true when a line on the one canvas moved. A
    // spring that makes its own test (drawspring) is left for afterwards
    // where ab_defer says so, and the chunk noted in la_deferred.
    std::vector<std::uint8_t> la_deferred;
    const auto lf_springchunk = [&](std::uint32_t ai_chunk, bool ab_defer) {
        const std::uint32_t li_base = ai_chunk << gi_bits;
        const uo_springwarm* lo_chunk = lo_warms[ai_chunk];
        const uo_springends* lo_endchunk = lo_endchunks[ai_chunk];
        const std::uint32_t li_count = std::min(gi_chunk, li_springs - li_base);
        bool lb_moved = false;
        if (lb_planned && lo_sstore.ia_plainlines[ai_chunk]) {
            // Every spring of the chunk is live, has both ends and a line,
            // and tests at the common twips per pixel: only whether its
            // ends moved is left to ask.
            for (std::uint32_t li = 0; li < li_count; ++li) {
                const uo_springends& lo_e = lo_endchunk[li];
                const uo_massstore::uo_moved& lo_end1 = la_moved[lo_e.ii_m1];
                const uo_massstore::uo_moved& lo_end2 = la_moved[lo_e.ii_m2];
                if ((lo_end1.ii_flags | lo_end2.ii_flags) & gi_lines) {
                    lo_linecanvas->placeline(lo_chunk[li].io_line, lo_end1.id_x, lo_end1.id_y,
                                             lo_end2.id_x, lo_end2.id_y);
                    lb_moved = true;
                }
            }
            return lb_moved;
        }
        for (std::uint32_t li = 0; li < li_count; ++li) {
            const uo_springwarm& lo_s = lo_chunk[li];
            const uo_springends& lo_e = lo_endchunk[li];
            if (!lo_s.ib_live) {
                continue;
            }
            const std::uint32_t li_place = li_base + li;
            if (!(lb_commonnow && lo_s.ib_commontpp && lo_s.ib_recorded) ||
                lo_e.ii_m1 == gi_noplace) {
                if (ab_defer) {
                    la_deferred[ai_chunk] = 1;
                } else {
                    lo_sstore.hot(li_place).drawspring();
                }
                continue;
            }
            const uo_massstore::uo_moved& lo_end1 = la_moved[lo_e.ii_m1];
            const uo_massstore::uo_moved& lo_end2 = la_moved[lo_e.ii_m2];
            if (!((lo_end1.ii_flags | lo_end2.ii_flags) & gi_lines)) {
                continue;
            }
            if (lo_s.io_line == uo_canvas::gi_none) {
                continue;
            }
            if (lo_linecanvas) {
                lo_linecanvas->placeline(lo_s.io_line, lo_end1.id_x, lo_end1.id_y, lo_end2.id_x,
                                         lo_end2.id_y);
                lb_moved = true;
            } else {
                lo_sstore.uf_canvas(li_place)->setlineends(
                    lo_s.io_line, lo_end1.id_x, lo_end1.id_y, lo_end2.id_x, lo_end2.id_y);
            }
        }
        return lb_moved;
    };
    const std::uint32_t li_springchunks = (li_springs + gi_mask) >> gi_bits;
    if (lb_threads && lo_linecanvas && li_springchunks > 1) {
        // Each line belongs to one spring, so chunks move lines of their
        // own; the springs that make their own test move their line
        // afterwards, on this thread, in walk order.
        la_deferred.assign(li_springchunks, 0);
        std::atomic<bool> lb_any{false};
        ao_threads->each(li_springchunks, [&](std::uint32_t ai_first, std::uint32_t ai_end) {
            bool lb_moved = false;
            for (std::uint32_t lk = ai_first; lk < ai_end; ++lk) {
                lb_moved = lf_springchunk(lk, true) || lb_moved;
            }
            if (lb_moved) {
                lb_any.store(true, std::memory_order_relaxed);
            }
        });
        if (lb_any.load(std::memory_order_relaxed)) {
            lo_linecanvas->markchanged();
        }
        for (std::uint32_t lk = 0; lk < li_springchunks; ++lk) {
            if (!la_deferred[lk]) {
                continue;
            }
            const uo_springwarm* lo_chunk = lo_warms[lk];
            const uo_springends* lo_endchunk = lo_endchunks[lk];
            const std::uint32_t li_count = std::min(gi_chunk, li_springs - (lk << gi_bits));
            for (std::uint32_t li = 0; li < li_count; ++li) {
                const uo_springwarm& lo_s = lo_chunk[li];
                if (lo_s.ib_live && (!(lb_commonnow && lo_s.ib_commontpp && lo_s.ib_recorded) ||
                                     lo_endchunk[li].ii_m1 == gi_noplace)) {
                    lo_sstore.hot((lk << gi_bits) + li).drawspring();
                }
            }
        }
    } else {
        bool lb_moved = false;
        for (std::uint32_t lk = 0; lk < li_springchunks; ++lk) {
            lb_moved = lf_springchunk(lk, false) || lb_moved;
        }
        if (lb_moved) {
            lo_linecanvas->markchanged();
        }
    }
}

} // namespace flumo
