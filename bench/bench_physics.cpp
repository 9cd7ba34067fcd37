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

// The same World over plain arrays: no collections, no canvas, no pointers.
// The impulses are worked out in one pass over the springs and added to the
// velocities in a second, in spring order, so the first pass has no
// dependency from one spring to the next; whether a line moved is decided
// from its two masses' pixel changes, worked out once per mass.
struct plaincloth {
    struct point {
        double x, y, vx, vy;
    };
    std::vector<point> m;                 // centre and velocity
    std::vector<double> ox, oy;           // centre at the start of the move
    std::vector<std::int16_t> size;
    struct pixel {
        float x, y;
        bool moved;
    };
    std::vector<std::uint8_t> fixed;
    std::vector<pixel> moved;
    std::vector<std::uint32_t> a, b;      // spring ends
    std::vector<double> rest, base, phase, k, ix, iy;
    std::vector<std::uint8_t> muscle, pushes;
    std::vector<float> circles; // left, top per mass
    std::vector<float> lines;   // four ends per spring
    float w, h;
    uo_stepsettings set;
    uo_stepstate state;

    explicit plaincloth(const cloth& ao_model) : set(ao_model.io_set), state(ao_model.io_state) {
        std::unordered_map<const uo_mass*, std::uint32_t> lo_index;
        for (const auto& lo_m : ao_model.io_masses.NewEnum()) {
            lo_index[lo_m.get()] = std::uint32_t(m.size());
            m.push_back({lo_m->id_x, lo_m->id_y, lo_m->id_velX, lo_m->id_velY});
            ox.push_back(lo_m->id_oldx);
            oy.push_back(lo_m->id_oldy);
            size.push_back(lo_m->Size());
            fixed.push_back(lo_m->uf_isfixed());
            const uo_circle& lo_c = ao_model.io_canvas.uf_circle(lo_m->uf_shape());
            circles.push_back(lo_c.id_left);
            circles.push_back(lo_c.id_top);
        }
        moved.resize(m.size());
        for (const auto& lo_s : ao_model.io_springs.NewEnum()) {
            a.push_back(lo_index.at(lo_s->uf_mass1().get()));
            b.push_back(lo_index.at(lo_s->uf_mass2().get()));
            rest.push_back(lo_s->uf_getfreelength());
            base.push_back(lo_s->uf_getstartlength());
            phase.push_back(lo_s->uf_getphase());
            muscle.push_back(lo_s->uf_ismuscle());
            k.push_back(lo_s->uf_getK());
            const uo_line& lo_l = ao_model.io_canvas.uf_line(lo_s->uf_line());
            lines.insert(lines.end(), {lo_l.id_x1, lo_l.id_y1, lo_l.id_x2, lo_l.id_y2});
        }
        ix.resize(a.size());
        iy.resize(a.size());
        pushes.resize(a.size());
        w = ao_model.io_canvas.Width();
        h = ao_model.io_canvas.Height();
    }

    void step() {
        physics();
        redraw();
    }

    // Four impulses at a time in 256-bit registers; built for AVX2 without
    // FMA, so the numbers are those of the scalar loop.
#if defined(__x86_64__)
    __attribute__((target("avx2"))) std::size_t impulses4(double ad_k) {
        const std::size_t n = a.size();
        const point* const lp = m.data();
        const __m256d lk = _mm256_set1_pd(ad_k);
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            const point &p0 = lp[a[i]], &p1 = lp[a[i + 1]], &p2 = lp[a[i + 2]], &p3 = lp[a[i + 3]];
            const point &q0 = lp[b[i]], &q1 = lp[b[i + 1]], &q2 = lp[b[i + 2]], &q3 = lp[b[i + 3]];
            const __m256d x1 = _mm256_set_pd(p3.x, p2.x, p1.x, p0.x);
            const __m256d y1 = _mm256_set_pd(p3.y, p2.y, p1.y, p0.y);
            const __m256d x2 = _mm256_set_pd(q3.x, q2.x, q1.x, q0.x);
            const __m256d y2 = _mm256_set_pd(q3.y, q2.y, q1.y, q0.y);
            const __m256d dx = _mm256_sub_pd(x2, x1), dy = _mm256_sub_pd(y2, y1);
            const __m256d l =
                _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)));
            const int ok = _mm256_movemask_pd(_mm256_cmp_pd(l, _mm256_setzero_pd(), _CMP_GT_OQ));
            for (int j = 0; j < 4; ++j) {
                pushes[i + j] = (ok >> j) & 1;
                if ((ok >> j) & 1) k[i + j] = ad_k;
            }
            const __m256d f = _mm256_div_pd(
                _mm256_mul_pd(_mm256_sub_pd(l, _mm256_loadu_pd(&rest[i])), lk), l);
            _mm256_storeu_pd(&ix[i], _mm256_mul_pd(_mm256_sub_pd(x1, x2), f));
            _mm256_storeu_pd(&iy[i], _mm256_mul_pd(_mm256_sub_pd(y1, y2), f));
        }
        return i;
    }
#endif

    // The step's physics alone: what a run without a canvas to show does.
    void physics() {
        state.id_phase = state.id_phase + gd_phasestep * state.ii_direction;
        if (state.id_phase > gd_phaseperiod) state.id_phase = state.id_phase - gd_phaseperiod;
        if (state.id_phase < 0) state.id_phase = state.id_phase + gd_phaseperiod;
        const double ld_mag = set.id_amp / 2;
        const uo_stepinputs& in = set.io_in;
        const std::size_t n = a.size();
        point* const lp = m.data();
        // libm's sine once per distinct angle: a small table keyed by the
        // angle's bits.
        struct sine { std::uint64_t bits; double value; };
        sine sines[256];
        const double none = std::nan("");
        for (sine& e : sines) e = {std::bit_cast<std::uint64_t>(none), std::sin(none)};
        for (std::size_t i = 0; i < n; ++i) {
            if (!muscle[i]) continue;
            const double angle = phase[i] + state.id_phase;
            const auto bits = std::bit_cast<std::uint64_t>(angle);
            sine& e = sines[((bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ull) >> 56];
            if (e.bits != bits) e = {bits, std::sin(angle)};
            rest[i] = base[i] + e.value * base[i] * ld_mag;
        }
        std::size_t i = 0;
#if defined(__x86_64__)
        if (gb_avx2) {
            i = impulses4(in.id_k);
        }
#endif
#if defined(__SSE2__)
        // Two springs at a time: packed square roots and divisions round
        // exactly as the scalar ones do.
        const __m128d lk = _mm_set1_pd(in.id_k);
        for (; i + 2 <= n; i += 2) {
            const point &p1 = lp[a[i]], &p2 = lp[b[i]], &q1 = lp[a[i + 1]], &q2 = lp[b[i + 1]];
            const __m128d x1 = _mm_set_pd(q1.x, p1.x), y1 = _mm_set_pd(q1.y, p1.y);
            const __m128d x2 = _mm_set_pd(q2.x, p2.x), y2 = _mm_set_pd(q2.y, p2.y);
            const __m128d dx = _mm_sub_pd(x2, x1), dy = _mm_sub_pd(y2, y1);
            const __m128d l = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)));
            const int ok = _mm_movemask_pd(_mm_cmpgt_pd(l, _mm_setzero_pd()));
            pushes[i] = ok & 1;
            pushes[i + 1] = (ok >> 1) & 1;
            if (ok & 1) k[i] = in.id_k;
            if (ok & 2) k[i + 1] = in.id_k;
            const __m128d f = _mm_div_pd(_mm_mul_pd(_mm_sub_pd(l, _mm_loadu_pd(&rest[i])), lk), l);
            _mm_storeu_pd(&ix[i], _mm_mul_pd(_mm_sub_pd(x1, x2), f));
            _mm_storeu_pd(&iy[i], _mm_mul_pd(_mm_sub_pd(y1, y2), f));
        }
#endif
        for (; i < n; ++i) {
            const point& p1 = lp[a[i]];
            const point& p2 = lp[b[i]];
            const double dx = p2.x - p1.x, dy = p2.y - p1.y;
            const double l = std::sqrt(dx * dx + dy * dy);
            pushes[i] = l > 0;
            if (!(l > 0)) continue;
            k[i] = in.id_k;
            const double f = ((l - rest[i]) * k[i]) / l;
            ix[i] = (p1.x - p2.x) * f;
            iy[i] = (p1.y - p2.y) * f;
        }
        // The first end's velocity stays in registers while the next
        // springs share that end; each mass still sums in spring order.
        point* held = nullptr;
        double hvx = 0, hvy = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!pushes[i]) continue;
            point* const p1 = &lp[a[i]];
            point* const p2 = &lp[b[i]];
            if (p1 != held) {
                if (held) { held->vx = hvx; held->vy = hvy; }
                held = p1; hvx = p1->vx; hvy = p1->vy;
            }
            hvx -= ix[i]; hvy -= iy[i];
            if (p2 == held) { hvx += ix[i]; hvy += iy[i]; }
            else { p2->vx += ix[i]; p2->vy += iy[i]; }
        }
        if (held) { held->vx = hvx; held->vy = hvy; }
        const std::size_t nm = m.size();
        for (std::size_t i = 0; i < nm; ++i) {
            point& p = lp[i];
            ox[i] = p.x; oy[i] = p.y;
            if (!fixed[i]) {
                p.vy = p.vy + in.ii_gravity * in.id_gravity;
                const double s = std::sqrt(p.vx * p.vx + p.vy * p.vy);
                const double c = (s >= gd_speedcap ? gd_speedcap / s : 1.0) * (1.0 - in.id_drag);
                p.vx = c * p.vx; p.vy = c * p.vy; p.x = p.x + p.vx; p.y = p.y + p.vy;
            }
            const float fl = h - float(size[i]), rw = w - float(size[i]);
            const double half = size[i] / 2.0;
            bool vert = false;
            if (uf_single(p.y) > fl) { p.y = fl; vert = true; }
            else if (p.y < half) { p.y = half; vert = true; }
            if (vert) { p.vy = -0.75 * p.vy; p.vx = 0.1 * p.vx; }
            std::int16_t code = gi_nowall;
            if (p.x < half) { p.x = half; p.vx = -0.75 * p.vx; p.vy = 0.1 * p.vy; code = gi_leftwall; }
            else if (uf_single(p.x) > rw) { p.x = rw; p.vx = -0.75 * p.vx; p.vy = 0.1 * p.vy; code = gi_rightwall; }
            state.ii_code = code;
            if (set.ib_autoreverse && code != gi_nowall && code != state.ii_lastwall) {
                state.ii_lastwall = code;
                state.ii_direction = std::int16_t(-state.ii_direction);
            }
        }
    }

    void redraw() {
        const std::size_t n = a.size();
        const std::size_t nm = m.size();
        const point* const lp = m.data();
        // Redraw: every divisor is 15 here (whole twips per pixel), so one
        // pixel test per mass serves its circle and its lines.
        // The centres in single precision, as the lines keep them, once per
        // mass.
        const double t = 15;
        for (std::size_t i = 0; i < nm; ++i) {
            const point& p = lp[i];
            moved[i] = {uf_single(p.x), uf_single(p.y),
                        uf_round(ox[i] / t) != uf_round(p.x / t) || uf_round(oy[i] / t) != uf_round(p.y / t)};
            if (moved[i].moved) {
                const double half = size[i] / 2.0;
                circles[2 * i] = uf_single(p.x - half);
                circles[2 * i + 1] = uf_single(p.y - half);
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            const pixel &e1 = moved[a[i]], &e2 = moved[b[i]];
            if (e1.moved | e2.moved) {
                float* lo = &lines[4 * i];
                lo[0] = e1.x; lo[1] = e1.y; lo[2] = e2.x; lo[3] = e2.y;
            }
        }
    }
};

// Every number and canvas object of the model against the plain arrays; the
// first difference found, or an empty text.
std::string uf_difference(const cloth& ao_model, const plaincloth& ao_plain) {
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const auto samef = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::size_t li = 0;
    for (const auto& lo_m : ao_model.io_masses.NewEnum()) {
        const plaincloth::point& p = ao_plain.m[li];
        const uo_circle& lo_c = ao_model.io_canvas.uf_circle(lo_m->uf_shape());
        if (!same(lo_m->id_x, p.x) || !same(lo_m->id_y, p.y) || !same(lo_m->id_velX, p.vx) ||
            !same(lo_m->id_velY, p.vy) || !same(lo_m->id_oldx, ao_plain.ox[li]) ||
            !same(lo_m->id_oldy, ao_plain.oy[li]) || !samef(lo_c.id_left, ao_plain.circles[2 * li]) ||
            !samef(lo_c.id_top, ao_plain.circles[2 * li + 1])) {
            return "mass" + lo_m->Name();
        }
        ++li;
    }
    li = 0;
    for (const auto& lo_s : ao_model.io_springs.NewEnum()) {
        const uo_line& lo_l = ao_model.io_canvas.uf_line(lo_s->uf_line());
        const float* lo_p = &ao_plain.lines[4 * li];
        if (!same(lo_s->uf_getfreelength(), ao_plain.rest[li]) || !samef(lo_l.id_x1, lo_p[0]) ||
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
    void step() {
        uf_step(io_cloth.io_masses, io_cloth.io_springs, io_cloth.io_set, io_cloth.io_state,
                nullptr, 0, 0);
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
    ->Args({316, gi_fewphases})->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
    for (const auto& [li_side, ld_bytes] : go_bytes) {
        std::printf("Resident bytes per mass or spring, %d masses with canvas objects: %.0f\n",
                    li_side * li_side, ld_bytes);
    }
    return lb_same ? 0 : 2;
}
