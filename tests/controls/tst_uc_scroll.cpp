/*
 * Tests a slider control that keeps a whole-number position within a range and reads its value
 * from that position, either straight or along a square curve. The first tests drive the bare map,
 * uc_scrollmap, without a widget. The others set up a uc_scroll, by its setters or a stored
 * design, then send mouse events, grab its picture or count ValueChanged. A slot ending in _data
 * fills the table that its namesake fetches row by row, so column names and types must agree in
 * both. Setting Value emits too, so spies meant to count something else are created after it.
 */
#include "controls/uc_scroll.h"
#include "platform/twips.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace flumo;

using gt_design = std::map<std::string, double>;
// The alias is needed because the comma in the map type would split the macro's arguments. The
// registration lets QTest keep a design in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(gt_design)

class tst_uc_scroll : public QObject {
    Q_OBJECT

  private slots:
    // Runs once before the first test, so the whole run works with 15 twips to a pixel in both
    // directions.
    void initTestCase() { settwipsperpixel(15.0f, 15.0f); }

    void setvalue_data();
    void setvalue();
    void positiontovalue_data();
    void positiontovalue();
    void bounds_data();
    void bounds();
    void scalemode();
    void valuechanged();
    void press_data();
    void press();
    void drag();
    void otherbuttons();
    void disabled();
    void painting_data();
    void painting();
    void designs_data();
    void designs();
};

// position is what setvalue stores, readback what that stored number converts to. In scale mode 1
// the position is Min + range * sqrt((value - Min) / range) and the value is Min + (position -
// Min)^2 / range; in mode 0 both are the same number. Rounding the position loses detail, which
// the rounding of the value has to make up for.
void tst_uc_scroll::setvalue_data() {
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("scalemode");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("readback");

    // 500 * sqrt(200 / 500) = 316.2; 316^2 / 500 = 199.7.
    QTest::newRow("quadratic 200") << 0 << 500 << 1 << 200.0 << 316 << 200;
    // 234.5 rounds to the even 234; 500 * sqrt(234 / 500) = 342.05; 342^2 / 500 = 233.9.
    QTest::newRow("quadratic 234.5") << 0 << 500 << 1 << 234.5 << 342 << 234;
    // An overshoot counts as Max: 500 * sqrt(500 / 500) = 500.
    QTest::newRow("quadratic above max") << 0 << 500 << 1 << 700.0 << 500 << 500;
    // A value below Min would put a negative number under the square root, here -5 / 500, yet the
    // result has to be plain Min.
    QTest::newRow("quadratic below min") << 0 << 500 << 1 << -5.0 << 0 << 0;
    // 4000 * sqrt(1000 / 4000) = 2000, and back 2000^2 / 4000 = 1000.
    QTest::newRow("quadratic gravity") << 0 << 4000 << 1 << 1000.0 << 2000 << 1000;
    // 1000 * sqrt(10 / 1000) = 100, and back 100^2 / 1000 = 10.
    QTest::newRow("quadratic drag") << 0 << 1000 << 1 << 10.0 << 100 << 10;
    // With Min 100 the curve starts at Min: 100 + 1000 * sqrt(250 / 1000) = 600.
    QTest::newRow("quadratic min 100") << 100 << 1100 << 1 << 350.0 << 600 << 350;
    // The root is 0 at Min, so the position is Min itself and not 0.
    QTest::newRow("quadratic at min 100") << 100 << 1100 << 1 << 100.0 << 100 << 100;
    // Rounding halves up would pass the next row, 251.5 to 252, but fail this one.
    QTest::newRow("linear half to even down") << 0 << 1000 << 0 << 250.5 << 250 << 250;
    QTest::newRow("linear half to even up") << 0 << 1000 << 0 << 251.5 << 252 << 252;
    // The range may start below zero; -80 is limited to -50.
    QTest::newRow("linear negative range") << -50 << 50 << 0 << -80.0 << -50 << -50;
    // Comparisons with NaN are false, so a plain limit to the range could let it through to the
    // rounding. The expected outcome is Min.
    QTest::newRow("not a number is min")
        << 0 << 1000 << 0 << std::numeric_limits<double>::quiet_NaN() << 0 << 0;
}

void tst_uc_scroll::setvalue() {
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, scalemode);
    QFETCH(double, value);
    QFETCH(int, position);
    QFETCH(int, readback);

    uc_scrollmap lo_map;
    QVERIFY(lo_map.setrange(min, max));
    lo_map.setscalemode(scalemode);
    // No row expects position 7, so a setvalue that stored nothing could not pass, not even in the
    // rows that end at 0.
    lo_map.ii_position = 7;
    lo_map.setvalue(value);
    QCOMPARE(lo_map.ii_position, position);
    QCOMPARE(lo_map.uf_PositionToValue(), readback);
}

// The other direction: a raw position goes in, stored is that position limited and rounded, and
// value is what it converts to.
void tst_uc_scroll::positiontovalue_data() {
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("scalemode");
    QTest::addColumn<double>("position");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("value");

    // 100^2 / 500 = 20. The next two rows work alike: 2000^2 / 4000 = 1000 and 100^2 / 1000 = 10.
    QTest::newRow("max 500") << 500 << 1 << 100.0 << 100 << 20;
    QTest::newRow("max 4000") << 4000 << 1 << 2000.0 << 2000 << 1000;
    QTest::newRow("max 1000") << 1000 << 1 << 100.0 << 100 << 10;
    QTest::newRow("linear") << 1000 << 0 << 250.0 << 250 << 250;
    QTest::newRow("rounded half to even") << 1000 << 0 << 12.5 << 12 << 12;
    // Limited before rounding: 1000.4 is above Max and becomes 1000.
    QTest::newRow("above max") << 1000 << 0 << 1000.4 << 1000 << 1000;
    QTest::newRow("below min") << 1000 << 1 << -0.4 << 0 << 0;
}

void tst_uc_scroll::positiontovalue() {
    QFETCH(int, max);
    QFETCH(int, scalemode);
    QFETCH(double, position);
    QFETCH(int, stored);
    QFETCH(int, value);

    uc_scrollmap lo_map;
    // Min is not set here, so the rows rely on its default of 0.
    QVERIFY(lo_map.setmax(max));
    lo_map.setscalemode(scalemode);
    lo_map.SetPosition(position);
    QCOMPARE(lo_map.ii_position, stored);
    QCOMPARE(lo_map.uf_PositionToValue(), value);
}

// min and max are the bounds expected after one call. A row that still expects 100 and 1000 is a
// refused call.
void tst_uc_scroll::bounds_data() {
    QTest::addColumn<bool>("setmin");
    QTest::addColumn<double>("number");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");

    // The control starts at 100..1000 with its position at 500.
    QTest::newRow("min raised") << true << 200.0 << 200 << 1000;
    QTest::newRow("min equal to max") << true << 1000.0 << 100 << 1000;
    // 999.5 rounds to the even 1000, which equals Max and would leave no range, so it is refused.
    // 999.4 in the next row rounds to 999 and is taken: the bound is judged after rounding.
    QTest::newRow("min rounding to max") << true << 999.5 << 100 << 1000;
    QTest::newRow("min just below max") << true << 999.4 << 999 << 1000;
    QTest::newRow("min above max") << true << 2000.0 << 100 << 1000;
    QTest::newRow("max lowered") << false << 600.0 << 100 << 600;
    // 300 lies above Min, so it is taken although the marker at 500 is then beyond the end.
    QTest::newRow("max below the position") << false << 300.0 << 100 << 300;
    QTest::newRow("max equal to min") << false << 100.0 << 100 << 1000;
    QTest::newRow("max below min") << false << 50.0 << 100 << 1000;
    // A signed 16-bit number ends at 32767, so 40000 is refused and Max stays as it was.
    QTest::newRow("max beyond 16 bits") << false << 40000.0 << 100 << 1000;
    QTest::newRow("max not a number")
        << false << std::numeric_limits<double>::quiet_NaN() << 100 << 1000;
}

void tst_uc_scroll::bounds() {
    QFETCH(bool, setmin);
    QFETCH(double, number);
    QFETCH(int, min);
    QFETCH(int, max);

    uc_scroll lo_scroll;
    // Max keeps its default of 1000. Value(500) emits, so the spy below has to come after it for
    // the count of 0 to hold.
    lo_scroll.Min(100);
    lo_scroll.Value(500);
    QSignalSpy lo_spy(&lo_scroll, &uc_scroll::ValueChanged);
    if (setmin) {
        lo_scroll.Min(number);
    } else {
        lo_scroll.Max(number);
    }
    QCOMPARE(lo_scroll.Min(), min);
    QCOMPARE(lo_scroll.Max(), max);
    // A new bound never drags the marker along, not even past the end.
    QCOMPARE(lo_scroll.uf_map().ii_position, 500);
    QCOMPARE(lo_spy.count(), 0);
}

void tst_uc_scroll::scalemode() {
    uc_scroll lo_scroll;
    // Of the numbers tried, 1 is stored as it is while 2, -1 and 0 become 0. Each of those follows
    // a 1, so the 0 read back was written by that very call and is no leftover.
    const std::initializer_list<std::pair<double, int>> lo_cases = {{1.0, 1},  {2.0, 0}, {1.0, 1},
                                                                    {-1.0, 0}, {1.0, 1}, {0.0, 0}};
    for (const auto& [ld_number, li_stored] : lo_cases) {
        lo_scroll.ScaleMode(ld_number);
        QCOMPARE(lo_scroll.ScaleMode(), li_stored);
    }
}

// ValueChanged reports that a value was set, not that it differs: the second Value(300) emits as
// well.
void tst_uc_scroll::valuechanged() {
    uc_scroll lo_scroll;
    QSignalSpy lo_spy(&lo_scroll, &uc_scroll::ValueChanged);
    lo_scroll.Value(300);
    lo_scroll.Value(300);
    QCOMPARE(lo_spy.count(), 2);
    QCOMPARE(lo_scroll.Value(), 300);

    // Becoming visible emits once more without changing the value, and does so again after a hide.
    // A listener can fill its display from that signal; tst_frmSpring.cpp checks a label that gets
    // its first text this way.
    lo_scroll.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lo_scroll));
    QCOMPARE(lo_spy.count(), 3);
    lo_scroll.hide();
    lo_scroll.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lo_scroll));
    QCOMPARE(lo_spy.count(), 4);
    QCOMPARE(lo_scroll.Value(), 300);
}

// The pointer's share of the length gives the position, counted from the left edge for orientation
// 1 and from the bottom edge for 0 and 2. The scale mode then turns the position into the value.
void tst_uc_scroll::press_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("scalemode");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("value");

    // Position 250 of 500, quadratic: 250^2 / 500 = 125.
    QTest::newRow("quadratic middle") << 1 << 500 << 1 << QSize(360, 17) << QPoint(180, 8) << 125;
    // 400 pixels high and pressed 100 below the top: (400 - 100) / 400 * 1000 = 750.
    QTest::newRow("vertical three quarters up")
        << 0 << 1000 << 0 << QSize(33, 400) << QPoint(16, 100) << 750;
    // On a square control both directions are possible. At (100, 100) a horizontal reading would
    // give 250, so 750 shows that the height was used.
    QTest::newRow("orientation 2 is vertical")
        << 2 << 1000 << 0 << QSize(400, 400) << QPoint(100, 100) << 750;
}

void tst_uc_scroll::press() {
    QFETCH(int, orientation);
    QFETCH(int, max);
    QFETCH(int, scalemode);
    QFETCH(QSize, size);
    QFETCH(QPoint, point);
    QFETCH(int, value);

    uc_scroll lo_scroll;
    lo_scroll.Orientation(orientation);
    lo_scroll.Max(max);
    lo_scroll.ScaleMode(scalemode);
    lo_scroll.resize(size);
    QSignalSpy lo_spy(&lo_scroll, &uc_scroll::ValueChanged);
    QTest::mousePress(&lo_scroll, Qt::LeftButton, {}, point);
    QCOMPARE(lo_scroll.Value(), value);
    QCOMPARE(lo_spy.count(), 1);
    // The release acts at its own point just as the press does, so a plain click emits twice
    // although the value stays the same.
    QTest::mouseRelease(&lo_scroll, Qt::LeftButton, {}, point);
    QCOMPARE(lo_scroll.Value(), value);
    QCOMPARE(lo_spy.count(), 2);
}

void tst_uc_scroll::drag() {
    uc_scroll lo_scroll;
    lo_scroll.Max(500);
    lo_scroll.ScaleMode(1);
    lo_scroll.resize(400, 20);
    lo_scroll.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lo_scroll));
    QSignalSpy lo_spy(&lo_scroll, &uc_scroll::ValueChanged);

    // 40 of 400 pixels on a range of 500.
    QTest::mousePress(&lo_scroll, Qt::LeftButton, {}, QPoint(40, 10));
    // Position 50: 50^2 / 500 = 5.
    QCOMPARE(lo_scroll.Value(), 5);
    // The pointer may leave the control while the button is held: 900 is limited to Max and, in
    // the next move, -300 to Min. The height of 60 there is below the 20-pixel control and plays
    // no part.
    QTest::mouseMove(&lo_scroll, QPoint(900, 10));
    QCOMPARE(lo_scroll.Value(), 500);
    QTest::mouseMove(&lo_scroll, QPoint(-300, 60));
    QCOMPARE(lo_scroll.Value(), 0);
    // Back inside, the marker follows at once: 200 / 400 * 500 = 250, and 250^2 / 500 = 125.
    QTest::mouseMove(&lo_scroll, QPoint(200, 10));
    QCOMPARE(lo_scroll.Value(), 125);
    // The release takes its own point, 400 of 400, and not that of the last move.
    QTest::mouseRelease(&lo_scroll, Qt::LeftButton, {}, QPoint(400, 10));
    QCOMPARE(lo_scroll.Value(), 500);
    // One signal for the press, three for the moves and one for the release.
    QCOMPARE(lo_spy.count(), 5);
}

void tst_uc_scroll::otherbuttons() {
    uc_scroll lo_scroll;
    lo_scroll.resize(400, 20);
    lo_scroll.Value(100);
    QSignalSpy lo_spy(&lo_scroll, &uc_scroll::ValueChanged);

    // With the default range of 0..1000, x = 300 would give 750 if the right button acted.
    QTest::mousePress(&lo_scroll, Qt::RightButton, {}, QPoint(300, 10));
    QTest::mouseMove(&lo_scroll, QPoint(350, 10));
    QTest::mouseRelease(&lo_scroll, Qt::RightButton, {}, QPoint(350, 10));
    QCOMPARE(lo_scroll.Value(), 100);
    QCOMPARE(lo_spy.count(), 0);

    // Left pressed (acts), then right pressed as well: moving with both held
    // changes nothing.
    QTest::mousePress(&lo_scroll, Qt::LeftButton, {}, QPoint(200, 10));
    QCOMPARE(lo_scroll.Value(), 500);
    QTest::mousePress(&lo_scroll, Qt::RightButton, {}, QPoint(200, 10));
    QTest::mouseMove(&lo_scroll, QPoint(20, 10));
    // Letting go of the right button does nothing either while the left one is still down; x = 20
    // would have given 50.
    QTest::mouseRelease(&lo_scroll, Qt::RightButton, {}, QPoint(20, 10));
    QCOMPARE(lo_scroll.Value(), 500);
    QCOMPARE(lo_spy.count(), 1);
    // With the right button up, the left release acts again: 20 / 400 * 1000 = 50.
    QTest::mouseRelease(&lo_scroll, Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(lo_scroll.Value(), 50);
}

void tst_uc_scroll::disabled() {
    uc_scroll lo_scroll;
    lo_scroll.resize(400, 20);
    lo_scroll.Value(100);
    lo_scroll.Enabled(false);
    QVERIFY(!lo_scroll.Enabled());
    QSignalSpy lo_spy(&lo_scroll, &uc_scroll::ValueChanged);
    // QTest warns about a mouse event that its widget does not accept, which is what a disabled
    // widget does. QTest also fails a test when an announced message never arrives, so this loop
    // proves that all three events below were refused. The text has to match Qt's wording exactly.
    for (const char* ls_action : {"MousePress", "MouseMove", "MouseRelease"}) {
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Mouse event \"%1\" not accepted by "
                                                       "receiving widget")
                                            .arg(QLatin1String(ls_action))));
    }
    QTest::mousePress(&lo_scroll, Qt::LeftButton, {}, QPoint(300, 10));
    QTest::mouseMove(&lo_scroll, QPoint(350, 10));
    QTest::mouseRelease(&lo_scroll, Qt::LeftButton, {}, QPoint(350, 10));
    QCOMPARE(lo_scroll.Value(), 100);
    QCOMPARE(lo_spy.count(), 0);

    lo_scroll.Enabled(true);
    QVERIFY(lo_scroll.Enabled());
    // The same spot works once the control is enabled, 300 / 400 * 1000 = 750, so only the
    // disabled state held it back before.
    QTest::mouseClick(&lo_scroll, Qt::LeftButton, {}, QPoint(300, 10));
    QCOMPARE(lo_scroll.Value(), 750);
}

// marker is the pixel column, or for a vertical control the pixel row, counted from the left or
// top edge.
void tst_uc_scroll::painting_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("marker");
    QTest::addColumn<QColor>("background");

    const QColor lo_white(255, 255, 255);
    const QColor lo_grey(192, 192, 192);
    QTest::newRow("horizontal middle") << 1 << 500 << true << QSize(200, 10) << 100 << lo_white;
    // Max would fall on pixel 200, one past the end, so the marker is held on the last pixel, 199.
    // A vertical control at Min has the same edge case.
    QTest::newRow("horizontal at max") << 1 << 1000 << true << QSize(200, 10) << 199 << lo_white;
    QTest::newRow("horizontal at min") << 1 << 0 << true << QSize(200, 10) << 0 << lo_white;
    // Value 750 of 1000: a quarter of the height below the top edge.
    QTest::newRow("vertical three quarters")
        << 0 << 750 << true << QSize(10, 200) << 50 << lo_white;
    QTest::newRow("vertical at min") << 0 << 0 << true << QSize(10, 200) << 199 << lo_white;
    QTest::newRow("vertical at max") << 0 << 1000 << true << QSize(10, 200) << 0 << lo_white;
    // 250 / 1000 * 200 = 50. Disabling changes the background while the marker stays black.
    QTest::newRow("disabled") << 1 << 250 << false << QSize(200, 10) << 50 << lo_grey;
}

void tst_uc_scroll::painting() {
    QFETCH(int, orientation);
    QFETCH(int, value);
    QFETCH(bool, enabled);
    QFETCH(QSize, size);
    QFETCH(int, marker);
    QFETCH(QColor, background);

    uc_scroll lo_scroll;
    lo_scroll.Orientation(orientation);
    lo_scroll.Value(value);
    lo_scroll.Enabled(enabled);
    lo_scroll.resize(size);
    // grab paints the control without showing it. The image is measured in device pixels, so the
    // size check holds at a device pixel ratio of 1.
    const QImage lo_image = lo_scroll.grab().toImage();
    QCOMPARE(lo_image.size(), size);

    // Exactly one line of black pixels, at the marker, and the background
    // everywhere else: no border.
    const bool lb_horizontal = orientation == 1;
    for (int li_y = 0; li_y < size.height(); ++li_y) {
        for (int li_x = 0; li_x < size.width(); ++li_x) {
            const bool lb_marker = (lb_horizontal ? li_x : li_y) == marker;
            const QColor lo_expected = lb_marker ? QColor(Qt::black) : background;
            if (lo_image.pixelColor(li_x, li_y) != lo_expected) {
                // QFAIL leaves the function, so the report names the first wrong pixel, row by row
                // from the top.
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3")
                                     .arg(li_x)
                                     .arg(li_y)
                                     .arg(lo_image.pixelColor(li_x, li_y).name())));
            }
        }
    }
}

// A property that a design leaves out takes its default. The "defaults" row lists them:
// horizontal, 0..1000, linear, at 0 and enabled.
void tst_uc_scroll::designs_data() {
    QTest::addColumn<gt_design>("design");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("scalemode");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("enabled");

    // The stored value and position agree through the curve: 2000^2 / 4000 = 1000.
    QTest::newRow("scroll_gravity")
        << gt_design{{"max", 4000}, {"scalemode", 1}, {"value", 1000}, {"position", 2000}} << 1 << 0
        << 4000 << 1 << 2000 << 1000 << true;
    QTest::newRow("scroll_drag") << gt_design{{"scalemode", 1}, {"value", 10}, {"position", 100}}
                                 << 1 << 0 << 1000 << 1 << 100 << 10 << true;
    QTest::newRow("scroll_k") << gt_design{{"max", 500},
                                           {"scalemode", 1},
                                           {"value", 20},
                                           {"position", 100}}
                              << 1 << 0 << 500 << 1 << 100 << 20 << true;
    QTest::newRow("scroll_amp") << gt_design{{"orientation", 0}, {"value", 250}, {"position", 250}}
                                << 0 << 0 << 1000 << 0 << 250 << 250 << true;
    QTest::newRow("slider_k") << gt_design{{"max", 500},
                                           {"value", 10},
                                           {"position", 10},
                                           {"enabled", 0}}
                              << 1 << 0 << 500 << 0 << 10 << 10 << false;
    QTest::newRow("defaults") << gt_design{} << 1 << 0 << 1000 << 0 << 0 << 0 << true;
    // When the two disagree the position wins, and the stored 300 has no effect.
    QTest::newRow("position decides") << gt_design{{"value", 300}, {"position", 100}} << 1 << 0
                                      << 1000 << 0 << 100 << 100 << true;
    QTest::newRow("value alone") << gt_design{{"value", 300}} << 1 << 0 << 1000 << 0 << 300 << 300
                                 << true;
    // The stored bounds are taken as they are, also a Min above the default Max.
    QTest::newRow("bounds as stored") << gt_design{{"min", 2000}, {"max", 3000}, {"position", 2500}}
                                      << 1 << 2000 << 3000 << 0 << 2500 << 2500 << true;
    // Equal bounds leave no range, so both go back to their defaults, and the position of 700 is
    // kept within 0..1000.
    QTest::newRow("empty range falls back")
        << gt_design{{"min", 500}, {"max", 500}, {"position", 700}} << 1 << 0 << 1000 << 0 << 700
        << 700 << true;
}

void tst_uc_scroll::designs() {
    QFETCH(gt_design, design);
    QFETCH(int, orientation);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, scalemode);
    QFETCH(int, position);
    QFETCH(int, value);
    QFETCH(bool, enabled);

    uc_scroll lo_scroll;
    // Away from the default value, so that a design without "value" and
    // "position" has to bring it back to 0.
    lo_scroll.Value(77);
    // No row expects -1, so the last check fails if ReadProperties emits nothing. The handler is
    // connected after Value(77) and does not see that signal.
    int li_seen = -1;
    QObject::connect(&lo_scroll, &uc_scroll::ValueChanged, [&] { li_seen = lo_scroll.Value(); });
    lo_scroll.ReadProperties(design);
    QCOMPARE(lo_scroll.Orientation(), orientation);
    QCOMPARE(lo_scroll.Min(), min);
    QCOMPARE(lo_scroll.Max(), max);
    QCOMPARE(lo_scroll.ScaleMode(), scalemode);
    QCOMPARE(lo_scroll.uf_map().ii_position, position);
    QCOMPARE(lo_scroll.Value(), value);
    QCOMPARE(lo_scroll.Enabled(), enabled);
    // The host's handler last sees the final value.
    QCOMPARE(li_seen, value);
}

// The class with Q_OBJECT stands in this .cpp file, so moc's output has to be included below it.
QTEST_MAIN(tst_uc_scroll)
#include "tst_uc_scroll.moc"
