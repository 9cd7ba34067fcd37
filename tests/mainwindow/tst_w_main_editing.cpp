// The editing gestures and the commands on a selection, driven through the
// canvas, the keys, the menus and the pop-up menu: each one, its undo and
// its redo compared with the whole World; the rubber band's releases; the
// clipboard's World files and bad clipboard text; mirrored phases; the grid
// and Show Muscles, and that with them off the window works as before.
#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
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
#include "worldimage.h"

using namespace flumo;
using namespace flumo::testinput;
using namespace flumo::testplay;
using namespace flumo::testimage;

namespace {

// A fixed " 0" (1500, 900), B " 1" (2400, 1500), C " 2" (3300, 1500), D " 3"
// (2400, 2400), E " 4" (5400, 900); springs A-B " 0" (base length 1234.5),
// B-C " 1" (a muscle, phase 1, own K 0.35), B-D " 2", C-D " 3" (a muscle,
// phase 2), D-E " 4". Nothing selected.
void buildworld(w_main& ao_window) {
    const auto lo_a = ao_window.AddMass(1500, 900, true, {});
    const auto lo_b = ao_window.AddMass(2400, 1500, false, {});
    const auto lo_c = ao_window.AddMass(3300, 1500, false, {});
    const auto lo_d = ao_window.AddMass(2400, 2400, false, {});
    const auto lo_e = ao_window.AddMass(5400, 900, false, {});
    ao_window.AddSpring(lo_a, lo_b)->uf_setstartlength(1234.5);
    const auto lo_bc = ao_window.AddSpring(lo_b, lo_c);
    lo_bc->uf_setphase(1.0, true);
    lo_bc->uf_setK(0.35);
    lo_bc->uf_setfixedK(true);
    ao_window.AddSpring(lo_b, lo_d);
    ao_window.AddSpring(lo_c, lo_d)->uf_setphase(2.0, true);
    ao_window.AddSpring(lo_d, lo_e);
    ao_window.SelectAt(6000, 3000);
}

void shiftpress(w_main& ao_window, double ad_x, double ad_y) {
    QTest::mousePress(ao_window.pb_main, Qt::LeftButton, Qt::ShiftModifier, uf_pixel(ad_x, ad_y));
}

void shiftrelease(w_main& ao_window, double ad_x, double ad_y) {
    QTest::mouseRelease(ao_window.pb_main, Qt::LeftButton, Qt::ShiftModifier, uf_pixel(ad_x, ad_y));
}

void drag(w_main& ao_window, double ad_x0, double ad_y0, double ad_x1, double ad_y1) {
    press(ao_window, Qt::LeftButton, ad_x0, ad_y0);
    move(ao_window, (ad_x0 + ad_x1) / 2, (ad_y0 + ad_y1) / 2);
    move(ao_window, ad_x1, ad_y1);
    release(ao_window, Qt::LeftButton, ad_x1, ad_y1);
}

// B, C and D with the springs among them: a rectangle from empty canvas.
void selectbcd(w_main& ao_window) { drag(ao_window, 2100, 1200, 3600, 2700); }

QStringList uf_picked(const w_main& ao_window) {
    QStringList lo_names;
    for (const auto& lo_mass : ao_window.io_picked.uf_masses(*ao_window.io_masses)) {
        lo_names << "m" + QString::fromStdString(lo_mass->Name()).trimmed();
    }
    for (const auto& lo_spring : ao_window.io_picked.uf_springs(*ao_window.io_springs)) {
        lo_names << "s" + QString::fromStdString(lo_spring->Name()).trimmed();
    }
    return lo_names;
}

// The pointer somewhere no window is.
void pointeraway() { QCursor::setPos(QPoint(-5000, -5000)); }

} // namespace

class tst_w_main_editing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { settwipsperpixel(15, 15); }
    void init();
    void cleanup();

    void command_undo_redo_data();
    void command_undo_redo();
    void band_release_data();
    void band_release();
    void selections_data();
    void selections();
    void popup_carries_the_commands_with_a_selection();
    void clipboard_holds_a_world_file();
    void paste_of_text_from_an_editor();
    void paste_of_bad_clipboard_refused_data();
    void paste_of_bad_clipboard_refused();
    void mirror_mirrors_phases();
    void group_drag_while_running_drags_one();
    void grid_snaps_new_moved_and_pasted();
    void grid_and_views_off_change_nothing();
    void show_muscles_on_screen_and_in_exports();

private:
    void rightclick(double ad_x, double ad_y, const QString& as_choice,
                    const std::function<void()>& ao_before = {});

    std::unique_ptr<uo_testask> io_ask;
    std::unique_ptr<uo_testclock> io_clock;
    std::unique_ptr<w_main> io_window;
};

void tst_w_main_editing::init() {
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
    QGuiApplication::clipboard()->clear();
    pointeraway();
}

void tst_w_main_editing::cleanup() {
    io_window.reset();
    setclock(nullptr);
    io_clock.reset();
    setask(nullptr);
    io_ask.reset();
}

void tst_w_main_editing::rightclick(double ad_x, double ad_y, const QString& as_choice,
                                    const std::function<void()>& ao_before) {
    io_ask->io_onpopup.push_back([=](QMenu* ao_menu) {
        if (ao_before) {
            ao_before();
        }
        for (QAction* lo_item : ao_menu->actions()) {
            if (lo_item->text() == as_choice && lo_item->isEnabled()) {
                lo_item->trigger();
                return;
            }
        }
    });
    click(*io_window, Qt::RightButton, ad_x, ad_y);
}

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
    QTest::newRow("Mirror Horizontally") << "mirrorh" << "Mirror Horizontally";
    QTest::newRow("Mirror Vertically") << "mirrorv" << "Mirror Vertically";
    QTest::newRow("Make Springs") << "makesprings" << "Make Springs";
    QTest::newRow("Make Muscles") << "makemuscles" << "Make Muscles";
    QTest::newRow("Set Phase...") << "setphase" << "Set Phase";
}

void tst_w_main_editing::command_undo_redo() {
    QFETCH(QString, command);
    QFETCH(QString, name);
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    QStringList lo_before = uf_image(lo_w);
    const auto lf_before = [&] { lo_before = uf_image(lo_w); };
    if (command == "band") {
        shiftpress(lo_w, 1500, 900);
        move(lo_w, 2000, 1200);
        move(lo_w, 3300, 1500);
        QCOMPARE(lo_w.is_bandover, std::string(" 2"));
        shiftrelease(lo_w, 3300, 1500);
    } else if (command == "move") {
        selectbcd(lo_w);
        lf_before();
        drag(lo_w, 2400, 1500, 2700, 1800);
    } else if (command == "deletekey") {
        selectbcd(lo_w);
        lf_before();
        QTest::keyClick(lo_w.pb_main, Qt::Key_Delete);
    } else if (command == "deletesingle") {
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
    } else if (command == "pastehere" || command == "pastepointer" || command == "pastebeside") {
        selectbcd(lo_w);
        QTest::keyClick(lo_w.pb_main, Qt::Key_C, Qt::ControlModifier);
        lf_before();
        if (command == "pastehere") {
            rightclick(4500, 2700, "&Paste");
        } else if (command == "pastepointer") {
            QCursor::setPos(lo_w.pb_main->mapToGlobal(uf_pixel(4500, 2700)));
            QTest::keyClick(lo_w.pb_main, Qt::Key_V, Qt::ControlModifier);
        } else {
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
    QVERIFY(lo_after != lo_before);
    QCOMPARE(lo_w.io_history->count(), 1);
    QCOMPARE(lo_w.m_undo->text(), "&Undo " + name);
    QVERIFY(io_ask->io_messages.empty());
    if (command.startsWith("paste") || command == "duplicate") {
        // The copy of B, C, D (box centre 2850, 1950) is the new selection,
        // centred at the point, or one grid step off the original.
        const auto lo_new = lo_w.io_picked.uf_masses(*lo_w.io_masses);
        QCOMPARE(lo_new.size(), std::size_t{3});
        QCOMPARE(lo_new[0]->Name(), std::string(" 5"));
        const bool lb_at = command == "pastehere" || command == "pastepointer";
        QCOMPARE(lo_new[0]->id_x, lb_at ? 2400.0 + 1650 : 2700.0);
        QCOMPARE(lo_new[0]->id_y, lb_at ? 1500.0 + 750 : 1800.0);
        QCOMPARE(lo_w.io_picked.uf_springcount(), std::size_t{3});
        QCOMPARE(lo_w.is_seltype, std::string());
    }

    for (int li_round = 0; li_round < 2; ++li_round) {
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

void tst_w_main_editing::band_release_data() {
    QTest::addColumn<double>("x"); // where the band from B is let go
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("springs"); // springs afterwards
    QTest::addColumn<QStringList>("picked");
    QTest::newRow("over empty canvas") << 4200.0 << 2700.0 << false << 5 << QStringList{};
    QTest::newRow("over the start mass") << 2400.0 << 1500.0 << false << 5 << QStringList{"m1"};
    QTest::newRow("over another mass") << 5400.0 << 900.0 << false << 6 << QStringList{};
    QTest::newRow("over another mass, running") << 5400.0 << 900.0 << true << 6 << QStringList{};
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
    const QStringList lo_before = uf_image(lo_w);
    const auto lf_band = [&] {
        shiftpress(lo_w, 2400, 1500);
        move(lo_w, (2400 + x) / 2, (1500 + y) / 2);
        move(lo_w, x, y);
        QCOMPARE(lo_w.ie_gesture, w_main::ge_gesture::band);
        shiftrelease(lo_w, x, y);
    };
    if (running) {
        io_window->io_masses->Item(" 4")->id_y = 900;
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
    QCOMPARE(lo_w.io_history->count(), springs == 6 ? 1 : 0);
    if (springs == 6) {
        // As "Add &Spring" makes it: the mass let go over first, relaxed.
        std::string ls_m1, ls_m2;
        const auto lo_spring = lo_w.io_springs->Item(" 5");
        lo_spring->uf_getmasses(ls_m1, ls_m2);
        QCOMPARE(ls_m1, std::string(" 4"));
        QCOMPARE(ls_m2, std::string(" 1"));
        QVERIFY(!lo_spring->uf_ismuscle());
        QCOMPARE(lo_spring->uf_getK(), lo_w.id_k);
    } else {
        QCOMPARE(uf_image(lo_w).mid(0, 20), lo_before.mid(0, 20)); // masses and springs alike
    }
    // The band never touched the single selection.
    QCOMPARE(lo_w.is_seltype, std::string());
}

void tst_w_main_editing::selections_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("picked");
    QTest::newRow("rectangle") << "rect" << QStringList{"m1", "m2", "m3", "s1", "s2", "s3"};
    QTest::newRow("Shift rectangle adds") << "rect,shiftrectE"
                                          << QStringList{"m1", "m2", "m3", "m4", "s1", "s2", "s3", "s4"};
    QTest::newRow("rectangle replaces") << "rect,rectE" << QStringList{"m4"};
    QTest::newRow("Shift+click out a mass") << "rect,shiftB" << QStringList{"m2", "m3", "s1", "s2", "s3"};
    QTest::newRow("Shift+click in a spring") << "shiftspringDE" << QStringList{"s4"};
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
                shiftpress(lo_w, 5000, 600);
                move(lo_w, 5700, 1200);
                shiftrelease(lo_w, 5700, 1200);
            } else {
                drag(lo_w, 5000, 600, 5700, 1200);
            }
        } else if (ls_step == "shiftB") {
            shiftpress(lo_w, 2400, 1500);
            shiftrelease(lo_w, 2400, 1500);
        } else if (ls_step == "shiftspringDE") {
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
    QCOMPARE(lo_w.m_copy->isEnabled(), !picked.isEmpty() || lo_w.is_seltype == "mass");
}

void tst_w_main_editing::popup_carries_the_commands_with_a_selection() {
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    const QList<QAction*> la_part = lo_w.m_action->actions();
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
    QCOMPARE(lo_first.size(), la_part.size() - 1); // the Part's items, its separator left out
    QCOMPARE(lo_third, lo_first);
    QCOMPARE(lo_second.mid(0, lo_first.size()), lo_first);
    QCOMPARE(lo_second.mid(lo_first.size()),
             (QStringList{"Cu&t", "&Copy", "&Paste", "D&uplicate", "&Delete", "Mirror &Horizontally",
                          "Mirror &Vertically", "Make &Muscles", "Make &Springs", "Set P&hase...",
                          "Select &All"}));
    QCOMPARE(lo_w.m_action->actions(), la_part);
}

void tst_w_main_editing::clipboard_holds_a_world_file() {
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    click(lo_w, Qt::LeftButton, 3900, 1650); // spring D-E: copied with both its masses
    QTest::keyClick(lo_w.pb_main, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* lo_data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(lo_data);
    const QByteArray lo_world = lo_data->data("application/x-flumo-world");
    QCOMPARE(lo_world, QByteArray("\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n"
                                  "\"mass\"\r\n\" 3\",2400,2400,0,0,#FALSE#\r\n"
                                  "\"mass\"\r\n\" 4\",5400,900,0,0,#FALSE#\r\n"
                                  "\"spring\"\r\n\" 4\",\" 3\",\" 4\",3354.10196624968,#FALSE#,0\r\n"
                                  "\"...\"\r\n"));
    QCOMPARE(lo_data->text().toLatin1(), lo_world);
    QCOMPARE(lo_w.io_history->count(), 0);
}

void tst_w_main_editing::paste_of_text_from_an_editor() {
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    // Written by hand: keys that are no numbers, a muscle; only the records count.
    QGuiApplication::clipboard()->setText(
        "\"Some title\"\r\n.4,2,0,.5,.3,1,1,0,0\r\n#FALSE#,#TRUE#,#FALSE#\r\n"
        "\"mass\"\r\n\"left\",100,100,0,0,#TRUE#\r\n\"mass\"\r\n\"right\",700,100,1,0,#FALSE#\r\n"
        "\"spring\"\r\n\"x\",\"left\",\"right\",650,#TRUE#,1.5\r\n\"...\"\r\n");
    rightclick(4500, 2700, {});
    lo_w.m_paste->trigger(); // the pointer is away: beside where the text put them
    QVERIFY(io_ask->io_messages.empty());
    QCOMPARE(lo_w.io_masses->Count(), 7);
    const auto lo_left = lo_w.io_masses->Item(" 5");
    const auto lo_right = lo_w.io_masses->Item(" 6");
    QVERIFY(lo_left && lo_right);
    QCOMPARE(lo_left->id_x, 100.0 + 300);
    QCOMPARE(lo_right->id_y, 100.0 + 300);
    QVERIFY(lo_left->uf_isfixed());
    QCOMPARE(lo_right->id_velX, 1.0);
    const auto lo_spring = lo_w.io_springs->Item(" 5");
    QVERIFY(lo_spring->uf_ismuscle());
    QCOMPARE(lo_spring->uf_getphase(), 1.5);
    QCOMPARE(lo_spring->uf_getstartlength(), 650.0);
    // The World's own settings stay.
    QCOMPARE(lo_w.id_k, 0.2);
    QVERIFY(!lo_w.m_autoreverse->isChecked() == false);
    QCOMPARE(uf_picked(lo_w), (QStringList{"m5", "m6", "s5"}));
}

void tst_w_main_editing::paste_of_bad_clipboard_refused_data() {
    QTest::addColumn<QByteArray>("mime"); // empty: plain text only
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty clipboard") << QByteArray() << QString() << "The clipboard holds no Flumo! World.";
    QTest::newRow("prose") << QByteArray() << "Hello, World"
                           << "The clipboard does not hold a Flumo! World.";
    QTest::newRow("a World without masses")
        << QByteArray() << "\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n\"...\"\r\n"
        << "The World on the clipboard holds no mass.";
    QTest::newRow("World type, broken record")
        << QByteArray("\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n"
                      "\"mass\"\r\n\" 0\",1,2,0,0,#FALSE#\r\n\"spring\"\r\n\" 0\",\" 0\",\" 9\",5,#FALSE#,0\r\n")
        << "never read" << "The World on the clipboard cannot be pasted: ";
}

void tst_w_main_editing::paste_of_bad_clipboard_refused() {
    QFETCH(QByteArray, mime);
    QFETCH(QString, text);
    QFETCH(QString, message);
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    if (!mime.isEmpty()) {
        auto* lo_data = new QMimeData;
        lo_data->setData("application/x-flumo-world", mime);
        lo_data->setText(text);
        QGuiApplication::clipboard()->setMimeData(lo_data);
    } else if (!text.isNull()) {
        QGuiApplication::clipboard()->setText(text);
    }
    lo_w.ib_saved = true;
    const QStringList lo_before = uf_image(lo_w);
    QTest::keyClick(lo_w.pb_main, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(io_ask->io_messages.size(), std::size_t{1});
    QVERIFY2(io_ask->io_messages[0].is_text.startsWith(message),
             qPrintable(io_ask->io_messages[0].is_text));
    QCOMPARE(io_ask->io_messages[0].is_title, QStringLiteral("Flumo! Error"));
    QCOMPARE(uf_image(lo_w), lo_before);
    QCOMPARE(lo_w.io_history->count(), 0);
    QVERIFY(lo_w.ib_saved);
}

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
    const double ld_turn = 2 * 3.1415927;
    const auto lo_bc = lo_w.io_springs->Item(" 5");
    const auto lo_bd = lo_w.io_springs->Item(" 6");
    const auto lo_cd = lo_w.io_springs->Item(" 7");
    QVERIFY(lo_bc->uf_ismuscle() && lo_cd->uf_ismuscle() && !lo_bd->uf_ismuscle());
    QVERIFY(std::fabs(lo_bc->uf_getphase() - (ld_turn - 1.0)) < 1e-12);
    QVERIFY(std::fabs(lo_cd->uf_getphase() - (ld_turn - 2.0)) < 1e-12);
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
    QVERIFY(std::fabs(lo_w.io_springs->Item(" 5")->uf_getphase() - 1.0) < 1e-12);
    QCOMPARE(lo_w.io_history->count(), 3);
}

void tst_w_main_editing::group_drag_while_running_drags_one() {
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    selectbcd(lo_w);
    bool lb_single = false;
    play(lo_w, *io_clock, [&](int ai_steps) {
        if (ai_steps == 1) {
            press(lo_w, Qt::LeftButton, lo_w.io_masses->Item(" 1")->id_x,
                  lo_w.io_masses->Item(" 1")->id_y);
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

void tst_w_main_editing::grid_snaps_new_moved_and_pasted() {
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    lo_w.m_snapgrid->trigger();
    QVERIFY(lo_w.io_grid.ib_snap);
    QCOMPARE(lo_w.io_grid.ii_spacing, 300);
    rightclick(4470, 2820, "Add &Mass");
    const auto lo_new = lo_w.io_masses->Item(" 5");
    QCOMPARE(lo_new->id_x, 4500.0);
    QCOMPARE(lo_new->id_y, 2700.0);
    // A single mass dragged while paused.
    drag(lo_w, 5400, 900, 5160, 1380);
    QCOMPARE(lo_w.io_masses->Item(" 4")->id_x, 5100.0);
    QCOMPARE(lo_w.io_masses->Item(" 4")->id_y, 1500.0);
    // A selection dragged: the held mass on the grid, the rest around it.
    drag(lo_w, 2100, 1200, 3600, 2700);
    drag(lo_w, 2400, 1500, 2560, 1610);
    QCOMPARE(lo_w.io_masses->Item(" 1")->id_x, 2700.0);
    QCOMPARE(lo_w.io_masses->Item(" 1")->id_y, 1500.0);
    QCOMPARE(lo_w.io_masses->Item(" 2")->id_x, 3600.0);
    // Pasted at a point off the grid: its first mass lands on a grid point.
    QTest::keyClick(lo_w.pb_main, Qt::Key_C, Qt::ControlModifier);
    rightclick(4170, 2530, "&Paste");
    const auto lo_first = lo_w.io_masses->Item(" 6");
    QVERIFY(lo_first);
    QCOMPARE(std::fmod(lo_first->id_x, 300.0), 0.0);
    QCOMPARE(std::fmod(lo_first->id_y, 300.0), 0.0);
    QCOMPARE(lo_w.io_masses->Item(" 7")->id_x - lo_first->id_x, 900.0);
}

void tst_w_main_editing::grid_and_views_off_change_nothing() {
    // The same edits in a window that never saw the new items, and in one
    // that had grid, Show Grid and Show Muscles on and then off again.
    const auto lf_edits = [this](w_main& ao_w) {
        buildworld(ao_w);
        io_ask->choose("Add &Mass");
        click(ao_w, Qt::RightButton, 4470, 2820);
        drag(ao_w, 5400, 900, 5160, 1387);
        click(ao_w, Qt::LeftButton, 1500, 900);
        io_ask->choose("Add &Spring");
        click(ao_w, Qt::RightButton, 2400, 2400);
        QTest::keyClick(ao_w.pb_main, Qt::Key_Delete);
        return uf_image(ao_w);
    };
    const QStringList lo_plain = lf_edits(*io_window);
    io_window = std::make_unique<w_main>();
    io_window->show();
    QApplication::setActiveWindow(io_window.get());
    QVERIFY(QTest::qWaitForWindowActive(io_window.get()));
    io_window->pb_main->setFocus();
    for (QAction* lo_item : {io_window->m_snapgrid, io_window->m_showgrid, io_window->m_showmusclesitem}) {
        lo_item->trigger();
        QVERIFY(lo_item->isChecked());
    }
    for (QAction* lo_item : {io_window->m_snapgrid, io_window->m_showgrid, io_window->m_showmusclesitem}) {
        lo_item->trigger();
    }
    QCOMPARE(lf_edits(*io_window), lo_plain);
}

void tst_w_main_editing::show_muscles_on_screen_and_in_exports() {
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    click(lo_w, Qt::LeftButton, 2850, 1500); // the muscle B-C selected: red stays red
    const QStringList lo_default = uf_image(lo_w);
    lo_w.m_showmusclesitem->trigger();
    const uo_canvas& lo_canvas = lo_w.io_canvas;
    const auto lf_line = [&](const char* as_key) {
        return lo_canvas.uf_line(lo_w.io_springs->Item(as_key)->uf_line()).io_colour;
    };
    const auto lf_fill = [&](const char* as_key) {
        return lo_canvas.uf_circle(lo_w.io_masses->Item(as_key)->uf_shape()).io_fill;
    };
    QCOMPARE(lf_line(" 1"), gc_red);
    QCOMPARE(lf_line(" 3"), (uo_rgb{150, 0, 200}));
    QCOMPARE(lf_line(" 2"), gc_black);
    QCOMPARE(lf_fill(" 0"), gc_white);
    QCOMPARE(lf_fill(" 1"), gc_black);
    // The selection moves on: the muscle it leaves keeps its own colour.
    click(lo_w, Qt::LeftButton, 1500, 900);
    QCOMPARE(lf_line(" 1"), (uo_rgb{150, 0, 200}));
    QCOMPARE(lf_fill(" 0"), gc_red);
    click(lo_w, Qt::LeftButton, 6000, 3000);
    QCOMPARE(lf_fill(" 0"), gc_white);
    // A World read from a file is shown the same way by the next paint.
    QTemporaryDir lo_dir;
    const QString ls_path = lo_dir.filePath("legs.flm");
    lo_w.SaveWorld(ls_path.toStdString());
    lo_w.ClearWorld(false);
    lo_w.LoadWorld(ls_path.toStdString());
    lo_w.pb_main->repaint();
    QCOMPARE(lf_line(" 1"), (uo_rgb{150, 0, 200}));
    // The picture exported shows the muscle's colour halfway along B-C.
    const QString ls_picture = lo_dir.filePath("legs.png");
    QString ls_error;
    QVERIFY(lo_w.uf_exportpicture(ls_picture, ls_error));
    const QImage lo_png(ls_picture);
    QCOMPARE(lo_png.pixelColor(uf_pixel(2850, 1500)), QColor(150, 0, 200));
    // Off: the masses' and springs' own colours again.
    lo_w.m_showmusclesitem->trigger();
    QCOMPARE(lf_line(" 1"), gc_black);
    QCOMPARE(lf_fill(" 0"), lo_w.is_selname == " 0" ? gc_red : gc_grey);
    (void)lo_default;
}

QTEST_MAIN(tst_w_main_editing)
#include "tst_w_main_editing.moc"
