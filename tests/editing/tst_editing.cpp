// The editing library without a window: the selection of many, the grid,
// mirrored phases, and the clipboard's World fragments (text both ways and
// adding one to a World under the collections' key rules).
#include <QTest>

#include <cmath>
#include <memory>
#include <string>

#include "editing/uo_fragment.h"
#include "editing/uo_grid.h"
#include "editing/uo_multiselection.h"
#include "model/masses.h"
#include "model/springs.h"
#include "platform/twips.h"
#include "platform/uo_canvas.h"

using namespace flumo;

namespace {

// A little World: A (1000, 1000), B (2000, 1000), C (2000, 2000), fixed D
// (4000, 3000); springs A-B " 0", B-C " 1" (a muscle, phase 1, own K 0.3),
// C-D " 2".
struct uo_little {
    // Members are destroyed in reverse order, so the canvas outlives the two collections whose
    // elements were handed its address.
    uo_canvas io_canvas;
    masses io_masses;
    springs io_springs;
    uo_little() {
        io_canvas.setsize(9000, 6000);
        const auto lo_a = io_masses.Add(&io_canvas, 1000, 1000, false);
        const auto lo_b = io_masses.Add(&io_canvas, 2000, 1000, false);
        const auto lo_c = io_masses.Add(&io_canvas, 2000, 2000, false);
        const auto lo_d = io_masses.Add(&io_canvas, 4000, 3000, true);
        // Keys and places both count from 0 here: this spring has key " 0" and place 0. The tests
        // use places for selections and keys for Item and Delete.
        io_springs.Add(&io_canvas, lo_a, lo_b, 0.2);
        const auto lo_muscle = io_springs.Add(&io_canvas, lo_b, lo_c, 0.2);
        lo_muscle->uf_setphase(1.0, true);
        lo_muscle->uf_setK(0.3);
        lo_muscle->uf_setfixedK(true);
        // B and C are 1000 apart, so a start length of 900 lets a test tell the stored value from
        // the measured distance.
        lo_muscle->uf_setstartlength(900);
        io_springs.Add(&io_canvas, lo_c, lo_d, 0.2);
    }
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// its namesake, which then runs once for each row.
class tst_editing : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot by its name, once, before the first test.
    void initTestCase() { settwipsperpixel(15, 15); }

    void rectangle_selects_centres_and_inner_springs_data();
    void rectangle_selects_centres_and_inner_springs();
    void selection_follows_places();

    void snap_data();
    void snap();
    void mirrored_phase_data();
    void mirrored_phase();

    void fragment_text_round_trip();
    void bad_text_is_refused_data();
    void bad_text_is_refused();
    void added_fragment_gets_fresh_keys();
};

void tst_editing::rectangle_selects_centres_and_inner_springs_data() {
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("masses");  // places selected afterwards
    QTest::addColumn<QString>("springs");
    // Spring " 1" (B-C) is selected beforehand, mass D too.
    QTest::newRow("nothing inside") << QRectF(5000, 100, 500, 500) << false << "" << "";
    // The rectangle has no height, and A and B lie exactly on its two ends, so a centre on the
    // edge counts as inside.
    QTest::newRow("edges count") << QRectF(1000, 1000, 1000, 0) << false << "0 1" << "0";
    // Without add, the earlier selection is dropped: spring 1 goes although its end B is inside,
    // because C is not.
    QTest::newRow("centre of B only") << QRectF(1900, 900, 200, 200) << false << "1" << "";
    QTest::newRow("A B C, not D") << QRectF(500, 500, 2000, 2000) << false << "0 1 2" << "0 1";
    // For a negative size QRectF gives right() = 2500 - 2000 = 500, less than left(). selectrect
    // therefore receives swapped corners and must find the same elements as in the row above.
    QTest::newRow("corners in any order") << QRectF(2500, 2500, -2000, -2000) << false << "0 1 2"
                                          << "0 1";
    // Only C lies inside, but D is still selected from before, so both ends of C-D are now
    // selected and spring 2 joins. Spring 1 stays because add keeps what was there, even though B
    // is not selected.
    QTest::newRow("added to D: C-D joins") << QRectF(1900, 1900, 200, 200) << true << "2 3"
                                           << "1 2";
}

void tst_editing::rectangle_selects_centres_and_inner_springs() {
    QFETCH(QRectF, rect);
    QFETCH(bool, add);
    // QFETCH needs a variable named like its column. Inside this function the name therefore hides
    // the class masses.
    QFETCH(QString, masses);
    QFETCH(QString, springs);
    uo_little lo_w;
    uo_multiselection lo_sel;
    lo_sel.setspring(1, true);
    lo_sel.setmass(3, true);
    lo_sel.selectrect(lo_w.io_masses, lo_w.io_springs, rect.left(), rect.top(), rect.right(),
                      rect.bottom(), add);
    QStringList lo_masses, lo_springs;
    // The joined text is compared as a whole, so the masses must also come in ascending order of
    // place.
    for (const auto& lo_mass : lo_sel.uf_masses(lo_w.io_masses)) {
        lo_masses << QString::number(lo_mass->uf_place());
    }
    for (const auto& lo_spring : lo_sel.uf_springs(lo_w.io_springs)) {
        lo_springs << QString::number(lo_spring->uf_place());
    }
    QCOMPARE(lo_masses.join(' '), masses);
    QCOMPARE(lo_springs.join(' '), springs);
    // The selection's own count must agree with the masses found, so it holds no place without a
    // mass.
    QCOMPARE(lo_sel.uf_masscount(), static_cast<std::size_t>(lo_masses.size()));
}

void tst_editing::selection_follows_places() {
    uo_little lo_w;
    uo_multiselection lo_sel;
    lo_sel.selectall(lo_w.io_masses, lo_w.io_springs);
    // This record is taken before anything is deleted and serves again below for restore.
    const uo_pickrecord lo_all = lo_sel.uf_record();
    QCOMPARE(lo_all.ia_masses, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    QCOMPARE(lo_all.ia_springs, (std::vector<std::uint32_t>{0, 1, 2}));
    // A deleted element leaves its place; pruning drops it, and a new mass
    // under the same key (the greatest was deleted) is at a new place, so
    // it is not selected by mistake.
    lo_w.io_springs.Delete(" 2");
    // C-D, the only spring ending at D, is already gone, so no spring is left naming a missing
    // mass.
    lo_w.io_masses.Delete(" 3");
    // Looking the masses up passes over the emptied place even before prune has run.
    QCOMPARE(lo_sel.uf_masses(lo_w.io_masses).size(), std::size_t{3});
    lo_sel.prune(lo_w.io_masses, lo_w.io_springs);
    QCOMPARE(lo_sel.uf_masscount(), std::size_t{3});
    QCOMPARE(lo_sel.uf_springcount(), std::size_t{2});
    const auto lo_new = lo_w.io_masses.Add(&lo_w.io_canvas, 100, 100, false);
    QCOMPARE(lo_new->Name(), std::string(" 3"));
    QVERIFY(!lo_sel.uf_hasmass(lo_new->uf_place()));
    // restore is given no World to check against, so the record comes back whole, with mass place
    // 3 and spring place 2 whose elements were deleted.
    lo_sel.restore(lo_all);
    QCOMPARE(lo_sel.uf_record(), lo_all);
    lo_sel.clear();
    QVERIFY(lo_sel.uf_empty());
}

void tst_editing::snap_data() {
    QTest::addColumn<int>("spacing");
    QTest::addColumn<bool>("on");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("snapped");
    QTest::newRow("off leaves it") << 300 << false << 1234.5 << 1234.5;
    // 1349 / 300 is about 4.497, which rounds to 4 and gives 1200. In the next row 1351 / 300 is
    // just over 4.5 and gives 5 * 300 = 1500.
    QTest::newRow("down") << 300 << true << 1349.0 << 1200.0;
    QTest::newRow("up") << 300 << true << 1351.0 << 1500.0;
    // 450 / 300 = 1.5 lies halfway and goes to the even 2, giving 600. In the next row 750 / 300 =
    // 2.5 also goes to 2, so both halves meet at 600.
    QTest::newRow("half to even, down") << 300 << true << 450.0 << 600.0;
    QTest::newRow("half to even, up") << 300 << true << 750.0 << 600.0;
    QTest::newRow("negative") << 300 << true << -100.0 << 0.0;
    QTest::newRow("on a point") << 250 << true << 2500.0 << 2500.0;
}

void tst_editing::snap() {
    QFETCH(int, spacing);
    QFETCH(bool, on);
    QFETCH(double, value);
    QFETCH(double, snapped);
    uo_grid lo_grid;
    lo_grid.ii_spacing = spacing;
    lo_grid.ib_snap = on;
    QCOMPARE(lo_grid.uf_snap(value), snapped);
    // Spacings outside the permitted range are brought to its nearer end. These two checks do not
    // depend on the row.
    QCOMPARE(uo_grid::uf_spacing(5), uo_grid::gi_least);
    QCOMPARE(uo_grid::uf_spacing(100000), uo_grid::gi_most);
}

void tst_editing::mirrored_phase_data() {
    QTest::addColumn<double>("phase");
    QTest::addColumn<double>("mirrored");
    // This constant is slightly above pi, which makes the turn about 1e-7 too long. The expected
    // phases use the same constant and can be held to 1e-12, while the check with the real sine
    // needs the wider 1e-6.
    const double ld_turn = 2 * 3.1415927;
    QTest::newRow("0 stays") << 0.0 << 0.0;
    QTest::newRow("quarter") << ld_turn / 4 << ld_turn * 3 / 4;
    QTest::newRow("half stays") << ld_turn / 2 << ld_turn / 2;
    QTest::newRow("1 rad") << 1.0 << ld_turn - 1.0;
    // The mirrored phase is a turn minus the phase, brought back into one turn: turn - (turn + 1)
    // = -1, which becomes turn - 1.
    QTest::newRow("beyond a turn") << ld_turn + 1.0 << ld_turn - 1.0;
    QTest::newRow("negative") << -1.0 << 1.0;
}

void tst_editing::mirrored_phase() {
    QFETCH(double, phase);
    QFETCH(double, mirrored);
    const double ld_got = uf_mirrorphase(phase);
    // The difference is absolute because QCOMPARE on doubles is relative and would accept nothing
    // but an exact zero in the first row.
    QVERIFY2(std::fabs(ld_got - mirrored) < 1e-12, qPrintable(QString::number(ld_got, 'g', 17)));
    // The upper end is excluded: mirroring 0 must give 0, not a whole turn.
    QVERIFY(ld_got >= 0 && ld_got < 2 * 3.1415927);
    // The sine the step takes of it is the original's taken backwards.
    QVERIFY(std::fabs(std::sin(ld_got + 0.3) + std::sin(phase - 0.3)) < 1e-6);
    // A place is mirrored about an axis: 2 * 1000 - 1200 = 800.
    QCOMPARE(uf_mirror(1200, 1000), 800.0);
}

void tst_editing::fragment_text_round_trip() {
    uo_little lo_w;
    // B and C with the muscle between them; A-B and C-D have an end outside.
    const uo_fragment lo_fragment =
        uf_fragment({lo_w.io_masses.Item(" 1"), lo_w.io_masses.Item(" 2")},
                    {lo_w.io_springs.Item(" 0"), lo_w.io_springs.Item(" 1"),
                     lo_w.io_springs.Item(" 2")});
    QCOMPARE(lo_fragment.io_masses.size(), std::size_t{2});
    // Three springs were offered, but only the one with both ends among the given masses is kept.
    QCOMPARE(lo_fragment.io_springs.size(), std::size_t{1});
    // ia_ownK runs parallel to io_springs and holds the K of a spring that has its own.
    QCOMPARE(lo_fragment.ia_ownK, std::vector<double>{0.3});
    std::string ls_text, ls_error;
    QVERIFY(uf_fragmenttext(lo_fragment, uo_worldsettings{}, ls_text, ls_error));
    // The whole text is compared, so the defaults of uo_worldsettings, the CRLF line ends, the
    // space inside the keys and the missing zero before the decimal point all matter. The spring's
    // record holds its key, the keys of its two ends, the start length 900 and, last, the phase 1.
    QCOMPARE(QString::fromStdString(ls_text),
             QStringLiteral("\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n"
                            "\"mass\"\r\n\" 1\",2000,1000,0,0,#FALSE#\r\n"
                            "\"mass\"\r\n\" 2\",2000,2000,0,0,#FALSE#\r\n"
                            "\"spring\"\r\n\" 1\",\" 1\",\" 2\",900,#TRUE#,1\r\n\"...\"\r\n"));
    uo_fragment lo_back;
    QVERIFY(uf_readfragment(ls_text, lo_back, ls_error));
    // Read in parts on threads of its own: the same fragment.
    for (const int li_threads : {2, 3}) {
        uo_fragment lo_parts;
        QVERIFY(uf_readfragment(ls_text, lo_parts, ls_error, li_threads, 1));
        // A failed QCOMPARE leaves the test at once, so the loop below never indexes past a
        // shorter list.
        QCOMPARE(lo_parts.io_masses.size(), lo_back.io_masses.size());
        for (std::size_t li = 0; li < lo_back.io_masses.size(); ++li) {
            QCOMPARE(lo_parts.io_masses[li].is_name, lo_back.io_masses[li].is_name);
            QCOMPARE(lo_parts.io_masses[li].id_x, lo_back.io_masses[li].id_x);
            QCOMPARE(lo_parts.io_masses[li].id_y, lo_back.io_masses[li].id_y);
        }
        QCOMPARE(lo_parts.io_springs.size(), lo_back.io_springs.size());
        QCOMPARE(lo_parts.io_springs[0].is_mass2, lo_back.io_springs[0].is_mass2);
        QCOMPARE(lo_parts.io_springs[0].id_startlength, lo_back.io_springs[0].id_startlength);
    }
    QCOMPARE(lo_back.io_masses.size(), std::size_t{2});
    QCOMPARE(lo_back.io_masses[1].id_y, 2000.0);
    QCOMPARE(lo_back.io_springs.size(), std::size_t{1});
    QCOMPARE(lo_back.io_springs[0].id_phase, 1.0);
    // -1 stands for no own K, and the entry is still there, so the list stays as long as
    // io_springs.
    QCOMPARE(lo_back.ia_ownK, std::vector<double>{-1.0}); // the text holds no own K
    double ld_x = 0, ld_y = 0;
    // The centre of (2000, 1000) and (2000, 2000) is (2000, 1500).
    uf_fragmentcentre(lo_back, ld_x, ld_y);
    QCOMPARE(ld_x, 2000.0);
    QCOMPARE(ld_y, 1500.0);
}

void tst_editing::bad_text_is_refused_data() {
    QTest::addColumn<QString>("text");
    // Only the beginning of the message is compared, so the rows ending in a colon leave open the
    // detail that follows.
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "" << "The World on the clipboard holds no mass.";
    QTest::newRow("prose") << "Dear diary,\nno masses today."
                           << "The clipboard does not hold a Flumo! World.";
    QTest::newRow("head lines only") << "\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n\"...\"\r\n"
                                     << "The World on the clipboard holds no mass.";
    // The only mass has key " 0", but the spring names " 7" as its second end.
    QTest::newRow("spring to a missing mass")
        << "\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n"
           "\"mass\"\r\n\" 0\",10,10,0,0,#FALSE#\r\n\"spring\"\r\n\" 0\",\" 0\",\" 7\",5,#FALSE#,0\r\n"
        << "The World on the clipboard cannot be pasted: ";
    // The mass record stops after its first coordinate.
    QTest::newRow("mass cut short")
        << "\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n"
           "\"mass\"\r\n\" 0\",10\r\n"
        << "The World on the clipboard cannot be pasted: ";
    // 1E300 is a valid double and the text is otherwise complete, so it is the size of the
    // coordinate that gets it refused.
    QTest::newRow("no World can be so far")
        << "\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n"
           "\"mass\"\r\n\" 0\",1E300,10,0,0,#FALSE#\r\n\"...\"\r\n"
        << "The clipboard does not hold a Flumo! World.";
}

void tst_editing::bad_text_is_refused() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    // On the caller's thread, and in parts on threads of its own: the same.
    for (const int li_threads : {1, 3}) {
        uo_fragment lo_fragment;
        // A mass is put in beforehand to show that a refused read empties the fragment instead of
        // leaving old contents.
        lo_fragment.io_masses.push_back({});
        std::string ls_error;
        QVERIFY(!uf_readfragment(text.toStdString(), lo_fragment, ls_error, li_threads, 1));
        QVERIFY2(QString::fromStdString(ls_error).startsWith(message), ls_error.c_str());
        QVERIFY(lo_fragment.uf_empty());
        QVERIFY(lo_fragment.io_springs.empty());
    }
}

void tst_editing::added_fragment_gets_fresh_keys() {
    uo_little lo_w;
    uo_fragment lo_fragment = uf_fragment(
        {lo_w.io_masses.Item(" 1"), lo_w.io_masses.Item(" 2"), lo_w.io_masses.Item(" 3")},
        {lo_w.io_springs.Item(" 1"), lo_w.io_springs.Item(" 2")});
    lo_w.io_masses.Item(" 2")->id_velX = 4; // velocities go along
    // The fragment already exists, so the velocity is set in its own entry too. Index 1 is C,
    // since the masses keep the order B, C, D in which they were given.
    lo_fragment.io_masses[1].id_velX = 4;
    // The masses are shifted by (300, -150). The last argument is the K for springs without their
    // own.
    const uo_addedfragment lo_added = uf_addfragment(lo_fragment, 300, -150, lo_w.io_masses,
                                                     lo_w.io_springs, &lo_w.io_canvas, 0.25);
    QCOMPARE(lo_added.io_masses.size(), std::size_t{3});
    QCOMPARE(lo_added.io_springs.size(), std::size_t{2});
    // Keys " 0" to " 3" are taken in the World, so the three new masses get " 4" to " 6".
    QCOMPARE(lo_added.io_masses[0]->Name(), std::string(" 4"));
    QCOMPARE(lo_added.io_masses[2]->Name(), std::string(" 6"));
    // B stood at (2000, 1000), so its copy is at 2000 + 300 = 2300 and 1000 - 150 = 850.
    QCOMPARE(lo_added.io_masses[0]->id_x, 2300.0);
    QCOMPARE(lo_added.io_masses[0]->id_y, 850.0);
    QCOMPARE(lo_added.io_masses[1]->id_velX, 4.0);
    QVERIFY(lo_added.io_masses[2]->uf_isfixed());
    QVERIFY(!lo_added.io_masses[0]->uf_isfixed());
    const auto& lo_muscle = lo_added.io_springs[0];
    QCOMPARE(lo_muscle->Name(), std::string(" 3"));
    std::string ls_m1, ls_m2;
    lo_muscle->uf_getmasses(ls_m1, ls_m2);
    // The fragment's spring named " 1" and " 2". Its ends must be translated to the new keys, or
    // the copy would be tied to the old B and C.
    QCOMPARE(ls_m1, std::string(" 4"));
    QCOMPARE(ls_m2, std::string(" 5"));
    QVERIFY(lo_muscle->uf_ismuscle());
    QCOMPARE(lo_muscle->uf_getphase(), 1.0);
    QCOMPARE(lo_muscle->uf_getstartlength(), 900.0);
    QVERIFY(lo_muscle->uf_getfixedK());
    QCOMPARE(lo_muscle->uf_getK(), 0.3);
    // The free length is the distance between the new ends, (2300, 850) and (2300, 1850), and not
    // the start length of 900.
    QCOMPARE(lo_muscle->uf_getfreelength(), 1000.0); // relaxed where it was put
    const auto& lo_plain = lo_added.io_springs[1];
    QVERIFY(!lo_plain->uf_getfixedK());
    // C-D had no own K, so it takes the 0.25 passed in rather than the 0.2 it was made with.
    QCOMPARE(lo_plain->uf_getK(), 0.25);
    QVERIFY(!lo_plain->uf_ismuscle());
    // Four masses and three were added, then three springs and two: the originals are still there.
    QCOMPARE(lo_w.io_masses.Count(), 7);
    QCOMPARE(lo_w.io_springs.Count(), 5);
}

// This main creates no GUI application, so the tests run without a display. The moc output is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_editing)
#include "tst_editing.moc"
