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

// The same World over plain arrays: no collections, no canvas, no pointers;
// the fastest form of this step known here. Centres, velocities and the
// centres before the move in arrays of their own; the springs' K and rest
// lengths in two more (so the muscles' new rest lengths leave K's lines
// clean), each spring's ends as a pair of indices; the muscles listed
// with their base lengths and phases. The springs go in blocks of 1,024:
// first the block's muscles' rest lengths, then its impulses four at a time
// (into small buffers that stay in the first-level cache), then those
// impulses added to the ends' velocities in spring order. Whether a line
// moved is decided from its two masses' pixel changes, once per mass.
struct plaincloth {
    struct point {
        double x, y;
    };
    struct muscle {
        std::uint32_t spring, phase; // phase: index in phases
        double base;
    };
    static constexpr std::size_t gi_block = 1024;
    std::vector<point> pos, vel, old;    // centre, velocity, centre at the start of the move
    std::vector<std::int16_t> size;
    std::vector<std::uint8_t> fixed;
    struct pixel {
        float x, y;
        bool moved;
    };
    std::vector<pixel> moved;
    std::vector<std::uint32_t> ends;     // two per spring
    std::vector<double> ks, rests;      // per spring, in arrays of their own
    std::vector<std::uint64_t> blockk;  // per block: the K all its springs hold, if known
    // Per block: the masses before the first one a later block holds; they
    // move once the block is done, while they are in the cache.
    std::vector<std::size_t> ready;
    std::size_t done = 0;                // masses moved so far this step
    std::vector<muscle> muscles;
    std::vector<double> phases, sines; // each distinct muscle phase once
    std::vector<float> circles; // left, top per mass
    std::vector<float> lines;   // four ends per spring
    float w, h;
    uo_stepsettings set;
    uo_stepstate state;

    explicit plaincloth(const cloth& ao_model) : set(ao_model.io_set), state(ao_model.io_state) {
        std::unordered_map<const uo_mass*, std::uint32_t> lo_index;
        for (const auto& lo_m : ao_model.io_masses.NewEnum()) {
            lo_index[lo_m.get()] = std::uint32_t(pos.size());
            pos.push_back({lo_m->id_x, lo_m->id_y});
            vel.push_back({lo_m->id_velX, lo_m->id_velY});
            old.push_back({lo_m->id_oldx, lo_m->id_oldy});
            size.push_back(lo_m->Size());
            fixed.push_back(lo_m->uf_isfixed());
            const uo_circle& lo_c = ao_model.io_canvas.uf_circle(lo_m->uf_shape());
            circles.push_back(lo_c.id_left);
            circles.push_back(lo_c.id_top);
        }
        moved.resize(pos.size());
        std::unordered_map<std::uint64_t, std::uint32_t> lo_phase;
        for (const auto& lo_s : ao_model.io_springs.NewEnum()) {
            if (lo_s->uf_ismuscle()) {
                const double ld_phase = lo_s->uf_getphase();
                const auto [lo_at, lb_new] = lo_phase.try_emplace(
                    std::bit_cast<std::uint64_t>(ld_phase), std::uint32_t(phases.size()));
                if (lb_new) phases.push_back(ld_phase);
                muscles.push_back({std::uint32_t(ks.size()), lo_at->second,
                                   lo_s->uf_getstartlength()});
            }
            ends.push_back(lo_index.at(lo_s->uf_mass1().get()));
            ends.push_back(lo_index.at(lo_s->uf_mass2().get()));
            ks.push_back(lo_s->uf_getK());
            rests.push_back(lo_s->uf_getfreelength());
            const uo_line& lo_l = ao_model.io_canvas.uf_line(lo_s->uf_line());
            lines.insert(lines.end(), {lo_l.id_x1, lo_l.id_y1, lo_l.id_x2, lo_l.id_y2});
        }
        blockk.assign(ks.size() / gi_block + 1, 0x7FF8DEADBEEF0001ull); // a NaN: not known
        std::vector<std::size_t> last(pos.size(), 0); // last block + 1 holding each mass
        for (std::size_t i = 0; i < ks.size(); ++i) {
            last[ends[2 * i]] = last[ends[2 * i + 1]] = i / gi_block + 1;
        }
        ready.assign(ks.size() / gi_block + 1, pos.size());
        std::size_t before = 0;
        for (std::size_t m = 0; m < pos.size(); ++m) {
            for (std::size_t b = before; b < last[m]; ++b) ready[b] = std::min(ready[b], m);
            before = std::max(before, last[m]);
        }
        w = ao_model.io_canvas.Width();
        h = ao_model.io_canvas.Height();
    }

    void step() {
        physics();
        redraw();
    }

    // A block's impulses from spring ai_from on, one at a time.
    std::size_t impulses1(std::size_t ai_from, std::size_t ai_n, const std::uint32_t* aa_ends,
                          double* aa_k, const double* aa_rest, double ad_k, double* aa_ix, double* aa_iy,
                          std::uint8_t* aa_pushes) {
        for (std::size_t i = ai_from; i < ai_n; ++i) {
            const point& p1 = pos[aa_ends[2 * i]];
            const point& p2 = pos[aa_ends[2 * i + 1]];
            const double dx = p2.x - p1.x, dy = p2.y - p1.y;
            const double l = std::sqrt(dx * dx + dy * dy);
            aa_pushes[i] = l > 0;
            if (!(l > 0)) continue;
            aa_k[i] = ad_k;
            const double f = ((l - aa_rest[i]) * aa_k[i]) / l;
            aa_ix[i] = (p1.x - p2.x) * f;
            aa_iy[i] = (p1.y - p2.y) * f;
        }
        return ai_n;
    }

    // Four at a time in 256-bit registers; built for AVX2 without FMA, so
    // the numbers are those of the scalar loop.
#if defined(__x86_64__)
    // With ab_known every K of the block is known to be ad_k already (no
    // K is read); gives whether every spring pushed, after which it is.
    __attribute__((target("avx2"))) bool impulses4(bool ab_known, std::size_t ai_n,
                                                   const std::uint32_t* aa_ends, double* aa_k,
                                                   const double* aa_rest, double ad_k,
                                                   double* aa_ix, double* aa_iy,
                                                   std::uint8_t* aa_pushes) {
        int all = 15;
        const point* const lp = pos.data();
        const __m256i lk = _mm256_set1_epi64x(std::bit_cast<std::int64_t>(ad_k));
#define FLUMO_PAIR(p, q) \
    _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&(p).x)), _mm_loadu_pd(&(q).x), 1)
        std::size_t i = 0;
        for (; i + 4 <= ai_n; i += 4) {
            const std::uint32_t* e = aa_ends + 2 * i;
            // (p0, p2) and (p1, p3) side by side, then split into x and y.
            const __m256d a02 = FLUMO_PAIR(lp[e[0]], lp[e[4]]), a13 = FLUMO_PAIR(lp[e[2]], lp[e[6]]);
            const __m256d b02 = FLUMO_PAIR(lp[e[1]], lp[e[5]]), b13 = FLUMO_PAIR(lp[e[3]], lp[e[7]]);
            const __m256d x1 = _mm256_unpacklo_pd(a02, a13), y1 = _mm256_unpackhi_pd(a02, a13);
            const __m256d x2 = _mm256_unpacklo_pd(b02, b13), y2 = _mm256_unpackhi_pd(b02, b13);
            const __m256d dx = _mm256_sub_pd(x2, x1), dy = _mm256_sub_pd(y2, y1);
            const __m256d l =
                _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)));
            const int ok = _mm256_movemask_pd(_mm256_cmp_pd(l, _mm256_setzero_pd(), _CMP_GT_OQ));
            all &= ok;
            const __m256d rest = _mm256_loadu_pd(&aa_rest[i]);
            __m256d kk = _mm256_castsi256_pd(lk);
            int other = 0;
            if (!ab_known) {
                kk = _mm256_loadu_pd(&aa_k[i]);
                other = ok & ~_mm256_movemask_pd(_mm256_castsi256_pd(
                                 _mm256_cmpeq_epi64(_mm256_castpd_si256(kk), lk)));
            }
            if (other) {
                for (int j = 0; j < 4; ++j) {
                    if ((other >> j) & 1) aa_k[i + j] = ad_k;
                }
                kk = _mm256_loadu_pd(&aa_k[i]);
            }
            const __m256d f = _mm256_div_pd(_mm256_mul_pd(_mm256_sub_pd(l, rest), kk), l);
            _mm256_storeu_pd(&aa_ix[i], _mm256_mul_pd(_mm256_sub_pd(x1, x2), f));
            _mm256_storeu_pd(&aa_iy[i], _mm256_mul_pd(_mm256_sub_pd(y1, y2), f));
            for (int j = 0; j < 4; ++j) aa_pushes[i + j] = (ok >> j) & 1;
        }
        impulses1(i, ai_n, aa_ends, aa_k, aa_rest, ad_k, aa_ix, aa_iy, aa_pushes);
        bool lb_all = all == 15;
        for (; i < ai_n; ++i) lb_all = lb_all && aa_pushes[i];
        return lb_all;
    }
#undef FLUMO_PAIR
#endif

    // The step's physics alone: what a run without a canvas to show does.
    void physics() {
        state.id_phase = state.id_phase + gd_phasestep * state.ii_direction;
        if (state.id_phase > gd_phaseperiod) state.id_phase = state.id_phase - gd_phaseperiod;
        if (state.id_phase < 0) state.id_phase = state.id_phase + gd_phaseperiod;
        done = 0;
        const double ld_mag = set.id_amp / 2;
        const uo_stepinputs& in = set.io_in;
        const std::size_t n = ks.size();
        // libm's sine once per distinct muscle phase.
        sines.resize(phases.size());
        for (std::size_t i = 0; i < phases.size(); ++i) sines[i] = std::sin(phases[i] + state.id_phase);
        alignas(32) double ix[gi_block], iy[gi_block];
        std::uint8_t pushes[gi_block];
        std::size_t next = 0; // first muscle of the block
        for (std::size_t base = 0; base < n; base += gi_block) {
            const std::size_t count = std::min(gi_block, n - base);
            double* const k = &ks[base];
            double* const r = &rests[base];
            const std::uint32_t* const e = &ends[2 * base];
            for (; next < muscles.size() && muscles[next].spring < base + count; ++next) {
                const muscle& mu = muscles[next];
                r[mu.spring - base] = mu.base + sines[mu.phase] * mu.base * ld_mag;
            }
#if defined(__x86_64__)
            if (gb_avx2) {
                // A block's K need not be read again once all took this one.
                const std::uint64_t bits = std::bit_cast<std::uint64_t>(in.id_k);
                const bool known = blockk[base / gi_block] == bits;
                if (impulses4(known, count, e, k, r, in.id_k, ix, iy, pushes)) {
                    blockk[base / gi_block] = bits;
                }
            } else
#endif
            {
                impulses1(0, count, e, k, r, in.id_k, ix, iy, pushes);
            }
            // The first end's velocity stays in registers while the next
            // springs share that end; each mass still sums in spring order.
            point* held = nullptr;
            double hvx = 0, hvy = 0;
            for (std::size_t i = 0; i < count; ++i) {
                if (!pushes[i]) continue;
                point* const p1 = &vel[e[2 * i]];
                point* const p2 = &vel[e[2 * i + 1]];
                if (p1 != held) {
                    if (held) { held->x = hvx; held->y = hvy; }
                    held = p1; hvx = p1->x; hvy = p1->y;
                }
                hvx -= ix[i]; hvy -= iy[i];
                if (p2 == held) { hvx += ix[i]; hvy += iy[i]; }
                else { p2->x += ix[i]; p2->y += iy[i]; }
            }
            if (held) { held->x = hvx; held->y = hvy; }
            moveupto(ready[base / gi_block]);
        }
        moveupto(pos.size());
    }

    // Four masses in a row moved at once, floor and ceiling included, while
    // none of them meets a side wall (then the four go one by one); same
    // arithmetic as one at a time.
#if defined(__x86_64__)
    __attribute__((target("avx2"))) bool move4(std::size_t i) {
        const uo_stepinputs& in = set.io_in;
        // Lanes: masses i, i + 2, i + 1, i + 3.
        const __m256d p01 = _mm256_loadu_pd(&pos[i].x), p23 = _mm256_loadu_pd(&pos[i + 2].x);
        const __m256d v01 = _mm256_loadu_pd(&vel[i].x), v23 = _mm256_loadu_pd(&vel[i + 2].x);
        const __m256d x = _mm256_unpacklo_pd(p01, p23), y = _mm256_unpackhi_pd(p01, p23);
        const __m256d vx = _mm256_unpacklo_pd(v01, v23), vy = _mm256_unpackhi_pd(v01, v23);
        const auto mask = [&](std::size_t j) { return fixed[j] ? std::bit_cast<double>(~0ull) : 0.0; };
        const __m256d fx = _mm256_set_pd(mask(i + 3), mask(i + 1), mask(i + 2), mask(i));
        const __m256d half = _mm256_set_pd(size[i + 3] / 2.0, size[i + 1] / 2.0, size[i + 2] / 2.0,
                                           size[i] / 2.0);
        const __m256d vyg = _mm256_add_pd(vy, _mm256_set1_pd(in.ii_gravity * in.id_gravity));
        const __m256d s = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(vx, vx), _mm256_mul_pd(vyg, vyg)));
        const __m256d cap = _mm256_blendv_pd(_mm256_set1_pd(1.0), _mm256_div_pd(_mm256_set1_pd(gd_speedcap), s),
                                             _mm256_cmp_pd(s, _mm256_set1_pd(gd_speedcap), _CMP_GE_OQ));
        const __m256d c = _mm256_mul_pd(cap, _mm256_set1_pd(1.0 - in.id_drag));
        __m256d nvx = _mm256_blendv_pd(_mm256_mul_pd(c, vx), vx, fx);
        __m256d nvy = _mm256_blendv_pd(_mm256_mul_pd(c, vyg), vy, fx);
        const __m256d nx = _mm256_blendv_pd(_mm256_add_pd(x, nvx), x, fx);
        __m256d ny = _mm256_blendv_pd(_mm256_add_pd(y, nvy), y, fx);
        const __m128 sz = _mm_set_ps(float(size[i + 3]), float(size[i + 1]), float(size[i + 2]), float(size[i]));
        const __m128 fl = _mm_sub_ps(_mm_set1_ps(h), sz);
        // Side walls make wall codes, read mass by mass: then one at a time.
        if (_mm_movemask_ps(_mm_cmpgt_ps(_mm256_cvtpd_ps(nx), _mm_sub_ps(_mm_set1_ps(w), sz))) |
            _mm256_movemask_pd(_mm256_cmp_pd(nx, half, _CMP_LT_OQ)))
            return false;
        const __m256d floor = _mm256_castsi256_pd(
            _mm256_cvtepi32_epi64(_mm_castps_si128(_mm_cmpgt_ps(_mm256_cvtpd_ps(ny), fl))));
        const __m256d ceiling = _mm256_andnot_pd(floor, _mm256_cmp_pd(ny, half, _CMP_LT_OQ));
        const __m256d vert = _mm256_or_pd(floor, ceiling);
        ny = _mm256_blendv_pd(_mm256_blendv_pd(ny, half, ceiling), _mm256_cvtps_pd(fl), floor);
        nvy = _mm256_blendv_pd(nvy, _mm256_mul_pd(_mm256_set1_pd(-0.75), nvy), vert);
        nvx = _mm256_blendv_pd(nvx, _mm256_mul_pd(_mm256_set1_pd(0.1), nvx), vert);
        _mm256_storeu_pd(&old[i].x, p01);
        _mm256_storeu_pd(&old[i + 2].x, p23);
        _mm256_storeu_pd(&pos[i].x, _mm256_unpacklo_pd(nx, ny));
        _mm256_storeu_pd(&pos[i + 2].x, _mm256_unpackhi_pd(nx, ny));
        _mm256_storeu_pd(&vel[i].x, _mm256_unpacklo_pd(nvx, nvy));
        _mm256_storeu_pd(&vel[i + 2].x, _mm256_unpackhi_pd(nvx, nvy));
        return true;
    }
#endif

#if defined(__x86_64__)
    // Whether masses i to i + 3 entered another pixel (bit j for mass i + j),
    // rounding by adding and taking away 1.5 * 2^52; -1 where a quotient is
    // beyond 2^51, where that does not round as uf_round does.
    __attribute__((target("avx2"))) int pixels4(std::size_t i, double t) {
        const __m256d p01 = _mm256_loadu_pd(&pos[i].x), p23 = _mm256_loadu_pd(&pos[i + 2].x);
        const __m256d o01 = _mm256_loadu_pd(&old[i].x), o23 = _mm256_loadu_pd(&old[i + 2].x);
        const __m256d d = _mm256_set1_pd(t);
        // Lanes: masses i, i + 2, i + 1, i + 3.
        const __m256d x = _mm256_div_pd(_mm256_unpacklo_pd(p01, p23), d);
        const __m256d y = _mm256_div_pd(_mm256_unpackhi_pd(p01, p23), d);
        const __m256d ox = _mm256_div_pd(_mm256_unpacklo_pd(o01, o23), d);
        const __m256d oy = _mm256_div_pd(_mm256_unpackhi_pd(o01, o23), d);
        const __m256d abs = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
        const __m256d big = _mm256_max_pd(_mm256_max_pd(_mm256_and_pd(x, abs), _mm256_and_pd(y, abs)),
                                          _mm256_max_pd(_mm256_and_pd(ox, abs), _mm256_and_pd(oy, abs)));
        if (_mm256_movemask_pd(_mm256_cmp_pd(big, _mm256_set1_pd(2251799813685248.0), _CMP_LT_OQ)) != 15)
            return -1;
        const __m256d c = _mm256_set1_pd(6755399441055744.0);
#define FLUMO_ROUND(v) _mm256_sub_pd(_mm256_add_pd(v, c), c)
        const int l = _mm256_movemask_pd(
            _mm256_or_pd(_mm256_cmp_pd(FLUMO_ROUND(x), FLUMO_ROUND(ox), _CMP_NEQ_OQ),
                         _mm256_cmp_pd(FLUMO_ROUND(y), FLUMO_ROUND(oy), _CMP_NEQ_OQ)));
#undef FLUMO_ROUND
        return (l & 1) | ((l >> 1) & 2) | ((l << 1) & 4) | (l & 8);
    }
#endif

    // Moves the masses from done on up to ai_upto (no later spring holds
    // them), in order.
    void moveupto(std::size_t ai_upto) {
        const uo_stepinputs& in = set.io_in;
        for (std::size_t& i = done; i < ai_upto; ++i) {
#if defined(__x86_64__)
            if (gb_avx2 && i + 4 <= ai_upto && move4(i)) {
                state.ii_code = gi_nowall;
                i += 3;
                continue;
            }
#endif
            point& p = pos[i];
            point& v = vel[i];
            old[i] = p;
            if (!fixed[i]) {
                v.y = v.y + in.ii_gravity * in.id_gravity;
                const double s = std::sqrt(v.x * v.x + v.y * v.y);
                const double c = (s >= gd_speedcap ? gd_speedcap / s : 1.0) * (1.0 - in.id_drag);
                v.x = c * v.x; v.y = c * v.y; p.x = p.x + v.x; p.y = p.y + v.y;
            }
            const float fl = h - float(size[i]), rw = w - float(size[i]);
            const double half = size[i] / 2.0;
            bool vert = false;
            if (uf_single(p.y) > fl) { p.y = fl; vert = true; }
            else if (p.y < half) { p.y = half; vert = true; }
            if (vert) { v.y = -0.75 * v.y; v.x = 0.1 * v.x; }
            std::int16_t code = gi_nowall;
            if (p.x < half) { p.x = half; v.x = -0.75 * v.x; v.y = 0.1 * v.y; code = gi_leftwall; }
            else if (uf_single(p.x) > rw) { p.x = rw; v.x = -0.75 * v.x; v.y = 0.1 * v.y; code = gi_rightwall; }
            state.ii_code = code;
            if (set.ib_autoreverse && code != gi_nowall && code != state.ii_lastwall) {
                state.ii_lastwall = code;
                state.ii_direction = std::int16_t(-state.ii_direction);
            }
        }
    }

    void redraw() {
        const std::size_t n = ks.size();
        const std::size_t nm = pos.size();
        // Redraw: every divisor is 15 here (whole twips per pixel), so one
        // pixel test per mass serves its circle and its lines.
        // The centres in single precision, as the lines keep them, once per
        // mass.
        const double t = 15;
        for (std::size_t i = 0; i < nm; ++i) {
#if defined(__x86_64__)
            // Four at a time where the quotients are within the range the
            // packed rounding covers.
            if (gb_avx2 && i + 4 <= nm) {
                const int m = pixels4(i, t);
                if (m >= 0) {
                    for (std::size_t j = 0; j < 4; ++j) {
                        const point& p = pos[i + j];
                        moved[i + j] = {uf_single(p.x), uf_single(p.y), ((m >> j) & 1) != 0};
                        if (moved[i + j].moved) {
                            const double half = size[i + j] / 2.0;
                            circles[2 * (i + j)] = uf_single(p.x - half);
                            circles[2 * (i + j) + 1] = uf_single(p.y - half);
                        }
                    }
                    i += 3;
                    continue;
                }
            }
#endif
            const point& p = pos[i];
            moved[i] = {uf_single(p.x), uf_single(p.y),
                        uf_round(old[i].x / t) != uf_round(p.x / t) || uf_round(old[i].y / t) != uf_round(p.y / t)};
            if (moved[i].moved) {
                const double half = size[i] / 2.0;
                circles[2 * i] = uf_single(p.x - half);
                circles[2 * i + 1] = uf_single(p.y - half);
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            const pixel &e1 = moved[ends[2 * i]], &e2 = moved[ends[2 * i + 1]];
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
