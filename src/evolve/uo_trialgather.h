#pragma once
// Trials asked for one at a time by several threads, run four at a time in
// batches (uo_trialbatch). An optimiser that judges one gait after another
// (one per island thread) gets the batch's speed when four or more islands
// share a gather: each caller's trial waits until three more have come (or
// until no other caller can come, or briefly at most), and the caller that
// completes a group runs it on its own thread while the others wait.
//
// The distance of a trial does not depend on the trials beside it, so what
// each caller gets is uf_trialdx of its own phases, to the bit, however the
// trials were grouped: a seeded search repeats exactly all the same.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "evolve/uo_trial.h"

namespace flumo {

class uo_trialbatch;

class uo_trialgather {
  public:
    // ai_callers: the most threads that call uf_dx at the same time (the
    // islands); with one, every trial runs at once, alone.
    uo_trialgather(std::shared_ptr<const uo_trialbase> ao_base, int ai_callers);
    ~uo_trialgather();
    uo_trialgather(const uo_trialgather&) = delete;
    uo_trialgather& operator=(const uo_trialgather&) = delete;

    // The most threads that call uf_dx at the same time from now on: 1 while
    // one thread alone asks (say, while populations are first judged), so
    // that no trial waits for company that cannot come.
    void setcallers(int ai_callers);

    // As uf_trialdx(base, aa_phases, ai_steps); blocks until the trial ran.
    double uf_dx(const std::vector<double>& aa_phases, std::int64_t ai_steps);

    // Trials run so far and the batches they ran in (their ratio is the
    // lanes used on average).
    std::int64_t uf_trials() const;
    std::int64_t uf_batches() const;

  private:
    struct uo_ask {
        const std::vector<double>* ia_phases;
        std::int64_t ii_steps;
        double id_dx = 0;
        bool ib_done = false;
    };
    void run(std::unique_lock<std::mutex>& ao_lock, uo_ask& ao_mine);

    std::shared_ptr<const uo_trialbase> io_base;
    int ii_callers;
    mutable std::mutex io_mutex;
    std::condition_variable io_ran;
    std::vector<uo_ask*> ia_waiting; // asks no batch took yet, oldest first
    int ii_running = 0;              // asks in batches that run now
    std::vector<std::unique_ptr<uo_trialbatch>> ia_idle; // batches not in use
    // How long an ask waits for company at most: a quarter of the latest
    // batch's time.
    std::chrono::steady_clock::duration io_patience = std::chrono::microseconds(100);
    std::int64_t ii_trials = 0, ii_batches = 0;
};

} // namespace flumo
