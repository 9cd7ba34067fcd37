// A mass on its own: creation, colours, hit test, wall rule and drawing.
#include <QtTest>

#include "model/masses.h"
#include "testworld.h"
#include "platform/twips.h"

using namespace flumo;

namespace {
// A canvas 10000 x 6000 twips: floor at 5900, right wall at 9900 for size 100.
struct world : uo_testworld {
    // The ceiling and left wall stand half a size in, at 50, but the floor and right wall a whole
    // size in, at 6000 - 100 and 10000 - 100.
    world() : uo_testworld(10000, 6000) {}
};
} // namespace

class tst_mass : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so the 13.33 twips per pixel
    // set by drawOnlyOnAPixelChange do not reach setposKeepsTheOldCentre, whose limits are worked
    // out for 15.
    void init() { settwipsperpixel(15, 15); }

    void creationPutsACircle() {
        world lo_w;
        const auto lo_mass = lo_w.add(1000, 2000);
        QCOMPARE(lo_mass->Name(), std::string(" 0"));
        QCOMPARE(lo_mass->Size(), std::int16_t(100));
        QCOMPARE(lo_mass->uf_getmass(), 1.0);
        QCOMPARE(lo_w.io_canvas.uf_findcircle("m0"), lo_mass->uf_shape());
        const uo_circle& lo_c = lo_w.circle(*lo_mass);
        QVERIFY(lo_c.ib_visible);
        QCOMPARE(lo_c.id_left, 950.0f);
        QCOMPARE(lo_c.id_top, 1950.0f);
        QCOMPARE(lo_c.id_width, 100.0f);
        QCOMPARE(lo_c.id_height, 100.0f);
        // No wall rule at creation.
        const auto lo_outside = lo_w.add(20000, -500);
        // Both values lie past the walls, at 9900 and 50, and stay as given; wallRule relies on
        // this to start a mass outside before it calls doBounds.
        QCOMPARE(lo_outside->id_x, 20000.0);
        QCOMPARE(lo_outside->id_y, -500.0);
    }

    void colours_data() {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<int>("idle");
        QTest::newRow("free") << false << 0;
        QTest::newRow("fixed") << true << 100;
    }
    void colours() {
        QFETCH(bool, fixed);
        QFETCH(int, idle);
        world lo_w;
        const auto lo_mass = lo_w.add(500, 500, fixed);
        const uo_rgb lo_idle{std::uint8_t(idle), std::uint8_t(idle), std::uint8_t(idle)};
        QVERIFY(lo_w.circle(*lo_mass).io_fill == lo_idle);
        // Selecting changes the fill but must keep the fixed state, because uf_unselect has to
        // find the right idle grey again: 100 for a fixed mass, 0 for a free one.
        lo_mass->uf_select();
        QVERIFY(lo_w.circle(*lo_mass).io_fill == gc_red);
        QVERIFY(lo_w.circle(*lo_mass).io_border == gc_black);
        lo_mass->uf_unselect();
        QVERIFY(lo_w.circle(*lo_mass).io_fill == lo_idle);
        QCOMPARE(lo_mass->uf_isfixed(), fixed);
    }

    // A hit is anywhere in the square around the circle, edges included: 950 to 1050 across and
    // 1950 to 2050 down.
    void hitTest_data() {
        QTest::addColumn<qint64>("x");
        QTest::addColumn<qint64>("y");
        QTest::addColumn<bool>("hit");
        // Mass centred on (1000, 2000), size 100.
        QTest::newRow("centre") << qint64(1000) << qint64(2000) << true;
        QTest::newRow("top left corner") << qint64(950) << qint64(1950) << true;
        QTest::newRow("bottom right corner") << qint64(1050) << qint64(2050) << true;
        // 45 twips off on both axes is about 64 from the centre, beyond the radius of 50 but still
        // in the square.
        QTest::newRow("outside the circle, inside the square") << qint64(1045) << qint64(1955) << true;
        QTest::newRow("one twip left") << qint64(949) << qint64(2000) << false;
        QTest::newRow("one twip below") << qint64(1000) << qint64(2051) << false;
        // Cut to 16 bits, 66536 would become 1000, the centre itself, and count as a hit.
        QTest::newRow("far beyond 16 bits") << qint64(1000 + 65536) << qint64(2000) << false;
    }
    void hitTest() {
        QFETCH(qint64, x);
        QFETCH(qint64, y);
        QFETCH(bool, hit);
        world lo_w;
        const auto lo_mass = lo_w.add(1000, 2000);
        QCOMPARE(lo_mass->uf_within(x, y), hit);
    }

    // The floor and ceiling reverse vy at 0.75 of its speed and leave 0.1 of vx; the side walls do
    // the same with the axes swapped. The code tells of side walls alone: -1 left, 1 right, and 2
    // otherwise, even after a bounce off the floor.
    void wallRule_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("vx");
        QTest::addColumn<double>("vy");
        QTest::addColumn<double>("ex");
        QTest::addColumn<double>("ey");
        QTest::addColumn<double>("evx");
        QTest::addColumn<double>("evy");
        QTest::addColumn<int>("code");
        QTest::newRow("inside") << 5000.0 << 3000.0 << 10.0 << 20.0 << 5000.0 << 3000.0 << 10.0 << 20.0 << 2;
        QTest::newRow("through the floor") << 5000.0 << 5905.0 << 10.0 << 20.0 << 5000.0 << 5900.0 << 1.0 << -15.0 << 2;
        // Exactly on a wall is not past it; otherwise a mass lying on the floor would lose nine
        // tenths of its sideways speed with every call.
        QTest::newRow("on the floor") << 5000.0 << 5900.0 << 10.0 << 20.0 << 5000.0 << 5900.0 << 10.0 << 20.0 << 2;
        // Beyond the floor in double but not in single precision.
        QTest::newRow("floor in single precision") << 5000.0 << 5900.0001 << 10.0 << 20.0 << 5000.0 << 5900.0001 << 10.0 << 20.0 << 2;
        QTest::newRow("ceiling") << 5000.0 << 30.0 << 10.0 << -20.0 << 5000.0 << 50.0 << 1.0 << 15.0 << 2;
        QTest::newRow("left wall") << 40.0 << 3000.0 << -8.0 << 20.0 << 50.0 << 3000.0 << 6.0 << 2.0 << -1;
        QTest::newRow("right wall") << 9950.0 << 3000.0 << 8.0 << 20.0 << 9900.0 << 3000.0 << -6.0 << 2.0 << 1;
        QTest::newRow("on the right wall") << 9900.0 << 3000.0 << 8.0 << 20.0 << 9900.0 << 3000.0 << 8.0 << 20.0 << 2;
        // Vertical factors first, then the side wall's.
        QTest::newRow("floor and right wall") << 9950.0 << 5950.0 << 8.0 << 20.0 << 9900.0 << 5900.0 << -0.6 << -1.5 << 1;
    }
    // In the corner row both rules act in one call: vx goes from 8 to 0.8 at the floor and to -0.6
    // at the right wall, vy from 20 to -15 and then -1.5.
    void wallRule() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, vx);
        QFETCH(double, vy);
        world lo_w;
        const auto lo_mass = lo_w.add(x, y);
        lo_mass->uf_setvel(vx, vy);
        const int li_code = lo_mass->doBounds();
        QTEST(lo_mass->id_x, "ex");
        QTEST(lo_mass->id_y, "ey");
        QFETCH(double, evx);
        QFETCH(double, evy);
        // qFuzzyCompare is relative and useless around zero, hence the 1 added to both sides.
        QVERIFY(qFuzzyCompare(1 + lo_mass->id_velX, 1 + evx));
        QVERIFY(qFuzzyCompare(1 + lo_mass->id_velY, 1 + evy));
        QTEST(li_code, "code");
    }

    void setposAppliesTheWallRule() {
        world lo_w;
        const auto lo_mass = lo_w.add(5000, 3000);
        lo_mass->uf_setvel(8, 0);
        lo_mass->uf_setpos(12000, 3000);
        QCOMPARE(lo_mass->id_x, 9900.0);
        QCOMPARE(lo_mass->id_velX, -6.0);
        // The circle follows the corrected centre, 9900 - 50, not the 12000 asked for.
        QCOMPARE(lo_w.circle(*lo_mass).id_left, 9850.0f);
        double ld_x = 0, ld_y = 0;
        lo_mass->uf_getpos(ld_x, ld_y);
        QCOMPARE(ld_x, 9900.0);
        QCOMPARE(ld_y, 3000.0);
    }

    // The new centre is compared with the old one in whole pixels, twips divided by twips per
    // pixel and rounded: 7.5 / 15 = 0.5 gives 0, 8 / 15 = 0.53 gives 1. With 13.33 twips, 6.6
    // gives 0.495 and pixel 0, where a divisor of 13 would give 0.508 and pixel 1.
    void drawOnlyOnAPixelChange_data() {
        QTest::addColumn<float>("tpp");
        QTest::addColumn<double>("x");
        QTest::addColumn<bool>("moves");
        // Old centre (0, 0) and 15 twips per pixel: pixel 0 reaches to 7.5
        // (a half goes to the even neighbour, so 7.5 is still pixel 0).
        QTest::newRow("same pixel") << 15.0f << 7.0 << false;
        QTest::newRow("half stays even") << 15.0f << 7.5 << false;
        QTest::newRow("next pixel") << 15.0f << 8.0 << true;
        // At 108 DPI the divisor is 13.33..., not 13: 6.6 is still pixel 0.
        QTest::newRow("fractional, same pixel") << float(1440.0 / 108) << 6.6 << false;
        QTest::newRow("fractional, next pixel") << float(1440.0 / 108) << 6.7 << true;
    }
    void drawOnlyOnAPixelChange() {
        QFETCH(float, tpp);
        QFETCH(double, x);
        QFETCH(bool, moves);
        settwipsperpixel(tpp, tpp);
        world lo_w;
        // Created far from the origin, so that a circle not drawn again, still at 3000 - 50,
        // cannot be mistaken for one drawn near 0, such as 8 - 50 = -42.
        const auto lo_mass = lo_w.add(3000, 0);
        // Back to the origin so the circle shows where it was last drawn.
        lo_mass->id_x = 0;
        lo_mass->id_y = 0;
        lo_mass->id_x = x;
        lo_mass->drawmass();
        QCOMPARE(lo_w.circle(*lo_mass).id_left, moves ? float(x - 50) : 2950.0f);
    }

    void setposKeepsTheOldCentre() {
        world lo_w;
        const auto lo_mass = lo_w.add(3000, 3000);
        // With no gravity, drag or speed this step moves nothing; it is here to record the old
        // centre, which creation leaves at (0, 0).
        lo_mass->MoveMass(uo_stepinputs{0, 1, 0, 0}); // old centre (3000, 3000)
        // A drag within the old centre's pixel leaves the circle alone.
        lo_mass->uf_setpos(3007, 3000);
        QCOMPARE(lo_w.circle(*lo_mass).id_left, 2950.0f);
        lo_mass->uf_setpos(3008, 3000);
        // 3007 / 15 rounds to pixel 200, that of the old centre, and 3008 / 15 = 200.53 to 201, so
        // the second drag draws and the first does not.
        QCOMPARE(lo_w.circle(*lo_mass).id_left, 2958.0f);
        QCOMPARE(lo_mass->id_oldx, 3000.0);
        QCOMPARE(lo_mass->id_oldy, 3000.0);
    }

    void nameClashCreatesNothing() {
        world lo_w;
        lo_w.add(100, 100);
        // " 0" and "0" differ but give the same object name m0.
        QVERIFY(!lo_w.io_masses.Add(&lo_w.io_canvas, 200, 200, false, "0"));
        QVERIFY(!lo_w.io_masses.Add(&lo_w.io_canvas, 200, 200, false, " 0"));
        // A refused Add must leave nothing half made, neither an element nor a circle.
        QCOMPARE(lo_w.io_masses.Count(), 1);
        QCOMPARE(lo_w.io_canvas.uf_count(), std::size_t(1));
    }

    void deleteRemovesTheCircle() {
        world lo_w;
        // The returned pointer is dropped at once, so no variable here keeps the mass alive when
        // Delete runs.
        lo_w.add(100, 100);
        lo_w.io_masses.Delete(" 0");
        QCOMPARE(lo_w.io_canvas.uf_findcircle("m0"), uo_canvas::gi_none);
        QCOMPARE(lo_w.io_masses.Count(), 0);
    }
};

// No GUI application is needed, as the canvas is read back as plain records.
QTEST_GUILESS_MAIN(tst_mass)
#include "tst_mass.moc"
