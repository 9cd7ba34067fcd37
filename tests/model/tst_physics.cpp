// One physics step worked out by hand, and a longer run checked against the
// equations written out over plain numbers.
#include <QtTest>

#include <cmath>
#include <vector>

#include "model/masses.h"
#include "model/springs.h"
#include "platform/twips.h"
#include "testworld.h"

using namespace flumo;

namespace {
struct world : uo_testworld {
    // The walls are far enough from the middle that a single step, at most 200 twips long, cannot
    // reach them from there.
    world() : uo_testworld(20000, 20000) {}
};
// The key the collections gave the n-th element.
std::string key(int ai_n) {
    // Made keys start with a blank, so 3 gives " 3". This matches the n-th element only while no
    // key is given and nothing is deleted.
    std::string ls_key(1, ' ');
    ls_key += std::to_string(ai_n);
    return ls_key;
}
uo_stepinputs inputs(double ad_g, int ai_sign, double ad_drag, double ad_k = 0.2) {
    // The cast is required: braces do not accept an int that may not fit 16 bits.
    return uo_stepinputs{ad_g, std::int16_t(ai_sign), ad_drag, ad_k};
}
} // namespace

class tst_physics : public QObject {
    Q_OBJECT
private slots:
    // A step adds gravity times sign to vy, scales the speed down to 200 if it is higher, takes
    // off the drag and then moves. 300 and 400 make a speed of 500, so both shrink by 200 / 500 to
    // 120 and 160. The last row also fixes the order of cap and drag: 300 is capped to 200 and
    // halved to 100, while drag first would give 150.
    void moveMass_data() {
        QTest::addColumn<double>("g");
        QTest::addColumn<int>("sign");
        QTest::addColumn<double>("drag");
        QTest::addColumn<double>("vx");
        QTest::addColumn<double>("vy");
        QTest::addColumn<double>("evx");
        QTest::addColumn<double>("evy");
        QTest::newRow("falls") << 1.0 << 1 << 0.1 << 0.0 << 0.0 << 0.0 << 0.9;
        QTest::newRow("rises") << 1.0 << -1 << 0.1 << 0.0 << 0.0 << 0.0 << -0.9;
        QTest::newRow("capped") << 0.0 << 1 << 0.0 << 300.0 << 400.0 << 120.0 << 160.0;
        QTest::newRow("exactly at the cap") << 0.0 << 1 << 0.0 << 120.0 << 160.0 << 120.0 << 160.0;
        // Gravity is added before the cap: 299 + 1 = 300 down.
        QTest::newRow("cap includes gravity") << 1.0 << 1 << 0.5 << 0.0 << 299.0 << 0.0 << 100.0;
    }
    void moveMass() {
        QFETCH(double, g);
        QFETCH(int, sign);
        QFETCH(double, drag);
        QFETCH(double, vx);
        QFETCH(double, vy);
        QFETCH(double, evx);
        QFETCH(double, evy);
        world lo_w;
        const auto lo_m = lo_w.add(10000, 10000);
        lo_m->uf_setvel(vx, vy);
        QCOMPARE(lo_m->MoveMass(inputs(g, sign, drag)), gi_nowall);
        QVERIFY(qFuzzyCompare(1 + lo_m->id_velX, 1 + evx));
        QVERIFY(qFuzzyCompare(1 + lo_m->id_velY, 1 + evy));
        // The mass moves by the new velocity, after gravity, cap and drag, not by the one it came
        // in with.
        QCOMPARE(lo_m->id_x, 10000 + lo_m->id_velX);
        QCOMPARE(lo_m->id_y, 10000 + lo_m->id_velY);
        QCOMPARE(lo_m->id_oldx, 10000.0);
        QCOMPARE(lo_m->id_oldy, 10000.0);
    }

    void fixedMassOnlyMeetsWalls() {
        world lo_w;
        const auto lo_m = lo_w.add(15000, 10000, true);
        lo_m->uf_setvel(50, 50);
        QCOMPARE(lo_m->MoveMass(inputs(1, 1, 0.1)), gi_nowall);
        QCOMPARE(lo_m->id_x, 15000.0);
        QCOMPARE(lo_m->id_y, 10000.0);
        // Still 50: a fixed mass takes neither gravity nor drag, and its velocity does not move
        // it.
        QCOMPARE(lo_m->id_velY, 50.0);
        // The canvas shrinks under it: the next step puts it at the right wall.
        lo_w.io_canvas.setsize(10000, 20000);
        QCOMPARE(lo_m->MoveMass(inputs(1, 1, 0.1)), gi_rightwall);
        QCOMPARE(lo_m->id_x, 9900.0);
        // The old centre is recorded before the wall rule, so it keeps the place the mass was
        // pushed from.
        QCOMPARE(lo_m->id_oldx, 15000.0);
    }

    void stretchedSpringPulls() {
        world lo_w;
        const auto lo_a = lo_w.add(1000, 1000);
        const auto lo_b = lo_w.add(2000, 1000);
        const auto lo_s = lo_w.io_springs.Add(&lo_w.io_canvas, lo_a, lo_b, 0.2);
        // Set directly, so that the rest length stays the 1000 measured when the spring was added.
        // The spring is now 1100 long, and 100 * 0.2 = 20 goes to each end, towards the other.
        lo_b->id_x = 2100;
        lo_s->doforces(inputs(1, 1, 0.1, 0.2));
        QVERIFY(qFuzzyCompare(lo_a->id_velX, 20.0));
        QVERIFY(qFuzzyCompare(lo_b->id_velX, -20.0));
        QCOMPARE(lo_a->id_velY, 0.0);
    }

    void commonAndOwnConstant() {
        world lo_w;
        const auto lo_a = lo_w.add(1000, 1000);
        const auto lo_b = lo_w.add(2000, 1000);
        const auto lo_common = lo_w.io_springs.Add(&lo_w.io_canvas, lo_a, lo_b, 0.2);
        const auto lo_own = lo_w.io_springs.Add(&lo_w.io_canvas, lo_a, lo_b, 0.2);
        lo_own->uf_setfixedK(false);
        lo_own->uf_setK(0.05);
        lo_own->uf_setfixedK(true);
        // Both springs are at their rest length, so no force arises and only the choice of
        // constant is tested: the common one takes 0.35 from the step, the own one keeps 0.05.
        lo_common->doforces(inputs(1, 1, 0.1, 0.35));
        lo_own->doforces(inputs(1, 1, 0.1, 0.35));
        QCOMPARE(lo_common->uf_getK(), 0.35);
        QCOMPARE(lo_own->uf_getK(), 0.05);
    }

    void zeroLengthSpringDoesNothing() {
        world lo_w;
        const auto lo_a = lo_w.add(1000, 1000);
        // Both ends are the same mass, so the length is 0. Dividing by it would put NaN into the
        // velocities.
        const auto lo_s = lo_w.io_springs.Add(&lo_w.io_canvas, lo_a, lo_a, 0.2);
        lo_s->doforces(inputs(1, 1, 0.1, 0.4));
        QCOMPARE(lo_s->uf_getK(), 0.2); // unchanged: the step stopped before K
        QCOMPARE(lo_a->id_velX, 0.0);
    }

    // A small World of free and fixed masses, plain springs and muscles run
    // for many steps, against the same equations over plain numbers.
    void longRunMatchesTheEquations() {
        settwipsperpixel(15, 15);
        world lo_w;
        lo_w.io_canvas.setsize(6000, 4000);
        struct plainmass {
            double x, y, vx = 0, vy = 0;
            bool fixed;
        };
        // The index in this list is also the number in the mass's key, so the order must match the
        // adds below. The last mass starts at 5950, past the right wall at 5900, so a side wall is
        // met in the first step.
        std::vector<plainmass> lo_pm = {{1000, 1000, 0, 0, true}, {2000, 1200, 0, 0, false},
                                        {1500, 2000, 0, 0, false}, {2600, 2100, 0, 0, false},
                                        {5950, 300, 0, 0, false}};
        for (const auto& lo_p : lo_pm) {
            lo_w.add(lo_p.x, lo_p.y, lo_p.fixed);
        }
        struct plainspring {
            int a, b;
            double rest, base, phase;
            bool muscle;
        };
        std::vector<plainspring> lo_ps = {{0, 1, 0, 0, 0, false}, {1, 2, 0, 0, 1.0, true},
                                          {2, 0, 0, 0, 0, false}, {2, 3, 0, 0, 2.5, true},
                                          {1, 3, 0, 0, 0, false}, {3, 4, 0, 0, 0, false}};
        for (auto& lo_s : lo_ps) {
            const auto lo_spring = lo_w.io_springs.Add(
                &lo_w.io_canvas, lo_w.io_masses.Item(key(lo_s.a)),
                lo_w.io_masses.Item(key(lo_s.b)), 0.1);
            lo_spring->uf_setphase(lo_s.phase, lo_s.muscle);
            // Measured before any step from the places as given, 5950 included, because Add
            // applies no wall rule in the model either.
            lo_s.rest = lo_s.base = std::hypot(lo_pm[lo_s.b].x - lo_pm[lo_s.a].x,
                                               lo_pm[lo_s.b].y - lo_pm[lo_s.a].y);
        }
        const double ld_g = 0.5, ld_drag = 0.01, ld_k = 0.1, ld_mag = 0.3 / 2;
        // These must equal the canvas size set above, or the two sides would bounce at different
        // walls.
        const double ld_w = 6000, ld_h = 4000;
        double ld_phase = 0;
        int li_walls = 0;
        for (int li_step = 0; li_step < 3000; ++li_step) {
            // Advanced before use, so the first step sees 0.05. The 3000 steps reach 150 radians,
            // almost 24 full swings of the muscles.
            ld_phase += 0.05;
            // The model.
            for (const auto& lo_s : lo_w.io_springs.NewEnum()) {
                // The muscle's rest length has to be set before the forces that use it. All
                // springs come before all masses, so each spring sees the places from the start of
                // the step.
                lo_s->uf_tense(ld_phase, ld_mag);
                lo_s->doforces(inputs(ld_g, 1, ld_drag, ld_k));
            }
            for (const auto& lo_m : lo_w.io_masses.NewEnum()) {
                li_walls += lo_m->MoveMass(inputs(ld_g, 1, ld_drag, ld_k)) != gi_nowall;
            }
            // The equations.
            for (auto& lo_s : lo_ps) {
                if (lo_s.muscle) {
                    // With 0.15 the rest length swings between 0.85 and 1.15 of the base length.
                    lo_s.rest = lo_s.base + std::sin(lo_s.phase + ld_phase) * lo_s.base * ld_mag;
                }
                plainmass& lo_a = lo_pm[lo_s.a];
                plainmass& lo_b = lo_pm[lo_s.b];
                const double ld_l = std::sqrt((lo_b.x - lo_a.x) * (lo_b.x - lo_a.x) +
                                              (lo_b.y - lo_a.y) * (lo_b.y - lo_a.y));
                if (ld_l > 0) {
                    // The pull is already divided by the length, so multiplying by the x and y
                    // distances gives its parts. At length 1100 and rest 1000 it is 10 / 1100, and
                    // 1100 times that is 10.
                    const double ld_f = ((ld_l - lo_s.rest) * ld_k) / ld_l;
                    const double ld_ix = (lo_a.x - lo_b.x) * ld_f, ld_iy = (lo_a.y - lo_b.y) * ld_f;
                    lo_a.vx -= ld_ix;
                    lo_a.vy -= ld_iy;
                    lo_b.vx += ld_ix;
                    lo_b.vy += ld_iy;
                }
            }
            for (auto& lo_p : lo_pm) {
                // A fixed mass still gathers velocity from its springs, without cap or drag, and
                // the model must agree on that too.
                if (!lo_p.fixed) {
                    lo_p.vy = lo_p.vy + ld_g;
                    const double ld_s = std::sqrt(lo_p.vx * lo_p.vx + lo_p.vy * lo_p.vy);
                    const double ld_c = (ld_s >= 200 ? 200 / ld_s : 1) * (1 - ld_drag);
                    lo_p.vx *= ld_c;
                    lo_p.vy *= ld_c;
                    lo_p.x += lo_p.vx;
                    lo_p.y += lo_p.vy;
                }
                // The floor and right wall are compared in single precision, as in the wall rule:
                // 3900.0001 rounds to 3900 and does not bounce. Comparing doubles here would let
                // the two runs drift apart.
                if (float(lo_p.y) > float(ld_h - 100)) {
                    lo_p.y = ld_h - 100;
                    lo_p.vy *= -0.75;
                    lo_p.vx *= 0.1;
                } else if (lo_p.y < 50) {
                    lo_p.y = 50;
                    lo_p.vy *= -0.75;
                    lo_p.vx *= 0.1;
                }
                // A separate test, not an else, so a mass in a corner gets the factors of both
                // walls.
                if (lo_p.x < 50) {
                    lo_p.x = 50;
                    lo_p.vx *= -0.75;
                    lo_p.vy *= 0.1;
                } else if (float(lo_p.x) > float(ld_w - 100)) {
                    lo_p.x = ld_w - 100;
                    lo_p.vx *= -0.75;
                    lo_p.vy *= 0.1;
                }
            }
        }
        QVERIFY(li_walls > 0); // the run did reach a side wall
        int li = 0;
        for (const auto& lo_m : lo_w.io_masses.NewEnum()) {
            // QCOMPARE allows doubles a relative difference of about one part in 10^12, which
            // leaves room for rounding where the two sides calculate in a different order.
            QCOMPARE(lo_m->id_x, lo_pm[li].x);
            QCOMPARE(lo_m->id_y, lo_pm[li].y);
            QCOMPARE(lo_m->id_velX, lo_pm[li].vx);
            QCOMPARE(lo_m->id_velY, lo_pm[li].vy);
            ++li;
        }
        QCOMPARE(lo_pm[0].x, 1000.0); // the fixed mass stayed
    }
};

// The class is defined in this source file, so its moc output has to be included below it.
QTEST_GUILESS_MAIN(tst_physics)
#include "tst_physics.moc"
