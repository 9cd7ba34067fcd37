// uf_step and uf_redraw against the step written out element by element
// over plain numbers (each spring keeping the centres it saw, each mass
// testing its own pixels), bit for bit: every mass, spring and canvas object
// after every step of a run with muscles, walls, a held mass, a mass dragged
// between steps, a mass removed and a spring made between steps, and
// springs made under other twips per pixel.
#include <QtTest>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/masses.h"
#include "model/springs.h"
#include "model/uo_step.h"
#include "platform/twips.h"
#include "testworld.h"

using namespace flumo;

namespace {

bool same(double ad_a, double ad_b) {
    return std::bit_cast<std::uint64_t>(ad_a) == std::bit_cast<std::uint64_t>(ad_b);
}
bool same(float ad_a, float ad_b) {
    return std::bit_cast<std::uint32_t>(ad_a) == std::bit_cast<std::uint32_t>(ad_b);
}

bool samecircles(const std::vector<uo_circle>& aa_a, const std::vector<uo_circle>& aa_b) {
    return std::equal(aa_a.begin(), aa_a.end(), aa_b.begin(), aa_b.end(),
                      [](const uo_circle& a, const uo_circle& b) {
                          return same(a.id_left, b.id_left) && same(a.id_top, b.id_top);
                      });
}
bool samelines(const std::vector<uo_line>& aa_a, const std::vector<uo_line>& aa_b) {
    return std::equal(aa_a.begin(), aa_a.end(), aa_b.begin(), aa_b.end(),
                      [](const uo_line& a, const uo_line& b) {
                          return same(a.id_x1, b.id_x1) && same(a.id_y1, b.id_y1) &&
                                 same(a.id_x2, b.id_x2) && same(a.id_y2, b.id_y2);
                      });
}

struct plainmass {
    double x, y, ox, oy, vx, vy;
    bool fixed;
    std::int16_t size;
    float left, top; // the circle
    bool live = true;
};
struct plainspring {
    std::size_t a, b;
    double k, rest, base, phase;
    bool muscle, fixedk;
    double lx1 = 0, ly1 = 0, lx2 = 0, ly2 = 0; // centres at its latest doforces
    std::int16_t tx, ty;                       // whole twips per pixel at creation
    float x1, y1, x2, y2;                      // the line
    bool live = true;
};

// The World as plain numbers, stepped the way the model's step is defined.
struct plainworld {
    std::vector<plainmass> m;
    std::vector<plainspring> s;
    float w, h;
    uo_stepstate state;
    int reversals = 0;

    void drawmass(plainmass& p) const {
        const double tx = uf_twipsperpixelx(), ty = uf_twipsperpixely();
        if (uf_round(p.ox / tx) != uf_round(p.x / tx) || uf_round(p.oy / ty) != uf_round(p.y / ty)) {
            p.left = uf_single(p.x - p.size / 2.0);
            p.top = uf_single(p.y - p.size / 2.0);
        }
    }
    void drawspring(plainspring& q) const {
        const plainmass &p1 = m[q.a], &p2 = m[q.b];
        const double tx = q.tx, ty = q.ty;
        if (uf_round(q.lx1 / tx) == uf_round(p1.x / tx) && uf_round(q.lx2 / tx) == uf_round(p2.x / tx) &&
            uf_round(q.ly1 / ty) == uf_round(p1.y / ty) && uf_round(q.ly2 / ty) == uf_round(p2.y / ty)) {
            return;
        }
        q.x1 = uf_single(p1.x);
        q.y1 = uf_single(p1.y);
        q.x2 = uf_single(p2.x);
        q.y2 = uf_single(p2.y);
    }
    std::int16_t bounds(plainmass& p) const {
        const float fl = h - float(p.size), rw = w - float(p.size);
        const double half = p.size / 2.0;
        bool vert = false;
        if (uf_single(p.y) > fl) {
            p.y = fl;
            vert = true;
        } else if (p.y < half) {
            p.y = half;
            vert = true;
        }
        if (vert) {
            p.vy = -0.75 * p.vy;
            p.vx = 0.1 * p.vx;
        }
        if (p.x < half) {
            p.x = half;
            p.vx = -0.75 * p.vx;
            p.vy = 0.1 * p.vy;
            return gi_leftwall;
        }
        if (uf_single(p.x) > rw) {
            p.x = rw;
            p.vx = -0.75 * p.vx;
            p.vy = 0.1 * p.vy;
            return gi_rightwall;
        }
        return gi_nowall;
    }
    void step(const uo_stepsettings& set, long held, double hx, double hy) {
        state.id_phase = state.id_phase + 0.05 * state.ii_direction;
        if (state.id_phase > 6.2831854) state.id_phase = state.id_phase - 6.2831854;
        if (state.id_phase < 0) state.id_phase = state.id_phase + 6.2831854;
        const uo_stepinputs& in = set.io_in;
        for (plainspring& q : s) {
            if (!q.live) continue;
            if (q.muscle) q.rest = q.base + std::sin(q.phase + state.id_phase) * q.base * (set.id_amp / 2);
            plainmass &p1 = m[q.a], &p2 = m[q.b];
            q.lx1 = p1.x, q.ly1 = p1.y, q.lx2 = p2.x, q.ly2 = p2.y;
            const double dx = p2.x - p1.x, dy = p2.y - p1.y;
            const double l = std::sqrt(dx * dx + dy * dy);
            if (!(l > 0)) continue;
            if (!q.fixedk) q.k = in.id_k;
            const double f = ((l - q.rest) * q.k) / l;
            const double ix = (p1.x - p2.x) * f, iy = (p1.y - p2.y) * f;
            p1.vx -= ix, p1.vy -= iy, p2.vx += ix, p2.vy += iy;
        }
        for (std::size_t i = 0; i < m.size(); ++i) {
            plainmass& p = m[i];
            if (!p.live) continue;
            if (long(i) == held) {
                p.x = hx, p.y = hy;
                bounds(p);
                drawmass(p);
            } else {
                p.ox = p.x, p.oy = p.y;
                if (!p.fixed) {
                    p.vy = p.vy + in.ii_gravity * in.id_gravity;
                    const double sp = std::sqrt(p.vx * p.vx + p.vy * p.vy);
                    const double c = (sp >= 200 ? 200 / sp : 1.0) * (1.0 - in.id_drag);
                    p.vx = c * p.vx, p.vy = c * p.vy, p.x = p.x + p.vx, p.y = p.y + p.vy;
                }
                state.ii_code = bounds(p);
            }
            if (set.ib_autoreverse && state.ii_code != gi_nowall && state.ii_code != state.ii_lastwall) {
                state.ii_lastwall = state.ii_code;
                state.ii_direction = std::int16_t(-state.ii_direction);
                ++reversals;
            }
        }
    }
    void redraw() {
        for (plainspring& q : s) if (q.live) drawspring(q);
        for (plainmass& p : m) if (p.live) drawmass(p);
    }
};

struct cloth : uo_testworld {
    std::vector<std::shared_ptr<uo_mass>> io_grid;
    cloth() : uo_testworld(2300, 4200) {}
};

} // namespace

class tst_step : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        settwipsperpixel(15, 15);
        setimpulsewidth(4);
    }

    void matchesPlainLoop_data() {
        QTest::addColumn<float>("maketx"); // twips per pixel while the springs are made
        QTest::addColumn<float>("makety");
        QTest::addColumn<float>("runtx"); // and while the World runs
        QTest::addColumn<float>("runty");
        // Springs the spring pass takes at once (the widest the machine has
        // where 4 is asked for).
        QTest::addColumn<int>("width");
        // The cloth: columns, rows and the distances between them (twips).
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        // The threads the step is shared out to (0: no pool at all).
        QTest::addColumn<int>("threads");
        // Springs made in no particular order, so that the runs of springs
        // the threads take hold masses all over the World.
        QTest::addColumn<bool>("shuffled");
        // The threads of another pool that steps the World from step 200 on
        // (0: the same pool throughout).
        QTest::addColumn<int>("later");
        QTest::newRow("whole twips per pixel") << 15.f << 15.f << 15.f << 15.f << 4 << 6 << 5 << 400. << 350. << 0 << false << 0;
        QTest::newRow("not whole") << 13.5f << 14.25f << 13.5f << 14.25f << 4 << 6 << 5 << 400. << 350. << 0 << false << 0;
        QTest::newRow("springs made under others") << 12.f << 20.f << 15.f << 15.f << 4 << 6 << 5 << 400. << 350. << 0 << false << 0;
        QTest::newRow("run under not whole") << 15.f << 15.f << 16.6f << 11.3f << 4 << 6 << 5 << 400. << 350. << 0 << false << 0;
        QTest::newRow("two springs at a time") << 15.f << 15.f << 15.f << 15.f << 2 << 6 << 5 << 400. << 350. << 0 << false << 0;
        QTest::newRow("one spring at a time") << 13.5f << 14.25f << 13.5f << 14.25f << 1 << 6 << 5 << 400. << 350. << 0 << false << 0;
        // Springs and masses over several of the stores' chunks: masses move
        // as soon as the spring pass is done with them, and the spring made
        // between steps holds a mass of the first rows back to the end.
        QTest::newRow("several chunks") << 15.f << 15.f << 15.f << 15.f << 4 << 36 << 32 << 60. << 110. << 0 << false << 0;
        QTest::newRow("several chunks, not whole") << 13.5f << 14.25f << 16.6f << 11.3f << 2 << 36 << 32 << 60. << 110. << 0 << false << 0;
        // Shared out to threads: runs of springs and of masses on any
        // thread, the walls' codes read in walk order afterwards.
        for (const int li_threads : {1, 2, 3, 4, 7}) {
            QTest::addRow("several chunks, %d threads", li_threads)
                << 15.f << 15.f << 15.f << 15.f << 4 << 72 << 40 << 30. << 88. << li_threads << false << 0;
        }
        QTest::newRow("several chunks, 4 then 2 threads")
            << 15.f << 15.f << 15.f << 15.f << 4 << 72 << 40 << 30. << 88. << 4 << false << 2;
        QTest::newRow("several chunks, 1 then 5 threads")
            << 15.f << 15.f << 15.f << 15.f << 4 << 72 << 40 << 30. << 88. << 1 << false << 5;
        // More runs than chunks: most runs of springs and masses are empty;
        // and more threads than runs, most of them without runs of their own.
        QTest::newRow("several chunks, 15 threads")
            << 15.f << 15.f << 15.f << 15.f << 4 << 72 << 40 << 30. << 88. << 15 << false << 0;
        QTest::newRow("several chunks, 200 threads")
            << 15.f << 15.f << 15.f << 15.f << 4 << 72 << 40 << 30. << 88. << 200 << false << 0;
        QTest::newRow("springs in no order, 4 threads")
            << 15.f << 15.f << 15.f << 15.f << 4 << 72 << 40 << 30. << 88. << 4 << true << 0;
        QTest::newRow("springs in no order, 3 then 7 threads")
            << 13.5f << 14.25f << 16.6f << 11.3f << 2 << 72 << 40 << 30. << 88. << 3 << true << 7;
        QTest::newRow("springs in no order, one thread")
            << 15.f << 15.f << 15.f << 15.f << 4 << 72 << 40 << 30. << 88. << 0 << true << 0;
        QTest::newRow("one chunk, 4 threads") << 13.5f << 14.25f << 13.5f << 14.25f << 4 << 6 << 5 << 400. << 350. << 4 << false << 0;
        QTest::newRow("not whole, two springs at a time, 3 threads")
            << 13.5f << 14.25f << 16.6f << 11.3f << 2 << 36 << 32 << 60. << 110. << 3 << false << 0;
        QTest::newRow("one spring at a time, 7 threads")
            << 15.f << 15.f << 15.f << 15.f << 1 << 36 << 32 << 60. << 110. << 7 << false << 0;
        // The redraw shared out too: lines that make their own test (made
        // under other twips per pixel, or run under twips per pixel that
        // are not whole) are moved after the chunks, in walk order.
        QTest::newRow("springs made under others, 4 threads")
            << 12.f << 20.f << 15.f << 15.f << 4 << 36 << 32 << 60. << 110. << 4 << false << 0;
        QTest::newRow("run under not whole, 3 threads")
            << 15.f << 15.f << 16.6f << 11.3f << 4 << 72 << 40 << 30. << 88. << 3 << false << 0;
    }
    void matchesPlainLoop() {
        QFETCH(float, maketx);
        QFETCH(float, makety);
        QFETCH(float, runtx);
        QFETCH(float, runty);
        QFETCH(int, width);
        QFETCH(int, cols);
        QFETCH(int, rows);
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(int, threads);
        QFETCH(bool, shuffled);
        QFETCH(int, later);
        std::unique_ptr<uo_stepthreads> lo_threads;
        if (threads > 0) {
            lo_threads = std::make_unique<uo_stepthreads>(threads);
        }
        setimpulsewidth(width);
        QVERIFY(uf_impulsewidth() <= width);
        const int li_cols = cols, li_rows = rows;
        cloth lo_w;
        settwipsperpixel(maketx, makety);
        for (int r = 0; r < li_rows; ++r) {
            for (int c = 0; c < li_cols; ++c) {
                auto lo_m = lo_w.add(100 + c * dx, 600 + r * dy, r == 0 && c % 5 == 0);
                // Thrown apart, so that both side walls are met.
                lo_m->uf_setvel(c < li_cols / 2 ? -45 : 45, -5.0 * r);
                lo_w.io_grid.push_back(lo_m);
            }
        }
        const auto at = [&](int r, int c) { return lo_w.io_grid[r * li_cols + c]; };
        // Structural and one diagonal spring per mass, row by row, or in an
        // order of their own.
        std::vector<std::array<int, 4>> la_joins;
        for (int r = 0; r < li_rows; ++r) {
            for (int c = 0; c < li_cols; ++c) {
                if (c + 1 < li_cols) la_joins.push_back({r, c, r, c + 1});
                if (r + 1 < li_rows) la_joins.push_back({r, c, r + 1, c});
                if (r + 1 < li_rows && c + 1 < li_cols) la_joins.push_back({r, c, r + 1, c + 1});
            }
        }
        if (shuffled) {
            std::mt19937 lo_random(21);
            std::shuffle(la_joins.begin(), la_joins.end(), lo_random);
        }
        int li_n = 0;
        for (const auto& [r1, c1, r2, c2] : la_joins) {
            const auto lo_s = lo_w.io_springs.Add(&lo_w.io_canvas, at(r1, c1), at(r2, c2), 0.2);
            QVERIFY(lo_s);
            lo_s->uf_setphase((li_n % 4) * 0.7, li_n % 3 == 0); // muscles share phases
            if (li_n % 7 == 0) {
                lo_s->uf_setK(0.05);
                lo_s->uf_setfixedK(true);
            }
            ++li_n;
        }

        {
            // A mass on top of another, joined to it: a spring of length 0,
            // which pushes nothing, at the first step.
            const auto& lo_under = lo_w.io_grid[li_cols + 1];
            auto lo_m = lo_w.add(lo_under->id_x, lo_under->id_y, false);
            lo_w.io_grid.push_back(lo_m);
            QVERIFY(lo_w.io_springs.Add(&lo_w.io_canvas, lo_under, lo_m, 0.2));
        }

        // The same World as plain numbers, canvas objects included.
        plainworld lo_p;
        lo_p.w = lo_w.io_canvas.Width();
        lo_p.h = lo_w.io_canvas.Height();
        for (const auto& lo_m : lo_w.io_masses.NewEnum()) {
            const uo_circle& lo_c = lo_w.circle(*lo_m);
            lo_p.m.push_back({lo_m->id_x, lo_m->id_y, lo_m->id_oldx, lo_m->id_oldy, lo_m->id_velX,
                              lo_m->id_velY, lo_m->uf_isfixed(), lo_m->Size(), lo_c.id_left, lo_c.id_top});
        }
        const auto index = [&](const std::shared_ptr<uo_mass>& ao_m) {
            return std::size_t(std::find(lo_w.io_grid.begin(), lo_w.io_grid.end(), ao_m) - lo_w.io_grid.begin());
        };
        for (const auto& lo_s : lo_w.io_springs.NewEnum()) {
            const uo_line& lo_l = lo_w.line(*lo_s);
            plainspring q;
            q.a = index(lo_s->uf_mass1());
            q.b = index(lo_s->uf_mass2());
            q.k = lo_s->uf_getK();
            q.rest = lo_s->uf_getfreelength();
            q.base = lo_s->uf_getstartlength();
            q.phase = lo_s->uf_getphase();
            q.muscle = lo_s->uf_ismuscle();
            q.fixedk = lo_s->uf_getfixedK();
            q.tx = std::int16_t(std::max<std::int64_t>(1, uf_round(maketx)));
            q.ty = std::int16_t(std::max<std::int64_t>(1, uf_round(makety)));
            q.x1 = lo_l.id_x1, q.y1 = lo_l.id_y1, q.x2 = lo_l.id_x2, q.y2 = lo_l.id_y2;
            lo_p.s.push_back(q);
        }

        settwipsperpixel(runtx, runty);
        uo_stepsettings lo_set;
        lo_set.io_in = uo_stepinputs{1.5, 1, 0.02, 0.3};
        lo_set.id_amp = 0.6;
        uo_stepstate lo_state;
        constexpr std::size_t li_held = 8;
        for (int li_step = 0; li_step < 400; ++li_step) {
            // A mass held at a moving pointer for a while, at times beyond a
            // wall, then at a pointer standing still.
            const bool lb_hold = li_step >= 60 && li_step < 220;
            const int li_at = std::min(li_step, 160);
            const double ld_hx = 1100 + 1500 * std::cos(li_at * 0.1);
            const double ld_hy = 2000 + 900 * std::sin(li_at * 0.13);
            uf_step(lo_w.io_masses, lo_w.io_springs, lo_set, lo_state,
                    lb_hold ? lo_w.io_grid[li_held].get() : nullptr, ld_hx, ld_hy,
                    lo_threads.get());
            // The canvas is marked changed when, and only when, the redraw
            // moved one of its objects.
            lo_w.io_canvas.uf_takechanged();
            const std::vector<uo_circle> la_circles = lo_w.io_canvas.uf_circles();
            const std::vector<uo_line> la_lines = lo_w.io_canvas.uf_lines();
            uf_redraw(lo_w.io_masses, lo_w.io_springs, lo_threads.get());
            QCOMPARE(lo_w.io_canvas.uf_changed(),
                     !samecircles(la_circles, lo_w.io_canvas.uf_circles()) ||
                         !samelines(la_lines, lo_w.io_canvas.uf_lines()));
            lo_p.step(lo_set, lb_hold ? long(li_held) : -1, ld_hx, ld_hy);
            lo_p.redraw();

            if (li_step == 250 || li_step == 251) {
                // Dragged while paused: the mass is placed, its lines follow,
                // and its springs take the new shape as their rest shape.
                const std::size_t li_dragged = 20;
                const double ld_x = 2000 + li_step, ld_y = 1500;
                lo_w.io_grid[li_dragged]->uf_setpos(ld_x, ld_y);
                for (const auto& lo_s : lo_w.io_springs.uf_springsof(*lo_w.io_grid[li_dragged])) {
                    lo_s->drawspring();
                    lo_s->uf_calclen(true);
                }
                plainmass& lo_pm = lo_p.m[li_dragged];
                lo_pm.x = ld_x, lo_pm.y = ld_y;
                lo_p.bounds(lo_pm);
                lo_p.drawmass(lo_pm);
                for (plainspring& q : lo_p.s) {
                    if (q.a == li_dragged || q.b == li_dragged) {
                        lo_p.drawspring(q);
                        const plainmass &p1 = lo_p.m[q.a], &p2 = lo_p.m[q.b];
                        const double dx = p2.x - p1.x, dy = p2.y - p1.y;
                        q.rest = q.base = std::sqrt(dx * dx + dy * dy);
                    }
                }
            }

            if (li_step == 300) {
                // Removed between steps: a mass with its springs, leaving
                // holes in both walks.
                const std::size_t li_gone = 15;
                for (const auto& lo_s : lo_w.io_springs.uf_springsof(*lo_w.io_grid[li_gone])) {
                    lo_w.io_springs.Delete(std::string(lo_s->Name()));
                }
                lo_w.io_masses.Delete(std::string(lo_w.io_grid[li_gone]->Name()));
                lo_p.m[li_gone].live = false;
                for (plainspring& q : lo_p.s) {
                    q.live = q.live && q.a != li_gone && q.b != li_gone;
                }
            }
            if (li_step == 200) {
                // The common K changes while the World runs.
                lo_set.io_in.id_k = 0.25;
                if (later > 0) {
                    lo_threads = std::make_unique<uo_stepthreads>(later);
                }
            }
            if (li_step == 330) {
                // A spring given a K of its own between steps, and one
                // given the common one back.
                for (const std::size_t li_spring : {std::size_t{40}, std::size_t{0}}) {
                    const bool lb_own = li_spring == 40;
                    const auto lo_s = lo_w.io_springs.uf_at(static_cast<std::uint32_t>(li_spring));
                    QVERIFY(lo_s);
                    lo_s->uf_setfixedK(false);
                    lo_s->uf_setK(lb_own ? 0.07 : lo_set.io_in.id_k);
                    lo_s->uf_setfixedK(lb_own);
                    lo_p.s[li_spring].k = lo_s->uf_getK();
                    lo_p.s[li_spring].fixedk = lb_own;
                }
            }
            if (li_step == 320) {
                // A spring made between steps: its line is drawn at once, and
                // until a step records its ends it compares with the origin.
                const std::size_t li_a = 2, li_b = 27;
                const auto lo_s = lo_w.io_springs.Add(&lo_w.io_canvas, lo_w.io_grid[li_a],
                                                      lo_w.io_grid[li_b], 0.2);
                QVERIFY(lo_s);
                lo_s->uf_setphase(1.25, true);
                const uo_line& lo_l = lo_w.line(*lo_s);
                plainspring q;
                q.a = li_a;
                q.b = li_b;
                q.k = lo_s->uf_getK();
                q.base = q.rest = lo_s->uf_getfreelength();
                q.phase = 1.25;
                q.muscle = true;
                q.fixedk = false;
                q.tx = std::int16_t(std::max<std::int64_t>(1, uf_round(runtx)));
                q.ty = std::int16_t(std::max<std::int64_t>(1, uf_round(runty)));
                q.x1 = lo_l.id_x1, q.y1 = lo_l.id_y1, q.x2 = lo_l.id_x2, q.y2 = lo_l.id_y2;
                const plainmass &p1 = lo_p.m[li_a], &p2 = lo_p.m[li_b];
                QVERIFY(same(q.x1, uf_single(p1.x)) && same(q.y2, uf_single(p2.y)));
                lo_p.s.push_back(q);
            }

            std::size_t li = 0;
            for (const auto& lo_m : lo_w.io_masses.NewEnum()) {
                while (!lo_p.m[li].live) {
                    ++li;
                }
                const plainmass& p = lo_p.m[li];
                const uo_circle& lo_c = lo_w.circle(*lo_m);
                if (!(same(lo_m->id_x, p.x) && same(lo_m->id_y, p.y) && same(lo_m->id_oldx, p.ox) &&
                             same(lo_m->id_oldy, p.oy) && same(lo_m->id_velX, p.vx) &&
                             same(lo_m->id_velY, p.vy))) {
                    QFAIL(qPrintable(QString("mass %1 after step %2").arg(li).arg(li_step)));
                }
                if (!(same(lo_c.id_left, p.left) && same(lo_c.id_top, p.top))) {
                    QFAIL(qPrintable(QString("circle %1 after step %2").arg(li).arg(li_step)));
                }
                ++li;
            }
            li = 0;
            for (const auto& lo_s : lo_w.io_springs.NewEnum()) {
                while (!lo_p.s[li].live) {
                    ++li;
                }
                const plainspring& q = lo_p.s[li];
                const uo_line& lo_l = lo_w.line(*lo_s);
                if (!(same(lo_s->uf_getfreelength(), q.rest) && same(lo_s->uf_getstartlength(), q.base) &&
                             same(lo_s->uf_getK(), q.k))) {
                    QFAIL(qPrintable(QString("spring %1 after step %2").arg(li).arg(li_step)));
                }
                if (!(same(lo_l.id_x1, q.x1) && same(lo_l.id_y1, q.y1) && same(lo_l.id_x2, q.x2) &&
                             same(lo_l.id_y2, q.y2))) {
                    QFAIL(qPrintable(QString("line %1 after step %2").arg(li).arg(li_step)));
                }
                ++li;
            }
            QCOMPARE(lo_w.io_masses.Count(),
                     int(std::count_if(lo_p.m.begin(), lo_p.m.end(), [](auto& p) { return p.live; })));
            QCOMPARE(lo_w.io_springs.Count(),
                     int(std::count_if(lo_p.s.begin(), lo_p.s.end(), [](auto& q) { return q.live; })));
            QVERIFY(same(lo_state.id_phase, lo_p.state.id_phase));
            QCOMPARE(lo_state.ii_direction, lo_p.state.ii_direction);
            QCOMPARE(lo_state.ii_lastwall, lo_p.state.ii_lastwall);
            QCOMPARE(lo_state.ii_code, lo_p.state.ii_code);
        }
        // The run did what it is meant to cover.
        QVERIFY(lo_p.reversals >= 2);
        int li_muscles = 0;
        for (const auto& q : lo_p.s) {
            li_muscles += q.muscle;
        }
        QVERIFY(li_muscles > 0);
    }
};

QTEST_GUILESS_MAIN(tst_step)
#include "tst_step.moc"
