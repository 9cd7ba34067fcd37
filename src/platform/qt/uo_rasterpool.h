#pragma once
// A few threads that share out the bands of one picture (or the copy of a
// large canvas) with the thread that asks. One job at a time: a second
// caller waits until the first job is done. Pictures are small jobs next to
// a physics step, so the pool keeps to a few threads and leaves the other
// cores to the step.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace flumo {

class uo_rasterpool {
  public:
    // ai_helpers threads besides the caller's own; 0 runs every part on the
    // caller's thread.
    explicit uo_rasterpool(int ai_helpers);
    ~uo_rasterpool();
    uo_rasterpool(const uo_rasterpool&) = delete;
    uo_rasterpool& operator=(const uo_rasterpool&) = delete;

    // Threads that work on a job, the caller's included.
    int uf_threads() const { return static_cast<int>(io_helpers.size()) + 1; }

    // Runs ao_part(0) ... ao_part(ai_parts - 1), each once, on the helpers
    // and the calling thread; returns when every part is done.
    void run(int ai_parts, const std::function<void(int)>& ao_part);

    // The program's pool: half the processors the process may run on, the
    // thread that asks included (at least one helper, at most seven), made
    // at first use. The step shares the cores while a World
    // runs; at a million masses the picture, not the step, is the slower.
    static uo_rasterpool& uf_shared();

  private:
    void helper();
    void work();

    std::vector<std::thread> io_helpers;
    std::mutex io_turn; // one job at a time
    std::mutex io_lock;
    std::condition_variable io_wake;
    std::condition_variable io_finished;
    const std::function<void(int)>* io_part = nullptr;
    int ii_parts = 0;
    std::atomic<int> ii_next{0};
    std::uint64_t ii_job = 0; // counts jobs, so a helper takes each one once
    int ii_busy = 0;          // helpers still inside the present job
    bool ib_quit = false;
};

} // namespace flumo
