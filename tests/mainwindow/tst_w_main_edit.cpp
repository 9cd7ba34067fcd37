// Selection, mouse editing and the editing commands of the main window,
// driven through real mouse events on the canvas and the pop-up menu
// answered by the scripted ask.
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "controls/uc_scroll.h"
#include "dialogs/frmSpring.h"
#include "editinput.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_testask.h"
#include "platform/twips.h"

using namespace flumo;
using namespace flumo::testinput;

namespace {

// Enabled states of the five pop-up items, in menu order, as "10100".
QString uf_popupstates(const w_main& ao_window) {
    // The item order below fixes the meaning of each digit: "11001" reads add, add fixed and
    // spring properties enabled, remove and add spring greyed. Reordering the list would
    // invalidate the expected strings in the data rows.
    QString ls_states;
    for (const QAction* lo_item :
         {ao_window.m_addmass, ao_window.m_addfixedmass, ao_window.m_removemass,
          ao_window.m_addspring, ao_window.m_springproperties}) {
        ls_states += lo_item->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    }
    return ls_states;
}

// Goes from the key to the mass, from its shape handle to the circle on the canvas, so it reports
// what is drawn and not what the window believes is selected. The key must exist, as the result of
// Item is dereferenced unchecked.
uo_rgb uf_massfill(const w_main& ao_window, const std::string& as_key) {
    return ao_window.io_canvas.uf_circle(ao_window.io_masses->Item(as_key)->uf_shape()).io_fill;
}

// Same route as uf_massfill, through the spring's line handle. The spring must exist.
uo_rgb uf_springcolour(const w_main& ao_window, const std::string& as_key) {
    return ao_window.io_canvas.uf_line(ao_window.io_springs->Item(as_key)->uf_line()).io_colour;
}

// Centre-to-centre distance in twips, worked out independently of the window so that spring
// lengths can be checked against it.
double uf_distance(const uo_mass& ao_a, const uo_mass& ao_b) {
    return std::hypot(ao_a.id_x - ao_b.id_x, ao_a.id_y - ao_b.id_y);
}

} // namespace

// Each test gets its own window and scripted ask from init, so nothing carries over between tests
// or data rows. Tests place masses and springs by calling the window directly, then act through
// mouse events and look at both the stored state and the drawn shapes. Keys follow the order of
// adding: " 0", " 1" and so on, with the leading space.
class tst_w_main_edit : public QObject {
    Q_OBJECT

private slots:
    // Fixes the scale at 15 twips per pixel whatever the display. Coordinates that are multiples
    // of 15 then fall on whole pixels (1500 twips is pixel 100), which is what lets the tests
    // compare positions exactly after a trip through pixel-based mouse events.
    void initTestCase() { settwipsperpixel(15, 15); }
    void init();
    void cleanup();

    void selectat_data();
    void selectat();
    void selection_highlight_moves();
    void wide_canvas_hit_test();

    void popup_states_data();
    void popup_states();
    void popup_dismissed_marks_changed();

    void addmass_at_rightclick_data();
    void addmass_at_rightclick();
    void addmass_on_top_selects_earlier();
    void first_and_last_mass_switch_play_and_save();
    void addmass_refused_name();

    void addspring_joins_clicked_and_remembered();
    void addspring_twice_gives_two();
    void removemass_removes_its_springs_only();

    void getspring();
    void springproperties_gives_world_k_data();
    void springproperties_gives_world_k();

    void drag_paused_reshapes();
    void drag_stops_at_wall();
    void release_of_other_buttons_ends_drag_data();
    void release_of_other_buttons_ends_drag();

private:
    // Three masses in a row, each 600 twips apart, springs A-B and B-C.
    void buildrow();
    // The right click that answers the pop-up menu with the item of that
    // caption (empty: dismissed). Gives the pop-up states seen.
    QString rightclick(double ad_x, double ad_y, const QString& as_choice);

    // Declared before the window so that, even without cleanup, the window is destroyed first and
    // the ask outlives it.
    std::unique_ptr<uo_testask> io_ask;
    std::unique_ptr<w_main> io_window;
};

// Qt Test runs this before each test function and again before each data row. The ask is installed
// before the window is built, so a question can never reach a real dialog or menu.
void tst_w_main_edit::init() {
    io_ask = std::make_unique<uo_testask>();
    setask(io_ask.get());
    io_window = std::make_unique<w_main>();
    io_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(io_window.get()));
    // The canvas is wide and tall enough for every layout used here.
    QVERIFY(io_window->io_canvas.Width() > 6000);
    // The furthest points used in the ordinary layouts are 4500 across and 3500 down or less; the
    // drags that go outside do so on purpose.
    QVERIFY(io_window->io_canvas.Height() > 3000);
}

// Reverse order of init: the window goes while the ask is still installed, then the global pointer
// is cleared, and the ask itself is freed last so that the pointer never dangles.
void tst_w_main_edit::cleanup() {
    io_window.reset();
    setask(nullptr);
    io_ask.reset();
}

// Keys come out as " 0", " 1", " 2" for the masses from left to right, and " 0", " 1" for the
// springs. The middle mass " 1" is the one attached to both springs.
void tst_w_main_edit::buildrow() {
    io_window->AddMass(1500, 1500, false, {});
    io_window->AddMass(2100, 1500, false, {});
    io_window->AddMass(2700, 1500, false, {});
    io_window->AddSpring(io_window->io_masses->Item(" 0"), io_window->io_masses->Item(" 1"));
    io_window->AddSpring(io_window->io_masses->Item(" 1"), io_window->io_masses->Item(" 2"));
}

// Queues the answer first and clicks afterwards, because the menu is answered while the click is
// being handled. The states are therefore those shown to the user at that moment, not those left
// after the chosen command has run.
QString tst_w_main_edit::rightclick(double ad_x, double ad_y, const QString& as_choice) {
    QString ls_states;
    // Captures the local string and the parameters by reference, so it has to run during the click
    // below and not later.
    io_ask->io_onpopup.push_back([&](QMenu* ao_menu) {
        ls_states = uf_popupstates(*io_window);
        if (as_choice.isEmpty()) {
            return;
        }
        for (QAction* lo_item : ao_menu->actions()) {
            // The caption must match in full, including the ampersand and any dots. A greyed item
            // is not triggered, so asking for one has the same effect as dismissing the menu, and
            // the caller's later checks show it.
            if (lo_item->text() == as_choice && lo_item->isEnabled()) {
                lo_item->trigger();
            }
        }
    });
    click(*io_window, Qt::RightButton, ad_x, ad_y);
    return ls_states;
}

// The rows pin down the hit-test priority: masses before springs, and among masses the one added
// first.
void tst_w_main_edit::selectat_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("seltype");
    QTest::addColumn<QString>("selname");

    // Masses " 0" at (1500, 1500) and " 1" at (1560, 1500) overlap; " 2" at
    // (3000, 1500); spring " 0" joins " 0" and " 2".
    QTest::newRow("overlap: the earlier mass") << 1530.0 << 1500.0 << "mass" << " 0";
    // 1605 is 45 twips from the centre of " 1" but 105 from that of " 0", which is out of reach.
    QTest::newRow("only the later mass") << 1605.0 << 1500.0 << "mass" << " 1";
    // 2955 is 45 twips left of the centre of " 2" and exactly on the spring's line, so both could
    // be hit.
    QTest::newRow("mass on the spring: the mass") << 2955.0 << 1500.0 << "mass" << " 2";
    // 45 twips, or 3 pixels, below the line still counts as on the spring; the next row, at 90
    // twips or 6 pixels, does not.
    QTest::newRow("near the spring: the spring") << 2250.0 << 1545.0 << "spring" << " 0";
    QTest::newRow("off the spring's band: nothing") << 2250.0 << 1590.0 << "" << "";
    QTest::newRow("empty canvas: nothing") << 4500.0 << 3000.0 << "" << "";
}

void tst_w_main_edit::selectat() {
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QString, seltype);
    QFETCH(QString, selname);

    io_window->AddMass(1500, 1500, false, {});
    io_window->AddMass(1560, 1500, false, {});
    io_window->AddMass(3000, 1500, false, {});
    io_window->AddSpring(io_window->io_masses->Item(" 0"), io_window->io_masses->Item(" 2"));

    // A full press and release, so the check on ib_dragging below also covers the end of the drag
    // that the press starts.
    click(*io_window, Qt::LeftButton, x, y);
    QCOMPARE(QString::fromStdString(io_window->is_seltype), seltype);
    QCOMPARE(QString::fromStdString(io_window->is_selname), selname);
    QCOMPARE(io_window->ib_dragging, false); // released again

    // Exactly the selected item is drawn highlighted.
    for (const auto& lo_mass : io_window->io_masses->NewEnum()) {
        // Comparing two booleans checks both directions: the selected mass must be red and the
        // others must not be. When a spring or nothing is expected, no mass may be red.
        const bool lb_selected = seltype == "mass" && lo_mass->Name() == selname.toStdString();
        QCOMPARE(uf_massfill(*io_window, lo_mass->Name()) == gc_red, lb_selected);
    }
    const bool lb_spring = seltype == "spring";
    QCOMPARE(uf_springcolour(*io_window, " 0") == gc_red, lb_spring);
}

// Walks the selection from mass to spring, to mass, to nothing, checking at each step that the old
// item gets its own colour back as the new one turns red.
void tst_w_main_edit::selection_highlight_moves() {
    io_window->AddMass(1500, 1500, true, {});
    io_window->AddMass(3000, 1500, false, {});
    io_window->AddSpring(io_window->io_masses->Item(" 0"), io_window->io_masses->Item(" 1"));

    click(*io_window, Qt::LeftButton, 1500, 1500);
    QCOMPARE(uf_massfill(*io_window, " 0"), gc_red);
    // The midpoint of the spring, 750 twips from either mass, so no mass can take the click.
    click(*io_window, Qt::LeftButton, 2250, 1500);
    // A fixed mass goes back to grey, not black.
    QCOMPARE(uf_massfill(*io_window, " 0"), gc_grey);
    QCOMPARE(uf_springcolour(*io_window, " 0"), gc_red);
    click(*io_window, Qt::LeftButton, 3000, 1500);
    QCOMPARE(uf_springcolour(*io_window, " 0"), gc_black);
    QCOMPARE(uf_massfill(*io_window, " 1"), gc_red);
    click(*io_window, Qt::LeftButton, 4500, 3000);
    QCOMPARE(uf_massfill(*io_window, " 1"), gc_black);
    QVERIFY(io_window->is_seltype.empty());
    QVERIFY(io_window->is_selname.empty());
}

void tst_w_main_edit::wide_canvas_hit_test() {
    // A canvas more than 32767 twips across, as full screen on a wide
    // display gives: the whole-twip coordinates must not wrap.
    io_window->pb_main->resize(2600, 300);
    QTRY_VERIFY(io_window->io_canvas.Width() > 38000);
    // The far mass is added first, so the near one ends up selected and the click at 37500 has to
    // change the selection to pass. Wrapped to 16 bits, 37500 would become -28036 and miss it.
    io_window->AddMass(37500, 1500, false, {});
    io_window->AddMass(1500, 1500, false, {});
    QCOMPARE(QString::fromStdString(io_window->is_selname), QStringLiteral(" 1"));
    click(*io_window, Qt::LeftButton, 37500, 1500);
    QCOMPARE(QString::fromStdString(io_window->is_seltype), QStringLiteral("mass"));
    QCOMPARE(QString::fromStdString(io_window->is_selname), QStringLiteral(" 0"));
    // Beside it, nothing: the point is not folded onto another place.
    click(*io_window, Qt::LeftButton, 37500 - 150, 1500);
    QVERIFY(io_window->is_seltype.empty());
}

// In these rows the two add items stay enabled throughout. Remove needs a mass under the pointer,
// Add Spring also needs a different mass selected just before, and Properties needs a spring under
// the pointer.
void tst_w_main_edit::popup_states_data() {
    // AddMass selects the mass it adds, so C is selected at the start.
    QTest::addColumn<QString>("before");   // left click point first, or "none"
    QTest::addColumn<bool>("removefirst"); // "&Remove Mass" on C before
    QTest::addColumn<QString>("target");   // right click point
    QTest::addColumn<QString>("states");   // add, add fixed, remove, spring, properties

    // A at (1500, 1500), B at (2100, 1500), spring A-B, C at (3300, 2400),
    // empty canvas at (4500, 3000).
    QTest::newRow("empty canvas") << "none" << false << "empty" << "11000";
    QTest::newRow("a spring") << "none" << false << "s" << "11001";
    // C counts as the earlier mass although nobody clicked it, which is why Add Spring is enabled
    // here and not in the next row, where a click on empty canvas clears the selection first.
    QTest::newRow("a mass, C selected before") << "none" << false << "b" << "11110";
    QTest::newRow("a mass, nothing before") << "empty" << false << "b" << "11100";
    QTest::newRow("mass A, then mass B") << "a" << false << "b" << "11110";
    // The mass clicked and the mass remembered are the same, and a spring needs two different
    // ones.
    QTest::newRow("the selected mass again") << "b" << false << "b" << "11100";
    QTest::newRow("a spring, then a mass") << "s" << false << "b" << "11100";
    // The removed mass must not linger as the remembered one, or Add Spring would be offered with
    // an end that no longer exists.
    QTest::newRow("after Remove Mass, a mass") << "none" << true << "b" << "11100";
    QTest::newRow("mass A, then empty canvas") << "a" << false << "empty" << "11000";
}

void tst_w_main_edit::popup_states() {
    QFETCH(QString, before);
    QFETCH(bool, removefirst);
    QFETCH(QString, target);
    QFETCH(QString, states);

    // The point "s" is the midpoint of A-B moved down 30 twips, 300 twips from either centre, so
    // it hits the spring and neither mass.
    const std::map<QString, QPoint> lo_points{
        {"a", {1500, 1500}}, {"b", {2100, 1500}}, {"s", {1800, 1530}},
        {"c", {3300, 2400}}, {"empty", {4500, 3000}}};
    io_window->AddMass(1500, 1500, false, {});
    io_window->AddMass(2100, 1500, false, {});
    io_window->AddSpring(io_window->io_masses->Item(" 0"), io_window->io_masses->Item(" 1"));
    // C has to be added last: adding selects, and the rows marked "none" rely on C being the
    // selection.
    io_window->AddMass(3300, 2400, false, {});

    if (removefirst) {
        // Removal goes through the menu, so it leaves the selection as a user's removal would. The
        // count check makes sure that the item was really triggered.
        rightclick(3300, 2400, QStringLiteral("&Remove Mass"));
        QCOMPARE(io_window->io_masses->Count(), 2);
    }
    if (before != "none") {
        const QPoint lo_at = lo_points.at(before);
        click(*io_window, Qt::LeftButton, lo_at.x(), lo_at.y());
    }
    const QPoint lo_at = lo_points.at(target);
    // An empty choice dismisses the menu, so the click gives the states without running a command.
    QCOMPARE(rightclick(lo_at.x(), lo_at.y(), {}), states);
}

void tst_w_main_edit::popup_dismissed_marks_changed() {
    io_window->AddMass(1500, 1500, false, {});
    // A drag that moved the mass is a change.
    io_window->ib_saved = true;
    press(*io_window, Qt::LeftButton, 1500, 1500);
    move(*io_window, 1800, 1800);
    release(*io_window, Qt::LeftButton, 1800, 1800);
    QVERIFY(!io_window->ib_saved);
    io_window->ib_saved = true;
    // A right click whose menu is dismissed does, once the menu has closed.
    bool lb_savedatpopup = false;
    // Samples the flag while the menu is open. Together with the check after the click, this fixes
    // the moment of the change: still saved during the menu, changed once it has closed.
    io_ask->io_onpopup.push_back([&](QMenu*) { lb_savedatpopup = io_window->ib_saved; });
    click(*io_window, Qt::RightButton, 4500, 3000);
    QCOMPARE(io_ask->io_popups.size(), std::size_t{1});
    QVERIFY(lb_savedatpopup);
    QVERIFY(!io_window->ib_saved);
    // The menu opens at the pointer.
    QCOMPARE(io_ask->io_popups.front().io_globalpos,
             io_window->pb_main->mapToGlobal(uf_pixel(4500, 3000)));
    QCOMPARE(io_window->io_masses->Count(), 1);
}

void tst_w_main_edit::addmass_at_rightclick_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("fixed");
    QTest::newRow("Add Mass") << "Add &Mass" << false;
    QTest::newRow("Add Fixed Mass") << "Add &Fixed Mass" << true;
}

void tst_w_main_edit::addmass_at_rightclick() {
    QFETCH(QString, item);
    QFETCH(bool, fixed);

    // 2400 and 1800 are 160 and 120 whole pixels, so the position survives the event unchanged and
    // can be compared without rounding.
    rightclick(2400, 1800, item);
    QCOMPARE(io_window->io_masses->Count(), 1);
    const auto lo_mass = io_window->io_masses->Item(" 0");
    QVERIFY(lo_mass);
    QCOMPARE(lo_mass->id_x, 2400.0);
    QCOMPARE(lo_mass->id_y, 1800.0);
    QCOMPARE(lo_mass->uf_isfixed(), fixed);
    // The new mass is selected and drawn red.
    QCOMPARE(QString::fromStdString(io_window->is_seltype), QStringLiteral("mass"));
    QCOMPARE(QString::fromStdString(io_window->is_selname), QStringLiteral(" 0"));
    QCOMPARE(uf_massfill(*io_window, " 0"), gc_red);
    QVERIFY(!io_window->ib_saved);
}

void tst_w_main_edit::addmass_on_top_selects_earlier() {
    io_window->AddMass(1500, 1500, false, {});
    // The click is 30 twips from the centre of the first mass, so the menu opens on that mass, yet
    // the new one is still placed at the click point and not at the mass.
    rightclick(1530, 1500, QStringLiteral("Add &Mass"));
    QCOMPARE(io_window->io_masses->Count(), 2);
    QCOMPARE(io_window->io_masses->Item(" 1")->id_x, 1530.0);
    // Normally the new mass ends up selected, as in addmass_at_rightclick. Where the two overlap,
    // the earlier one wins, as in selectat, and the new one stays black.
    QCOMPARE(QString::fromStdString(io_window->is_selname), QStringLiteral(" 0"));
    QCOMPARE(uf_massfill(*io_window, " 1"), gc_black);
}

void tst_w_main_edit::first_and_last_mass_switch_play_and_save() {
    QVERIFY(!io_window->m_play->isEnabled());
    QVERIFY(!io_window->m_save->isEnabled());
    QVERIFY(!io_window->cb_animate->isEnabled());

    rightclick(1500, 1500, QStringLiteral("Add &Mass"));
    // A mass of each kind, so that the second half can show that a fixed mass alone still keeps
    // the commands enabled.
    rightclick(2400, 1500, QStringLiteral("Add &Fixed Mass"));
    QVERIFY(io_window->m_play->isEnabled());
    QVERIFY(io_window->m_save->isEnabled());
    QVERIFY(io_window->cb_animate->isEnabled());

    // One mass is left after this, so nothing may switch off yet; the removal after it empties the
    // collection and must switch off all three.
    rightclick(1500, 1500, QStringLiteral("&Remove Mass"));
    QVERIFY(io_window->m_play->isEnabled());
    QVERIFY(io_window->cb_animate->isEnabled());
    rightclick(2400, 1500, QStringLiteral("&Remove Mass"));
    QCOMPARE(io_window->io_masses->Count(), 0);
    QVERIFY(!io_window->m_play->isEnabled());
    QVERIFY(!io_window->m_save->isEnabled());
    QVERIFY(!io_window->cb_animate->isEnabled());
    // The shapes must go along with the masses, or an empty model would still show pictures.
    QCOMPARE(io_window->io_canvas.uf_count(), std::size_t{0});
}

void tst_w_main_edit::addmass_refused_name() {
    // Only the file reader passes names; a taken one makes nothing and
    // leaves Play and Save as they are.
    QVERIFY(io_window->AddMass(1500, 1500, false, " 7"));
    // The second call uses a different position, so the check on id_x below would notice if the
    // refused call had moved or replaced the first mass.
    QVERIFY(!io_window->AddMass(2500, 1500, false, " 7"));
    QCOMPARE(io_window->io_masses->Count(), 1);
    QCOMPARE(io_window->io_masses->Item(" 7")->id_x, 1500.0);
    QVERIFY(io_window->m_play->isEnabled());
}

void tst_w_main_edit::addspring_joins_clicked_and_remembered() {
    io_window->AddMass(1500, 1500, false, {});
    io_window->AddMass(2700, 2100, false, {});
    // New springs take their K from this scroll bar, which counts in thousandths: 300 gives the
    // 0.3 expected below.
    io_window->scroll_k->Value(300);

    // The left click selects A; the right click on B then remembers A and selects B, which gives
    // Add Spring its two ends.
    click(*io_window, Qt::LeftButton, 1500, 1500); // A
    rightclick(2700, 2100, QStringLiteral("Add &Spring")); // B
    QCOMPARE(io_window->io_springs->Count(), 1);
    const auto lo_spring = io_window->io_springs->Item(" 0");
    std::string ls_m1, ls_m2;
    lo_spring->uf_getmasses(ls_m1, ls_m2);
    QCOMPARE(QString::fromStdString(ls_m1), QStringLiteral(" 1")); // the right-clicked mass
    QCOMPARE(QString::fromStdString(ls_m2), QStringLiteral(" 0")); // the remembered one
    QCOMPARE(lo_spring->uf_getK(), 0.3);
    QVERIFY(!lo_spring->uf_getfixedK());
    QVERIFY(!lo_spring->uf_ismuscle());
    // The masses are 1200 apart across and 600 down, so the length is about 1341.6 twips. A new
    // spring is at rest, with its free and start lengths equal to the distance drawn.
    const double ld_length = uf_distance(*io_window->io_masses->Item(" 0"),
                                         *io_window->io_masses->Item(" 1"));
    QCOMPARE(lo_spring->uf_getfreelength(), ld_length);
    QCOMPARE(lo_spring->uf_getstartlength(), ld_length);
    // The line is drawn between the two centres.
    const uo_line& lo_line = io_window->io_canvas.uf_line(lo_spring->uf_line());
    QVERIFY(lo_line.ib_visible);
    // Taking the smaller and the larger end leaves open which mass the line starts from.
    QCOMPARE(std::min(lo_line.id_x1, lo_line.id_x2), 1500.0f);
    QCOMPARE(std::max(lo_line.id_x1, lo_line.id_x2), 2700.0f);
    QVERIFY(!io_window->ib_saved);
}

void tst_w_main_edit::addspring_twice_gives_two() {
    io_window->AddMass(1500, 1500, false, {});
    io_window->AddMass(2700, 1500, false, {});
    for (int li_time = 0; li_time < 2; ++li_time) {
        // A has to be selected afresh in each round, so that the right click on B finds a
        // different mass to remember.
        click(*io_window, Qt::LeftButton, 1500, 1500);
        rightclick(2700, 1500, QStringLiteral("Add &Spring"));
    }
    QCOMPARE(io_window->io_springs->Count(), 2);
    QVERIFY(io_window->io_springs->Item(" 0"));
    QVERIFY(io_window->io_springs->Item(" 1"));
}

// Springs " 0", " 2" and " 3" touch the hub, at either end; " 1" does not. Having the hub as first
// mass in some and second in another checks that both ends are looked at.
void tst_w_main_edit::removemass_removes_its_springs_only() {
    // Hub " 0" with three springs; " 1"-" 2" between others.
    io_window->AddMass(3000, 2000, false, {});
    io_window->AddMass(1500, 1000, false, {});
    io_window->AddMass(4500, 1000, false, {});
    io_window->AddMass(3000, 3500, false, {});
    // Looks the mass up at each call and keeps no pointer, so after the removal the same lambda
    // can show that " 0" is gone.
    const auto m = [&](const char* as_key) { return io_window->io_masses->Item(as_key); };
    io_window->AddSpring(m(" 0"), m(" 1"));
    io_window->AddSpring(m(" 1"), m(" 2"));
    io_window->AddSpring(m(" 2"), m(" 0"));
    io_window->AddSpring(m(" 0"), m(" 3"));

    rightclick(3000, 2000, QStringLiteral("&Remove Mass"));
    QCOMPARE(io_window->io_masses->Count(), 3);
    QVERIFY(!m(" 0"));
    QCOMPARE(io_window->io_springs->Count(), 1);
    QVERIFY(io_window->io_springs->Item(" 1"));
    // Nothing is selected afterwards, and the pictures left the canvas.
    QVERIFY(io_window->is_seltype.empty());
    // Three circles and one line remain. The canvas names its shapes by a letter and the number
    // without the space, so mass " 0" is looked for as "m0" and spring " 0" as "s0".
    QCOMPARE(io_window->io_canvas.uf_count(), std::size_t{3 + 1});
    QCOMPARE(io_window->io_canvas.uf_findcircle("m0"), uo_canvas::gi_none);
    QCOMPARE(io_window->io_canvas.uf_findline("s0"), uo_canvas::gi_none);
    QVERIFY(io_window->m_play->isEnabled());
}

void tst_w_main_edit::getspring() {
    io_window->AddMass(1500, 1500, false, {});
    io_window->AddMass(2700, 1500, false, {});
    io_window->AddSpring(io_window->io_masses->Item(" 0"), io_window->io_masses->Item(" 1"));
    // A marker that belongs to no window: if the call reset the argument or put something in it,
    // the comparison would show it, which a null start value could not do for a reset.
    const auto lo_other = std::make_shared<uo_spring>();

    std::shared_ptr<uo_spring> lo_got = lo_other;
    click(*io_window, Qt::LeftButton, 1500, 1500);
    // With a mass selected, and likewise with nothing selected, the result is -1 and the argument
    // keeps its old value. Only with a spring selected does it give 1 and fill the argument.
    QCOMPARE(io_window->uf_GetSpring(lo_got), std::int16_t{-1});
    QCOMPARE(lo_got, lo_other);
    click(*io_window, Qt::LeftButton, 4500, 3000);
    QCOMPARE(io_window->uf_GetSpring(lo_got), std::int16_t{-1});
    QCOMPARE(lo_got, lo_other);
    click(*io_window, Qt::LeftButton, 2100, 1500);
    QCOMPARE(io_window->uf_GetSpring(lo_got), std::int16_t{1});
    QCOMPARE(lo_got, io_window->io_springs->Item(" 0"));
}

// The spring starts with its own K of 0.4. The test leaves scroll_k alone, so the World's K is its
// starting value, 0.2. Only unticking and OK together may change the spring.
void tst_w_main_edit::springproperties_gives_world_k_data() {
    QTest::addColumn<bool>("untickownk");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("k");
    QTest::newRow("own K switched off, OK: the World's K") << true << true << 0.2;
    QTest::newRow("own K switched off, Cancel: kept") << true << false << 0.4;
    QTest::newRow("own K kept, OK") << false << true << 0.4;
}

void tst_w_main_edit::springproperties_gives_world_k() {
    QFETCH(bool, untickownk);
    QFETCH(bool, ok);
    QFETCH(double, k);

    io_window->AddMass(1500, 1500, false, {});
    io_window->AddMass(2700, 1500, false, {});
    io_window->AddSpring(io_window->io_masses->Item(" 0"), io_window->io_masses->Item(" 1"));
    const auto lo_spring = io_window->io_springs->Item(" 0");
    lo_spring->uf_setK(0.4);
    // Marks the 0.4 as the spring's own K; the flag is what the check box in the dialog switches
    // off.
    lo_spring->uf_setfixedK(true);

    bool lb_shown = false;
    // Queued before the right click, because choosing Properties opens the dialog while that click
    // is still being handled.
    io_ask->io_ondialog.push_back([&](QDialog* ao_dialog) {
        auto* lo_form = qobject_cast<frmSpring*>(ao_dialog);
        lb_shown = lo_form != nullptr && lo_form->io_spring == lo_spring;
        if (!lo_form) {
            // The cast to int gives both return statements the same type, which the deduction of
            // the lambda's return type requires.
            return int(QDialog::Rejected);
        }
        if (untickownk) {
            lo_form->chk_K->setChecked(false);
        }
        (ok ? lo_form->cb_ok : lo_form->cb_cancel)->click();
        return lo_form->result();
    });
    QCOMPARE(rightclick(2100, 1500, QStringLiteral("Spring &Properties...")),
             QStringLiteral("11001"));
    QVERIFY(lb_shown);
    // The first row gives !(true && true), so the own K is off; in the other two rows one operand
    // is false and it stays on.
    QCOMPARE(lo_spring->uf_getfixedK(), !(untickownk && ok));
    QCOMPARE(lo_spring->uf_getK(), k);
}

void tst_w_main_edit::drag_paused_reshapes() {
    buildrow();
    const auto lo_b = io_window->io_masses->Item(" 1");
    // Gives the mass a speed to lose, so that the zero velocities checked after the move are the
    // work of the drag.
    lo_b->uf_setvel(5, -7);

    press(*io_window, Qt::LeftButton, 2100, 1500);
    QVERIFY(io_window->ib_dragging);
    move(*io_window, 2400, 2400);
    QCOMPARE(lo_b->id_x, 2400.0);
    QCOMPARE(lo_b->id_y, 2400.0);
    QCOMPARE(lo_b->id_velX, 0.0);
    QCOMPARE(lo_b->id_velY, 0.0);
    QCOMPARE(io_window->id_mousex, 2400.0);
    QCOMPARE(io_window->id_mousey, 2400.0);
    // Both attached springs take their new lengths as rest lengths, and
    // their lines follow the mass.
    for (const char* ls_key : {" 0", " 1"}) {
        const auto lo_spring = io_window->io_springs->Item(ls_key);
        QCOMPARE(lo_spring->uf_getfreelength(),
                 uf_distance(*lo_spring->uf_mass1(), *lo_spring->uf_mass2()));
        const uo_line& lo_line = io_window->io_canvas.uf_line(lo_spring->uf_line());
        // Either end may be the dragged mass, depending on the order in which the spring was made.
        // 2400 is exact in a float, so plain equality is enough.
        QVERIFY(lo_line.id_x1 == 2400.0f || lo_line.id_x2 == 2400.0f);
    }
    release(*io_window, Qt::LeftButton, 2400, 2400);
    QVERIFY(!io_window->ib_dragging);
    QVERIFY(io_window->is_selname2.empty());
    // A move without a drag changes nothing.
    move(*io_window, 3000, 3000);
    QCOMPARE(lo_b->id_x, 2400.0);
}

void tst_w_main_edit::drag_stops_at_wall() {
    io_window->AddMass(1500, 1500, false, {});
    const auto lo_mass = io_window->io_masses->Item(" 0");
    // The limits hold for the centre of the mass and differ by side: one full Size from the right
    // edge, half a Size from the left.
    const double ld_right = io_window->io_canvas.Width() - lo_mass->Size();
    press(*io_window, Qt::LeftButton, 1500, 1500);
    // The canvas keeps the moves of a press that began on it, also outside.
    move(*io_window, io_window->io_canvas.Width() + 3000, 1500);
    QCOMPARE(lo_mass->id_x, ld_right);
    // From far right to far left in one move, still within the same drag, so the stop at one wall
    // must not end or block the drag.
    move(*io_window, -3000, 1500);
    QCOMPARE(lo_mass->id_x, lo_mass->Size() / 2.0);
    release(*io_window, Qt::LeftButton, -3000, 1500);
    QVERIFY(!io_window->ib_dragging);
}

void tst_w_main_edit::release_of_other_buttons_ends_drag_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("popup");
    QTest::newRow("right: drag ended, then the pop-up menu") << int(Qt::RightButton) << true;
    QTest::newRow("middle: drag ended, nothing else") << int(Qt::MiddleButton) << false;
}

void tst_w_main_edit::release_of_other_buttons_ends_drag() {
    QFETCH(int, button);
    QFETCH(bool, popup);
    const auto le_button = static_cast<Qt::MouseButton>(button);

    io_window->AddMass(1500, 1500, false, {});
    io_window->AddMass(2700, 1500, false, {});
    const auto lo_a = io_window->io_masses->Item(" 0");
    press(*io_window, Qt::LeftButton, 1500, 1500);
    move(*io_window, 1800, 1800);
    // Planted by hand as a marker: the right button has to overwrite it with the dragged mass, the
    // middle button has to leave it alone.
    io_window->is_selname2 = " 1";
    // Starts as true, so the later check passes only if the menu handler really ran and found the
    // drag already over.
    bool lb_draggingatpopup = true;
    io_ask->io_onpopup.push_back([&](QMenu*) { lb_draggingatpopup = io_window->ib_dragging; });
    // The other button goes up while the left is still held.
    press(*io_window, le_button, 1800, 1800);
    // Released over the second mass, away from the dragged one, so a hit test or a recorded
    // pointer can be told from none at all.
    release(*io_window, le_button, 2700, 1500);
    // With the middle button no menu opens and the handler stays queued; it refers to a local
    // variable, so it is dropped here.
    io_ask->io_onpopup.clear();
    QVERIFY(!io_window->ib_dragging);
    QCOMPARE(lo_a->id_velX, 0.0);
    QCOMPARE(lo_a->id_velY, 0.0);
    QCOMPARE(io_ask->io_popups.size(), std::size_t{popup ? 1u : 0u});
    if (popup) {
        QVERIFY(!lb_draggingatpopup);
        // The dragged mass was remembered; the right-clicked one is selected.
        QCOMPARE(QString::fromStdString(io_window->is_selname2), QStringLiteral(" 0"));
        QCOMPARE(QString::fromStdString(io_window->is_selname), QStringLiteral(" 1"));
        QCOMPARE(io_window->id_mousex, 2700.0);
        QCOMPARE(io_window->id_mousey, 1500.0);
    } else {
        // No hit test, no remembering, no pointer recorded.
        QCOMPARE(QString::fromStdString(io_window->is_selname2), QStringLiteral(" 1"));
        QCOMPARE(QString::fromStdString(io_window->is_selname), QStringLiteral(" 0"));
        QCOMPARE(io_window->id_mousex, 1800.0);
        // The release point was 2700, so this also shows that releasing the button did not carry
        // the mass along.
        QCOMPARE(lo_a->id_x, 1800.0);
    }
    // The left button is still down until here. Its late release, with no drag left to end, must
    // still clear the remembered mass.
    release(*io_window, Qt::LeftButton, 2700, 1500);
    QVERIFY(io_window->is_selname2.empty());
}

// Supplies main with the application object that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_w_main_edit)
#include "tst_w_main_edit.moc"
