// The step shared out to threads, to the bits of the step on one thread.
//
// On one thread a spring adds its impulse to both ends' velocities as it
// goes, so every mass takes its impulses in spring order. Here the springs
// are cut into runs, worked on at once by the threads, and each run adds
// its impulses straight to the masses that no earlier run holds: such a
// mass takes all of them from that run alone, in spring order. A mass that
// an earlier run holds too (in a World built row by row, a row or two at
// each cut) has the impulses of the later runs put aside, which its run of
// masses adds, run after run, once the springs that hold its masses are
// done; then that run of masses moves, while other threads may still be
// working out springs that do not hold them. Each velocity thus sees the
// same additions in the same order, and each move the same arithmetic, as
// on one thread. What depends on the masses' walk order -- the auto-reverse
// rule, which reads every wall code in turn, and the held mass placed at
// the pointer, which redraws its circle -- is noted per chunk and done on
// the caller's thread afterwards, chunk after chunk.
//
// All of it is one dispatch to the threads: a thread takes runs of springs
// while there are any, then runs of masses, so a thread that joins late
// finds the work done by the others.
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "model/uo_stepkernels.h"
#include "model/uo_stepthreads.h"

namespace flumo {

using namespace stepkernels;

namespace {

// Items of each kind per thread: a few, so that a thread that starts late
// or is held up leaves little for the others to wait for; not many, as
// every cut puts a few impulses aside.
constexpr std::uint32_t gi_itemsperthread = 4;
// And at most this many of each kind, as the impulses put aside are kept
// per pair of runs; beyond, the threads without runs of their own help out.
constexpr std::uint32_t gi_mostitems = 256;

// Waits until ao_flag is set, by another thread that is working towards it.
void uf_waitfor(const std::atomic<std::uint8_t>& ao_flag) {
    for (int li_spins = 0; !ao_flag.load(std::memory_order_acquire); ++li_spins) {
        if (li_spins < 4096) {
#if defined(__x86_64__)
            __builtin_ia32_pause();
#endif
        } else {
            std::this_thread::yield();
        }
    }
}

} // namespace

void uo_steploops::share(uo_springstore& ao_store, std::uint32_t ai_masses,
                         std::uint32_t ai_items) {
    const std::uint32_t li_size = ao_store.uf_size();
    const std::uint32_t li_springchunks = (li_size + gi_chunk - 1) >> gi_bits;
    const std::uint32_t li_masschunks = (ai_masses + gi_chunk - 1) >> gi_bits;
    // Runs of as many chunks as can be, the longer ones first.
    const auto lf_cut = [ai_items](std::vector<std::uint32_t>& aa_first, std::uint32_t ai_chunks) {
        aa_first.resize(std::size_t{ai_items} + 1);
        for (std::uint32_t lk = 0; lk <= ai_items; ++lk) {
            aa_first[lk] = static_cast<std::uint32_t>(std::uint64_t{lk} * ai_chunks / ai_items);
        }
    };
    lf_cut(ao_store.ia_sharesprings, li_springchunks);
    lf_cut(ao_store.ia_sharemasses, li_masschunks);
    ao_store.ia_sharerun.resize(li_masschunks);
    for (std::uint32_t lj = 0; lj < ai_items; ++lj) {
        std::fill(ao_store.ia_sharerun.begin() + ao_store.ia_sharemasses[lj],
                  ao_store.ia_sharerun.begin() + ao_store.ia_sharemasses[lj + 1], lj);
    }
    // The first run that holds each mass, and per run of masses the runs of
    // springs that hold its masses.
    constexpr std::uint32_t li_none = 0xFFFFFFFFu;
    std::vector<std::uint32_t> la_firstrun(ai_masses, li_none);
    std::vector<std::uint32_t>& la_wait = ao_store.ia_sharewait;
    la_wait.assign(2 * std::size_t{ai_items}, 0);
    for (std::uint32_t lj = 0; lj < ai_items; ++lj) {
        la_wait[2 * lj] = li_none;
    }
    ao_store.ia_shareends.assign(li_size, 0);
    ao_store.ia_sharechunks.assign(li_springchunks, 0);
    for (std::uint32_t lk = 0; lk < ai_items; ++lk) {
        const std::uint32_t li_end =
            std::min(li_size, ao_store.ia_sharesprings[lk + 1] << gi_bits);
        for (std::uint32_t li_place = ao_store.ia_sharesprings[lk] << gi_bits; li_place < li_end;
             ++li_place) {
            const uo_springends& lo_ends = ao_store.extra2(li_place);
            // Only springs that push anything: live, with both ends.
            if (!ao_store.warm(li_place).ib_live || lo_ends.ii_m1 == gi_noplace) {
                continue;
            }
            std::uint8_t li_aside = 0;
            for (const std::uint32_t li_end2 : {0u, 1u}) {
                const std::uint32_t li_mass = li_end2 ? lo_ends.ii_m2 : lo_ends.ii_m1;
                if (li_mass >= ai_masses) {
                    // Beyond the walk: put aside and dropped, as no run of
                    // masses takes it.
                    li_aside |= static_cast<std::uint8_t>(1u << li_end2);
                    continue;
                }
                if (la_firstrun[li_mass] == li_none) {
                    la_firstrun[li_mass] = lk;
                } else if (la_firstrun[li_mass] != lk) {
                    li_aside |= static_cast<std::uint8_t>(1u << li_end2);
                }
                const std::uint32_t lj = ao_store.ia_sharerun[li_mass >> gi_bits];
                la_wait[2 * lj] = std::min(la_wait[2 * lj], lk);
                la_wait[2 * lj + 1] = std::max(la_wait[2 * lj + 1], lk + 1);
            }
            if (li_aside) {
                ao_store.ia_shareends[li_place] = li_aside;
                ao_store.ia_sharechunks[li_place >> gi_bits] = 1;
            }
        }
    }
    for (std::uint32_t lj = 0; lj < ai_items; ++lj) {
        la_wait[2 * lj] = std::min(la_wait[2 * lj], la_wait[2 * lj + 1]);
    }
    ao_store.ia_aside.resize(std::size_t{ai_items} * ai_items);
    ao_store.ii_shareitems = ai_items;
}

void uo_steploops::threadedstep(uo_massstore& ao_mstore, uo_springstore& ao_sstore,
                                const uo_stepsettings& ao_set, uo_stepstate& ao_state,
                                const uo_mass* ao_held, double ad_heldx, double ad_heldy,
                                uo_stepthreads& ao_threads) {
    const std::uint32_t li_masses = ao_mstore.uf_size();
    uo_mass* const lo_masses = ao_mstore.uf_hotbase();
    preparesprings(ao_sstore, li_masses, ao_state.id_phase, &ao_threads);
    const std::uint32_t li_items = std::min(
        gi_mostitems, static_cast<std::uint32_t>(ao_threads.uf_threads()) * gi_itemsperthread);
    if (ao_sstore.ii_shareitems != li_items) {
        share(ao_sstore, li_masses, li_items);
    }
    const std::uint32_t li_chunks = (li_masses + gi_chunk - 1) >> gi_bits;
    if (ao_mstore.ia_stepevents.size() < li_chunks) {
        ao_mstore.ia_stepevents.resize(li_chunks);
    }
    const double ld_magnitude = ao_set.id_amp / 2;
    const double ld_k = ao_set.io_in.id_k;
    const uo_springends* const* const lo_endchunks = ao_sstore.uf_extra2chunks();
    const std::uint8_t* const la_shareends = ao_sstore.ia_shareends.data();
    const std::uint32_t* const la_sharerun = ao_sstore.ia_sharerun.data();
    std::vector<uo_springstore::uo_asideimpulse>* const la_aside = ao_sstore.ia_aside.data();

    // Run lk of springs: the impulses of its chunks, added in spring order
    // to the ends that are its own, the others put aside.
    const auto lf_springs = [&](std::uint32_t lk, uo_chunkbuffers& ao_b) {
        std::vector<uo_springstore::uo_asideimpulse>* const la_mine = la_aside + lk * li_items;
        for (std::uint32_t lj = 0; lj < li_items; ++lj) {
            la_mine[lj].clear();
        }
        for (std::uint32_t li_chunk = ao_sstore.ia_sharesprings[lk];
             li_chunk < ao_sstore.ia_sharesprings[lk + 1]; ++li_chunk) {
            const std::uint32_t li_base = li_chunk << gi_bits;
            const uo_chunkwork lo_work = springchunk(ao_sstore, lo_masses, li_base, ld_magnitude,
                                                     ld_k, ao_b, ao_b.la_ix, ao_b.la_iy,
                                                     ao_b.la_pushes);
            const uo_springends* const lo_ends = lo_endchunks[li_chunk];
            if (!ao_sstore.ia_sharechunks[li_chunk]) {
                uf_addchunk(lo_work, ao_b, lo_ends, lo_masses);
                continue;
            }
            const auto lf_aside = [&](uo_mass* ao_m, std::uint32_t ai_second, std::uint32_t aj) {
                const auto li_mass = static_cast<std::uint32_t>(ao_m - lo_masses);
                if (li_mass < li_masses) {
                    la_mine[la_sharerun[li_mass >> gi_bits]].push_back(
                        {li_mass | ai_second, ao_b.la_ix[aj], ao_b.la_iy[aj]});
                }
            };
            for (std::uint32_t lj = 0; lj < lo_work.ii_n; ++lj) {
                if (!ao_b.la_pushes[lj]) {
                    continue;
                }
                const std::uint32_t li_at = lo_work.aa_places[lj];
                uo_mass* const lo_m1 = lo_work.ib_flat ? lo_masses + lo_ends[li_at].ii_m1 : ao_b.la_m1[lj];
                uo_mass* const lo_m2 = lo_work.ib_flat ? lo_masses + lo_ends[li_at].ii_m2 : ao_b.la_m2[lj];
                const std::uint8_t li_aside = la_shareends[li_base + li_at];
                if (li_aside & 1) {
                    lf_aside(lo_m1, 0, lj);
                } else {
                    lo_m1->id_velX -= ao_b.la_ix[lj];
                    lo_m1->id_velY -= ao_b.la_iy[lj];
                }
                if (li_aside & 2) {
                    lf_aside(lo_m2, uo_springstore::gi_secondend, lj);
                } else {
                    lo_m2->id_velX += ao_b.la_ix[lj];
                    lo_m2->id_velY += ao_b.la_iy[lj];
                }
            }
        }
    };

    // Run lj of masses: the impulses put aside for it, run of springs after
    // run (only those that hold its masses have any), then the moves, chunk by chunk; the walls from the canvas's
    // size, read once when every mass is on one canvas.
    const uo_canvas* const lo_canvas = ao_mstore.io_canvas;
    const bool lb_onecanvas = ao_mstore.ib_onecanvas && lo_canvas;
    const float ld_width = lb_onecanvas ? lo_canvas->Width() : 0;
    const float ld_height = lb_onecanvas ? lo_canvas->Height() : 0;
    const bool lb_four = lb_onecanvas && gi_impulsewidth == 4;
    const std::uint32_t* const la_wait = ao_sstore.ia_sharewait.data();
    const auto lf_masses = [&](std::uint32_t lj) {
        for (std::uint32_t lk = la_wait[2 * lj]; lk < la_wait[2 * lj + 1]; ++lk) {
            for (const uo_springstore::uo_asideimpulse& lo_i : la_aside[lk * li_items + lj]) {
                uo_mass& lo_m = lo_masses[lo_i.ii_entry & ~uo_springstore::gi_secondend];
                if (lo_i.ii_entry & uo_springstore::gi_secondend) {
                    lo_m.id_velX += lo_i.id_x;
                    lo_m.id_velY += lo_i.id_y;
                } else {
                    lo_m.id_velX -= lo_i.id_x;
                    lo_m.id_velY -= lo_i.id_y;
                }
            }
        }
        for (std::uint32_t li_chunk = ao_sstore.ia_sharemasses[lj];
             li_chunk < ao_sstore.ia_sharemasses[lj + 1]; ++li_chunk) {
            const std::uint32_t li_begin = li_chunk << gi_bits;
            const std::uint32_t li_end = std::min(li_begin + gi_chunk, li_masses);
            std::vector<uo_massstore::uo_stepevent>& la_events = ao_mstore.ia_stepevents[li_chunk];
            la_events.clear();
            const auto lf_code = [&la_events](std::int16_t ai_code) {
                if (la_events.empty() || la_events.back().ii_code != ai_code) {
                    la_events.push_back({ai_code, 0});
                }
            };
            for (std::uint32_t li_mass = li_begin; li_mass < li_end; ++li_mass) {
                uo_mass& lo_m = lo_masses[li_mass];
#if defined(__x86_64__)
                if (lb_four && li_mass + 4 <= li_end && lo_m.ib_live && (&lo_m)[1].ib_live &&
                    (&lo_m)[2].ib_live && (&lo_m)[3].ib_live && !uf_among(ao_held, &lo_m, 4) &&
                    move4avx2(&lo_m, ao_set.io_in, ld_width, ld_height)) {
                    lf_code(gi_nowall);
                    li_mass += 3;
                    continue;
                }
#endif
                if (!lo_m.ib_live) {
                    // A deleted mass that a spring still holds stands still
                    // for its lines.
                    if (lo_m.id_x != lo_m.id_oldx || lo_m.id_y != lo_m.id_oldy) {
                        la_events.push_back({uo_massstore::gi_standevent, li_mass});
                    }
                    continue;
                }
                if (&lo_m == ao_held) {
                    la_events.push_back({uo_massstore::gi_heldevent, li_mass});
                    continue;
                }
                if (lb_onecanvas) {
                    lf_code(lo_m.uf_move(ao_set.io_in, ld_width, ld_height));
                } else {
                    const uo_canvas* const lo_own = lo_m.uf_canvas();
                    lf_code(lo_m.uf_move(ao_set.io_in, lo_own->Width(), lo_own->Height()));
                }
            }
        }
    };

    // Runs of springs first, then runs of masses. Each slot takes its own
    // runs of each kind first, where its thread's cache holds them from
    // the step before, then any left over; a run of masses waits for the
    // runs of springs that hold its masses, which other threads have taken.
    const auto lo_flags = std::make_unique<std::atomic<std::uint8_t>[]>(3 * std::size_t{li_items});
    std::atomic<std::uint8_t>* const la_springstaken = lo_flags.get();
    std::atomic<std::uint8_t>* const la_springsdone = la_springstaken + li_items;
    std::atomic<std::uint8_t>* const la_massestaken = la_springsdone + li_items;
    const auto lf_take = [li_items](std::uint32_t ai_slot, std::atomic<std::uint8_t>* aa_taken,
                                    auto af_run) {
        const auto lf_try = [&](std::uint32_t ai_item) {
            if (!aa_taken[ai_item].load(std::memory_order_relaxed) &&
                !aa_taken[ai_item].exchange(1, std::memory_order_relaxed)) {
                af_run(ai_item);
            }
        };
        for (std::uint32_t li = ai_slot * gi_itemsperthread;
             li < std::min(li_items, (ai_slot + 1) * gi_itemsperthread); ++li) {
            lf_try(li);
        }
        for (std::uint32_t li = 0; li < li_items; ++li) {
            lf_try(li);
        }
    };
    ao_threads.together([&](std::uint32_t ai_slot) {
        uo_chunkbuffers lo_b;
        lf_take(ai_slot, la_springstaken, [&](std::uint32_t lk) {
            lf_springs(lk, lo_b);
            la_springsdone[lk].store(1, std::memory_order_release);
        });
        lf_take(ai_slot, la_massestaken, [&](std::uint32_t lj) {
            for (std::uint32_t lk = la_wait[2 * lj]; lk < la_wait[2 * lj + 1]; ++lk) {
                uf_waitfor(la_springsdone[lk]);
            }
            lf_masses(lj);
        });
    });

    // In walk order: the rule after every mass (after the held one with the
    // code of the mass moved last), the held mass at the pointer, the
    // centres kept apart.
    for (std::uint32_t li_chunk = 0; li_chunk < li_chunks; ++li_chunk) {
        for (const uo_massstore::uo_stepevent& lo_event : ao_mstore.ia_stepevents[li_chunk]) {
            uo_mass& lo_m = lo_masses[lo_event.ii_place];
            if (lo_event.ii_code == uo_massstore::gi_standevent) {
                ao_mstore.setlast(lo_event.ii_place, lo_m.id_x, lo_m.id_y);
                continue;
            }
            if (lo_event.ii_code == uo_massstore::gi_heldevent) {
                ao_mstore.setlast(lo_event.ii_place, lo_m.id_x, lo_m.id_y);
                lo_m.uf_setpos(ad_heldx, ad_heldy);
            } else {
                ao_state.ii_code = lo_event.ii_code;
            }
            uf_autoreverse(ao_set, ao_state);
        }
    }
}

} // namespace flumo
