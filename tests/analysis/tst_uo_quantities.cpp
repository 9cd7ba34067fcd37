// The quantities of a World against values worked out by hand, the start of
// the distance, the CSV form, and the energy bookkeeping of the step.

#include <QTest>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "analysis/uo_quantities.h"
#include "model/uo_step.h"
#include "world/uo_world.h"

using namespace flumo;

Q_DECLARE_METATYPE(flumo::uo_sample)

namespace {

// The walls of every World here: floors at 5000 - 100 = 4900.
constexpr float gd_width = 10000, gd_height = 5000;

// A World of a few masses and springs, built from a row of the table.
enum class ge_fixture { falling, fallingup, stretched, muscle, fixed };

std::unique_ptr<uo_world> uf_fixture(ge_fixture ae_fixture) {
    auto lo_world = std::make_unique<uo_world>();
    lo_world->io_canvas.setsize(gd_width, gd_height);
    switch (ae_fixture) {
    case ge_fixture::falling:
    case ge_fixture::fallingup: {
        auto lo_mass = lo_world->uf_addmass(1000, 2000, false, {});
        lo_mass->uf_setvel(3, 4);
        lo_world->ii_gravity = ae_fixture == ge_fixture::falling ? 1 : -1;
        break;
    }
    case ge_fixture::stretched: {
        // Relaxed at 1000 twips, then pulled out to 1100.
        auto lo_a = lo_world->uf_addmass(1000, 1000, false, {});
        auto lo_b = lo_world->uf_addmass(2000, 1000, false, {});
        lo_world->uf_addspring(lo_a, lo_b);
        lo_b->id_x = 2100;
        break;
    }
    case ge_fixture::muscle: {
        // Base length 1000; a quarter turn of the phase with drive 0.25
        // gives it a rest length of 1125 at a length of 1000.
        auto lo_a = lo_world->uf_addmass(1000, 1000, false, {});
        auto lo_b = lo_world->uf_addmass(2000, 1000, false, {});
        auto lo_spring = lo_world->uf_addspring(lo_a, lo_b);
        lo_spring->uf_setphase(0, true);
        lo_spring->uf_tense(std::numbers::pi / 2, 0.25 / 2);
        break;
    }
    case ge_fixture::fixed: {
        // A fixed mass gathers velocity like any other but never moves;
        // the free mass hangs 1500 twips below it on a spring relaxed at 1000.
        auto lo_pin = lo_world->uf_addmass(3000, 400, true, {});
        auto lo_bob = lo_world->uf_addmass(3000, 1400, false, {});
        lo_world->uf_addspring(lo_pin, lo_bob);
        lo_pin->uf_setvel(10, -20);
        lo_bob->id_y = 1900;
        lo_bob->uf_setvel(0, 2);
        break;
    }
    }
    return lo_world;
}

uo_sample uf_now(const uo_world& ao_world) {
    return uf_measure(*ao_world.io_masses, *ao_world.io_springs, ao_world.uf_stepinputs(),
                      ao_world.io_canvas.Height());
}

} // namespace

class tst_uo_quantities : public QObject {
    Q_OBJECT

  private slots:
    void handworked_data();
    void handworked();
    void afteronestep();
    void distance();
    void widesprings();
    void onthreads_data();
    void onthreads();
    void steppedenergy_data();
    void steppedenergy();
    void csv_data();
    void csv();
    void energybookkeeping_data();
    void energybookkeeping();
};

void tst_uo_quantities::handworked_data() {
    QTest::addColumn<int>("fixture");
    QTest::addColumn<double>("kinetic");
    QTest::addColumn<double>("gravitational");
    QTest::addColumn<double>("spring");
    QTest::addColumn<double>("comy");
    // (3^2 + 4^2) / 2; G 1 x (4900 - 2000).
    QTest::newRow("one free mass falling")
        << int(ge_fixture::falling) << 12.5 << 2900.0 << 0.0 << 2900.0;
    // Gravity up: the same height, the energy's sign turned.
    QTest::newRow("gravity acting up")
        << int(ge_fixture::fallingup) << 12.5 << -2900.0 << 0.0 << 2900.0;
    // 0.2 x 100^2 / 2; two masses 3900 above the floor.
    QTest::newRow("two masses on a stretched spring")
        << int(ge_fixture::stretched) << 0.0 << 7800.0 << 1000.0 << 3900.0;
    // 0.2 x (1000 - 1125)^2 / 2.
    QTest::newRow("a muscle") << int(ge_fixture::muscle) << 0.0 << 7800.0 << 1562.5 << 3900.0;
    // The fixed mass: no kinetic energy, no height; its spring 500 long:
    // 0.2 x 500^2 / 2. The free mass: 2^2 / 2, 4900 - 1900.
    QTest::newRow("a fixed mass") << int(ge_fixture::fixed) << 2.0 << 3000.0 << 25000.0 << 3000.0;
}

void tst_uo_quantities::handworked() {
    QFETCH(int, fixture);
    QFETCH(double, kinetic);
    QFETCH(double, gravitational);
    QFETCH(double, spring);
    QFETCH(double, comy);
    const auto lo_world = uf_fixture(static_cast<ge_fixture>(fixture));
    const uo_sample lo_sample = uf_now(*lo_world);
    QCOMPARE(lo_sample.id_kinetic, kinetic);
    QCOMPARE(lo_sample.id_gravitational, gravitational);
    QCOMPARE(lo_sample.id_spring, spring);
    QCOMPARE(lo_sample.id_total, kinetic + gravitational + spring);
    QCOMPARE(lo_sample.id_comy, comy);
    QCOMPARE(uf_springenergy(*lo_world->io_springs), spring);
}

// One step of the falling mass with G 1 and drag 0.1: velocity (2.7, 4.5),
// 4.5 twips lower.
void tst_uo_quantities::afteronestep() {
    const auto lo_world = uf_fixture(ge_fixture::falling);
    std::int16_t li_code = 0;
    lo_world->step(li_code);
    const uo_sample lo_sample = uf_now(*lo_world);
    QCOMPARE(lo_sample.id_kinetic, (2.7 * 2.7 + 4.5 * 4.5) / 2);
    QCOMPARE(lo_sample.id_gravitational, 2895.5);
    QCOMPARE(lo_sample.id_comy, 2895.5);
}

// Distance and body lengths count the free masses only, from the start
// taken at time zero; time is steps / 300.
void tst_uo_quantities::distance() {
    uo_world lo_world;
    lo_world.io_canvas.setsize(gd_width, gd_height);
    std::vector<std::shared_ptr<uo_mass>> la_free;
    for (const double ld_x : {1000.0, 1500.0, 3500.0}) {
        la_free.push_back(lo_world.uf_addmass(ld_x, 1000, false, {}));
    }
    auto lo_pin = lo_world.uf_addmass(9000, 1000, true, {});
    const masses& lo_masses = *lo_world.io_masses;

    uo_analysis lo_analysis;
    QCOMPARE(lo_analysis.uf_distance(lo_masses), 0.0); // no start yet
    lo_analysis.start(lo_masses);
    QCOMPARE(lo_analysis.uf_bodylength(), 2500.0);
    for (auto& lo_mass : la_free) {
        lo_mass->id_x += 300;
    }
    lo_pin->id_x = 100; // never happens to a fixed mass in a step; ignored all the same
    QCOMPARE(lo_analysis.uf_distance(lo_masses), 300.0);
    // A second start before time zero comes again changes nothing.
    lo_analysis.start(lo_masses);
    QCOMPARE(lo_analysis.uf_distance(lo_masses), 300.0);

    for (int li = 0; li < 450; ++li) {
        lo_analysis.stepped();
    }
    const uo_sample lo_sample =
        lo_analysis.uf_sample(lo_masses, *lo_world.io_springs, lo_world.uf_stepinputs(), gd_height);
    QCOMPARE(lo_sample.ii_step, std::int64_t{450});
    QCOMPARE(lo_sample.id_time, 1.5);
    QCOMPARE(lo_sample.id_distance, 300.0);

    lo_analysis.restart();
    QCOMPARE(lo_analysis.uf_steps(), std::int64_t{0});
    QCOMPARE(lo_analysis.uf_distance(lo_masses), 0.0);
    lo_analysis.start(lo_masses);
    QCOMPARE(lo_analysis.uf_distance(lo_masses), 0.0);

    // One free mass has no extent: no body length.
    uo_world lo_one;
    lo_one.uf_addmass(500, 500, false, {});
    uo_analysis lo_single;
    lo_single.start(*lo_one.io_masses);
    QCOMPARE(lo_single.uf_bodylength(), 0.0);
}

// Four springs at a time or one: the same bits, also over a store with
// holes (springs and a mass deleted) and a chunk boundary.
void tst_uo_quantities::widesprings() {
    uo_world lo_world;
    lo_world.io_canvas.setsize(gd_width, gd_height);
    std::vector<std::shared_ptr<uo_mass>> la_masses;
    for (int li = 0; li < 60; ++li) {
        la_masses.push_back(
            lo_world.uf_addmass(500 + 37.0 * li, 800 + 91.0 * (li % 7), li % 11 == 0, {}));
    }
    for (int li = 0; li < 1500; ++li) {
        auto lo_spring =
            lo_world.uf_addspring(la_masses[static_cast<std::size_t>(li % 60)],
                                  la_masses[static_cast<std::size_t>((li * 7 + 3) % 60)]);
        if (lo_spring && li % 5 == 0) {
            lo_spring->uf_setfreelength(40.0 + li % 13);
        }
    }
    for (int li = 0; li < 1500; li += 9) {
        std::string ls_key(1, ' ');
        ls_key += std::to_string(li);
        lo_world.io_springs->Delete(ls_key);
    }
    std::int16_t li_code = 0;
    for (int li = 0; li < 30; ++li) {
        lo_world.step(li_code);
    }
    const double ld_wide = uf_springenergy(*lo_world.io_springs);
    setspringenergywide(false);
    const double ld_one = uf_springenergy(*lo_world.io_springs);
    setspringenergywide(true);
    QVERIFY(ld_one > 0);
    QCOMPARE(std::bit_cast<std::uint64_t>(ld_wide), std::bit_cast<std::uint64_t>(ld_one));
}

void tst_uo_quantities::onthreads_data() {
    QTest::addColumn<int>("threads");
    for (const int li_threads : {1, 2, 3, 7}) {
        QTest::addRow("%d threads", li_threads) << li_threads;
    }
}

// Shared out to a World's threads, every quantity keeps every bit: several
// blocks of masses (holes and fixed ones among them) and chunks of springs.
void tst_uo_quantities::onthreads() {
    QFETCH(int, threads);
    uo_world lo_world;
    lo_world.io_canvas.setsize(gd_width, gd_height);
    std::vector<std::shared_ptr<uo_mass>> la_masses;
    for (int li = 0; li < 9000; ++li) {
        la_masses.push_back(lo_world.uf_addmass(300 + (li % 97) * 97.0, 300 + (li / 97) * 45.0,
                                                li % 13 == 0, {}));
        la_masses.back()->uf_setvel(0.01 * (li % 17), -0.02 * (li % 5));
    }
    for (int li = 0; li + 1 < 9000; li += 2) {
        auto lo_spring = lo_world.uf_addspring(la_masses[static_cast<std::size_t>(li)],
                                               la_masses[static_cast<std::size_t>(li + 1)]);
        lo_spring->uf_setfreelength(30.0 + li % 11);
    }
    for (int li = 5; li < 9000; li += 700) {
        lo_world.io_masses->Delete(la_masses[static_cast<std::size_t>(li)]->Name());
    }
    uo_massmeans lo_alone, lo_shared;
    const uo_sample lo_one = uf_measure(*lo_world.io_masses, *lo_world.io_springs,
                                        lo_world.uf_stepinputs(), gd_height, &lo_alone);
    uo_stepthreads lo_threads(threads);
    const uo_sample lo_many = uf_measure(*lo_world.io_masses, *lo_world.io_springs,
                                         lo_world.uf_stepinputs(), gd_height, &lo_shared,
                                         &lo_threads);
    QVERIFY(lo_one.id_spring > 0 && lo_one.id_kinetic > 0);
    for (const auto lf_field : {&uo_sample::id_kinetic, &uo_sample::id_gravitational,
                                &uo_sample::id_spring, &uo_sample::id_total, &uo_sample::id_comy}) {
        QCOMPARE(std::bit_cast<std::uint64_t>(lo_many.*lf_field),
                 std::bit_cast<std::uint64_t>(lo_one.*lf_field));
    }
    QCOMPARE(lo_shared.ii_free, lo_alone.ii_free);
    QCOMPARE(std::bit_cast<std::uint64_t>(lo_shared.id_meanx),
             std::bit_cast<std::uint64_t>(lo_alone.id_meanx));
}

void tst_uo_quantities::steppedenergy_data() {
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("holes");
    for (const int li_threads : {1, 2, 3, 7}) {
        QTest::addRow("%d threads, full chunks", li_threads) << li_threads << false;
        QTest::addRow("%d threads, holes", li_threads) << li_threads << true;
    }
}

// A step asked for the spring energy finds, in its own spring pass, the
// energy of the state it starts from to the bit, and steps as it would
// without: chunks of springs with muscles swinging, one with springs of
// their own K, full chunks (which the four-spring pass sums as it goes) or
// holes and springs that lost an end, on one thread or several.
void tst_uo_quantities::steppedenergy() {
    QFETCH(int, threads);
    QFETCH(bool, holes);
    const auto lf_build = [threads, holes](uo_world& ao_world) {
        ao_world.io_canvas.setsize(gd_width, gd_height);
        ao_world.setthreads(threads);
        std::vector<std::shared_ptr<uo_mass>> la_masses;
        for (int li = 0; li < 3000; ++li) {
            la_masses.push_back(ao_world.uf_addmass(300 + (li % 60) * 150.0,
                                                    300 + (li / 60) * 80.0, li % 60 == 0, {}));
        }
        for (int li = 0; li + 61 < 3000; ++li) {
            auto lo_spring = ao_world.uf_addspring(la_masses[static_cast<std::size_t>(li)],
                                                   la_masses[static_cast<std::size_t>(li + 61)]);
            if (li % 3 == 0) {
                lo_spring->uf_setphase(0.001 * li, true);
            }
            if (li < 1024 && li % 29 == 0) {
                lo_spring->uf_setK(0.05 + 0.001 * (li % 7));
                lo_spring->uf_setfixedK(true);
            }
        }
        for (int li = 17; holes && li < 2900; li += 211) {
            std::string ls_key(1, ' ');
            ls_key += std::to_string(li);
            ao_world.io_springs->Delete(ls_key);
        }
        for (int li = 1000; holes && li < 3000; li += 997) {
            ao_world.io_masses->Delete(la_masses[static_cast<std::size_t>(li)]->Name());
        }
    };
    uo_world lo_world, lo_plain;
    lf_build(lo_world);
    lf_build(lo_plain);
    lo_world.io_springs->uf_store().ib_energy = true;
    std::int16_t li_code = 0, li_plaincode = 0;
    for (int li = 0; li < 60; ++li) {
        const double ld_before = uf_springenergy(*lo_world.io_springs);
        lo_world.step(li_code);
        lo_plain.step(li_plaincode);
        QCOMPARE(std::bit_cast<std::uint64_t>(uf_steppedspringenergy(*lo_world.io_springs)),
                 std::bit_cast<std::uint64_t>(ld_before));
    }
    QVERIFY(uf_springenergy(*lo_world.io_springs) > 0);
    QCOMPARE(li_code, li_plaincode);
    std::vector<double> la_state, la_plainstate;
    lo_world.io_masses->uf_each([&](const uo_mass& ao_mass) {
        la_state.insert(la_state.end(), {ao_mass.id_x, ao_mass.id_y, ao_mass.id_velX, ao_mass.id_velY});
    });
    lo_plain.io_masses->uf_each([&](const uo_mass& ao_mass) {
        la_plainstate.insert(la_plainstate.end(),
                             {ao_mass.id_x, ao_mass.id_y, ao_mass.id_velX, ao_mass.id_velY});
    });
    QCOMPARE(la_state.size(), la_plainstate.size());
    QVERIFY(std::equal(la_state.begin(), la_state.end(), la_plainstate.begin(),
                       [](double ad_a, double ad_b) {
                           return std::bit_cast<std::uint64_t>(ad_a) ==
                                  std::bit_cast<std::uint64_t>(ad_b);
                       }));
}

void tst_uo_quantities::csv_data() {
    QTest::addColumn<uo_sample>("sample");
    QTest::addColumn<QString>("row");
    QTest::newRow("time zero") << uo_sample{} << "0,0,0,0,0,0,0,0\n";
    QTest::newRow("whole and halves") << uo_sample{300, 1.0, 12.5, 2900, 1562.5, 4475, -250.5, 3900}
                                      << "300,1,12.5,2900,1562.5,4475,-250.5,3900\n";
    // Shortest digits that read back the same, never an exponent, no "-0".
    QTest::newRow("digits")
        << uo_sample{1, 1.0 / 300, 1e-7, -0.0, 0.1 + 0.2, 123456789012.0, -1e-5, 2.0 / 3}
        << "1,0.0033333333333333335,0.0000001,0,0.30000000000000004,123456789012,-0.00001,"
           "0.6666666666666666\n";
}

void tst_uo_quantities::csv() {
    QFETCH(uo_sample, sample);
    QFETCH(QString, row);
    QCOMPARE(QString::fromStdString(uf_csvrow(sample)), row);
    QCOMPARE(QString::fromStdString(uf_csvheader()),
             QStringLiteral("step,time,kinetic,gravitational,spring,total,distance,com_y\n"));
}

// Drag 0, no wall met, no muscle: the step is the symplectic Euler scheme
// (velocities from the forces at the start of the step, then positions from
// the new velocities), which does not keep the total energy E itself but
// the nearby  E + W, W = 1/2 sum over free masses of v . F(x), v and x the
// state after a step, F the gravity and spring forces there. For forces
// linear in the positions (a spring that stays on one line, gravity) that
// sum is kept exactly; in general to second order in the step. So E swings
// by at most about 2 max|W| around its start and never drifts: the bound
// this test holds the 1,000 steps to. A wrong quantity (a lost 1/2, the
// wrong sign of a height, velocities of the wrong moment) breaks the
// identity by whole energies per step.
void tst_uo_quantities::energybookkeeping_data() {
    QTest::addColumn<bool>("cloth"); // a 3 x 3 cloth swinging in the plane, else a line
    // How far E + W may move over the run, as a part of max|W|: rounding
    // alone on a line (found: 5e-11), the second-order rest of the scheme
    // for the cloth (found: 0.008).
    QTest::addColumn<double>("keeps");
    QTest::newRow("spring on a line, falling") << false << 1e-9;
    QTest::newRow("cloth, falling") << true << 0.02;
}

void tst_uo_quantities::energybookkeeping() {
    QFETCH(bool, cloth);
    QFETCH(double, keeps);
    uo_world lo_world;
    // Walls far away: 1,000 steps at G 0.1 fall 50,000 twips.
    lo_world.io_canvas.setsize(400000, 400000);
    lo_world.id_drag = 0;
    lo_world.id_gravity = 0.1;
    lo_world.id_k = 0.02;
    std::vector<std::shared_ptr<uo_mass>> la_masses;
    if (cloth) {
        for (int li_row = 0; li_row < 3; ++li_row) {
            for (int li_col = 0; li_col < 3; ++li_col) {
                la_masses.push_back(
                    lo_world.uf_addmass(200000 + 600.0 * li_col, 1000 + 600.0 * li_row, false, {}));
            }
        }
        const auto at = [&](int ai_col, int ai_row) {
            return la_masses[static_cast<std::size_t>(ai_row * 3 + ai_col)];
        };
        for (int li_row = 0; li_row < 3; ++li_row) {
            for (int li_col = 0; li_col < 3; ++li_col) {
                if (li_col < 2)
                    lo_world.uf_addspring(at(li_col, li_row), at(li_col + 1, li_row));
                if (li_row < 2)
                    lo_world.uf_addspring(at(li_col, li_row), at(li_col, li_row + 1));
                if (li_col < 2 && li_row < 2) {
                    lo_world.uf_addspring(at(li_col, li_row), at(li_col + 1, li_row + 1));
                    lo_world.uf_addspring(at(li_col + 1, li_row), at(li_col, li_row + 1));
                }
            }
        }
        // Knocked out of shape: one corner thrown sideways and up.
        la_masses[0]->uf_setvel(-8, -5);
        la_masses[8]->id_x += 150;
    } else {
        la_masses.push_back(lo_world.uf_addmass(200000, 1000, false, {}));
        la_masses.push_back(lo_world.uf_addmass(201000, 1000, false, {}));
        lo_world.uf_addspring(la_masses[0], la_masses[1]);
        la_masses[1]->id_x += 200;
    }

    const uo_stepinputs lo_in = lo_world.uf_stepinputs();
    const auto lf_work = [&] {
        // Forces at the present positions: gravity on every free mass and
        // each spring's pull, K (L - rest) along the line.
        std::vector<double> la_fx(la_masses.size(), 0.0), la_fy(la_masses.size(), lo_in.id_gravity);
        for (const auto& lo_spring : lo_world.io_springs->NewEnum()) {
            const auto lo_a = lo_spring->uf_mass1(), lo_b = lo_spring->uf_mass2();
            const double ld_dx = lo_a->id_x - lo_b->id_x, ld_dy = lo_a->id_y - lo_b->id_y;
            const double ld_len = std::hypot(ld_dx, ld_dy);
            const double ld_f =
                lo_spring->uf_getK() * (ld_len - lo_spring->uf_getfreelength()) / ld_len;
            const auto li_a = static_cast<std::size_t>(
                std::find(la_masses.begin(), la_masses.end(), lo_a) - la_masses.begin());
            const auto li_b = static_cast<std::size_t>(
                std::find(la_masses.begin(), la_masses.end(), lo_b) - la_masses.begin());
            la_fx[li_a] -= ld_dx * ld_f;
            la_fy[li_a] -= ld_dy * ld_f;
            la_fx[li_b] += ld_dx * ld_f;
            la_fy[li_b] += ld_dy * ld_f;
        }
        double ld_work = 0;
        for (std::size_t li = 0; li < la_masses.size(); ++li) {
            ld_work +=
                0.5 * (la_masses[li]->id_velX * la_fx[li] + la_masses[li]->id_velY * la_fy[li]);
        }
        return ld_work;
    };

    // One step first, so every spring has taken its K and the state is one
    // the scheme reached (the invariant pairs positions with the velocities
    // that brought them there).
    std::int16_t li_code = 0;
    lo_world.step(li_code);
    const double ld_e0 = uf_now(lo_world).id_total;
    const double ld_kept0 = ld_e0 + lf_work();
    double ld_maxwork = std::abs(lf_work());
    double ld_maxswing = 0, ld_maxdrift = 0;
    for (int li = 0; li < 1000; ++li) {
        lo_world.step(li_code);
        QCOMPARE(li_code, std::int16_t{2}); // no side wall
        const double ld_e = uf_now(lo_world).id_total;
        const double ld_work = lf_work();
        ld_maxwork = std::max(ld_maxwork, std::abs(ld_work));
        ld_maxswing = std::max(ld_maxswing, std::abs(ld_e - ld_e0));
        ld_maxdrift = std::max(ld_maxdrift, std::abs(ld_e + ld_work - ld_kept0));
    }
    for (const auto& lo_mass : la_masses) {
        QVERIFY(lo_mass->id_y > 1000 && lo_mass->id_y < 400000 - 100); // no floor met
    }
    QVERIFY(ld_maxwork > 1); // the run did swing and fall
    QVERIFY2(ld_maxdrift <= keeps * ld_maxwork,
             qPrintable(
                 QStringLiteral("E + W moved by %1, max|W| %2").arg(ld_maxdrift).arg(ld_maxwork)));
    QVERIFY2(
        ld_maxswing <= 2 * ld_maxwork + ld_maxdrift,
        qPrintable(QStringLiteral("E swung by %1, bound %2").arg(ld_maxswing).arg(2 * ld_maxwork)));
}

QTEST_GUILESS_MAIN(tst_uo_quantities)
#include "tst_uo_quantities.moc"
