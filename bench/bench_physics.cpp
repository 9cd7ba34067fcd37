// One whole physics step and its redraw bookkeeping on a square cloth of
// masses (uf_step + uf_redraw), against the same arithmetic over plain
// arrays: the best this step can do in this form.
//
// The cloth hangs from its top row of fixed masses and has structural and
// diagonal springs, about four per mass; every fourth spring is a muscle,
// each with a phase of its own (the physics alone is also timed with the
// muscles sharing eight phases, where the sines no longer dominate).
// For each size the model and the plain arrays step the same cloth in
// interleaved rounds (the order alternating from round to round, so neither
// profits from a warm cache or a clock ramp the other paid for); a round
// times a batch of steps of each. Reported per size: the medians over the
// rounds of the time per step of each, of the per-round ratio model / plain
// and of the model's time per spring and mass. After the rounds both have
// stepped the same number of steps, and every position, velocity, rest
// length, line and circle is compared bit for bit: a difference is reported
// and fails the run.
//
//   memory/N   resident bytes per mass or spring of a model cloth with its
//              canvas objects (RSS after building it minus before).
//   step/N     the interleaved rounds on an N x N cloth.
//   physics/N  uf_step alone, as a run with no canvas shown steps, against
//              the plain arrays' physics alone, in interleaved rounds too.
//   threads/N/T  the same with the step shared out to T threads (-1: the
//              machine's), the plain arrays on one; the speedup is against
//              the model's own T = 1 row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include <malloc.h>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "benchmemory.h"
#include "model/masses.h"
#include "model/springs.h"
#include "model/uo_step.h"
#include "model/uo_stepthreads.h"
#include "platform/twips.h"

using namespace flumo;
using flumo::bench::uf_rss;

namespace {

constexpr double gd_pitch = 150; // twips between neighbours
constexpr int gi_rounds = 15;
#if defined(__x86_64__)
const bool gb_avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

double uf_springcount(int ai_side) { return 4.0 * ai_side * ai_side - 6.0 * ai_side + 2; }

// The model's cloth, built with the collections' own Add.
struct cloth {
    uo_canvas io_canvas;
    masses io_masses;
    springs io_springs;
    uo_stepsettings io_set;
    uo_stepstate io_state;

    // ai_phases 0: every muscle swings with a phase of its own; otherwise the
    // muscles share ai_phases phases, so a step needs that many sines.
    explicit cloth(int ai_side, int ai_phases = 0) {
        io_canvas.setsize(float(ai_side * gd_pitch + 2000), float(ai_side * gd_pitch + 4000));
        std::vector<std::shared_ptr<uo_mass>> lo_grid;
        for (int li_row = 0; li_row < ai_side; ++li_row) {
            for (int li_col = 0; li_col < ai_side; ++li_col) {
                lo_grid.push_back(io_masses.Add(&io_canvas, 1000 + li_col * gd_pitch,
                                                1000 + li_row * gd_pitch, li_row == 0));
            }
        }
        const auto at = [&](int ai_r, int ai_c) { return lo_grid[ai_r * ai_side + ai_c]; };
        const auto join = [&](int ai_r1, int ai_c1, int ai_r2, int ai_c2) {
            io_springs.Add(&io_canvas, at(ai_r1, ai_c1), at(ai_r2, ai_c2), 0.2);
        };
        for (int r = 0; r < ai_side; ++r) {
            for (int c = 0; c < ai_side; ++c) {
                if (c + 1 < ai_side) join(r, c, r, c + 1);
                if (r + 1 < ai_side) join(r, c, r + 1, c);
                if (r + 1 < ai_side && c + 1 < ai_side) join(r, c, r + 1, c + 1);
                if (r + 1 < ai_side && c > 0) join(r, c, r + 1, c - 1);
            }
        }
        int li = 0;
        for (const auto& lo_s : io_springs.NewEnum()) {
            const int li_phase = ai_phases > 0 ? (li / 4) % ai_phases : li;
            lo_s->uf_setphase(li_phase * 0.1, li % 4 == 0);
            ++li;
        }
        io_set.io_in = uo_stepinputs{1.0, 1, 0.1, 0.2};
        io_set.id_amp = 0.25;
    }
    void step() {
        uf_step(io_masses, io_springs, io_set, io_state, nullptr, 0, 0);
        uf_redraw(io_masses, io_springs);
        io_canvas.uf_takechanged();
    }
};

#include "plaincloth.inc"

// Every number and canvas object of the model against the plain arrays; the
// first difference found, or an empty text.
std::string uf_difference(const cloth& ao_model, const plaincloth& ao_plain) {
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const auto samef = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::size_t li = 0;
    for (const auto& lo_m : ao_model.io_masses.NewEnum()) {
        const plaincloth::point& p = ao_plain.pos[li];
        const plaincloth::point& v = ao_plain.vel[li];
        const uo_circle& lo_c = ao_model.io_canvas.uf_circle(lo_m->uf_shape());
        if (!same(lo_m->id_x, p.x) || !same(lo_m->id_y, p.y) || !same(lo_m->id_velX, v.x) ||
            !same(lo_m->id_velY, v.y) || !same(lo_m->id_oldx, ao_plain.old[li].x) ||
            !same(lo_m->id_oldy, ao_plain.old[li].y) || !samef(lo_c.id_left, ao_plain.circles[2 * li]) ||
            !samef(lo_c.id_top, ao_plain.circles[2 * li + 1])) {
            return "mass" + lo_m->Name();
        }
        ++li;
    }
    li = 0;
    for (const auto& lo_s : ao_model.io_springs.NewEnum()) {
        const uo_line& lo_l = ao_model.io_canvas.uf_line(lo_s->uf_line());
        const float* lo_p = &ao_plain.lines[4 * li];
        if (!same(lo_s->uf_getfreelength(), ao_plain.rests[li]) || !samef(lo_l.id_x1, lo_p[0]) ||
            !samef(lo_l.id_y1, lo_p[1]) || !samef(lo_l.id_x2, lo_p[2]) || !samef(lo_l.id_y2, lo_p[3])) {
            return "spring" + lo_s->Name();
        }
        ++li;
    }
    if (!same(ao_model.io_state.id_phase, ao_plain.state.id_phase) ||
        ao_model.io_state.ii_direction != ao_plain.state.ii_direction) {
        return "phase";
    }
    return {};
}

double uf_median(std::vector<double> aa_values) {
    std::sort(aa_values.begin(), aa_values.end());
    const std::size_t li = aa_values.size() / 2;
    return aa_values.size() % 2 ? aa_values[li] : (aa_values[li - 1] + aa_values[li]) / 2;
}

template <class W> double uf_time(W& ao_world, int ai_steps) {
    const auto lo_start = std::chrono::steady_clock::now();
    for (int li = 0; li < ai_steps; ++li) {
        ao_world.step();
    }
    benchmark::ClobberMemory();
    const auto lo_end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(lo_end - lo_start).count() / ai_steps;
}

struct uo_result {
    double id_model_ns, id_plain_ns, id_ratio, id_per_element_ns;
    std::string is_difference;
};
std::map<int, uo_result> go_results;
std::map<int, double> go_bytes;

// Interleaved rounds of ao_model against ao_plain on the cloth ao_cloth
// (ao_plaincloth its plain copy), with the counters every size reports; a
// difference between the two fails the run.
template <class M, class P>
uo_result uf_rounds(benchmark::State& ao_state, int ai_side, cloth& ao_cloth,
                    plaincloth& ao_plaincloth, M& ao_model, P& ao_plain) {
    const double ld_elements = double(ai_side) * ai_side + uf_springcount(ai_side);
    // About 10 ms of steps per batch at a few ns per element.
    const int li_steps = int(std::clamp(2e6 / ld_elements, 3.0, 20000.0));
    std::vector<double> la_model, la_plain, la_ratio;
    for (auto _ : ao_state) {
        for (int li_round = 0; li_round < gi_rounds; ++li_round) {
            double ld_model, ld_plain;
            if (li_round % 2 == 0) {
                ld_model = uf_time(ao_model, li_steps);
                ld_plain = uf_time(ao_plain, li_steps);
            } else {
                ld_plain = uf_time(ao_plain, li_steps);
                ld_model = uf_time(ao_model, li_steps);
            }
            la_model.push_back(ld_model);
            la_plain.push_back(ld_plain);
            la_ratio.push_back(ld_model / ld_plain);
        }
        ao_state.SetIterationTime(uf_median(la_model) * 1e-9);
    }
    uo_result lo_result{uf_median(la_model), uf_median(la_plain), uf_median(la_ratio),
                        uf_median(la_model) / ld_elements, uf_difference(ao_cloth, ao_plaincloth)};
    ao_state.counters["masses"] = double(ai_side) * ai_side;
    ao_state.counters["springs"] = uf_springcount(ai_side);
    ao_state.counters["model_us"] = lo_result.id_model_ns / 1000;
    ao_state.counters["plain_us"] = lo_result.id_plain_ns / 1000;
    ao_state.counters["ratio"] = lo_result.id_ratio;
    if (!lo_result.is_difference.empty()) {
        ao_state.SkipWithError(("model and plain arrays differ at " + lo_result.is_difference).c_str());
    }
    return lo_result;
}

void step(benchmark::State& ao_state) {
    settwipsperpixel(15, 15);
    const int li_side = int(ao_state.range(0));
    cloth lo_model(li_side);
    plaincloth lo_plain(lo_model);
    const uo_result lo_result = uf_rounds(ao_state, li_side, lo_model, lo_plain, lo_model, lo_plain);
    ao_state.counters["ns_per_spring_and_mass"] = lo_result.id_per_element_ns;
    go_results[li_side] = lo_result;
}

// The physics alone, as a run without a canvas to show steps: uf_step
// against the plain arrays' physics, in interleaved rounds as above.
struct modelphysics {
    cloth& io_cloth;
    uo_stepthreads* io_threads = nullptr;
    void step() {
        uf_step(io_cloth.io_masses, io_cloth.io_springs, io_cloth.io_set, io_cloth.io_state,
                nullptr, 0, 0, io_threads);
    }
};
struct plainphysics {
    plaincloth& io_plain;
    void step() { io_plain.physics(); }
};
std::map<int, uo_result> go_physics;
std::map<int, uo_result> go_fewphases; // muscles sharing gi_fewphases phases
constexpr int gi_fewphases = 8;

void physics(benchmark::State& ao_state) {
    settwipsperpixel(15, 15);
    const int li_side = int(ao_state.range(0));
    const int li_phases = int(ao_state.range(1));
    cloth lo_model(li_side, li_phases);
    plaincloth lo_plain(lo_model);
    modelphysics lo_m{lo_model};
    plainphysics lo_p{lo_plain};
    (li_phases > 0 ? go_fewphases : go_physics)[li_side] =
        uf_rounds(ao_state, li_side, lo_model, lo_plain, lo_m, lo_p);
}

// The physics alone with its work shared out to N threads (-1: as many as
// the machine has), muscles sharing gi_fewphases phases, against the plain
// arrays on one thread; the numbers must still be the plain arrays' own.
std::map<std::pair<int, int>, uo_result> go_threads; // by side and threads

void threads(benchmark::State& ao_state) {
    settwipsperpixel(15, 15);
    const int li_side = int(ao_state.range(0));
    const int li_threads = ao_state.range(1) < 0 ? uf_machinethreads() : int(ao_state.range(1));
    cloth lo_model(li_side, gi_fewphases);
    plaincloth lo_plain(lo_model);
    uo_stepthreads lo_threads(li_threads);
    modelphysics lo_m{lo_model, &lo_threads};
    plainphysics lo_p{lo_plain};
    ao_state.counters["threads"] = li_threads;
    go_threads[{li_side, li_threads}] = uf_rounds(ao_state, li_side, lo_model, lo_plain, lo_m, lo_p);
}

void memory(benchmark::State& ao_state) {
    const int li_side = int(ao_state.range(0));
    const double ld_elements = double(li_side) * li_side + uf_springcount(li_side);
    double ld_bytes = 0;
    for (auto _ : ao_state) {
        malloc_trim(0);
        const std::int64_t li_before = uf_rss();
        auto lo_model = std::make_unique<cloth>(li_side);
        ld_bytes = double(uf_rss() - li_before) / ld_elements;
        ao_state.PauseTiming();
        lo_model.reset();
        malloc_trim(0);
        ao_state.ResumeTiming();
    }
    ao_state.counters["bytes_per_element"] = ld_bytes;
    go_bytes[li_side] = ld_bytes;
}

// Memory first, while the heap holds nothing freed that a cloth could reuse.
BENCHMARK(memory)->Arg(316)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(step)->Arg(10)->Arg(32)->Arg(100)->Arg(316)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(physics)->Args({100, 0})->Args({316, 0})->Args({100, gi_fewphases})
    ->Args({316, gi_fewphases})->Args({1000, gi_fewphases})->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(threads)->ArgsProduct({{316, 1000}, {1, 2, 4, -1}})->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool lb_same = true;
    const auto table = [&](const char* as_title, const std::map<int, uo_result>& ao_results) {
        std::printf("\n%s, medians of %d interleaved rounds (plain arrays %s):\n", as_title,
                    gi_rounds,
#if defined(__x86_64__)
                    gb_avx2 ? "four springs at a time, AVX2" : "two springs at a time"
#else
                    "two springs at a time"
#endif
        );
        std::printf("  %8s %8s %12s %12s %8s %10s\n", "masses", "springs", "model us",
                    "plain us", "ratio", "ns/elem");
        for (const auto& [li_side, lo_r] : ao_results) {
            std::printf("  %8d %8.0f %12.1f %12.1f %8.2f %10.2f%s\n", li_side * li_side,
                        uf_springcount(li_side), lo_r.id_model_ns / 1000,
                        lo_r.id_plain_ns / 1000, lo_r.id_ratio, lo_r.id_per_element_ns,
                        lo_r.is_difference.empty() ? "" : "  DIFFERENT");
            lb_same = lb_same && lo_r.is_difference.empty();
        }
    };
    table("One step with its redraw", go_results);
    table("The physics alone (uf_step)", go_physics);
    table("The physics alone, muscles sharing 8 phases", go_fewphases);
    std::printf("\nThe physics alone on N threads, muscles sharing %d phases, medians of %d "
                "interleaved rounds (plain arrays on one thread):\n",
                gi_fewphases, gi_rounds);
    std::printf("  %8s %8s %12s %12s %8s %10s\n", "masses", "threads", "model us", "plain us",
                "ratio", "speedup");
    for (const auto& [lo_key, lo_r] : go_threads) {
        const auto lo_one = go_threads.find({lo_key.first, 1});
        const double ld_speedup =
            lo_one == go_threads.end() ? 0 : lo_one->second.id_model_ns / lo_r.id_model_ns;
        std::printf("  %8d %8d %12.1f %12.1f %8.2f %10.2f%s\n", lo_key.first * lo_key.first,
                    lo_key.second, lo_r.id_model_ns / 1000, lo_r.id_plain_ns / 1000, lo_r.id_ratio,
                    ld_speedup, lo_r.is_difference.empty() ? "" : "  DIFFERENT");
        lb_same = lb_same && lo_r.is_difference.empty();
    }
    for (const auto& [li_side, ld_bytes] : go_bytes) {
        std::printf("Resident bytes per mass or spring, %d masses with canvas objects: %.0f\n",
                    li_side * li_side, ld_bytes);
    }
    return lb_same ? 0 : 2;
}
