// Undo and redo of the editing commands, Remove Spring, Reset and Step,
// driven through the canvas, the pop-up menu, the keys and the menus.
//
// A World is compared whole: every mass and spring in walk order with its
// place and every field bit for bit, every canvas object, the selection,
// the loop's phase state and the bytes a save would write.
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

#include "controls/uc_scroll.h"
#include "dialogs/frmSpring.h"
#include "editinput.h"
#include "playrun.h"
#include "worldimage.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_testask.h"
#include "platform/qt/uo_testclock.h"
#include "platform/twips.h"

using namespace flumo;
using namespace flumo::testinput;
using namespace flumo::testplay;

namespace {

using flumo::testimage::uf_image;

// Masses A " 0" (fixed) at (1500, 900), B " 1" at (2400, 1500), C " 3" at
// (3300, 1500), D " 4" at (2400, 2400); springs A-B " 0", B-C " 1" (a muscle
// with its own K), B-D " 3", C-D " 4". Mass " 2" and its spring " 2" were
// removed, so both walks have a hole; B moves, and spring " 0" has a base
// length other than its length, as one read from a file has.
void buildworld(w_main& ao_window) {
    const auto lo_a = ao_window.AddMass(1500, 900, true, {});
    const auto lo_b = ao_window.AddMass(2400, 1500, false, {});
    const auto lo_x = ao_window.AddMass(4200, 900, false, {});
    const auto lo_c = ao_window.AddMass(3300, 1500, false, {});
    const auto lo_d = ao_window.AddMass(2400, 2400, false, {});
    ao_window.AddSpring(lo_a, lo_b)->uf_setstartlength(1234.5);
    const auto lo_muscle = ao_window.AddSpring(lo_b, lo_c);
    lo_muscle->uf_setphase(1.0, true);
    lo_muscle->uf_setK(0.35);
    lo_muscle->uf_setfixedK(true);
    ao_window.AddSpring(lo_x, lo_a);
    ao_window.AddSpring(lo_b, lo_d);
    ao_window.AddSpring(lo_c, lo_d);
    ao_window.RemoveMass(" 2");
    lo_b->uf_setvel(5, -3);
    // Nothing selected to start with.
    ao_window.SelectAt(6000, 3000);
}

// The canvas objects as the screen shows them, in walk order: each mass's
// circle (centre and size in whole pixels, shown or not) and each spring's
// line (ends in whole pixels, shown or not). Colours are the selection's
// business and left out. Pixels, since the loop moves an object only when
// it enters another pixel.
QStringList uf_drawn(const uo_canvas& ao_canvas, const masses& ao_masses,
                     const springs& ao_springs) {
    const auto lf_px = [](double ad_twips) { return QString::number(uf_round(ad_twips / 15.0)); };
    QStringList lo_drawn;
    for (const auto& lo_mass : ao_masses.NewEnum()) {
        const uo_circle& lo_c = ao_canvas.uf_circle(lo_mass->uf_shape());
        lo_drawn << QStringList{"circle", QString::fromStdString(lo_mass->Name()),
                                lf_px(lo_c.id_left + lo_c.id_width / 2),
                                lf_px(lo_c.id_top + lo_c.id_height / 2), lf_px(lo_c.id_width),
                                lf_px(lo_c.id_height), lo_c.ib_visible ? "shown" : "hidden"}
                        .join('|');
    }
    for (const auto& lo_spring : ao_springs.NewEnum()) {
        const uo_line& lo_l = ao_canvas.uf_line(lo_spring->uf_line());
        std::string ls_m1, ls_m2;
        lo_spring->uf_getmasses(ls_m1, ls_m2);
        lo_drawn << QStringList{"line", QString::fromStdString(ls_m1), QString::fromStdString(ls_m2),
                                lf_px(lo_l.id_x1), lf_px(lo_l.id_y1), lf_px(lo_l.id_x2),
                                lf_px(lo_l.id_y2), lo_l.ib_visible ? "shown" : "hidden"}
                        .join('|');
    }
    return lo_drawn;
}

// What the same World would show if it were built afresh where its masses
// stand now: every mass made at its centre, every spring made between its
// masses, on a canvas of their own.
QStringList uf_afresh(const w_main& ao_window) {
    uo_canvas lo_canvas;
    lo_canvas.setsize(ao_window.io_canvas.Width(), ao_window.io_canvas.Height());
    masses lo_masses;
    springs lo_springs;
    for (const auto& lo_mass : ao_window.io_masses->NewEnum()) {
        lo_masses.Add(&lo_canvas, lo_mass->id_x, lo_mass->id_y, lo_mass->uf_isfixed(), lo_mass->Name());
    }
    for (const auto& lo_spring : ao_window.io_springs->NewEnum()) {
        std::string ls_m1, ls_m2;
        lo_spring->uf_getmasses(ls_m1, ls_m2);
        lo_springs.Add(&lo_canvas, lo_masses.Item(ls_m1), lo_masses.Item(ls_m2), 0.2);
    }
    return uf_drawn(lo_canvas, lo_masses, lo_springs);
}

QStringList uf_drawn(const w_main& ao_window) {
    return uf_drawn(ao_window.io_canvas, *ao_window.io_masses, *ao_window.io_springs);
}

} // namespace

class tst_w_main_history : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { settwipsperpixel(15, 15); }
    void init();
    void cleanup();

    void menus();
    void undo_redo_data();
    void undo_redo();
    void put_back_after_a_run_drawn_where_masses_are_data();
    void put_back_after_a_run_drawn_where_masses_are();
    void removemass_and_undo_at_the_end_of_the_walk();
    void first_mass_undone_switches_play_off();
    void no_command_when_nothing_changed_data();
    void no_command_when_nothing_changed();
    void drag_makes_one_command_data();
    void drag_makes_one_command();
    void removespring_enabled_with_a_spring_data();
    void removespring_enabled_with_a_spring();
    void delete_with_nothing_selected();
    void disabled_while_running();
    void reset_offered_after_a_run_until_an_edit();
    void step_is_one_step_of_play();
    void step_then_reset();
    void new_world_forgets_history();

private:
    // The right click that chooses the pop-up item of that caption; ao_before
    // runs as the menu shows, before the item is chosen.
    void rightclick(double ad_x, double ad_y, const QString& as_choice,
                    const std::function<void()>& ao_before = {});

    std::unique_ptr<uo_testask> io_ask;
    std::unique_ptr<uo_testclock> io_clock;
    std::unique_ptr<w_main> io_window;
};

void tst_w_main_history::init() {
    io_ask = std::make_unique<uo_testask>();
    setask(io_ask.get());
    io_clock = std::make_unique<uo_testclock>();
    setclock(io_clock.get());
    io_window = std::make_unique<w_main>();
    io_window->show();
    QApplication::setActiveWindow(io_window.get());
    QVERIFY(QTest::qWaitForWindowActive(io_window.get()));
    io_window->pb_main->setFocus();
    QVERIFY(io_window->io_canvas.Width() > 6500);
    QVERIFY(io_window->io_canvas.Height() > 3200);
}

void tst_w_main_history::cleanup() {
    io_window.reset();
    setclock(nullptr);
    io_clock.reset();
    setask(nullptr);
    io_ask.reset();
}

void tst_w_main_history::rightclick(double ad_x, double ad_y, const QString& as_choice,
                                    const std::function<void()>& ao_before) {
    io_ask->io_onpopup.push_back([=](QMenu* ao_menu) {
        if (ao_before) {
            ao_before();
        }
        for (QAction* lo_item : ao_menu->actions()) {
            if (lo_item->text() == as_choice && lo_item->isEnabled()) {
                lo_item->trigger();
            }
        }
    });
    click(*io_window, Qt::RightButton, ad_x, ad_y);
}

void tst_w_main_history::menus() {
    w_main& lo_w = *io_window;
    QStringList lo_bar;
    for (const QAction* lo_top : lo_w.menuBar()->actions()) {
        lo_bar << lo_top->text();
    }
    QCOMPARE(lo_bar.mid(0, 3), (QStringList{"&File", "&Edit", "&World"}));
    QCOMPARE(lo_w.m_edit->actions().mid(0, 2), (QList<QAction*>{lo_w.m_undo, lo_w.m_redo}));
    QCOMPARE(lo_w.m_undo->text(), QStringLiteral("&Undo"));
    QCOMPARE(lo_w.m_redo->text(), QStringLiteral("&Redo"));
    QCOMPARE(lo_w.m_undo->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+Z")});
    QCOMPARE(lo_w.m_redo->shortcuts(),
             (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    QCOMPARE(lo_w.m_reset->text(), QStringLiteral("&Reset"));
    QCOMPARE(lo_w.m_reset->shortcut(), QKeySequence("Ctrl+R"));
    QCOMPARE(lo_w.m_step->text(), QStringLiteral("S&tep"));
    QCOMPARE(lo_w.m_step->shortcut(), QKeySequence(Qt::Key_Period));
    QVERIFY(lo_w.m_world->actions().contains(lo_w.m_reset));
    QVERIFY(lo_w.m_world->actions().contains(lo_w.m_step));
    // A fresh window offers none of them: nothing to undo, no run, no mass.
    for (const QAction* lo_item : {lo_w.m_undo, lo_w.m_redo, lo_w.m_reset, lo_w.m_step}) {
        QVERIFY2(!lo_item->isEnabled(), qPrintable(lo_item->text()));
    }
    const QList<QAction*> la_popup = lo_w.m_action->actions();
    QCOMPARE(la_popup.indexOf(lo_w.m_removespring), la_popup.indexOf(lo_w.m_removemass) + 1);
}

void tst_w_main_history::undo_redo_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");   // as Undo and Redo name it
    QTest::addColumn<bool>("filechange"); // undo and redo change what a save writes

    QTest::newRow("Add Mass") << "addmass" << "Add Mass" << true;
    QTest::newRow("Add Fixed Mass") << "addfixedmass" << "Add Fixed Mass" << true;
    QTest::newRow("Remove Mass with three springs") << "removemass" << "Remove Mass" << true;
    QTest::newRow("Delete key on a mass") << "deletemass" << "Remove Mass" << true;
    QTest::newRow("Add Spring") << "addspring" << "Add Spring" << true;
    QTest::newRow("Remove Spring") << "removespring" << "Remove Spring" << true;
    QTest::newRow("Delete key on a spring") << "deletespring" << "Remove Spring" << true;
    QTest::newRow("Spring Properties: muscle off")
        << "muscleoff" << "Spring Properties" << true;
    // A spring's own K is not kept in a World file.
    QTest::newRow("Spring Properties: own K only") << "ownk" << "Spring Properties" << false;
    QTest::newRow("drag while paused") << "drag" << "Move Mass" << true;
    QTest::newRow("Reset after a run") << "reset" << "Reset" << true;
}

void tst_w_main_history::undo_redo() {
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(bool, filechange);
    w_main& lo_w = *io_window;
    buildworld(lo_w);

    // "before" is taken where the command starts: after the click that
    // selects what it acts on.
    QStringList lo_before;
    const auto lf_before = [&] { lo_before = uf_image(lo_w); };
    if (command == "addmass") {
        rightclick(4500, 2700, "Add &Mass", lf_before);
    } else if (command == "addfixedmass") {
        rightclick(4500, 2700, "Add &Fixed Mass", lf_before);
    } else if (command == "removemass") {
        rightclick(2400, 1500, "&Remove Mass", lf_before);
    } else if (command == "deletemass") {
        click(lo_w, Qt::LeftButton, 2400, 1500);
        lf_before();
        QTest::keyClick(lo_w.pb_main, Qt::Key_Delete);
    } else if (command == "addspring") {
        click(lo_w, Qt::LeftButton, 1500, 900);
        rightclick(2400, 2400, "Add &Spring", lf_before);
    } else if (command == "removespring") {
        rightclick(2400, 1950, "Remove Sprin&g", lf_before);
    } else if (command == "deletespring") {
        click(lo_w, Qt::LeftButton, 2400, 1950);
        lf_before();
        QTest::keyClick(lo_w.pb_main, Qt::Key_Delete);
    } else if (command == "muscleoff" || command == "ownk") {
        io_ask->io_ondialog.push_back([&](QDialog* ao_dialog) {
            auto* lo_form = qobject_cast<frmSpring*>(ao_dialog);
            if (!lo_form) {
                return int(QDialog::Rejected);
            }
            if (command == "muscleoff") {
                lo_form->Chk_muscle->setChecked(false);
            } else {
                lo_form->chk_K->setChecked(true);
                lo_form->slider_k->Value(300);
            }
            lo_form->cb_ok->click();
            return lo_form->result();
        });
        // The muscle B-C for one, the plain spring B-D for the other.
        if (command == "muscleoff") {
            rightclick(2850, 1500, "Spring &Properties...", lf_before);
        } else {
            rightclick(2400, 1950, "Spring &Properties...", lf_before);
        }
    } else if (command == "drag") {
        // B, moving, with three springs.
        press(lo_w, Qt::LeftButton, 2400, 1500);
        lf_before();
        move(lo_w, 2550, 1800);
        move(lo_w, 2700, 2100);
        release(lo_w, Qt::LeftButton, 2700, 2100);
    } else if (command == "reset") {
        play(*io_window, *io_clock, [](int ai_steps) { return ai_steps < 40; });
        lf_before();
        lo_w.m_reset->trigger();
    }
    const QStringList lo_after = uf_image(lo_w);
    QVERIFY(lo_after != lo_before);
    QCOMPARE(lo_w.io_history->count(), 1);
    QCOMPARE(lo_w.m_undo->text(), "&Undo " + name);
    QCOMPARE(lo_w.m_redo->text(), QStringLiteral("&Redo"));

    for (int li_round = 0; li_round < 2; ++li_round) {
        lo_w.ib_saved = true;
        QVERIFY(lo_w.m_undo->isEnabled());
        lo_w.m_undo->trigger();
        QCOMPARE(uf_image(lo_w), lo_before);
        QCOMPARE(lo_w.ib_saved, !filechange);
        QVERIFY(!lo_w.m_undo->isEnabled());
        QCOMPARE(lo_w.m_redo->text(), "&Redo " + name);

        lo_w.ib_saved = true;
        QVERIFY(lo_w.m_redo->isEnabled());
        lo_w.m_redo->trigger();
        QCOMPARE(uf_image(lo_w), lo_after);
        QCOMPARE(lo_w.ib_saved, !filechange);
        QCOMPARE(lo_w.m_undo->text(), "&Undo " + name);
    }
}

void tst_w_main_history::put_back_after_a_run_drawn_where_masses_are_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("Add Mass") << "addmass";
    QTest::newRow("Remove Mass with three springs") << "removemass";
    QTest::newRow("Add Spring") << "addspring";
    QTest::newRow("Remove Spring") << "removespring";
    QTest::newRow("Spring Properties") << "properties";
    QTest::newRow("drag while paused") << "drag";
}

void tst_w_main_history::put_back_after_a_run_drawn_where_masses_are() {
    // A command, then a run that moves every free mass, then the command's
    // undo and redo, each of which puts something back: it is drawn from
    // where the masses are now, as the same World built afresh would be.
    QFETCH(QString, command);
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    if (command == "addmass") {
        rightclick(4500, 2700, "Add &Mass");
    } else if (command == "removemass") {
        rightclick(2400, 1500, "&Remove Mass");
    } else if (command == "addspring") {
        click(lo_w, Qt::LeftButton, 1500, 900);
        rightclick(2400, 2400, "Add &Spring");
    } else if (command == "removespring") {
        rightclick(2400, 1950, "Remove Sprin&g");
    } else if (command == "properties") {
        io_ask->io_ondialog.push_back([](QDialog* ao_dialog) {
            auto* lo_form = qobject_cast<frmSpring*>(ao_dialog);
            if (!lo_form) {
                return int(QDialog::Rejected);
            }
            lo_form->Chk_muscle->setChecked(false);
            lo_form->cb_ok->click();
            return lo_form->result();
        });
        rightclick(2850, 1500, "Spring &Properties...");
    } else if (command == "drag") {
        press(lo_w, Qt::LeftButton, 2400, 1500);
        move(lo_w, 2700, 2100);
        release(lo_w, Qt::LeftButton, 2700, 2100);
    }
    QCOMPARE(lo_w.io_history->count(), 1);
    const QStringList lo_start = uf_drawn(lo_w);
    play(*io_window, *io_clock, [](int ai_steps) { return ai_steps < 200; });
    QVERIFY(uf_drawn(lo_w) != lo_start); // the run moved things
    QCOMPARE(uf_drawn(lo_w), uf_afresh(lo_w));

    lo_w.m_undo->trigger();
    QCOMPARE(uf_drawn(lo_w), uf_afresh(lo_w));
    lo_w.m_redo->trigger();
    QCOMPARE(uf_drawn(lo_w), uf_afresh(lo_w));
    lo_w.m_undo->trigger();
    QCOMPARE(uf_drawn(lo_w), uf_afresh(lo_w));
}

void tst_w_main_history::removemass_and_undo_at_the_end_of_the_walk() {
    // The last mass (and with it the last place) goes, then the first; undo
    // puts both back, each at its own place, by the keys.
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    const QStringList lo_start = uf_image(lo_w);
    click(lo_w, Qt::LeftButton, 2400, 2400);
    QTest::keyClick(lo_w.pb_main, Qt::Key_Delete);
    click(lo_w, Qt::LeftButton, 1500, 900);
    QTest::keyClick(lo_w.pb_main, Qt::Key_Delete);
    QCOMPARE(lo_w.io_masses->Count(), 2);
    QCOMPARE(lo_w.io_springs->Count(), 1);
    QTest::keyClick(&lo_w, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&lo_w, Qt::Key_Z, Qt::ControlModifier);
    // The selection the first removal found was the mass clicked then.
    QStringList lo_expected = lo_start;
    lo_expected[lo_expected.indexOf(QRegularExpression("^selection.*"))] = "selection|mass| 4";
    QStringList lo_seen = uf_image(lo_w);
    QCOMPARE(lo_seen.size(), lo_expected.size());
    for (qsizetype li = 0; li < lo_seen.size(); ++li) {
        // Only the selected circle is red.
        if (lo_seen[li].startsWith("circle| 4")) {
            QVERIFY(lo_seen[li].contains("|ff0000|"));
            continue;
        }
        QCOMPARE(lo_seen[li], lo_expected[li]);
    }
    QTest::keyClick(&lo_w, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(&lo_w, Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(lo_w.io_masses->Count(), 2);
    QVERIFY(!lo_w.m_redo->isEnabled());
}

void tst_w_main_history::first_mass_undone_switches_play_off() {
    w_main& lo_w = *io_window;
    rightclick(1500, 1500, "Add &Mass");
    QVERIFY(lo_w.m_play->isEnabled() && lo_w.m_save->isEnabled() && lo_w.m_step->isEnabled());
    lo_w.m_undo->trigger();
    QCOMPARE(lo_w.io_masses->Count(), 0);
    QCOMPARE(lo_w.io_canvas.uf_count(), std::size_t{0});
    QVERIFY(!lo_w.m_play->isEnabled() && !lo_w.m_save->isEnabled());
    QVERIFY(!lo_w.cb_animate->isEnabled() && !lo_w.m_step->isEnabled());
    lo_w.m_redo->trigger();
    QVERIFY(lo_w.m_play->isEnabled() && lo_w.m_save->isEnabled());
    QVERIFY(lo_w.cb_animate->isEnabled() && lo_w.m_step->isEnabled());
}

void tst_w_main_history::no_command_when_nothing_changed_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("pop-up menu dismissed") << "dismiss";
    QTest::newRow("Spring Properties cancelled") << "cancel";
    QTest::newRow("Spring Properties OK with nothing changed") << "ok";
}

void tst_w_main_history::no_command_when_nothing_changed() {
    QFETCH(QString, how);
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    if (how == "dismiss") {
        rightclick(2400, 1500, {});
    } else {
        io_ask->io_ondialog.push_back([&](QDialog* ao_dialog) {
            auto* lo_form = qobject_cast<frmSpring*>(ao_dialog);
            if (!lo_form) {
                return int(QDialog::Rejected);
            }
            (how == "ok" ? lo_form->cb_ok : lo_form->cb_cancel)->click();
            return lo_form->result();
        });
        // The plain spring B-D. (OK on a muscle takes its phase back from
        // the line's single-precision position: a change a save keeps.)
        rightclick(2400, 1950, "Spring &Properties...");
        QCOMPARE(io_ask->io_dialogs.size(), std::size_t{1});
    }
    QCOMPARE(lo_w.io_history->count(), 0);
    QVERIFY(!lo_w.m_undo->isEnabled());
}

void tst_w_main_history::drag_makes_one_command_data() {
    QTest::addColumn<QString>("drag");
    QTest::addColumn<int>("commands");
    QTest::newRow("a click on a mass") << "click" << 0;
    // Its springs were relaxed, so they take their old lengths back too.
    QTest::newRow("back to where it began") << "back" << 0;
    QTest::newRow("a drag with many moves") << "moves" << 1;
    QTest::newRow("during a run") << "running" << 0;
}

void tst_w_main_history::drag_makes_one_command() {
    QFETCH(QString, drag);
    QFETCH(int, commands);
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    if (drag == "running") {
        play(*io_window, *io_clock, [&](int ai_steps) {
            const auto lo_c = lo_w.io_masses->Item(" 3");
            if (ai_steps == 1) {
                press(lo_w, Qt::LeftButton, lo_c->id_x, lo_c->id_y);
            } else if (ai_steps < 5) {
                move(lo_w, 3300 + ai_steps * 60, 1500);
            } else if (ai_steps == 5) {
                release(lo_w, Qt::LeftButton, 3600, 1500);
            }
            return ai_steps < 6;
        });
    } else {
        press(lo_w, Qt::LeftButton, 3300, 1500);
        if (drag == "back") {
            move(lo_w, 3600, 2100);
            move(lo_w, 3300, 1500);
        } else if (drag == "moves") {
            for (int li = 1; li <= 10; ++li) {
                move(lo_w, 3300 + 30 * li, 1500 + 60 * li);
            }
        }
        release(lo_w, Qt::LeftButton, drag == "moves" ? 3600 : 3300, drag == "moves" ? 2100 : 1500);
    }
    QCOMPARE(lo_w.io_history->count(), commands);
}

void tst_w_main_history::removespring_enabled_with_a_spring_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("a spring") << 2400.0 << 1950.0 << true;
    QTest::newRow("a mass") << 2400.0 << 1500.0 << false;
    QTest::newRow("nothing") << 4500.0 << 2700.0 << false;
}

void tst_w_main_history::removespring_enabled_with_a_spring() {
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(bool, enabled);
    buildworld(*io_window);
    click(*io_window, Qt::LeftButton, 2400, 1950); // a spring selected before
    rightclick(x, y, {});
    QCOMPARE(io_ask->io_popups.size(), std::size_t{1});
    bool lb_found = false;
    for (const auto& lo_item : io_ask->io_popups.front().io_items) {
        if (lo_item.is_text == "Remove Sprin&g") {
            lb_found = true;
            QCOMPARE(lo_item.ib_enabled, enabled);
        }
    }
    QVERIFY(lb_found);
}

void tst_w_main_history::delete_with_nothing_selected() {
    buildworld(*io_window);
    const QStringList lo_start = uf_image(*io_window);
    QTest::keyClick(io_window->pb_main, Qt::Key_Delete);
    QCOMPARE(uf_image(*io_window), lo_start);
    QCOMPARE(io_window->io_history->count(), 0);
}

void tst_w_main_history::disabled_while_running() {
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    rightclick(4500, 2700, "Add &Mass");
    lo_w.m_undo->trigger();
    QVERIFY(lo_w.m_redo->isEnabled());
    const int li_masses = lo_w.io_masses->Count();
    QStringList lo_enabled; // items found enabled during the run
    int li_massesinrun = -1;
    double ld_phase = 0;
    play(*io_window, *io_clock, [&](int ai_steps) {
        if (ai_steps == 2) {
            for (const QAction* lo_item : {lo_w.m_undo, lo_w.m_redo, lo_w.m_reset, lo_w.m_step}) {
                if (lo_item->isEnabled()) {
                    lo_enabled << lo_item->text();
                }
            }
            // Neither the keys nor a direct call change the World in a run.
            ld_phase = lo_w.id_phase;
            QTest::keyClick(&lo_w, Qt::Key_Y, Qt::ControlModifier);
            lo_w.m_redo_Click();
            lo_w.m_step_Click();
            lo_w.m_reset_Click();
            li_massesinrun = lo_w.io_masses->Count();
            ld_phase = lo_w.id_phase - ld_phase;
            // A command chosen during a run is kept for undo after it.
            rightclick(4800, 2700, "Add &Fixed Mass");
            if (lo_w.m_undo->isEnabled()) {
                lo_enabled << lo_w.m_undo->text();
            }
        }
        return ai_steps < 4;
    });
    QCOMPARE(lo_enabled, QStringList());
    QCOMPARE(li_massesinrun, li_masses);
    QCOMPARE(ld_phase, 0.0);
    QCOMPARE(lo_w.io_masses->Count(), li_masses + 1);
    QCOMPARE(lo_w.m_undo->text(), QStringLiteral("&Undo Add Fixed Mass"));
    QVERIFY(lo_w.m_undo->isEnabled());
    QVERIFY(lo_w.m_step->isEnabled());
    lo_w.m_undo->trigger();
    QCOMPARE(lo_w.io_masses->Count(), li_masses);
}

void tst_w_main_history::reset_offered_after_a_run_until_an_edit() {
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    QVERIFY(!lo_w.m_reset->isEnabled());
    const QStringList lo_start = uf_image(lo_w);
    play(*io_window, *io_clock, [](int ai_steps) { return ai_steps < 30; });
    QVERIFY(lo_w.m_reset->isEnabled());
    // An edit takes Reset away; undoing the edit brings it back.
    rightclick(4500, 2700, "Add &Mass");
    QVERIFY(!lo_w.m_reset->isEnabled());
    lo_w.m_undo->trigger();
    QVERIFY(lo_w.m_reset->isEnabled());
    // A setting is not an edit.
    lo_w.scroll_gravity->Value(2000);
    QVERIFY(lo_w.m_reset->isEnabled());
    lo_w.scroll_gravity->Value(1000);
    QTest::keyClick(&lo_w, Qt::Key_R, Qt::ControlModifier);
    // The selection the right click left is not part of the motion.
    QStringList lo_reset = uf_image(lo_w);
    lo_reset.removeIf([](const QString& as_line) { return as_line.startsWith("selection"); });
    QStringList lo_expected = lo_start;
    lo_expected.removeIf([](const QString& as_line) { return as_line.startsWith("selection"); });
    QCOMPARE(lo_reset, lo_expected);
    QVERIFY(!lo_w.m_reset->isEnabled());
    lo_w.m_undo->trigger();
    QVERIFY(lo_w.m_reset->isEnabled());

    // A run that began with a mass an undo then took away: once another
    // edit takes the undone one's place, that start is gone for good.
    rightclick(4500, 2700, "Add &Mass");
    play(*io_window, *io_clock, [](int ai_steps) { return ai_steps < 3; });
    QVERIFY(lo_w.m_reset->isEnabled());
    lo_w.m_undo->trigger();
    QVERIFY(!lo_w.m_reset->isEnabled());
    rightclick(4800, 2700, "Add &Mass");
    lo_w.m_undo->trigger();
    QVERIFY(!lo_w.m_reset->isEnabled());
}

void tst_w_main_history::step_is_one_step_of_play() {
    // Two Worlds alike: one gets one step of Play, the other the period key.
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    lo_w.ii_direction = -1;
    lo_w.id_phase = 0.01;
    play(*io_window, *io_clock, [](int) { return false; });
    const QStringList lo_played = uf_image(lo_w);

    auto lo_other = std::make_unique<w_main>();
    lo_other->show();
    QVERIFY(QTest::qWaitForWindowExposed(lo_other.get()));
    buildworld(*lo_other);
    lo_other->ii_direction = -1;
    lo_other->id_phase = 0.01;
    const QStringList lo_start = uf_image(*lo_other);
    QVERIFY(lo_other->m_step->isEnabled());
    lo_other->ib_saved = true;
    QApplication::setActiveWindow(lo_other.get());
    QVERIFY(QTest::qWaitForWindowActive(lo_other.get()));
    QTest::keyClick(lo_other.get(), Qt::Key_Period);
    QCOMPARE(uf_image(*lo_other), lo_played);
    QVERIFY(uf_image(*lo_other) != lo_start);
    QVERIFY(!lo_other->ib_saved);
    QCOMPARE(lo_other->io_history->count(), 0);
}

void tst_w_main_history::step_then_reset() {
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    const QStringList lo_start = uf_image(lo_w);
    for (int li = 0; li < 3; ++li) {
        lo_w.m_step->trigger();
    }
    QVERIFY(lo_w.m_reset->isEnabled());
    lo_w.m_reset->trigger();
    QCOMPARE(uf_image(lo_w), lo_start);
    // With no mass there is nothing to step.
    for (const char* ls_key : {" 0", " 1", " 3", " 4"}) {
        lo_w.RemoveMass(ls_key);
    }
    QVERIFY(!lo_w.m_step->isEnabled());
}

void tst_w_main_history::new_world_forgets_history() {
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    rightclick(4500, 2700, "Add &Mass");
    lo_w.m_undo->trigger();
    play(*io_window, *io_clock, [](int ai_steps) { return ai_steps < 3; });
    QVERIFY(lo_w.m_redo->isEnabled());
    QVERIFY(lo_w.m_reset->isEnabled());
    lo_w.ib_saved = true; // New asks nothing
    lo_w.m_new->trigger();
    QCOMPARE(lo_w.io_masses->Count(), 0);
    QCOMPARE(lo_w.io_history->count(), 0);
    for (const QAction* lo_item : {lo_w.m_undo, lo_w.m_redo, lo_w.m_reset, lo_w.m_step}) {
        QVERIFY2(!lo_item->isEnabled(), qPrintable(lo_item->text()));
    }
    QCOMPARE(lo_w.m_undo->text(), QStringLiteral("&Undo"));
}

QTEST_MAIN(tst_w_main_history)
#include "tst_w_main_history.moc"
