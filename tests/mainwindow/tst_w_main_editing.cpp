// The editing gestures and the commands on a selection, driven through the
// canvas, the keys, the menus and the pop-up menu: each one, its undo and
// its redo compared with the whole World; the rubber band's releases; the
// selections of many; mirrored phases.
#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMenu>
#include <QSet>
#include <QTest>
#include <QUndoStack>

#include <cmath>
#include <functional>
#include <memory>

#include "editinput.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_testask.h"
#include "platform/qt/uo_testclock.h"
#include "platform/twips.h"
#include "playrun.h"
#include "editworld.h"
#include "worldimage.h"

using namespace flumo;
using namespace flumo::testinput;
using namespace flumo::testplay;
using namespace flumo::testimage;
using namespace flumo::testedit;

// Drives the main window as a user would, by presses, moves, keys, menu items and pop-up choices,
// and checks the World after each gesture. Most tests lay out masses A to E with buildworld, act,
// and compare uf_image, a text picture of the whole state, with one taken earlier; others read
// single masses and springs. Two kinds of selection are kept apart: the single one in is_seltype
// and is_selname, and the set of many in io_picked. Window, clock and dialog answers belong to
// io_edit, which init starts and cleanup stops around each test and each data row, so no test
// depends on another.
class tst_w_main_editing : public QObject {
    Q_OBJECT

private slots:
    // Fixes the scale that turns the twips used for positions here into pixels: at 15 twips to a
    // pixel the 300 twip grid step is 20 pixels.
    void initTestCase() { settwipsperpixel(15, 15); }
    void init();
    void cleanup();

    // Qt Test pairs each function with the one of the same name ending in _data and runs it once
    // per row, so the two names must change together.
    void command_undo_redo_data();
    void command_undo_redo();
    void band_release_data();
    void band_release();
    void selections_data();
    void selections();
    void popup_carries_the_commands_with_a_selection();
    void mirror_mirrors_phases();
    void group_drag_while_running_drags_one();
    void braced_box_in_ten_actions();
    void esc_gives_up_a_group_move();
    void two_legs_mirrored_into_four_in_five_actions();

private:
    void rightclick(double ad_x, double ad_y, const QString& as_choice) {
        io_edit.rightclick(ad_x, ad_y, as_choice);
    }

    // Must stay declared before the three references below, which bind to its members. They refer
    // to the unique_ptrs and not to the objects owned, so they still reach the right window after
    // io_edit puts in another.
    uo_editwindow io_edit;
    std::unique_ptr<uo_testask>& io_ask = io_edit.io_ask;
    std::unique_ptr<uo_testclock>& io_clock = io_edit.io_clock;
    std::unique_ptr<w_main>& io_window = io_edit.io_window;
};

// The clipboard and the pointer belong to the desktop and outlive a window, so both are reset
// here. A pointer left over the canvas would change where Paste puts its copy.
void tst_w_main_editing::init() {
    io_edit.start();
    QGuiApplication::clipboard()->clear();
    pointeraway();
}

void tst_w_main_editing::cleanup() { io_edit.stop(); }

// The first column picks the branch in command_undo_redo, the second is the text expected after
// "&Undo ". Deleting a single selected mass is named "Remove Mass", while the Delete key on a set
// is named "Delete".
void tst_w_main_editing::command_undo_redo_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name"); // as Undo and Redo name it
    QTest::newRow("rubber band A to C") << "band" << "Add Spring";
    QTest::newRow("drag of a selected mass") << "move" << "Move Selection";
    QTest::newRow("Delete key") << "deletekey" << "Delete";
    QTest::newRow("Edit > Delete, single mass") << "deletesingle" << "Remove Mass";
    QTest::newRow("Ctrl+X") << "cut" << "Cut";
    QTest::newRow("Ctrl+D") << "duplicate" << "Duplicate";
    QTest::newRow("pop-up Paste at the click") << "pastehere" << "Paste";
    QTest::newRow("Ctrl+V at the pointer") << "pastepointer" << "Paste";
    QTest::newRow("Edit > Paste beside") << "pastebeside" << "Paste";
    QTest::newRow("Edit > Paste, the menu over the canvas") << "pastemenu" << "Paste";
    QTest::newRow("Mirror Horizontally") << "mirrorh" << "Mirror Horizontally";
    QTest::newRow("Mirror Vertically") << "mirrorv" << "Mirror Vertically";
    QTest::newRow("Make Springs") << "makesprings" << "Make Springs";
    QTest::newRow("Make Muscles") << "makemuscles" << "Make Muscles";
    QTest::newRow("Set Phase...") << "setphase" << "Set Phase";
}

// Each branch sets up, takes the image before, then does exactly one command. The shared part
// below checks that one command was recorded under the right name, and steps back and forth over
// it.
void tst_w_main_editing::command_undo_redo() {
    QFETCH(QString, command);
    QFETCH(QString, name);
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    QStringList lo_before = uf_image(lo_w);
    // The image also records what is selected, so it is taken again once the selection is made.
    // Undo has to come back to that state and not to the freshly built World.
    const auto lf_before = [&] { lo_before = uf_image(lo_w); };
    if (command == "band") {
        // The band starts on mass A and ends on C. The move in between passes over no mass the
        // test cares about; only the last one has to set is_bandover.
        shiftpress(lo_w, 1500, 900);
        move(lo_w, 2000, 1200);
        move(lo_w, 3300, 1500);
        // Keys are numbers with a leading space, so C, the third mass, is " 2".
        QCOMPARE(lo_w.is_bandover, std::string(" 2"));
        shiftrelease(lo_w, 3300, 1500);
    } else if (command == "move") {
        selectbcd(lo_w);
        lf_before();
        // The press lands on B, a member of the set, so this moves the whole set by 300 each way
        // instead of drawing a new rectangle.
        drag(lo_w, 2400, 1500, 2700, 1800);
    } else if (command == "deletekey") {
        selectbcd(lo_w);
        lf_before();
        QTest::keyClick(lo_w.pb_main, Qt::Key_Delete);
    } else if (command == "deletesingle") {
        // A plain click fills the single selection and leaves the set empty, which is why the same
        // menu item ends up as "Remove Mass".
        click(lo_w, Qt::LeftButton, 2400, 1500);
        lf_before();
        lo_w.m_deletepicked->trigger();
    } else if (command == "cut") {
        selectbcd(lo_w);
        lf_before();
        QTest::keyClick(lo_w.pb_main, Qt::Key_X, Qt::ControlModifier);
    } else if (command == "duplicate") {
        selectbcd(lo_w);
        lf_before();
        QTest::keyClick(lo_w.pb_main, Qt::Key_D, Qt::ControlModifier);
    } else if (command == "pastehere" || command == "pastepointer" || command == "pastebeside" ||
               command == "pastemenu") {
        selectbcd(lo_w);
        // Copying comes before the image is taken and must leave no command behind: the count of 1
        // checked below is for the paste alone.
        QTest::keyClick(lo_w.pb_main, Qt::Key_C, Qt::ControlModifier);
        lf_before();
        if (command == "pastehere") {
            rightclick(4500, 2700, "Paste &Here");
        } else if (command == "pastepointer") {
            // Ctrl+V pastes at the pointer, so the real cursor has to stand over the canvas first.
            QCursor::setPos(lo_w.pb_main->mapToGlobal(uf_pixel(4500, 2700)));
            QTest::keyClick(lo_w.pb_main, Qt::Key_V, Qt::ControlModifier);
        } else if (command == "pastemenu") {
            // The pointer is over the canvas here too, but the menu opens 20 pixels up and left of
            // it and so covers that spot. A paste chosen from the menu must then go beside the
            // original and not to the pointer.
            const QPoint lo_over = lo_w.pb_main->mapToGlobal(uf_pixel(4500, 2700));
            QCursor::setPos(lo_over);
            lo_w.m_edit->popup(lo_over - QPoint(20, 20));
            lo_w.m_paste->trigger();
            lo_w.m_edit->hide();
            // Lets the event loop run after the menu is hidden, before ib_editmenuopen is checked
            // below.
            QTest::qWait(1);
        } else {
            // init has moved the pointer away, so the copy goes one grid step beside the original.
            lo_w.m_paste->trigger();
        }
    } else if (command == "mirrorh" || command == "mirrorv") {
        selectbcd(lo_w);
        lf_before();
        (command == "mirrorh" ? lo_w.m_mirrorh : lo_w.m_mirrorv)->trigger();
    } else if (command == "makesprings" || command == "makemuscles") {
        selectbcd(lo_w);
        lf_before();
        (command == "makesprings" ? lo_w.m_makesprings : lo_w.m_makemuscles)->trigger();
    } else if (command == "setphase") {
        selectbcd(lo_w);
        lf_before();
        // The answer is queued before the trigger, because the dialog is opened and answered while
        // trigger() is still running.
        io_ask->io_ondialog.push_back([](QDialog* ao_dialog) {
            auto* lo_input = qobject_cast<QInputDialog*>(ao_dialog);
            if (!lo_input) {
                return int(QDialog::Rejected);
            }
            lo_input->setDoubleValue(3.5);
            return int(QDialog::Accepted);
        });
        lo_w.m_setphase->trigger();
    }
    const QStringList lo_after = uf_image(lo_w);
    // Without this a command that did nothing would pass all the undo and redo comparisons below.
    QVERIFY(lo_after != lo_before);
    // Selecting and copying are not commands; a higher count would mean that one gesture had been
    // split into several undo steps.
    QCOMPARE(lo_w.io_history->count(), 1);
    QCOMPARE(lo_w.m_undo->text(), "&Undo " + name);
    QVERIFY(io_ask->io_messages.empty());
    if (command.startsWith("paste") || command == "duplicate") {
        QVERIFY(!lo_w.ib_editmenuopen || command != "pastemenu");
        // The copy of B, C, D (box centre 2850, 1950) is the new selection,
        // centred at the point, or one grid step off the original.
        const auto lo_new = lo_w.io_picked.uf_masses(*lo_w.io_masses);
        QCOMPARE(lo_new.size(), std::size_t{3});
        QCOMPARE(lo_new[0]->Name(), std::string(" 5"));
        const bool lb_at = command == "pastehere" || command == "pastepointer";
        // B lies 450 left of and 450 above the box centre (2850, 1950), so a copy centred at
        // (4500, 2700) has it at (4050, 2250). Beside the original it is at (2700, 1800).
        QCOMPARE(lo_new[0]->id_x, lb_at ? 2400.0 + 1650 : 2700.0);
        QCOMPARE(lo_new[0]->id_y, lb_at ? 1500.0 + 750 : 1800.0);
        QCOMPARE(lo_w.io_picked.uf_springcount(), std::size_t{3});
        // The copy is selected as a set, even though a single selection could have been there
        // before.
        QCOMPARE(lo_w.is_seltype, std::string());
    }

    // The second round starts from a state that redo made, so it catches a command that works once
    // but loses or alters what it remembers when it is replayed.
    for (int li_round = 0; li_round < 2; ++li_round) {
        // Set again before each step, so that undo and redo are each shown to mark the World as
        // unsaved by themselves.
        lo_w.ib_saved = true;
        lo_w.m_undo->trigger();
        QCOMPARE(uf_image(lo_w), lo_before);
        QVERIFY(!lo_w.ib_saved);
        lo_w.ib_saved = true;
        lo_w.m_redo->trigger();
        QCOMPARE(uf_image(lo_w), lo_after);
        QVERIFY(!lo_w.ib_saved);
    }
}

// The built World has 5 springs, so 6 means that the band made one. Let go over its own start
// mass, the band counts as a Shift+click and puts B into the set; over another mass, the new
// spring s5 is what gets selected.
void tst_w_main_editing::band_release_data() {
    QTest::addColumn<double>("x"); // where the band from B is let go
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("springs"); // springs afterwards
    QTest::addColumn<QStringList>("picked");
    QTest::newRow("over empty canvas") << 4200.0 << 2700.0 << false << 5 << QStringList{};
    QTest::newRow("over the start mass") << 2400.0 << 1500.0 << false << 5 << QStringList{"m1"};
    QTest::newRow("over another mass") << 5400.0 << 900.0 << false << 6 << QStringList{"s5"};
    QTest::newRow("over another mass, running") << 5400.0 << 900.0 << true << 6 << QStringList{"s5"};
}

void tst_w_main_editing::band_release() {
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(bool, running);
    QFETCH(int, springs);
    QFETCH(QStringList, picked);
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    // E is held still so that it stays under the release point while running.
    lo_w.io_masses->Item(" 4")->uf_setvel(0, 0);
    // Taken after E's velocity is set to zero, so that this change does not count as a difference.
    const QStringList lo_before = uf_image(lo_w);
    // Captures x and y by reference: the running case overwrites them with E's present place just
    // before the call.
    const auto lf_band = [&] {
        shiftpress(lo_w, 2400, 1500);
        move(lo_w, (2400 + x) / 2, (1500 + y) / 2);
        move(lo_w, x, y);
        QCOMPARE(lo_w.ie_gesture, w_main::ge_gesture::band);
        shiftrelease(lo_w, x, y);
    };
    if (running) {
        io_window->io_masses->Item(" 4")->id_y = 900;
        // The callback gets the step number and returns whether to go on. The whole band is drawn
        // within step 1, so E cannot move between the press and the release, and the run ends at
        // step 2.
        play(lo_w, *io_clock, [&](int ai_steps) {
            if (ai_steps == 1) {
                // E falls; the band is let go over where it is now.
                const auto lo_e = lo_w.io_masses->Item(" 4");
                x = lo_e->id_x;
                y = lo_e->id_y;
                lf_band();
            }
            return ai_steps < 2;
        });
    } else {
        lf_band();
    }
    QCOMPARE(lo_w.ie_gesture, w_main::ge_gesture::none);
    QCOMPARE(lo_w.io_springs->Count(), springs);
    QCOMPARE(uf_picked(lo_w), picked);
    // Only a new spring is a command. Changing the selection or dropping the band on empty canvas
    // leaves the history empty.
    QCOMPARE(lo_w.io_history->count(), springs == 6 ? 1 : 0);
    if (springs == 6) {
        // As "Add &Spring" makes it: the mass let go over first, relaxed.
        std::string ls_m1, ls_m2;
        // The built springs have the keys " 0" to " 4", so the new one is " 5".
        const auto lo_spring = lo_w.io_springs->Item(" 5");
        lo_spring->uf_getmasses(ls_m1, ls_m2);
        QCOMPARE(ls_m1, std::string(" 4"));
        QCOMPARE(ls_m2, std::string(" 1"));
        QVERIFY(!lo_spring->uf_ismuscle());
        QCOMPARE(lo_spring->uf_getK(), lo_w.id_k);
    } else {
        // The whole image cannot be compared, since the release over the start mass has changed
        // the selection, which the image records as well.
        QCOMPARE(uf_image(lo_w).mid(0, 20), lo_before.mid(0, 20)); // masses and springs alike
    }
    // The band never touched the single selection.
    QCOMPARE(lo_w.is_seltype, std::string());
}

// The steps are separated by commas and run in order by selections. In the result m stands for a
// mass and s for a spring, followed by the number in its key, so B is m1.
void tst_w_main_editing::selections_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("picked");
    QTest::newRow("rectangle") << "rect" << QStringList{"m1", "m2", "m3", "s1", "s2", "s3"};
    // D is already in the set, so adding E brings in s4, the spring between them. The rectangle
    // around E alone, two rows down, takes no spring.
    QTest::newRow("Shift rectangle adds") << "rect,shiftrectE"
                                          << QStringList{"m1", "m2", "m3", "m4", "s1", "s2", "s3", "s4"};
    QTest::newRow("rectangle replaces") << "rect,rectE" << QStringList{"m4"};
    // Taking out B leaves its springs s1 and s2 selected: a spring may be in the set without both
    // its masses.
    QTest::newRow("Shift+click out a mass") << "rect,shiftB" << QStringList{"m2", "m3", "s1", "s2", "s3"};
    QTest::newRow("Shift+click in a spring") << "shiftspringDE" << QStringList{"s4"};
    // The mass selected singly by the click moves into the set when Shift+click adds another.
    QTest::newRow("Shift+click after a click keeps it")
        << "clickA,shiftB" << QStringList{"m0", "m1"};
    QTest::newRow("Ctrl+A") << "all" << QStringList{"m0", "m1", "m2", "m3", "m4", "s0", "s1", "s2", "s3", "s4"};
    QTest::newRow("Esc clears") << "all,esc" << QStringList{};
    QTest::newRow("click on empty canvas clears") << "rect,clickempty" << QStringList{};
    QTest::newRow("click on another mass clears") << "rect,clickA" << QStringList{};
}

void tst_w_main_editing::selections() {
    QFETCH(QString, steps);
    QFETCH(QStringList, picked);
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    // The masses, springs and file, not how the single selection is drawn.
    const auto lf_world = [&] {
        QStringList lo_lines = uf_image(lo_w);
        lo_lines.removeIf([](const QString& as_line) {
            return !as_line.startsWith("mass|") && !as_line.startsWith("spring|") &&
                   !as_line.startsWith("file|");
        });
        return lo_lines;
    };
    const QStringList lo_world = lf_world();
    for (const QString& ls_step : steps.split(',')) {
        if (ls_step == "rect") {
            selectbcd(lo_w);
        } else if (ls_step == "rectE" || ls_step == "shiftrectE") {
            if (ls_step == "shiftrectE") {
                // The rectangle from (5000, 600) to (5700, 1200) holds only E, at (5400, 900).
                shiftpress(lo_w, 5000, 600);
                move(lo_w, 5700, 1200);
                shiftrelease(lo_w, 5700, 1200);
            } else {
                drag(lo_w, 5000, 600, 5700, 1200);
            }
        } else if (ls_step == "shiftB") {
            // No move between press and release, so this is a Shift+click and not a band.
            shiftpress(lo_w, 2400, 1500);
            shiftrelease(lo_w, 2400, 1500);
        } else if (ls_step == "shiftspringDE") {
            // Halfway between D (2400, 2400) and E (5400, 900), thus on their spring and far from
            // either mass.
            shiftpress(lo_w, 3900, 1650);
            shiftrelease(lo_w, 3900, 1650);
        } else if (ls_step == "clickA") {
            click(lo_w, Qt::LeftButton, 1500, 900);
        } else if (ls_step == "clickempty") {
            click(lo_w, Qt::LeftButton, 6000, 3000);
        } else if (ls_step == "all") {
            QTest::keyClick(lo_w.pb_main, Qt::Key_A, Qt::ControlModifier);
        } else if (ls_step == "esc") {
            QTest::keyClick(lo_w.pb_main, Qt::Key_Escape);
        }
    }
    QCOMPARE(uf_picked(lo_w), picked);
    // Selecting changes nothing in the World and makes no command.
    QCOMPARE(lf_world(), lo_world);
    QCOMPARE(lo_w.io_history->count(), 0);
    // Copy also works on a single selected mass. After "rect,clickA" the set is empty, yet Copy
    // stays enabled because A is selected singly.
    QCOMPARE(lo_w.m_copy->isEnabled(), !picked.isEmpty() || lo_w.is_seltype == "mass");
}

// Opens the pop-up three times, before, during and after a selection, choosing nothing, and
// compares the items recorded each time. The first and third lists must match, so the selection's
// items may not linger.
void tst_w_main_editing::popup_carries_the_commands_with_a_selection() {
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    // Kept to show at the end that the extra items were never left in the menu itself.
    const QList<QAction*> la_own = lo_w.m_action->actions();
    rightclick(6000, 3000, {});
    selectbcd(lo_w);
    rightclick(2400, 1500, {});
    QTest::keyClick(lo_w.pb_main, Qt::Key_Escape);
    rightclick(6000, 3000, {});
    QCOMPARE(io_ask->io_popups.size(), std::size_t{3});
    QStringList lo_first, lo_second, lo_third;
    for (const auto& lo_item : io_ask->io_popups[0].io_items) lo_first << lo_item.is_text;
    for (const auto& lo_item : io_ask->io_popups[1].io_items) lo_second << lo_item.is_text;
    for (const auto& lo_item : io_ask->io_popups[2].io_items) lo_third << lo_item.is_text;
    QCOMPARE(lo_first.size(), la_own.size() - 1); // the menu's own items, its separator left out
    QCOMPARE(lo_third, lo_first);
    QCOMPARE(lo_second.mid(0, lo_first.size()), lo_first);
    QCOMPARE(lo_second.mid(lo_first.size()),
             (QStringList{"Cu&t", "&Copy", "Paste &Here", "Dup&licate", "&Delete",
                          "Mirror Hori&zontally", "Mirror &Vertically", "Ma&ke Muscles",
                          "Make Spri&ngs", "S&et Phase...", "Select &All"}));
    // With the selection's items the pop-up still chooses each by its own letter.
    QSet<QChar> lo_letters;
    for (const QString& ls_text : lo_second) {
        const qsizetype li_at = ls_text.indexOf(QLatin1Char('&'));
        // Each item needs an ampersand with a character after it, otherwise it has no letter to
        // compare.
        QVERIFY(li_at >= 0 && li_at + 1 < ls_text.size());
        QVERIFY2(!lo_letters.contains(ls_text[li_at + 1].toLower()), qPrintable(ls_text));
        lo_letters.insert(ls_text[li_at + 1].toLower());
    }
    QCOMPARE(lo_w.m_action->actions(), la_own);
}

// Mirrors a duplicate and not the original, so the untouched B, C and D can be checked beside it.
// A place x becomes twice the middle less x, and a muscle's phase becomes a full turn less the
// phase.
void tst_w_main_editing::mirror_mirrors_phases() {
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    selectbcd(lo_w);
    lo_w.m_duplicate->trigger();
    lo_w.m_mirrorh->trigger();
    // The copy of B, C, D (" 5", " 6", " 7", offset 300) mirrored about its
    // middle x, 3150: B' from 2700 to 3600, C' from 3600 to 2700, D' to 3600.
    QCOMPARE(lo_w.io_masses->Item(" 5")->id_x, 3600.0);
    QCOMPARE(lo_w.io_masses->Item(" 6")->id_x, 2700.0);
    QCOMPARE(lo_w.io_masses->Item(" 7")->id_x, 3600.0);
    QCOMPARE(lo_w.io_masses->Item(" 7")->id_y, 2700.0);
    // Pi has to be this short value. The fuller one would shift the expected phase by about 9e-8,
    // far beyond the 1e-12 allowed below.
    const double ld_turn = 2 * 3.1415927;
    const auto lo_bc = lo_w.io_springs->Item(" 5");
    const auto lo_bd = lo_w.io_springs->Item(" 6");
    const auto lo_cd = lo_w.io_springs->Item(" 7");
    QVERIFY(lo_bc->uf_ismuscle() && lo_cd->uf_ismuscle() && !lo_bd->uf_ismuscle());
    // A phase of 1.0 becomes 5.2831854 and one of 2.0 becomes 4.2831854.
    QVERIFY(std::fabs(lo_bc->uf_getphase() - (ld_turn - 1.0)) < 1e-12);
    QVERIFY(std::fabs(lo_cd->uf_getphase() - (ld_turn - 2.0)) < 1e-12);
    // A plain spring keeps phase 0 and does not get a full turn.
    QCOMPARE(lo_bd->uf_getphase(), 0.0);
    // Lengths and own K stay: a mirror image keeps every distance.
    QCOMPARE(lo_bc->uf_getK(), 0.35);
    QVERIFY(std::fabs(lo_bc->uf_calclen(false) - 900.0) < 1e-9);
    // The originals are left as they were.
    QCOMPARE(lo_w.io_springs->Item(" 1")->uf_getphase(), 1.0);
    QCOMPARE(lo_w.io_masses->Item(" 1")->id_x, 2400.0);
    // A mirror of the mirror is the copy as it was made.
    lo_w.m_mirrorh->trigger();
    QCOMPARE(lo_w.io_masses->Item(" 5")->id_x, 2700.0);
    // Compared with a tolerance, since subtracting twice from a full turn may not give back
    // exactly 1.0.
    QVERIFY(std::fabs(lo_w.io_springs->Item(" 5")->uf_getphase() - 1.0) < 1e-12);
    // One duplicate and two mirrors.
    QCOMPARE(lo_w.io_history->count(), 3);
}

// While the World runs, pressing on a member of the set takes hold of that one mass, as the single
// selection, and no group move begins. Such a drag leaves nothing to undo.
void tst_w_main_editing::group_drag_while_running_drags_one() {
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    selectbcd(lo_w);
    bool lb_single = false;
    play(lo_w, *io_clock, [&](int ai_steps) {
        if (ai_steps == 1) {
            // Reads B's present place, since it has moved since the run began.
            press(lo_w, Qt::LeftButton, lo_w.io_masses->Item(" 1")->id_x,
                  lo_w.io_masses->Item(" 1")->id_y);
            // Only noted here and verified after the run: the callback must return a bool, and
            // QVERIFY leaves by a bare return.
            lb_single = lo_w.ib_dragging && lo_w.ie_gesture == w_main::ge_gesture::none &&
                        lo_w.is_selname == " 1";
        }
        if (ai_steps == 3) {
            release(lo_w, Qt::LeftButton, 2400, 1500);
        }
        return ai_steps < 4;
    });
    QVERIFY(lb_single);
    QVERIFY(!lo_w.ib_dragging);
    QCOMPARE(lo_w.io_history->count(), 0);
}

void tst_w_main_editing::braced_box_in_ten_actions() {
    // Every click, key and drag counted: two masses from the pop-up menu,
    // the spring between them by a rubber band (which selects it), Ctrl+D
    // for the other two with their spring, and four rubber bands.
    w_main& lo_w = *io_window;
    int li_actions = 0;
    const auto lf_band = [&](double ad_x0, double ad_y0, double ad_x1, double ad_y1) {
        shiftpress(lo_w, ad_x0, ad_y0);
        move(lo_w, ad_x1, ad_y1);
        shiftrelease(lo_w, ad_x1, ad_y1);
        ++li_actions;
    };
    rightclick(1500, 1500, "Add &Mass"); // A
    rightclick(1800, 1200, "Add &Mass"); // B
    // Each mass costs a right click and a choice from the pop-up, so two masses make four actions.
    li_actions += 4;
    lf_band(1500, 1500, 1800, 1200);
    // The band has just selected the new spring, and duplicating a spring brings both its masses
    // along, here 300 right and 300 down.
    QTest::keyClick(lo_w.pb_main, Qt::Key_D, Qt::ControlModifier); // A' (1800, 1800), B' (2100, 1500)
    ++li_actions;
    // The four bands join A to A', B to B', A to B' and B to A', which with the two springs
    // already there makes six.
    lf_band(1500, 1500, 1800, 1800);
    lf_band(1800, 1200, 2100, 1500);
    lf_band(1500, 1500, 2100, 1500);
    lf_band(1800, 1200, 1800, 1800);
    QCOMPARE(li_actions, 10);
    QCOMPARE(lo_w.io_masses->Count(), 4);
    QCOMPARE(lo_w.io_springs->Count(), 6);
    // Every pair of the four masses is joined once.
    QSet<QString> lo_pairs;
    for (const auto& lo_spring : lo_w.io_springs->NewEnum()) {
        std::string ls_m1, ls_m2;
        lo_spring->uf_getmasses(ls_m1, ls_m2);
        // The keys are put in order first, because a spring's two masses depend on which way the
        // band was drawn. A pair joined twice would appear once in the set and bring its size
        // below 6.
        lo_pairs.insert(QString::fromStdString(std::min(ls_m1, ls_m2) + "-" + std::max(ls_m1, ls_m2)));
    }
    QCOMPARE(lo_pairs.size(), 6);
}

// Checks two ways of breaking off a group move with the button still down. Esc drops the move
// without a trace and clears the set; Ctrl+Z turns the move so far into a command and undoes it.
void tst_w_main_editing::esc_gives_up_a_group_move() {
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    selectbcd(lo_w);
    QStringList lo_before = uf_image(lo_w);
    // Esc clears the selection as well, so the picked lines would differ and are left out on both
    // sides.
    lo_before.removeIf([](const QString& as_line) { return as_line.startsWith("picked"); });
    press(lo_w, Qt::LeftButton, 2400, 1500);
    move(lo_w, 2700, 1800);
    // The masses follow the pointer during the drag, so Esc really has something to put back.
    QCOMPARE(lo_w.io_masses->Item(" 1")->id_x, 2700.0);
    QTest::keyClick(lo_w.pb_main, Qt::Key_Escape);
    // The button is still held after Esc: further moves and the release must no longer move
    // anything.
    move(lo_w, 3000, 2100);
    release(lo_w, Qt::LeftButton, 3000, 2100);
    QStringList lo_after = uf_image(lo_w);
    lo_after.removeIf([](const QString& as_line) { return as_line.startsWith("picked"); });
    QCOMPARE(lo_after, lo_before);
    QVERIFY(lo_w.io_picked.uf_empty());
    QCOMPARE(lo_w.io_history->count(), 0);

    // Ctrl+Z in the middle of a move: the move so far is one change, and
    // that is what goes.
    selectbcd(lo_w);
    // A finished move of 150 each way comes first, to show that Ctrl+Z then takes back only the
    // unfinished one.
    drag(lo_w, 2400, 1500, 2550, 1650);
    QStringList lo_moved = uf_image(lo_w);
    press(lo_w, Qt::LeftButton, 2550, 1650);
    move(lo_w, 2700, 1800);
    QVERIFY(lo_w.m_undo->isEnabled());
    QTest::keyClick(lo_w.pb_main, Qt::Key_Z, Qt::ControlModifier);
    move(lo_w, 3000, 2100);
    release(lo_w, Qt::LeftButton, 3000, 2100);
    QCOMPARE(uf_image(lo_w), lo_moved);
    // The stack also counts undone commands: the finished move, and the broken-off one now waiting
    // for redo.
    QCOMPARE(lo_w.io_history->count(), 2);
    QCOMPARE(lo_w.m_redo->text(), QStringLiteral("&Redo Move Selection"));
}

void tst_w_main_editing::two_legs_mirrored_into_four_in_five_actions() {
    // A body P-Q with a leg each (muscles to the feet), selected.
    w_main& lo_w = *io_window;
    const auto lo_p = lo_w.AddMass(1500, 1500, false, {});
    const auto lo_q = lo_w.AddMass(2100, 1500, false, {});
    const auto lo_f1 = lo_w.AddMass(1200, 2100, false, {});
    const auto lo_f2 = lo_w.AddMass(2400, 2100, false, {});
    lo_w.AddSpring(lo_p, lo_q);
    // A phase other than 0 on each leg, and a different one, lets the mirrored phases be told
    // apart at the end.
    lo_w.AddSpring(lo_p, lo_f1)->uf_setphase(1.0, true);
    lo_w.AddSpring(lo_q, lo_f2)->uf_setphase(2.0, true);
    // Starts on empty canvas and so draws a rectangle around everything: four masses and three
    // springs.
    drag(lo_w, 900, 1200, 2700, 2400);
    QCOMPARE(uf_picked(lo_w).size(), 7);
    // Ctrl+C; Ctrl+V with the pointer where the copy goes; Edit > Mirror
    // Horizontally (two clicks); a rubber band from Q to its mirror image.
    int li_actions = 0;
    QTest::keyClick(lo_w.pb_main, Qt::Key_C, Qt::ControlModifier);
    // The selection's centre is (1800, 1800), so the copy lands 1500 to the right, centred on x
    // 3300.
    QCursor::setPos(lo_w.pb_main->mapToGlobal(uf_pixel(3300, 1800)));
    QTest::keyClick(lo_w.pb_main, Qt::Key_V, Qt::ControlModifier);
    li_actions += 2;
    // Works on the copy because the paste has left it selected. Q' goes from 3600 to 3000 and the
    // foot under P' from 2700 to 3900.
    lo_w.m_mirrorh->trigger();
    li_actions += 2;
    shiftpress(lo_w, 2100, 1500);
    move(lo_w, 3000, 1500);
    shiftrelease(lo_w, 3000, 1500);
    ++li_actions;
    QCOMPARE(li_actions, 5);
    QCOMPARE(lo_w.io_masses->Count(), 8);
    QCOMPARE(lo_w.io_springs->Count(), 7);
    // The copy stands mirrored beside the original, joined Q to Q'; its
    // muscles swing with mirrored phases.
    QCOMPARE(lo_w.io_masses->Item(" 5")->id_x, 3000.0); // Q'
    QCOMPARE(lo_w.io_masses->Item(" 6")->id_x, 3900.0); // the foot under P'
    std::string ls_m1, ls_m2;
    lo_w.io_springs->Item(" 6")->uf_getmasses(ls_m1, ls_m2);
    // The mass where the band was let go comes first: Q' is " 5" and Q is " 1".
    QCOMPARE(ls_m1 + ls_m2, std::string(" 5 1"));
    QVERIFY(std::fabs(lo_w.io_springs->Item(" 4")->uf_getphase() - (2 * 3.1415927 - 1.0)) < 1e-12);
    QVERIFY(std::fabs(lo_w.io_springs->Item(" 5")->uf_getphase() - (2 * 3.1415927 - 2.0)) < 1e-12);
}

QTEST_MAIN(tst_w_main_editing)
#include "tst_w_main_editing.moc"
