#pragma once
// The threads a World's step may share its work out to. One per World (or
// per caller that steps Worlds one after another): its scratch lives in the
// World's stores, so two Worlds may be stepped at the same time, each with
// a pool of its own or with none. A step without a pool, or with a pool of
// one thread, runs on the caller's thread alone and touches no thread
// machinery at all; whatever the count, the step's numbers are the same.
//
// Built on oneTBB: each pool is a task arena of its own size, so pools of
// different Worlds do not wait on each other's work.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "platform/uo_processors.h"

namespace flumo {


class uo_stepthreads {
public:
    // ai_threads below 1 count as 1.
    explicit uo_stepthreads(int ai_threads);
    ~uo_stepthreads();
    uo_stepthreads(const uo_stepthreads&) = delete;
    uo_stepthreads& operator=(const uo_stepthreads&) = delete;

    int uf_threads() const { return ii_threads; }

    // Calls af(first, end) on ranges that together cover 0 .. ai_n - 1 once
    // each, on up to uf_threads() threads (the caller's among them), and
    // returns when every call has returned. The calls must not depend on
    // one another's order. Not to be called from inside a call of each.
    template <class F> void each(std::uint32_t ai_n, F&& af) {
        run(ai_n, &uf_call<std::remove_reference_t<F>>,
            const_cast<void*>(static_cast<const void*>(std::addressof(af))));
    }

    // Calls af(slot) once on each of up to uf_threads() threads at the same
    // time (the caller's among them) and returns when every call has
    // returned. slot, below uf_threads(), names the thread: mostly the same
    // thread has the same slot from call to call, so that work given to a
    // slot finds its data in that thread's cache. A thread may join late or
    // not at all, so each call takes its work from what is left (atomic
    // flags, say), its own slot's first, and returns when none is left; a
    // call may wait for work another call has taken, never for work still
    // to be taken. One dispatch for work of several stages.
    template <class F> void together(F&& af) {
        runtogether(&uf_callslot<std::remove_reference_t<F>>,
                    const_cast<void*>(static_cast<const void*>(std::addressof(af))));
    }

private:
    using uo_rangefunction = void (*)(void* ap_work, std::uint32_t ai_first, std::uint32_t ai_end);
    template <class F> static void uf_call(void* ap_work, std::uint32_t ai_first, std::uint32_t ai_end) {
        (*static_cast<F*>(ap_work))(ai_first, ai_end);
    }
    using uo_slotfunction = void (*)(void* ap_work, std::uint32_t ai_slot);
    template <class F> static void uf_callslot(void* ap_work, std::uint32_t ai_slot) {
        (*static_cast<F*>(ap_work))(ai_slot);
    }
    void run(std::uint32_t ai_n, uo_rangefunction af_range, void* ap_work);
    void runtogether(uo_slotfunction af, void* ap_work);

    struct uo_arena;
    int ii_threads;
    std::unique_ptr<uo_arena> io_arena; // null for one thread
};

} // namespace flumo
