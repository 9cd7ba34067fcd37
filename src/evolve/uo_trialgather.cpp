#include "evolve/uo_trialgather.h"

#include <algorithm>

#include "evolve/uo_trialbatch.h"

namespace flumo {

uo_trialgather::uo_trialgather(std::shared_ptr<const uo_trialbase> ao_base, int ai_callers)
    : io_base(std::move(ao_base)), ii_callers(std::max(ai_callers, 1)) {}

uo_trialgather::~uo_trialgather() = default;

void uo_trialgather::setcallers(int ai_callers) {
    const std::lock_guard lo_lock(io_mutex);
    ii_callers = std::max(ai_callers, 1);
    // Asks waiting now may have all the company they can get.
    io_ran.notify_all();
}

std::int64_t uo_trialgather::uf_trials() const {
    const std::lock_guard lo_lock(io_mutex);
    return ii_trials;
}

std::int64_t uo_trialgather::uf_batches() const {
    const std::lock_guard lo_lock(io_mutex);
    return ii_batches;
}

double uo_trialgather::uf_dx(const std::vector<double>& aa_phases, std::int64_t ai_steps) {
    uo_ask lo_mine{&aa_phases, ai_steps};
    std::unique_lock lo_lock(io_mutex);
    ia_waiting.push_back(&lo_mine);
    const auto lo_deadline = std::chrono::steady_clock::now() + io_patience;
    bool lb_waited = false;
    while (!lo_mine.ib_done) {
        const bool lb_waiting =
            std::find(ia_waiting.begin(), ia_waiting.end(), &lo_mine) != ia_waiting.end();
        // A group is complete when four wait, or when every caller waits or
        // runs (nobody else can come); after its patience an ask goes with
        // the company it has.
        const auto li_waiting = static_cast<int>(ia_waiting.size());
        if (lb_waiting && (ia_waiting.size() >= uo_trialbatch::gi_lanes ||
                           li_waiting + ii_running >= ii_callers || lb_waited)) {
            run(lo_lock, lo_mine);
            break;
        }
        // Taken by another caller's batch, it is done when that batch is.
        if (lb_waiting) {
            lb_waited = io_ran.wait_until(lo_lock, lo_deadline) == std::cv_status::timeout;
        } else {
            io_ran.wait(lo_lock);
        }
    }
    return lo_mine.id_dx;
}

void uo_trialgather::run(std::unique_lock<std::mutex>& ao_lock, uo_ask& ao_mine) {
    // This ask and up to three more of the same length, oldest first.
    std::vector<uo_ask*> la_group{&ao_mine};
    for (uo_ask* lo_ask : ia_waiting) {
        if (la_group.size() < uo_trialbatch::gi_lanes && lo_ask != &ao_mine &&
            lo_ask->ii_steps == ao_mine.ii_steps) {
            la_group.push_back(lo_ask);
        }
    }
    std::erase_if(ia_waiting, [&](uo_ask* ao_ask) {
        return std::find(la_group.begin(), la_group.end(), ao_ask) != la_group.end();
    });
    const auto li_n = static_cast<int>(la_group.size());
    ii_running += li_n;
    std::unique_ptr<uo_trialbatch> lo_batch;
    if (!ia_idle.empty()) {
        lo_batch = std::move(ia_idle.back());
        ia_idle.pop_back();
    }
    ao_lock.unlock();

    if (!lo_batch) {
        lo_batch = std::make_unique<uo_trialbatch>(io_base);
    }
    const auto lo_start = std::chrono::steady_clock::now();
    std::vector<const std::vector<double>*> la_sets;
    for (const uo_ask* lo_ask : la_group) {
        la_sets.push_back(lo_ask->ia_phases);
    }
    std::vector<double> la_dx(la_sets.size());
    lo_batch->dx(la_sets.data(), la_sets.size(), ao_mine.ii_steps, la_dx.data());
    const auto lo_took = std::chrono::steady_clock::now() - lo_start;

    ao_lock.lock();
    for (std::size_t li = 0; li < la_group.size(); ++li) {
        la_group[li]->id_dx = la_dx[li];
        la_group[li]->ib_done = true;
    }
    ii_running -= li_n;
    ii_trials += li_n;
    ++ii_batches;
    io_patience = lo_took / 4;
    ia_idle.push_back(std::move(lo_batch));
    io_ran.notify_all();
}

} // namespace flumo
