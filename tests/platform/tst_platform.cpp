// Units, rounding, number patterns and the canvas's named objects.
#include <QtTest>

#include <clocale>
#include <cmath>
#include <limits>

#include "platform/numformat.h"
#include "platform/twips.h"
#include "platform/uo_canvas.h"

using namespace flumo;

// Feeds tables of numbers through the rounding, single-precision and pattern functions, then takes
// a uo_canvas through adds, removals and property changes. A slot with a _data partner runs once
// for each row, so every QFETCH must match a column declared there in name and type. Each canvas
// test makes its own canvas, but the steps inside it build on one another: a handle expected late
// in a test follows from the slots freed before it. The locale test alone changes state of the
// whole process and has to put it back itself.
class tst_platform : public QObject {
    Q_OBJECT
private slots:
    void rounding_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("expected");
        // 2.5 lies midway between 2 and 3 and goes to the even 2, while 3.5 goes to the even 4.
        // Rounding halves away from zero would give 3 here.
        QTest::newRow("half down to even") << 2.5 << qint64(2);
        QTest::newRow("half up to even") << 3.5 << qint64(4);
        QTest::newRow("negative half") << -2.5 << qint64(-2);
        QTest::newRow("just above half") << 2.5000001 << qint64(3);
        QTest::newRow("below half") << 0.4999999 << qint64(0);
        QTest::newRow("beyond 16 bits") << 40000.5 << qint64(40000);
        // 5e9 + 0.5 is exact in a double, so this is a true tie; the even neighbour is 5000000000,
        // which no 32-bit integer can hold.
        QTest::newRow("beyond 32 bits") << 5e9 + 0.5 << qint64(5000000000);
        QTest::newRow("huge stays whole") << 9.0e15 << qint64(9000000000000000);
        // Between 2^51 and 2^52 a double still holds halves.
        QTest::newRow("half above 2^51") << 2251799813685249.5 << qint64(2251799813685250);
        // The tie lies between ...249 and ...250, and the even neighbour is the one farther from
        // zero, so cutting off the fraction would fail both rows.
        QTest::newRow("half above 2^51, negative") << -2251799813685249.5 << qint64(-2251799813685250);
        // Only hand-edited files reach these: saturation, not overflow.
        QTest::newRow("beyond 64 bits") << 1e300 << std::numeric_limits<qint64>::max();
        QTest::newRow("beyond 64 bits, negative") << -1e300 << std::numeric_limits<qint64>::min();
        // A NaN compares false with every bound, so range checks alone let it through; it needs a
        // result of its own, 0.
        QTest::newRow("not a number") << std::nan("") << qint64(0);
    }
    void rounding() {
        QFETCH(double, value);
        QFETCH(qint64, expected);
        QCOMPARE(uf_round(value), expected);
    }

    void single_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<float>("expected");
        QTest::newRow("ordinary") << 1234.5 << 1234.5f;
        // Floats near 5900 are about 0.00049 apart, so the extra 0.0001 is less than half a step
        // and drops out.
        QTest::newRow("rounded to single") << 5900.0001 << 5900.0f;
        // The largest finite float is about 3.4e38. Beyond it the result is an infinity with the
        // value's sign, where uf_round stops at the limits of its type.
        QTest::newRow("beyond the single range")
            << 1e300 << std::numeric_limits<float>::infinity();
        QTest::newRow("beyond, negative") << -1e300 << -std::numeric_limits<float>::infinity();
    }
    void single() {
        QFETCH(double, value);
        QFETCH(float, expected);
        QCOMPARE(uf_single(value), expected);
    }

    void formats_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("gravity") << 1.0 << "#0.00" << "1.00";
        QTest::newRow("drag") << 0.1 << "#0.00" << "0.10";
        // 0.125 is exact in binary and so a true tie. Patterns round it away from zero to 0.13;
        // the rule of uf_round, half to even, would give 0.12.
        QTest::newRow("half away from zero") << 0.125 << "#0.00" << "0.13";
        QTest::newRow("negative half") << -0.125 << "#0.00" << "-0.13";
        QTest::newRow("large") << 1234.5 << "#0.00" << "1234.50";
        // The 0 before the point in the pattern keeps one integer digit, so the text is "0.00" and
        // not ".00".
        QTest::newRow("below one digit") << 0.004 << "#0.00" << "0.00";
        QTest::newRow("three decimals") << 0.2 << "0.000" << "0.200";
        QTest::newRow("three decimals half") << 0.0125 << "0.000" << "0.013";
        // The double nearest 9.995 is about 9.9949999999999992, so rounding its exact binary value
        // gives 9.99. The expected 10.00 needs the decimal value rounded, with the carry running
        // through both decimals into a new integer digit.
        QTest::newRow("carry into integer") << 9.995 << "#0.00" << "10.00";
        QTest::newRow("k slider") << 0.01 << "0.000" << "0.010";
    }
    void formats() {
        QFETCH(double, value);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(uf_format(value, pattern.toStdString())), expected);
    }

    // A desktop session sets the C library's locale from LANG; the patterns
    // keep their period and ASCII digits in every one of them. Each locale
    // row checks first that the locale is there and has the separator it is
    // chosen for (locales-all provides them).
    void formats_in_every_locale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("separator"); // the locale's own decimal point
        QTest::newRow("C") << "C" << ".";
        QTest::newRow("German") << "de_DE.UTF-8" << ",";
        QTest::newRow("French") << "fr_FR.UTF-8" << ",";
        // U+066B is two bytes in UTF-8, so swapping a single char for a period would leave a stray
        // byte behind.
        QTest::newRow("Pashto, a separator of two bytes") << "ps_AF.UTF-8" << QString(QChar(0x066B));
    }
    // All results are gathered first and the old locale is put back before the first QCOMPARE. A
    // failing QCOMPARE returns at once and would otherwise leave the row's locale on for the tests
    // after it.
    void formats_in_every_locale() {
        QFETCH(QString, locale);
        QFETCH(QString, separator);
        // Copied into a string because the C library owns the returned text and a later setlocale
        // may overwrite it.
        const std::string ls_before = std::setlocale(LC_ALL, nullptr);
        // A setlocale that fails changes nothing, so returning from here needs no restoring.
        QVERIFY2(std::setlocale(LC_ALL, locale.toLatin1().constData()),
                 qPrintable("locale " + locale + " is not installed"));
        // Has to be read while the row's locale is on, as localeconv() describes the current one.
        const QString ls_point = QString::fromUtf8(std::localeconv()->decimal_point);
        const std::string ls_gravity = uf_format(1.0, "#0.00");
        const std::string ls_drag = uf_format(0.1, "#0.00");
        const std::string ls_amp = uf_format(0.25, "#0.00");
        const std::string ls_negative = uf_format(-0.125, "#0.00");
        const std::string ls_carry = uf_format(9.995, "#0.00");
        const std::string ls_k = uf_format(0.01, "0.000");
        std::setlocale(LC_ALL, ls_before.c_str());
        QCOMPARE(ls_point, separator);
        QCOMPARE(QString::fromStdString(ls_gravity), "1.00");
        QCOMPARE(QString::fromStdString(ls_drag), "0.10");
        QCOMPARE(QString::fromStdString(ls_amp), "0.25");
        QCOMPARE(QString::fromStdString(ls_negative), "-0.13");
        QCOMPARE(QString::fromStdString(ls_carry), "10.00");
        QCOMPARE(QString::fromStdString(ls_k), "0.010");
    }

    // A canvas without pictures (a run without a window) keeps the names
    // and hands out the same handles; changes of a picture do nothing there.
    void namesAreUniqueOverBothKinds_data() {
        QTest::addColumn<bool>("pictures");
        QTest::newRow("with pictures") << true;
        QTest::newRow("without pictures") << false;
    }
    void namesAreUniqueOverBothKinds() {
        QFETCH(bool, pictures);
        uo_canvas lo_canvas;
        if (!pictures) {
            lo_canvas.uf_keepnopictures();
        }
        const auto li_circle = lo_canvas.uf_addcircle("m1");
        QVERIFY(li_circle != uo_canvas::gi_none);
        QCOMPARE(lo_canvas.uf_addcircle("m1"), uo_canvas::gi_none);
        QCOMPARE(lo_canvas.uf_addline("m1"), uo_canvas::gi_none);
        // A refused add leaves nothing behind: three further calls were made or refused with "m1"
        // taken, and the count is still 1.
        QCOMPARE(lo_canvas.uf_count(), std::size_t(1));
        const auto li_line = lo_canvas.uf_addline("s1");
        QVERIFY(li_line != uo_canvas::gi_none);
        QCOMPARE(lo_canvas.uf_findcircle("m1"), li_circle);
        QCOMPARE(lo_canvas.uf_findline("s1"), li_line);
        // Names are shared by both kinds, but a lookup asks for one kind, so a circle's name finds
        // no line.
        QCOMPARE(lo_canvas.uf_findline("m1"), uo_canvas::gi_none);

        QVERIFY(lo_canvas.uf_remove("m1"));
        QVERIFY(!lo_canvas.uf_remove("m1"));
        QCOMPARE(lo_canvas.uf_findcircle("m1"), uo_canvas::gi_none);
        // The name is free again once its object is gone, and the freed
        // slot is taken again.
        QCOMPARE(lo_canvas.uf_addcircle("m1"), li_circle);
        const auto li_second = lo_canvas.uf_addcircle("m2");
        // Circles and lines number their handles separately: "s1" was added in between, yet "m2"
        // gets the circle handle right after that of "m1".
        QCOMPARE(li_second, li_circle + 1);
        // Without pictures these handles point at no entry, since both arrays stay empty, so each
        // setter has to return before it touches one.
        lo_canvas.setcirclebox(li_second, 1, 2, 3, 4);
        lo_canvas.setcirclecolours(li_second, gc_red, gc_red);
        lo_canvas.setcirclevisible(li_second, true);
        lo_canvas.setcirclepos(li_second, 5, 6);
        lo_canvas.setlineends(li_line, 1, 2, 3, 4);
        lo_canvas.setlinecolour(li_line, gc_red);
        lo_canvas.setlinestyle(li_line, 2, true);
        QCOMPARE(lo_canvas.uf_circles().size(), std::size_t(pictures ? 2 : 0));
        QCOMPARE(lo_canvas.uf_lines().size(), std::size_t(pictures ? 1 : 0));
        if (pictures) {
            // setcirclepos has moved the left edge from 1 to 5. Objects can be read by handle only
            // in the run with pictures.
            QCOMPARE(lo_canvas.uf_circle(li_second).id_left, 5.0f);
            QCOMPARE(lo_canvas.uf_line(li_line).ii_width, std::int16_t(2));
        }
        QVERIFY(lo_canvas.uf_remove("s1"));
        QCOMPARE(lo_canvas.uf_findline("s1"), uo_canvas::gi_none);
        // "m1" and "m2" are left. The count goes by objects named, not by pictures, so it is 2 in
        // both runs.
        QCOMPARE(lo_canvas.uf_count(), std::size_t(2));
    }

    // Objects named their kind's letter and their handle are found with no
    // name kept; the first object named otherwise keeps every name, and
    // every object is found as before.
    void namesByHandleThenKept_data() { namesAreUniqueOverBothKinds_data(); }
    void namesByHandleThenKept() {
        QFETCH(bool, pictures);
        uo_canvas lo_canvas;
        if (!pictures) {
            lo_canvas.uf_keepnopictures();
        }
        for (const char* lc_name : {"m0", "m1", "m2"}) {
            QVERIFY(lo_canvas.uf_addcircle(lc_name) != uo_canvas::gi_none);
        }
        QCOMPARE(lo_canvas.uf_addline("s0"), 0);
        QCOMPARE(lo_canvas.uf_addline("s1"), 1);
        // The place of a name in its list is the handle expected for it: {"m0", "m7", "m2"} says
        // that "m7" has handle 1. A QCOMPARE failing in here leaves only the lambda; the test is
        // marked failed but goes on.
        const auto lf_check = [&lo_canvas](std::initializer_list<const char*> aa_circles,
                                           std::initializer_list<const char*> aa_lines) {
            int li = 0;
            for (const char* lc_name : aa_circles) {
                QCOMPARE(lo_canvas.uf_findcircle(lc_name), li);
                QCOMPARE(lo_canvas.uf_findline(lc_name), uo_canvas::gi_none);
                ++li;
            }
            li = 0;
            for (const char* lc_name : aa_lines) {
                QCOMPARE(lo_canvas.uf_findline(lc_name), li);
                QCOMPARE(lo_canvas.uf_findcircle(lc_name), uo_canvas::gi_none);
                ++li;
            }
            // Near misses for a lookup that reads a number out of the name: "m01" reads as 1 but
            // is not "m1", "m3" and "s2" lie past the last handle, and "m" and the empty name hold
            // no number.
            for (const char* lc_name : {"m01", "m3", "s2", "m", "", "m-1", "x0"}) {
                QCOMPARE(lo_canvas.uf_findcircle(lc_name), uo_canvas::gi_none);
                QCOMPARE(lo_canvas.uf_findline(lc_name), uo_canvas::gi_none);
            }
        };
        lf_check({"m0", "m1", "m2"}, {"s0", "s1"});
        QCOMPARE(lo_canvas.uf_addcircle("m1"), uo_canvas::gi_none);
        QCOMPARE(lo_canvas.uf_addline("m2"), uo_canvas::gi_none);
        // A circle in the freed slot 1 under another name.
        QVERIFY(lo_canvas.uf_remove("m1"));
        QCOMPARE(lo_canvas.uf_findcircle("m1"), uo_canvas::gi_none);
        // "m7" sits at handle 1, so its number no longer gives its handle. The names added before
        // it must be found all the same.
        QCOMPARE(lo_canvas.uf_addcircle("m7"), 1);
        lf_check({"m0", "m7", "m2"}, {"s0", "s1"});
        // Slot 1 is in use, but by "m7"; removing by the number in the name would take away the
        // wrong object.
        QVERIFY(!lo_canvas.uf_remove("m1"));
        QVERIFY(lo_canvas.uf_remove("s0"));
        QCOMPARE(lo_canvas.uf_addline("s0"), 0);
        QCOMPARE(lo_canvas.uf_count(), std::size_t(5));
        // Emptied, the canvas goes by handle again, here with one letter
        // for both kinds.
        for (const char* lc_name : {"m0", "m7", "m2", "s0", "s1"}) {
            QVERIFY(lo_canvas.uf_remove(lc_name));
        }
        QCOMPARE(lo_canvas.uf_addline("s0"), 0);
        QCOMPARE(lo_canvas.uf_addline("s1"), 1);
        QVERIFY(lo_canvas.uf_remove("s0"));
        // "s0" fits circle handle 0 as well as it fitted line handle 0 before, so the letter alone
        // cannot tell the kind while "s1" is still a line.
        QCOMPARE(lo_canvas.uf_addcircle("s0"), 0);
        QCOMPARE(lo_canvas.uf_addline("s0"), uo_canvas::gi_none);
        QCOMPARE(lo_canvas.uf_findcircle("s0"), 0);
        QCOMPARE(lo_canvas.uf_findline("s0"), uo_canvas::gi_none);
        QCOMPARE(lo_canvas.uf_findline("s1"), 1);
        QCOMPARE(lo_canvas.uf_findcircle("s1"), uo_canvas::gi_none);
        // "s2" lands in the free line slot 0, where number and handle part again; the circle "s0"
        // and the line "s1" have to come through that change unharmed.
        QCOMPARE(lo_canvas.uf_addline("s2"), 0);
        QCOMPARE(lo_canvas.uf_findline("s2"), 0);
        QCOMPARE(lo_canvas.uf_findcircle("s0"), 0);
        QCOMPARE(lo_canvas.uf_findline("s1"), 1);
        QCOMPARE(lo_canvas.uf_findline("s0"), uo_canvas::gi_none);
    }

    void objectsKeepTheirState() {
        uo_canvas lo_canvas;
        const auto li_a = lo_canvas.uf_addcircle("a");
        const auto li_b = lo_canvas.uf_addcircle("b");
        lo_canvas.setcirclebox(li_b, 10.5f, 20, 100, 100);
        lo_canvas.setcirclecolours(li_b, gc_grey, gc_black);
        lo_canvas.setcirclevisible(li_b, true);
        // Removed after "b" was set up, so that an entry shifting down into the gap would show in
        // the values read below.
        lo_canvas.uf_remove("a");
        // A removed slot is dead and does not disturb the others.
        QVERIFY(!lo_canvas.uf_circle(li_a).ib_live);
        const uo_circle& lo_b = lo_canvas.uf_circle(li_b);
        QVERIFY(lo_b.ib_live && lo_b.ib_visible);
        QCOMPARE(lo_b.id_left, 10.5f);
        QCOMPARE(lo_b.id_top, 20.0f);
        QVERIFY(lo_b.io_fill == gc_grey);
        // A new object reuses the free slot and starts blank.
        const auto li_c = lo_canvas.uf_addcircle("c");
        QCOMPARE(li_c, li_a);
        QVERIFY(!lo_canvas.uf_circle(li_c).ib_visible);
    }

    void changeNotificationOncePerFrame() {
        uo_canvas lo_canvas;
        int li_calls = 0;
        // The callback comes when the canvas turns from unchanged to changed. The add and the
        // hundred moves below give one call between them; uf_takechanged() reads the flag and
        // lowers it, so the next change calls again.
        lo_canvas.setonchange([&] { ++li_calls; });
        const auto li_line = lo_canvas.uf_addline("s0");
        for (int li = 0; li < 100; ++li) {
            lo_canvas.setlineends(li_line, 0, 0, float(li), 1);
        }
        QCOMPARE(li_calls, 1);
        QVERIFY(lo_canvas.uf_takechanged());
        QVERIFY(!lo_canvas.uf_takechanged());
        lo_canvas.setlinecolour(li_line, gc_red);
        QCOMPARE(li_calls, 2);
    }
};

QTEST_GUILESS_MAIN(tst_platform)
#include "tst_platform.moc"
