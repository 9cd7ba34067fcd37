// A spring on its own: creation, constants, muscles, hit test and drawing.
#include <QtTest>

#include "model/masses.h"
#include "model/springs.h"
#include "model/uo_step.h"
#include "platform/twips.h"
#include "testworld.h"

using namespace flumo;

namespace {
// Builds a fresh world for each case, joins two masses with a spring, changes the spring or its
// masses directly, and checks the spring's own values along with the line it owns on the canvas.
// Rest length, force and drawing are driven by hand through uf_tense, doforces and drawspring, so
// the outcome of one call can be checked without a full step. Order matters in the drawing cases:
// the twips per pixel must be set before the spring is made, and doforces must record the ends
// before a small move can be judged.
struct world : uo_testworld {
    world() : uo_testworld(100000, 100000) {}
};
} // namespace

class tst_spring : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so a scale left behind by
    // one drawing row cannot reach the next spring made.
    void init() { settwipsperpixel(15, 15); }

    void newSpringIsRelaxed() {
        world lo_w;
        const auto lo_s = lo_w.join(1000, 1000, 2000, 1000);
        QCOMPARE(lo_s->Name(), std::string(" 0"));
        QCOMPARE(lo_s->uf_getstartlength(), 1000.0);
        QCOMPARE(lo_s->uf_getfreelength(), 1000.0);
        QCOMPARE(lo_s->uf_getK(), 0.2);
        QVERIFY(!lo_s->uf_getfixedK());
        QVERIFY(!lo_s->uf_ismuscle());
        // The length equals the rest length, so the stretch is 0 and neither mass may gain speed.
        lo_s->doforces(uo_stepinputs{});
        QCOMPARE(lo_s->uf_mass1()->id_velX, 0.0);
        QCOMPARE(lo_s->uf_mass2()->id_velX, 0.0);
        const uo_line& lo_l = lo_w.line(*lo_s);
        QVERIFY(lo_l.ib_visible);
        QVERIFY(lo_l.io_colour == gc_black);
        QCOMPARE(lo_l.id_x1, 1000.0f);
        QCOMPARE(lo_l.id_x2, 2000.0f);
        // The canvas knows the line as "s0" while the collection's key is " 0", with a leading
        // space.
        QCOMPARE(lo_w.io_canvas.uf_findline("s0"), lo_s->uf_line());
        std::string ls_1, ls_2;
        lo_s->uf_getmasses(ls_1, ls_2);
        QCOMPARE(ls_1, std::string(" 0"));
        QCOMPARE(ls_2, std::string(" 1"));
    }

    void ownConstant() {
        world lo_w;
        const auto lo_s = lo_w.join(0, 0, 1000, 0);
        lo_s->uf_setfixedK(true);
        lo_s->uf_setK(0.4);
        // uf_setK is ignored while the constant is fixed, so the flag has to be off for a new
        // value to be taken.
        QCOMPARE(lo_s->uf_getK(), 0.2);
        lo_s->uf_setfixedK(false);
        lo_s->uf_setK(0.4);
        QCOMPARE(lo_s->uf_getK(), 0.4);
    }

    void muscleSwingAndRelease() {
        world lo_w;
        const auto lo_s = lo_w.join(0, 0, 1000, 0);
        lo_s->uf_setphase(0, true);
        // The second argument is half the swing: 1000 + sin(pi/2) * 1000 * 0.125 = 1125.
        lo_s->uf_tense(3.1415926535897932 / 2, 0.25 / 2);
        QCOMPARE(lo_s->uf_getfreelength(), 1125.0);
        // No longer a muscle: the rest length stays where the swing left it.
        lo_s->uf_setphase(0.5, false);
        // Were it still a muscle, phase 0.5 would give 1000 + sin(0.5) * 125, about 1060.
        lo_s->uf_tense(0, 0.125);
        QCOMPARE(lo_s->uf_getfreelength(), 1125.0);
        QCOMPARE(lo_s->uf_getphase(), 0.5);
    }

    // The rest length alone changes: the base length, the flags and K stay,
    // the force law pushes toward the new rest length, and a muscle's next
    // tense sets it again from its base length.
    void setFreeLength() {
        world lo_w;
        const auto lo_s = lo_w.join(0, 0, 1000, 0);
        lo_s->uf_setphase(0.25, true);
        lo_s->uf_setfixedK(true);
        lo_s->uf_setfreelength(800);
        QCOMPARE(lo_s->uf_getfreelength(), 800.0);
        QCOMPARE(lo_s->uf_getstartlength(), 1000.0);
        QVERIFY(lo_s->uf_ismuscle());
        QVERIFY(lo_s->uf_getfixedK());
        QCOMPARE(lo_s->uf_getphase(), 0.25);
        QCOMPARE(lo_s->uf_getK(), 0.2);
        lo_s->doforces(uo_stepinputs{});
        // Stretched by 200 at K 0.2: 40 twips per step toward each other.
        QCOMPARE(lo_s->uf_mass1()->id_velX, 40.0);
        QCOMPARE(lo_s->uf_mass2()->id_velX, -40.0);
        // Phase 0.25 and -0.25 cancel, and sin(0) leaves the base length of 1000; the 800 set
        // above plays no part.
        lo_s->uf_tense(-0.25, 0.125);
        QCOMPARE(lo_s->uf_getfreelength(), 1000.0);
    }

    void hitTest_data() {
        QTest::addColumn<double>("x1");
        QTest::addColumn<double>("y1");
        QTest::addColumn<double>("x2");
        QTest::addColumn<double>("y2");
        QTest::addColumn<double>("px");
        QTest::addColumn<double>("py");
        QTest::addColumn<bool>("hit");
        // A 3-4-5 spring: (60, -45) from its middle is exactly 75 twips
        // square to it, (56, -42) is 70.
        QTest::newRow("70 from the middle") << 0.0 << 0.0 << 3000.0 << 4000.0 << 1556.0 << 1958.0 << true;
        QTest::newRow("exactly 75 is a miss") << 0.0 << 0.0 << 3000.0 << 4000.0 << 1560.0 << 1955.0 << false;
        // Equal and opposite offsets of 74 / sqrt(2) in x and y lie square to the diagonal,
        // exactly 74 twips from it.
        QTest::newRow("74 on a diagonal") << 0.0 << 0.0 << 2000.0 << 2000.0 << 1000 + 74 / M_SQRT2 << 1000 - 74 / M_SQRT2 << true;
        QTest::newRow("76 on a diagonal") << 0.0 << 0.0 << 2000.0 << 2000.0 << 1000 + 76 / M_SQRT2 << 1000 - 76 / M_SQRT2 << false;
        QTest::newRow("on an end") << 0.0 << 0.0 << 1000.0 << 0.0 << 0.0 << 0.0 << true;
        // 30 twips is within both the 50 and the 75 limit, so this misses only because the point
        // lies past the end.
        QTest::newRow("beyond an end, inside the box") << 0.0 << 0.0 << 1000.0 << 0.0 << -30.0 << 0.0 << false;
        // 60 is under the 75 twips allowed square to the spring, but a level spring's box reaches
        // less than 50 above and below it.
        QTest::newRow("horizontal band is the box") << 0.0 << 0.0 << 1000.0 << 0.0 << 500.0 << 60.0 << false;
        QTest::newRow("horizontal, inside the band") << 0.0 << 0.0 << 1000.0 << 0.0 << 500.0 << 49.0 << true;
        QTest::newRow("box bound is strict") << 0.0 << 0.0 << 1000.0 << 0.0 << 500.0 << 50.0 << false;
        // A spring without length is never hit, even at the very point where both ends lie.
        QTest::newRow("zero length") << 500.0 << 500.0 << 500.0 << 500.0 << 500.0 << 500.0 << false;
    }
    void hitTest() {
        QFETCH(double, x1);
        QFETCH(double, y1);
        QFETCH(double, x2);
        QFETCH(double, y2);
        QFETCH(double, px);
        QFETCH(double, py);
        world lo_w;
        const auto lo_s = lo_w.join(x1, y1, x2, y2);
        QTEST(lo_s->uf_within(px, py), "hit");
    }

    void hasmassComparesKeysExactly() {
        world lo_w;
        const auto lo_s = lo_w.join(0, 0, 1000, 0);
        QVERIFY(lo_s->uf_hasmass(" 0"));
        QVERIFY(lo_s->uf_hasmass(" 1"));
        // Keys are compared as whole strings, so leaving out the leading space finds nothing.
        QVERIFY(!lo_s->uf_hasmass("0"));
        QVERIFY(!lo_s->uf_hasmass(" 2"));
    }

    void selectionColour() {
        world lo_w;
        const auto lo_s = lo_w.join(0, 0, 1000, 0);
        lo_s->uf_select();
        QVERIFY(lo_w.line(*lo_s).io_colour == gc_red);
        lo_s->uf_unselect();
        QVERIFY(lo_w.line(*lo_s).io_colour == gc_black);
    }

    void drawOnlyOnAPixelChange_data() {
        QTest::addColumn<float>("tpp");
        QTest::addColumn<double>("x2");
        QTest::addColumn<bool>("moves");
        // 6000 / 15 is pixel 400 and 6007 / 15 = 400.47 still rounds to 400, while 6008 / 15 =
        // 400.53 rounds to 401.
        QTest::newRow("same pixel") << 15.0f << 6007.0 << false;
        QTest::newRow("next pixel") << 15.0f << 6008.0 << true;
        // The divisor is the twips per pixel rounded once at creation:
        // 13.33... gives 13, so 6000 and 6007 share pixel 462.
        QTest::newRow("divisor rounded") << float(1440.0 / 108) << 6007.0 << false;
        // 12.5 rounds to 12 (half to even): 6007 is pixel 501, 6000 is 500.
        QTest::newRow("divisor half to even") << 12.5f << 6007.0 << true;
    }
    void drawOnlyOnAPixelChange() {
        QFETCH(float, tpp);
        QFETCH(double, x2);
        QFETCH(bool, moves);
        // Must come before join, which fixes the divisor. With 13.33 left unrounded, 6007 would be
        // pixel 451 against 450 and the line would move; with 12.5 rounded up to 13, both would be
        // 462 and it would stay.
        settwipsperpixel(tpp, tpp);
        world lo_w;
        const auto lo_s = lo_w.join(3000, 3000, 6000, 3000);
        lo_s->doforces(uo_stepinputs{}); // records the ends
        // The divisor is taken at creation; a later change does not count.
        settwipsperpixel(15, 15);
        // Only the centre changes; the ends recorded by doforces stay at 6000, and drawspring
        // compares the two.
        lo_s->uf_mass2()->id_x = x2;
        lo_s->drawspring();
        // A line that moves takes the exact centre in twips, not one snapped to a pixel.
        QCOMPARE(lo_w.line(*lo_s).id_x2, moves ? float(x2) : 6000.0f);
    }

    // Springs of one collection on two canvases: each line moves, colours
    // and goes on its own canvas.
    void linesOnTwoCanvases() {
        world lo_w;
        uo_canvas lo_other;
        lo_other.setsize(100000, 100000);
        const auto lo_here = lo_w.join(1000, 1000, 2000, 1000);
        // The second spring shares both masses and gets the next number, so its line is "s1", on
        // the other canvas only.
        const auto lo_there = lo_w.io_springs.Add(&lo_other, lo_here->uf_mass1(),
                                                  lo_here->uf_mass2(), 0.2);
        QVERIFY(lo_there);
        QVERIFY(lo_other.uf_findline("s1") != uo_canvas::gi_none);
        QCOMPARE(lo_w.io_canvas.uf_findline("s1"), uo_canvas::gi_none);
        lo_here->uf_mass2()->id_x = 3000;
        // No doforces has run, so the recorded ends are still at the origin and both lines count
        // as moved.
        uf_redraw(lo_w.io_masses, lo_w.io_springs);
        QCOMPARE(lo_w.line(*lo_here).id_x2, 3000.0f);
        QCOMPARE(lo_other.uf_line(lo_there->uf_line()).id_x2, 3000.0f);
        lo_there->uf_mass2()->id_x = 4000;
        lo_there->drawspring();
        QCOMPARE(lo_other.uf_line(lo_there->uf_line()).id_x2, 4000.0f);
        lo_there->uf_select();
        QVERIFY(lo_other.uf_line(lo_there->uf_line()).io_colour == gc_red);
        QVERIFY(lo_w.line(*lo_here).io_colour == gc_black);
        lo_w.io_springs.Delete(" 1");
        QCOMPARE(lo_other.uf_count(), std::size_t(0));
        QVERIFY(lo_w.io_canvas.uf_findline("s0") != uo_canvas::gi_none);
    }

    // A World whose canvas keeps no pictures redraws, and selects, without
    // touching any.
    void redrawWithoutPictures() {
        world lo_w;
        // Called before join, so no picture is stored for the masses or the spring.
        lo_w.io_canvas.uf_keepnopictures();
        const auto lo_s = lo_w.join(1000, 1000, 2000, 1000);
        lo_s->uf_mass2()->id_x = 3000;
        uf_redraw(lo_w.io_masses, lo_w.io_springs);
        lo_s->uf_select();
        lo_s->drawspring();
        QVERIFY(lo_w.io_canvas.uf_lines().empty());
        // Two circles and one line are still counted and found by name, though uf_lines stays
        // empty.
        QCOMPARE(lo_w.io_canvas.uf_count(), std::size_t(3));
        QVERIFY(lo_w.io_canvas.uf_findline("s0") != uo_canvas::gi_none);
    }

    void destroyLetsGo() {
        world lo_w;
        const auto lo_s = lo_w.join(0, 0, 1000, 0);
        // Taken before the delete, after which the spring no longer gives out its masses.
        const auto lo_m1 = lo_s->uf_mass1();
        lo_w.io_springs.Delete(" 0");
        QCOMPARE(lo_w.io_canvas.uf_findline("s0"), uo_canvas::gi_none);
        QVERIFY(!lo_s->uf_mass1());
        QVERIFY(lo_w.io_springs.uf_springsof(*lo_m1).empty());
        // Handles that outlive their elements stay usable and leave the
        // canvas alone.
        lo_w.io_masses.Delete(" 0");
        lo_m1->uf_select();
        lo_s->uf_select();
        lo_s->drawspring();
        // Of two circles and a line, only the circle of mass " 1" is left.
        QCOMPARE(lo_w.io_canvas.uf_count(), std::size_t(1));
        // Still black: selecting through the handles of deleted elements must not colour what
        // remains.
        QCOMPARE(lo_w.circle(*lo_w.io_masses.Item(" 1")).io_fill, gc_black);
        QCOMPARE(lo_m1->Name(), std::string(" 0"));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_spring)
#include "tst_spring.moc"
