#include "evolve/uo_trialbatch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <unordered_map>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "model/uo_step.h"
#include "world/uo_world.h"

namespace flumo {

namespace {

// Four lanes of one number, one per trial, as a 256-bit register holds them.
struct alignas(32) uo_lanes {
    std::array<double, uo_trialbatch::gi_lanes> ia{};
};

bool uf_machinehaslanes() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

std::atomic<bool> gb_lanes = uf_machinehaslanes();

} // namespace

struct uo_trialbatch::uo_body {
    std::shared_ptr<const uo_trialbase> io_base;

    // The body, the same for every lane, as the base's World holds it.
    struct uo_spring4 {
        std::uint32_t ii_m1, ii_m2; // indices of the ends in walk order
        std::int32_t ii_muscle;     // index among the muscles, -1 for a plain spring
        double id_rest;             // a plain spring's rest length, twips
        double id_K;                // the K it pushes with
    };
    struct uo_mass4 {
        bool ib_fixed;
        double id_half;                // S / 2: the ceiling and the left wall
        float id_floor, id_rightwall;  // H - S and W - S, single precision
    };
    std::vector<uo_spring4> ia_springs;
    std::vector<uo_mass4> ia_masses;
    std::vector<double> ia_startlength; // per muscle
    std::vector<double> ia_basephases;  // per muscle, the base's own
    std::vector<std::uint32_t> ia_free; // free masses, walk order
    double id_gravity = 0;              // G with its sign, added to velY
    double id_keep = 0;                 // 1 - drag
    double id_magnitude = 0;            // half the drive
    bool ib_autoreverse = true;
    double id_startphase = 0;
    double id_startdirection = 1;
    double id_startlastwall = 0;
    std::vector<uo_massend> ia_start; // centres and velocities at the start

    // The lanes' state: per mass four centres and velocities; per lane the
    // phase, direction and last wall.
    std::vector<uo_lanes> ia_x, ia_y, ia_vx, ia_vy;
    uo_lanes io_phase, io_direction, io_lastwall;
    // The sines a step works out: the muscles' distinct phase angles of
    // every lane (the sine of each once), lane by lane; per muscle, the
    // place among them of its angle in each lane (a spare lane reads the
    // first lane's).
    struct uo_sinework {
        double id_angle;
        std::uint32_t ii_lane;
    };
    std::vector<uo_sinework> ia_work;
    std::vector<std::array<std::uint32_t, gi_lanes>> ia_sineof;
    std::size_t ii_used = 0; // lanes of the latest group with a set of their own
    // The step's: per entry of ia_work its sine, per muscle its rest length.
    std::vector<double> ia_sines;
    std::vector<uo_lanes> ia_rests;

    // Without lanes: where each trial of the latest group ended.
    std::array<uo_laneend, gi_lanes> ia_ends;
    bool ib_inlanes = false; // the latest group ran in the lanes, which hold its ends

    void load(const std::vector<double>* const* aa_sets, std::size_t ai_count);
    void runlanes(std::int64_t ai_steps);
    void runworlds(const std::vector<double>* const* aa_sets, std::size_t ai_count,
                   std::int64_t ai_steps, double* aa_dx);
    double uf_dx(std::size_t ai_lane) const;
};

uo_trialbatch::uo_trialbatch(std::shared_ptr<const uo_trialbase> ao_base)
    : io_body(std::make_unique<uo_body>()) {
    uo_body& lo_b = *io_body;
    lo_b.io_base = std::move(ao_base);
    // The body as a trial's World holds it once built: ends, rest and
    // start lengths, K and flags exactly as the step reads them.
    uo_world lo_world;
    buildtrial(*lo_b.io_base, uf_phases(*lo_b.io_base), lo_world);
    const float ld_width = lo_world.io_canvas.Width();
    const float ld_height = lo_world.io_canvas.Height();
    std::unordered_map<std::uint32_t, std::uint32_t> lo_index; // mass place -> walk index
    for (const auto& lo_mass : lo_world.io_masses->NewEnum()) {
        lo_index.emplace(lo_mass->uf_place(), static_cast<std::uint32_t>(lo_b.ia_masses.size()));
        if (!lo_mass->uf_isfixed()) {
            lo_b.ia_free.push_back(static_cast<std::uint32_t>(lo_b.ia_masses.size()));
        }
        const std::int16_t li_size = lo_mass->Size();
        lo_b.ia_masses.push_back({lo_mass->uf_isfixed(), li_size / 2.0,
                                  ld_height - static_cast<float>(li_size),
                                  ld_width - static_cast<float>(li_size)});
        lo_b.ia_start.push_back({lo_mass->id_x, lo_mass->id_y, lo_mass->id_velX, lo_mass->id_velY});
    }
    const double ld_k = lo_world.id_k;
    for (const auto& lo_spring : lo_world.io_springs->NewEnum()) {
        const auto lo_m1 = lo_spring->uf_mass1();
        const auto lo_m2 = lo_spring->uf_mass2();
        if (!lo_m1 || !lo_m2) {
            continue; // pushes nothing
        }
        uo_body::uo_spring4 lo_s{};
        lo_s.ii_m1 = lo_index.at(lo_m1->uf_place());
        lo_s.ii_m2 = lo_index.at(lo_m2->uf_place());
        lo_s.ii_muscle = -1;
        lo_s.id_rest = lo_spring->uf_getfreelength();
        // A spring without a K of its own takes the common one before it
        // pushes, so it pushes with that.
        lo_s.id_K = lo_spring->uf_getfixedK() ? lo_spring->uf_getK() : ld_k;
        if (lo_spring->uf_ismuscle()) {
            lo_s.ii_muscle = static_cast<std::int32_t>(lo_b.ia_startlength.size());
            lo_b.ia_startlength.push_back(lo_spring->uf_getstartlength());
            lo_b.ia_basephases.push_back(lo_spring->uf_getphase());
        }
        lo_b.ia_springs.push_back(lo_s);
    }
    const uo_stepinputs lo_in = lo_world.uf_stepinputs();
    lo_b.id_gravity = lo_in.ii_gravity * lo_in.id_gravity;
    lo_b.id_keep = 1.0 - lo_in.id_drag;
    lo_b.id_magnitude = lo_world.id_amp / 2;
    lo_b.ib_autoreverse = lo_world.ib_autoreverse;
    lo_b.id_startphase = lo_world.id_phase;
    lo_b.id_startdirection = lo_world.ii_direction;
    lo_b.id_startlastwall = lo_world.ii_lastwall;
    const std::size_t li_masses = lo_b.ia_masses.size();
    lo_b.ia_x.resize(li_masses);
    lo_b.ia_y.resize(li_masses);
    lo_b.ia_vx.resize(li_masses);
    lo_b.ia_vy.resize(li_masses);
    lo_b.ia_rests.resize(lo_b.ia_startlength.size());
    lo_b.ia_sineof.resize(lo_b.ia_startlength.size());
}

uo_trialbatch::~uo_trialbatch() = default;

const uo_trialbase& uo_trialbatch::uf_base() const { return *io_body->io_base; }

bool uo_trialbatch::uf_lanes() { return gb_lanes; }

void uo_trialbatch::setlanes(bool ab_on) { gb_lanes = ab_on && uf_machinehaslanes(); }

void uo_trialbatch::uo_body::load(const std::vector<double>* const* aa_sets,
                                  std::size_t ai_count) {
    ii_used = ai_count;
    for (std::size_t li_m = 0; li_m < ia_start.size(); ++li_m) {
        ia_x[li_m].ia.fill(ia_start[li_m].id_x);
        ia_y[li_m].ia.fill(ia_start[li_m].id_y);
        ia_vx[li_m].ia.fill(ia_start[li_m].id_velX);
        ia_vy[li_m].ia.fill(ia_start[li_m].id_velY);
    }
    io_phase.ia.fill(id_startphase);
    io_direction.ia.fill(id_startdirection);
    io_lastwall.ia.fill(id_startlastwall);
    ia_work.clear();
    for (std::size_t li_lane = 0; li_lane < ai_count; ++li_lane) {
        const std::vector<double>& la_set = *aa_sets[li_lane];
        const std::size_t li_first = ia_work.size();
        // The same bits, the same angle, the same sine; a muscle beyond the
        // set keeps the base's phase, as a runner's does.
        for (std::size_t li = 0; li < ia_startlength.size(); ++li) {
            const double ld_phase = li < la_set.size() ? la_set[li] : ia_basephases[li];
            std::size_t lj = li_first;
            while (lj < ia_work.size() && std::bit_cast<std::uint64_t>(ia_work[lj].id_angle) !=
                                              std::bit_cast<std::uint64_t>(ld_phase)) {
                ++lj;
            }
            if (lj == ia_work.size()) {
                ia_work.push_back({ld_phase, static_cast<std::uint32_t>(li_lane)});
            }
            ia_sineof[li][li_lane] = static_cast<std::uint32_t>(lj);
        }
    }
    for (std::array<std::uint32_t, gi_lanes>& la_of : ia_sineof) {
        for (std::size_t li_lane = ai_count; li_lane < gi_lanes; ++li_lane) {
            la_of[li_lane] = la_of[0];
        }
    }
    ia_sines.resize(ia_work.size());
}

double uo_trialbatch::uo_body::uf_dx(std::size_t ai_lane) const {
    // As uf_meanx sums the free masses' x, in walk order.
    double ld_sum = 0;
    for (const std::uint32_t li_m : ia_free) {
        ld_sum += ia_x[li_m].ia[ai_lane];
    }
    const auto li_free = static_cast<std::int32_t>(ia_free.size());
    const double ld_mean = li_free > 0 ? ld_sum / li_free : 0.0;
    return ld_mean - io_base->id_startx;
}

#if defined(__x86_64__)
// ai_steps steps of every lane: the step of uf_step, operation for
// operation, four lanes at a time (see uo_step.cpp and uo_mass.h for the
// scalar order this repeats).
__attribute__((target("avx2"))) void uo_trialbatch::uo_body::runlanes(std::int64_t ai_steps) {
    const __m256d ld_period = _mm256_set1_pd(gd_phaseperiod);
    const __m256d ld_phasestep = _mm256_set1_pd(gd_phasestep);
    const __m256d ld_zero = _mm256_setzero_pd();
    const __m256d ld_sign = _mm256_set1_pd(-0.0);
    const __m256d ld_gravity = _mm256_set1_pd(id_gravity);
    const __m256d ld_keep = _mm256_set1_pd(id_keep);
    const __m256d ld_magnitude = _mm256_set1_pd(id_magnitude);
    const __m256d ld_one = _mm256_set1_pd(1.0);
    const __m256d ld_cap = _mm256_set1_pd(gd_speedcap);
    // Below this square of a speed no speed reaches the cap (a square root
    // rounds to within half a unit of the last place): the factor is 1
    // without the square root and the division. A NaN compares false.
    const __m256d ld_surelyslow = _mm256_set1_pd(gd_speedcap * gd_speedcap * 0.999);
    const __m256d ld_bounce = _mm256_set1_pd(-0.75);
    const __m256d ld_friction = _mm256_set1_pd(0.1);
    const __m256d ld_nowall = _mm256_set1_pd(gi_nowall);
    const __m256d ld_rightcode = _mm256_set1_pd(gi_rightwall);
    const __m256d ld_leftcode = _mm256_set1_pd(gi_leftwall);
    static_assert(sizeof(uo_lanes) == 4 * sizeof(double));
    double* const la_x = ia_x.front().ia.data();
    double* const la_y = ia_y.front().ia.data();
    double* const la_vx = ia_vx.front().ia.data();
    double* const la_vy = ia_vy.front().ia.data();
    const std::size_t li_masses = ia_masses.size();
    const std::size_t li_muscles = ia_startlength.size();
    const std::size_t li_sines = ia_work.size();
    double* const la_sines = ia_sines.data();

    __m256d ld_phase = _mm256_load_pd(io_phase.ia.data());
    __m256d ld_direction = _mm256_load_pd(io_direction.ia.data());
    __m256d ld_lastwall = _mm256_load_pd(io_lastwall.ia.data());
    for (std::int64_t li_step = 0; li_step < ai_steps; ++li_step) {
        // The phase moves on, and comes back into one turn.
        ld_phase = _mm256_add_pd(ld_phase, _mm256_mul_pd(ld_phasestep, ld_direction));
        ld_phase = _mm256_blendv_pd(ld_phase, _mm256_sub_pd(ld_phase, ld_period),
                                    _mm256_cmp_pd(ld_phase, ld_period, _CMP_GT_OQ));
        ld_phase = _mm256_blendv_pd(ld_phase, _mm256_add_pd(ld_phase, ld_period),
                                    _mm256_cmp_pd(ld_phase, ld_zero, _CMP_LT_OQ));
        alignas(32) double la_angle[gi_lanes];
        _mm256_store_pd(la_angle, ld_phase);
        // The sine of each distinct angle of each lane.
        for (std::size_t lk = 0; lk < li_sines; ++lk) {
            la_sines[lk] = std::sin(ia_work[lk].id_angle + la_angle[ia_work[lk].ii_lane]);
        }
        // The muscles' rest lengths, L0 + sin L0 mag.
        for (std::size_t li = 0; li < li_muscles; ++li) {
            const std::array<std::uint32_t, gi_lanes>& la_of = ia_sineof[li];
            const __m256d ld_sine = _mm256_set_pd(la_sines[la_of[3]], la_sines[la_of[2]],
                                                  la_sines[la_of[1]], la_sines[la_of[0]]);
            const __m256d ld_l0 = _mm256_set1_pd(ia_startlength[li]);
            _mm256_store_pd(ia_rests[li].ia.data(),
                            _mm256_add_pd(ld_l0, _mm256_mul_pd(_mm256_mul_pd(ld_sine, ld_l0),
                                                              ld_magnitude)));
        }
        // Springs in walk order: the impulse from the centres at the start
        // of the step, taken from the first end and given to the second.
        for (const uo_spring4& lo_s : ia_springs) {
            const std::size_t li_o1 = 4 * std::size_t{lo_s.ii_m1};
            const std::size_t li_o2 = 4 * std::size_t{lo_s.ii_m2};
            const __m256d ld_x1 = _mm256_load_pd(la_x + li_o1);
            const __m256d ld_y1 = _mm256_load_pd(la_y + li_o1);
            const __m256d ld_x2 = _mm256_load_pd(la_x + li_o2);
            const __m256d ld_y2 = _mm256_load_pd(la_y + li_o2);
            const __m256d ld_dx = _mm256_sub_pd(ld_x2, ld_x1);
            const __m256d ld_dy = _mm256_sub_pd(ld_y2, ld_y1);
            const __m256d ld_length = _mm256_sqrt_pd(
                _mm256_add_pd(_mm256_mul_pd(ld_dx, ld_dx), _mm256_mul_pd(ld_dy, ld_dy)));
            // A spring of length 0 (or NaN) pushes nothing.
            const __m256d ld_pushes = _mm256_cmp_pd(ld_length, ld_zero, _CMP_GT_OQ);
            const __m256d ld_rest =
                lo_s.ii_muscle >= 0
                    ? _mm256_load_pd(ia_rests[static_cast<std::size_t>(lo_s.ii_muscle)].ia.data())
                    : _mm256_set1_pd(lo_s.id_rest);
            // f = (L - rest) K / L scales the centre difference to the impulse.
            const __m256d ld_f = _mm256_div_pd(
                _mm256_mul_pd(_mm256_sub_pd(ld_length, ld_rest), _mm256_set1_pd(lo_s.id_K)),
                ld_length);
            const __m256d ld_ix = _mm256_mul_pd(_mm256_sub_pd(ld_x1, ld_x2), ld_f);
            const __m256d ld_iy = _mm256_mul_pd(_mm256_sub_pd(ld_y1, ld_y2), ld_f);
            // Mostly every lane pushes, and no blend is needed.
            const bool lb_all = _mm256_movemask_pd(ld_pushes) == 15;
            const auto lf_give = [&](double* aa_v, __m256d ad_i, bool ab_second)
                                     __attribute__((target("avx2"), always_inline)) {
                const __m256d ld_v = _mm256_load_pd(aa_v);
                const __m256d ld_new = ab_second ? _mm256_add_pd(ld_v, ad_i) : _mm256_sub_pd(ld_v, ad_i);
                _mm256_store_pd(aa_v, lb_all ? ld_new : _mm256_blendv_pd(ld_v, ld_new, ld_pushes));
            };
            lf_give(la_vx + li_o1, ld_ix, false);
            lf_give(la_vy + li_o1, ld_iy, false);
            lf_give(la_vx + li_o2, ld_ix, true);
            lf_give(la_vy + li_o2, ld_iy, true);
        }
        // Masses in walk order: gravity, the speed cap, drag, the move, the
        // walls; after each, the auto-reverse rule on its wall code.
        for (std::size_t li_m = 0; li_m < li_masses; ++li_m) {
            const uo_mass4& lo_m = ia_masses[li_m];
            double* const la_mx = la_x + 4 * li_m;
            double* const la_my = la_y + 4 * li_m;
            double* const la_mvx = la_vx + 4 * li_m;
            double* const la_mvy = la_vy + 4 * li_m;
            __m256d ld_x = _mm256_load_pd(la_mx);
            __m256d ld_y = _mm256_load_pd(la_my);
            __m256d ld_vx = _mm256_load_pd(la_mvx);
            __m256d ld_vy = _mm256_load_pd(la_mvy);
            if (!lo_m.ib_fixed) {
                ld_vy = _mm256_add_pd(ld_vy, ld_gravity);
                const __m256d ld_square =
                    _mm256_add_pd(_mm256_mul_pd(ld_vx, ld_vx), _mm256_mul_pd(ld_vy, ld_vy));
                __m256d ld_factor = ld_one;
                if (_mm256_movemask_pd(_mm256_cmp_pd(ld_square, ld_surelyslow, _CMP_GE_OQ))) {
                    const __m256d ld_speed = _mm256_sqrt_pd(ld_square);
                    ld_factor = _mm256_blendv_pd(ld_one, _mm256_div_pd(ld_cap, ld_speed),
                                                 _mm256_cmp_pd(ld_speed, ld_cap, _CMP_GE_OQ));
                }
                const __m256d ld_k = _mm256_mul_pd(ld_factor, ld_keep);
                ld_vx = _mm256_mul_pd(ld_k, ld_vx);
                ld_vy = _mm256_mul_pd(ld_k, ld_vy);
                ld_x = _mm256_add_pd(ld_x, ld_vx);
                ld_y = _mm256_add_pd(ld_y, ld_vy);
            }
            // Floor (far, single precision) before the ceiling: the centre
            // onto it, the velocity scaled by -0.75 across and 0.1 along.
            const __m256d ld_half = _mm256_set1_pd(lo_m.id_half);
            const __m256d ld_onfloor = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_castps_si128(
                _mm_cmpgt_ps(_mm256_cvtpd_ps(ld_y), _mm_set1_ps(lo_m.id_floor)))));
            const __m256d ld_onceiling =
                _mm256_andnot_pd(ld_onfloor, _mm256_cmp_pd(ld_y, ld_half, _CMP_LT_OQ));
            const __m256d ld_vertical = _mm256_or_pd(ld_onfloor, ld_onceiling);
            if (_mm256_movemask_pd(ld_vertical)) {
                ld_y = _mm256_blendv_pd(_mm256_blendv_pd(ld_y, ld_half, ld_onceiling),
                                        _mm256_set1_pd(static_cast<double>(lo_m.id_floor)),
                                        ld_onfloor);
                ld_vy = _mm256_blendv_pd(ld_vy, _mm256_mul_pd(ld_bounce, ld_vy), ld_vertical);
                ld_vx = _mm256_blendv_pd(ld_vx, _mm256_mul_pd(ld_friction, ld_vx), ld_vertical);
            }
            // Then the left wall (near, double) before the right one (far).
            const __m256d ld_left = _mm256_cmp_pd(ld_x, ld_half, _CMP_LT_OQ);
            const __m256d ld_right = _mm256_andnot_pd(
                ld_left, _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_castps_si128(_mm_cmpgt_ps(
                             _mm256_cvtpd_ps(ld_x), _mm_set1_ps(lo_m.id_rightwall))))));
            const __m256d ld_side = _mm256_or_pd(ld_left, ld_right);
            if (_mm256_movemask_pd(ld_side)) {
                ld_x = _mm256_blendv_pd(
                    _mm256_blendv_pd(ld_x, _mm256_set1_pd(static_cast<double>(lo_m.id_rightwall)),
                                     ld_right),
                    ld_half, ld_left);
                ld_vx = _mm256_blendv_pd(ld_vx, _mm256_mul_pd(ld_bounce, ld_vx), ld_side);
                ld_vy = _mm256_blendv_pd(ld_vy, _mm256_mul_pd(ld_friction, ld_vy), ld_side);
                if (ib_autoreverse) {
                    // A side wall other than the one of the last reversal
                    // turns the phase's direction round.
                    const __m256d ld_code = _mm256_blendv_pd(
                        _mm256_blendv_pd(ld_nowall, ld_rightcode, ld_right), ld_leftcode, ld_left);
                    const __m256d ld_turn =
                        _mm256_and_pd(ld_side, _mm256_cmp_pd(ld_code, ld_lastwall, _CMP_NEQ_OQ));
                    ld_lastwall = _mm256_blendv_pd(ld_lastwall, ld_code, ld_turn);
                    ld_direction = _mm256_blendv_pd(
                        ld_direction, _mm256_xor_pd(ld_direction, ld_sign), ld_turn);
                }
            }
            _mm256_store_pd(la_mx, ld_x);
            _mm256_store_pd(la_my, ld_y);
            _mm256_store_pd(la_mvx, ld_vx);
            _mm256_store_pd(la_mvy, ld_vy);
        }
    }
    _mm256_store_pd(io_phase.ia.data(), ld_phase);
    _mm256_store_pd(io_direction.ia.data(), ld_direction);
    _mm256_store_pd(io_lastwall.ia.data(), ld_lastwall);
}
#else
void uo_trialbatch::uo_body::runlanes(std::int64_t) {}
#endif

void uo_trialbatch::uo_body::runworlds(const std::vector<double>* const* aa_sets,
                                       std::size_t ai_count, std::int64_t ai_steps,
                                       double* aa_dx) {
    for (std::size_t li = 0; li < ai_count; ++li) {
        uo_world lo_world;
        runtrial(*io_base, *aa_sets[li], ai_steps, lo_world);
        aa_dx[li] = uf_meanx(lo_world) - io_base->id_startx;
        uo_laneend& lo_end = ia_ends[li];
        lo_end.ia_masses.clear();
        for (const auto& lo_mass : lo_world.io_masses->NewEnum()) {
            lo_end.ia_masses.push_back(
                {lo_mass->id_x, lo_mass->id_y, lo_mass->id_velX, lo_mass->id_velY});
        }
        lo_end.id_phase = lo_world.id_phase;
        lo_end.ii_direction = lo_world.ii_direction;
        lo_end.ii_lastwall = lo_world.ii_lastwall;
    }
    ii_used = ai_count;
    ib_inlanes = false;
}

void uo_trialbatch::dx(const std::vector<double>* const* aa_sets, std::size_t ai_count,
                       std::int64_t ai_steps, double* aa_dx) {
    uo_body& lo_b = *io_body;
    for (std::size_t li_first = 0; li_first < ai_count; li_first += gi_lanes) {
        const std::size_t li_n = std::min(gi_lanes, ai_count - li_first);
        if (!gb_lanes || lo_b.ia_masses.empty()) {
            lo_b.runworlds(aa_sets + li_first, li_n, ai_steps, aa_dx + li_first);
            continue;
        }
        lo_b.load(aa_sets + li_first, li_n);
        lo_b.runlanes(ai_steps);
        for (std::size_t li = 0; li < li_n; ++li) {
            aa_dx[li_first + li] = lo_b.uf_dx(li);
        }
        lo_b.ib_inlanes = true;
    }
}

std::vector<double> uo_trialbatch::uf_dx(const std::vector<std::vector<double>>& aa_sets,
                                         std::int64_t ai_steps) {
    std::vector<const std::vector<double>*> la_sets;
    la_sets.reserve(aa_sets.size());
    for (const std::vector<double>& la_set : aa_sets) {
        la_sets.push_back(&la_set);
    }
    std::vector<double> la_dx(aa_sets.size());
    dx(la_sets.data(), la_sets.size(), ai_steps, la_dx.data());
    return la_dx;
}

uo_trialbatch::uo_laneend uo_trialbatch::uf_end(std::size_t ai_lane) const {
    const uo_body& lo_b = *io_body;
    if (ai_lane >= lo_b.ii_used) {
        return {};
    }
    if (!lo_b.ib_inlanes) {
        return lo_b.ia_ends[ai_lane];
    }
    uo_laneend lo_end;
    for (std::size_t li_m = 0; li_m < lo_b.ia_masses.size(); ++li_m) {
        lo_end.ia_masses.push_back({lo_b.ia_x[li_m].ia[ai_lane], lo_b.ia_y[li_m].ia[ai_lane],
                                    lo_b.ia_vx[li_m].ia[ai_lane], lo_b.ia_vy[li_m].ia[ai_lane]});
    }
    lo_end.id_phase = lo_b.io_phase.ia[ai_lane];
    lo_end.ii_direction = static_cast<std::int16_t>(lo_b.io_direction.ia[ai_lane]);
    lo_end.ii_lastwall = static_cast<std::int16_t>(lo_b.io_lastwall.ia[ai_lane]);
    return lo_end;
}

} // namespace flumo
