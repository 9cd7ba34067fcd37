// The main window's controls, menus, settings, InitWorld and ClearWorld, the
// slider handlers, the World-menu toggles, the window states, the enabled
// states and the Help menu.

#include <QAction>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "controls/uc_scroll.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmHelp.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_testask.h"
#include "platform/twips.h"

using namespace flumo;

namespace {

// Checks a w_main from outside, through its public fields, its menu actions and real mouse and key
// events, against tables of expected texts, positions and states. Each test function and each of
// its data rows runs on a window of its own, built just before it and destroyed just after, so
// changes to a World never carry over. Many tests set ib_saved to true by hand and expect it to be
// false afterwards, which shows that the step in between marked the World as changed. A running
// loop is only stood in for, by ib_running and setloopcontrols(); no test here plays one. Menus,
// actions and controls in the tables are found by object name, so renaming one in the window
// breaks its row.
QStringList uf_items(const QMenu* ao_menu) {
    QStringList lo_items;
    for (const QAction* lo_item : ao_menu->actions()) {
        // A separator has no text worth comparing, so it becomes "-" and the expected lists can
        // show where the groups of a menu divide.
        lo_items << (lo_item->isSeparator() ? QStringLiteral("-") : lo_item->text());
    }
    return lo_items;
}

QString uf_text(const QLabel* ao_label) { return ao_label->text(); }

} // namespace

// QtTest runs the private slots in the order they are declared, and a slot named like another plus
// _data supplies its rows. A new test must be declared here as well as defined below.
class tst_w_main : public QObject {
    Q_OBJECT

private slots:
    // Runs once, ahead of the first init(), so that every window is built at 15 twips per pixel.
    // The expected pixel sizes below depend on that ratio.
    void initTestCase() { settwipsperpixel(15, 15); }
    // Runs before every data row as well as before every plain test, so a row can count on the
    // startup values.
    void init() { io_window = std::make_unique<w_main>(); }
    void cleanup() {
        io_window.reset();
        // The scripted ask is global, unlike the window, so it has to be taken out here or it
        // would reach into the next test.
        setask(nullptr);
    }

    void startup();
    void window();
    void menus_data();
    void menus();
    void menuitems_data();
    void menuitems();
    void controls_data();
    void controls();
    void sliders_data();
    void sliders();
    void sliderhandlers_data();
    void sliderhandlers();
    void kreachessprings();
    void shownagain();
    void toggles_data();
    void toggles();
    void togglesresetbynew();
    void clearworld();
    void clearworldunload();
    void enabledstates_data();
    void enabledstates();
    void escapepressespause();
    void filemenushortcuts();
    void windowstates();
    void help_data();
    void help();
    void about();
    void closebutton();

private:
    // The window is built hidden; tests that need show events, layout or keys call this first. A
    // failing QVERIFY leaves only this helper, not the test that called it, but the test is still
    // recorded as failed.
    void showwindow() {
        io_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(io_window.get()));
    }
    std::unique_ptr<w_main> io_window;
};

// Pins the state of a window nobody has touched. The sliders count in thousandths of their
// setting: 1000 stands for gravity 1.0, 100 for drag 0.1, 200 for K 0.2 and 250 for the drive
// 0.25.
void tst_w_main::startup() {
    w_main& lo_w = *io_window;
    QCOMPARE(uf_text(lo_w.label_gravity), QStringLiteral("1.00"));
    QCOMPARE(uf_text(lo_w.Label_drag), QStringLiteral("0.10"));
    QCOMPARE(uf_text(lo_w.Label_k), QStringLiteral("0.20"));
    QCOMPARE(uf_text(lo_w.Label_amp), QStringLiteral("0.25"));
    QCOMPARE(lo_w.scroll_gravity->Value(), 1000);
    QCOMPARE(lo_w.scroll_drag->Value(), 100);
    QCOMPARE(lo_w.scroll_k->Value(), 200);
    QCOMPARE(lo_w.scroll_amp->Value(), 250);
    QCOMPARE(lo_w.id_gravity, 1.0);
    QCOMPARE(lo_w.id_drag, 0.1);
    QCOMPARE(lo_w.id_k, 0.2);
    QCOMPARE(lo_w.id_amp, 0.25);
    QCOMPARE(lo_w.ii_gravity, 1);
    QCOMPARE(lo_w.ii_direction, 1);
    QCOMPARE(lo_w.id_phase, 0.0);
    QCOMPARE(lo_w.ii_lastwall, 0);
    QVERIFY(lo_w.ib_autoreverse);
    QVERIFY(lo_w.m_gravityactsdown->isChecked());
    QVERIFY(lo_w.m_autoreverse->isChecked());
    // A new window counts as changed from the start, even though its World is empty.
    QVERIFY(!lo_w.ib_saved);
    QVERIFY(!lo_w.ib_running);
    QVERIFY(!lo_w.ib_stop);
    QVERIFY(!lo_w.ib_dragging);
    QVERIFY(!lo_w.ib_fullscreen);
    // The pointer is tested before the count: the collections must exist from the start, since
    // masses and springs are added straight through them.
    QVERIFY(lo_w.io_masses && lo_w.io_masses->Count() == 0);
    QVERIFY(lo_w.io_springs && lo_w.io_springs->Count() == 0);
    QVERIFY(lo_w.is_filename.empty());
    QCOMPARE(lo_w.pb_main->uf_canvas(), &lo_w.io_canvas);

    QVERIFY(lo_w.m_file->isEnabled());
    // With no mass there is nothing to save or play, so only the File menu and Close are open. The
    // row "start" of enabledstates() expects the same.
    QVERIFY(!lo_w.m_save->isEnabled());
    QVERIFY(!lo_w.m_play->isEnabled());
    QVERIFY(!lo_w.m_pause->isEnabled());
    QVERIFY(!lo_w.cb_animate->isEnabled());
    QVERIFY(!lo_w.cb_cancel->isEnabled());
    QVERIFY(lo_w.cb_close->isEnabled());

    // Showing the window raises every slider's ValueChanged once more: the
    // same values, and the World counts as changed.
    lo_w.ib_saved = true;
    showwindow();
    QVERIFY(!lo_w.ib_saved);
    QCOMPARE(uf_text(lo_w.label_gravity), QStringLiteral("1.00"));
    QCOMPARE(lo_w.id_k, 0.2);
}

// Checks the frame, the menu bar and the first position. The flags and titles hold on the hidden
// window; the size and place are read only after it has been shown.
void tst_w_main::window() {
    w_main& lo_w = *io_window;
    QCOMPARE(lo_w.windowTitle(), QStringLiteral("Flumo!"));
    QVERIFY(!lo_w.windowIcon().isNull());
    const Qt::WindowFlags le_flags = lo_w.windowFlags();
    QVERIFY(le_flags.testFlag(Qt::Window));
    QVERIFY(le_flags.testFlag(Qt::WindowTitleHint));
    // CustomizeWindowHint turns off the title bar buttons Qt would add by default, so the four
    // hints below stay off unless the window asks for them itself.
    QVERIFY(le_flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!le_flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!le_flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!le_flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!le_flags.testFlag(Qt::WindowCloseButtonHint));

    // The pop-up menu "Action" is not on the menu bar.
    QStringList lo_bar;
    for (const QAction* lo_top : lo_w.menuBar()->actions()) {
        lo_bar << lo_top->text();
    }
    // The Edit menu (undo and redo) stands between File and World.
    QCOMPARE(lo_bar, (QStringList{"&File", "&Edit", "&World", "&View", "&Help"}));
    QCOMPARE(lo_w.m_action->title(), QStringLiteral("Action"));

    showwindow();
    // Client area 10110 x 6255 twips below the menu bar, centred on the screen.
    QCOMPARE(lo_w.centralWidget()->size(), QSize(674, 417));
    const QRect lo_area = lo_w.screen()->availableGeometry();
    // Placed before the window manager's frame is known: centred to within
    // half of that frame.
    const QRect lo_frame = lo_w.frameGeometry();
    // Half of what the frame adds, plus one pixel for the rounding of whole-number centres. A
    // frame 8 pixels wider than the window allows 8 / 2 + 1 = 5 pixels.
    const int li_slackx = (lo_frame.width() - lo_w.width()) / 2 + 1;
    const int li_slacky = (lo_frame.height() - lo_w.height()) / 2 + 1;
    QVERIFY(qAbs(lo_frame.center().x() - lo_area.center().x()) <= li_slackx);
    QVERIFY(qAbs(lo_frame.center().y() - lo_area.center().y()) <= li_slacky);
}

// The texts keep their ampersands, so a moved or lost mnemonic fails the row just as a renamed
// item does.
void tst_w_main::menus_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("more"); // further items of the program's own may follow
    QTest::newRow("File") << "m_file"
                          << QStringList{"&New", "-", "&Load...", "Exa&mples", "Open &Recent",
                                         "&Save...", "&Export Picture...", "Recor&d Animation...",
                                         "-", "&Play", "P&ause", "-", "E&xit"}
                          << false;
    // The pacing submenu follows the designed items.
    QTest::newRow("World") << "m_world"
                           << QStringList{"&Full Screen", "-", "Ma&ximize", "&Normal", "Minimi&ze", "-",
                                          "&Gravity acts down", "&AutoReverse"}
                           << true;
    QTest::newRow("Action") << "m_action"
                            << QStringList{"Add &Mass", "Add &Fixed Mass", "&Remove Mass",
                                           "Remove Sprin&g", "-", "Add &Spring",
                                           "Spring &Properties..."}
                            << false;
    QTest::newRow("Help") << "m_help" << QStringList{"&Contents", "&About Flumo..."} << false;
}

// Compares the whole item list in order, separators included, so an item added to a closed menu
// has to be added to its row too.
void tst_w_main::menus() {
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    QFETCH(bool, more);
    const auto* lo_menu = io_window->findChild<QMenu*>(menu);
    QVERIFY(lo_menu);
    const QStringList lo_seen = uf_items(lo_menu);
    // With more set, only as many items as the row lists are compared, so extra ones at the end
    // pass. A menu that is too short still fails, because mid() then gives a shorter list.
    QCOMPARE(more ? lo_seen.mid(0, items.size()) : lo_seen, items);
}

// One row for each action tested, as it stands in a new window. An empty QKeySequence is an
// expectation too: that item must have no shortcut.
void tst_w_main::menuitems_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("checked"); // -1 not checkable
    QTest::newRow("New") << "m_new" << "&New" << QKeySequence("Ctrl+N") << true << -1;
    QTest::newRow("Load") << "m_load" << "&Load..." << QKeySequence("Ctrl+O") << true << -1;
    // Save, Play and Pause start disabled because the new World holds no mass and no loop runs.
    QTest::newRow("Save") << "m_save" << "&Save..." << QKeySequence("Ctrl+S") << false << -1;
    QTest::newRow("Play") << "m_play" << "&Play" << QKeySequence() << false << -1;
    QTest::newRow("Pause") << "m_pause" << "P&ause" << QKeySequence() << false << -1;
    QTest::newRow("Exit") << "m_exit" << "E&xit" << QKeySequence("Ctrl+Q") << true << -1;
    QTest::newRow("Full Screen") << "m_fullscreen" << "&Full Screen" << QKeySequence("F11") << true << -1;
    QTest::newRow("Maximize") << "m_maximize" << "Ma&ximize" << QKeySequence() << true << -1;
    QTest::newRow("Normal") << "m_normal" << "&Normal" << QKeySequence() << true << -1;
    QTest::newRow("Minimize") << "m_minimize" << "Minimi&ze" << QKeySequence() << true << -1;
    QTest::newRow("Gravity") << "m_gravityactsdown" << "&Gravity acts down" << QKeySequence() << true << 1;
    QTest::newRow("AutoReverse") << "m_autoreverse" << "&AutoReverse" << QKeySequence() << true << 1;
    QTest::newRow("Contents") << "m_contents" << "&Contents" << QKeySequence("F1") << true << -1;
    QTest::newRow("About") << "m_about" << "&About Flumo..." << QKeySequence() << true << -1;
}

void tst_w_main::menuitems() {
    QFETCH(QString, item);
    QFETCH(QString, text);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, enabled);
    QFETCH(int, checked);
    const auto* lo_item = io_window->findChild<QAction*>(item);
    QVERIFY(lo_item);
    QCOMPARE(lo_item->text(), text);
    QCOMPARE(lo_item->shortcut(), shortcut);
    QCOMPARE(lo_item->isEnabled(), enabled);
    // The one number carries two facts: -1 means not checkable, 0 or 1 means checkable and gives
    // the expected check mark. For -1 the mark itself is not looked at.
    QCOMPARE(lo_item->isCheckable(), checked >= 0);
    if (checked >= 0) {
        QCOMPARE(lo_item->isChecked(), checked == 1);
    }
}

// The rectangles are x, y, width and height in twips, all of them multiples of 15, so the division
// in controls() loses nothing.
void tst_w_main::controls_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::newRow("pb_main") << "pb_main" << QRect(120, 0, 9855, 4575) << "" << false;
    QTest::newRow("Label1") << "Label1" << QRect(240, 4800, 855, 255) << "Gravity (G)" << false;
    QTest::newRow("Label2") << "Label2" << QRect(240, 5040, 855, 255) << "Drag" << false;
    QTest::newRow("Label3") << "Label3" << QRect(240, 5280, 855, 255) << "Spring K" << false;
    QTest::newRow("Label4") << "Label4" << QRect(8400, 4680, 975, 255) << "Muscle Drive" << false;
    QTest::newRow("scroll_gravity") << "scroll_gravity" << QRect(1200, 4800, 5415, 255) << "" << false;
    QTest::newRow("scroll_drag") << "scroll_drag" << QRect(1200, 5040, 5415, 255) << "" << false;
    QTest::newRow("scroll_k") << "scroll_k" << QRect(1200, 5280, 5415, 255) << "" << false;
    QTest::newRow("scroll_amp") << "scroll_amp" << QRect(7800, 4680, 495, 975) << "" << false;
    QTest::newRow("label_gravity") << "label_gravity" << QRect(6720, 4800, 615, 255) << "1.00" << true;
    QTest::newRow("Label_drag") << "Label_drag" << QRect(6720, 5040, 615, 255) << "0.10" << true;
    QTest::newRow("Label_k") << "Label_k" << QRect(6720, 5280, 615, 255) << "0.20" << true;
    QTest::newRow("Label_amp") << "Label_amp" << QRect(8400, 5400, 975, 255) << "0.25" << true;
    QTest::newRow("cb_animate") << "cb_animate" << QRect(3000, 5760, 735, 375) << "P&lay" << false;
    QTest::newRow("cb_cancel") << "cb_cancel" << QRect(4080, 5760, 735, 375) << "&Pause" << false;
    QTest::newRow("cb_close") << "cb_close" << QRect(7680, 5760, 780, 390) << "Close" << false;
}

// Designed positions at 15 twips per pixel, before the first layout.
void tst_w_main::controls() {
    QFETCH(QString, control);
    QFETCH(QRect, twips);
    QFETCH(QString, text);
    QFETCH(bool, bold);
    const auto* lo_control = io_window->findChild<QWidget*>(control);
    QVERIFY(lo_control);
    QCOMPARE(lo_control->parentWidget(), io_window->centralWidget());
    // pb_main, for example, at (120, 0) and 9855 x 4575 twips must lie at (8, 0) and be 657 x 305
    // pixels. The window must not be shown before this, as the first layout moves the controls.
    QCOMPARE(lo_control->geometry(),
             QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
    // Text is compared for labels and buttons only, and bold for labels only. For the canvas and
    // the sliders the row checks no more than parent and position.
    if (const auto* lo_label = qobject_cast<const QLabel*>(lo_control)) {
        QCOMPARE(lo_label->text(), text);
        QCOMPARE(lo_label->font().bold(), bold);
        // The bold labels show the slider values and have a fixed size. The captions may be set
        // smaller to fit their width, which is why they are tested against a range.
        if (bold) {
            QCOMPARE(lo_label->font().pointSizeF(), 8.25);
        } else {
            // Captions: at most the panel's size, small enough to be read whole.
            QVERIFY(lo_label->font().pointSizeF() <= 8.25);
            QVERIFY(lo_label->font().pointSizeF() >= 6.0);
            QVERIFY(QFontMetricsF(lo_label->font()).horizontalAdvance(text) <= lo_label->width());
            // The captions share one font: if one has to shrink to fit, all of them must shrink
            // alike.
            QCOMPARE(lo_label->font(), io_window->Label1->font());
        }
    } else if (const auto* lo_button = qobject_cast<const QPushButton*>(lo_control)) {
        QCOMPARE(lo_button->text(), text);
    }
}

void tst_w_main::sliders_data() {
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("scalemode");
    QTest::newRow("gravity") << "scroll_gravity" << 1 << 4000 << 1;
    QTest::newRow("drag") << "scroll_drag" << 1 << 1000 << 1;
    QTest::newRow("k") << "scroll_k" << 1 << 500 << 1;
    QTest::newRow("amp") << "scroll_amp" << 0 << 1000 << 0;
}

void tst_w_main::sliders() {
    QFETCH(QString, slider);
    QFETCH(int, orientation);
    QFETCH(int, max);
    QFETCH(int, scalemode);
    const auto* lo_slider = io_window->findChild<uc_scroll*>(slider);
    QVERIFY(lo_slider);
    QCOMPARE(int(lo_slider->Orientation()), orientation);
    QCOMPARE(int(lo_slider->Min()), 0);
    QCOMPARE(int(lo_slider->Max()), max);
    QCOMPARE(int(lo_slider->ScaleMode()), scalemode);
}

// Every row ends on a value other than the slider's starting one, so a handler that does nothing
// fails. Values out of range are held to the ends: 9000 becomes 4000 and gives 4.0, -40 becomes 0.
void tst_w_main::sliderhandlers_data() {
    QTest::addColumn<QString>("slider");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("setting");
    QTest::addColumn<QString>("label");
    QTest::newRow("gravity top") << "scroll_gravity" << 4000.0 << 4.0 << "4.00";
    QTest::newRow("gravity zero") << "scroll_gravity" << 0.0 << 0.0 << "0.00";
    QTest::newRow("gravity beyond top") << "scroll_gravity" << 9000.0 << 4.0 << "4.00";
    QTest::newRow("drag top") << "scroll_drag" << 1000.0 << 1.0 << "1.00";
    // The setting keeps the thousandths while the label rounds to two decimals: 5 gives 0.005 and
    // shows "0.01", as 123 below gives 0.123 and shows "0.12".
    QTest::newRow("drag thousandths") << "scroll_drag" << 5.0 << 0.005 << "0.01";
    QTest::newRow("k top") << "scroll_k" << 500.0 << 0.5 << "0.50";
    QTest::newRow("k zero") << "scroll_k" << 0.0 << 0.0 << "0.00";
    QTest::newRow("k hundredths shown") << "scroll_k" << 123.0 << 0.123 << "0.12";
    QTest::newRow("k below zero") << "scroll_k" << -40.0 << 0.0 << "0.00";
    QTest::newRow("amp top") << "scroll_amp" << 1000.0 << 1.0 << "1.00";
    QTest::newRow("amp half") << "scroll_amp" << 500.0 << 0.5 << "0.50";
}

// Moves one slider in code and follows the value to the setting, to the label and to ib_saved,
// then makes sure that no other setting moved with it.
void tst_w_main::sliderhandlers() {
    QFETCH(QString, slider);
    QFETCH(double, value);
    QFETCH(double, setting);
    QFETCH(QString, label);
    w_main& lo_w = *io_window;
    // Ties a slider to the setting and the label its handler must update. The setting is held as a
    // pointer, so it is read after the move and not when the table is built.
    struct lt_row {
        uc_scroll* io_slider;
        double* id_setting;
        QLabel* io_label;
    };
    const std::map<QString, lt_row> lo_rows = {
        {"scroll_gravity", {lo_w.scroll_gravity, &lo_w.id_gravity, lo_w.label_gravity}},
        {"scroll_drag", {lo_w.scroll_drag, &lo_w.id_drag, lo_w.Label_drag}},
        {"scroll_k", {lo_w.scroll_k, &lo_w.id_k, lo_w.Label_k}},
        {"scroll_amp", {lo_w.scroll_amp, &lo_w.id_amp, lo_w.Label_amp}},
    };
    const lt_row& lo_row = lo_rows.at(slider);
    // Taken before the slider moves; the loop at the end compares the three untouched settings
    // with these.
    const double ld_gravity = lo_w.id_gravity, ld_drag = lo_w.id_drag, ld_k = lo_w.id_k,
                 ld_amp = lo_w.id_amp;

    lo_w.ib_saved = true;
    lo_row.io_slider->Value(value);
    QCOMPARE(*lo_row.id_setting, setting);
    QCOMPARE(lo_row.io_label->text(), label);
    QVERIFY(!lo_w.ib_saved);
    // The other settings stay.
    for (const auto& [ls_name, lo_other] : lo_rows) {
        if (ls_name != slider) {
            // The address of the setting tells which of the saved values belongs to it.
            const double ld_was = lo_other.id_setting == &lo_w.id_gravity ? ld_gravity
                                  : lo_other.id_setting == &lo_w.id_drag  ? ld_drag
                                  : lo_other.id_setting == &lo_w.id_k     ? ld_k
                                                                          : ld_amp;
            QCOMPARE(*lo_other.id_setting, ld_was);
        }
    }
}

// The common K reaches every spring but one that has its own.
void tst_w_main::kreachessprings() {
    w_main& lo_w = *io_window;
    auto lo_m1 = lo_w.io_masses->Add(&lo_w.io_canvas, 1000, 1000, false);
    auto lo_m2 = lo_w.io_masses->Add(&lo_w.io_canvas, 2000, 1000, false);
    auto lo_m3 = lo_w.io_masses->Add(&lo_w.io_canvas, 2000, 2000, true);
    QVERIFY(lo_m1 && lo_m2 && lo_m3);
    auto lo_common = lo_w.io_springs->Add(&lo_w.io_canvas, lo_m1, lo_m2, lo_w.id_k);
    auto lo_own = lo_w.io_springs->Add(&lo_w.io_canvas, lo_m2, lo_m3, lo_w.id_k);
    QVERIFY(lo_common && lo_own);
    // From here the spring keeps the K it was made with, the startup 0.2, whatever the slider
    // does.
    lo_own->uf_setfixedK(true);

    lo_w.scroll_k->Value(0);
    QCOMPARE(lo_common->uf_getK(), 0.0);
    QCOMPARE(lo_own->uf_getK(), 0.2);
    lo_w.scroll_k->Value(345);
    // Shows that the slider really moved away from 0; otherwise the next comparison could pass
    // with both sides still at 0.
    QVERIFY(lo_w.id_k > 0.3);
    QCOMPARE(lo_common->uf_getK(), lo_w.id_k);
    QCOMPARE(lo_own->uf_getK(), 0.2);
}

// A slider shown again (as full screen ends) re-reads its setting and marks
// the World changed.
void tst_w_main::shownagain() {
    w_main& lo_w = *io_window;
    // Qt sends a show event only to a child of a visible window, so without this the hide() and
    // show() below would reach no handler.
    showwindow();
    lo_w.scroll_drag->Value(640);
    lo_w.id_drag = 0; // stale copy
    lo_w.ib_saved = true;
    lo_w.scroll_drag->hide();
    lo_w.scroll_drag->show();
    QCOMPARE(lo_w.id_drag, 0.64);
    QCOMPARE(lo_w.Label_drag->text(), QStringLiteral("0.64"));
    QVERIFY(!lo_w.ib_saved);
}

// Both toggles start checked, so an odd number of flips must end unchecked and an even number
// checked, whether by menu or by handler.
void tst_w_main::toggles_data() {
    QTest::addColumn<bool>("autoreverse"); // else gravity
    // A checkable QAction flips its own mark when triggered, while a direct call of the handler
    // has no such help. Both ways must come to exactly one flip each time.
    QTest::addColumn<bool>("viamenu");     // QAction::trigger, else the handler itself
    QTest::addColumn<int>("times");
    QTest::addColumn<bool>("checked");
    QTest::newRow("gravity menu once") << false << true << 1 << false;
    QTest::newRow("gravity menu twice") << false << true << 2 << true;
    QTest::newRow("gravity handler once") << false << false << 1 << false;
    QTest::newRow("gravity handler thrice") << false << false << 3 << false;
    QTest::newRow("autoreverse menu once") << true << true << 1 << false;
    QTest::newRow("autoreverse menu twice") << true << true << 2 << true;
    QTest::newRow("autoreverse handler once") << true << false << 1 << false;
}

void tst_w_main::toggles() {
    QFETCH(bool, autoreverse);
    QFETCH(bool, viamenu);
    QFETCH(int, times);
    QFETCH(bool, checked);
    w_main& lo_w = *io_window;
    QAction* lo_item = autoreverse ? lo_w.m_autoreverse : lo_w.m_gravityactsdown;
    for (int li_i = 0; li_i < times; ++li_i) {
        // Set again on every round, so that each single flip has to mark the World changed, not
        // just the first.
        lo_w.ib_saved = true;
        if (viamenu) {
            lo_item->trigger();
        } else if (autoreverse) {
            lo_w.m_autoreverse_Click();
        } else {
            lo_w.m_gravityactsdown_Click();
        }
        QVERIFY(!lo_w.ib_saved);
    }
    QCOMPARE(lo_item->isChecked(), checked);
    // Each branch also checks the other toggle's value, which must still be as it was at startup.
    if (autoreverse) {
        QCOMPARE(lo_w.ib_autoreverse, checked);
        QCOMPARE(lo_w.ii_gravity, 1);
    } else {
        // Gravity's direction is kept as a sign: 1 while the item is checked, -1 while it is not.
        QCOMPARE(lo_w.ii_gravity, checked ? 1 : -1);
        QVERIFY(lo_w.ib_autoreverse);
    }
}

// InitWorld() must put back the values and the check marks together; if only one of the two were
// reset, the menu would show the opposite of what the World does.
void tst_w_main::togglesresetbynew() {
    w_main& lo_w = *io_window;
    lo_w.m_gravityactsdown->trigger();
    lo_w.m_autoreverse->trigger();
    // No menu item sets this one, so the test turns it round by hand to see it come back to 1.
    lo_w.ii_direction = -1;
    QCOMPARE(lo_w.ii_gravity, -1);
    lo_w.InitWorld();
    QCOMPARE(lo_w.ii_gravity, 1);
    QVERIFY(lo_w.ib_autoreverse);
    QCOMPARE(lo_w.ii_direction, 1);
    QVERIFY(lo_w.m_gravityactsdown->isChecked());
    QVERIFY(lo_w.m_autoreverse->isChecked());
}

// Puts nearly everything the window holds out of its startup state, clears once, and checks what
// is reset and what is left alone.
void tst_w_main::clearworld() {
    w_main& lo_w = *io_window;
    auto lo_m1 = lo_w.io_masses->Add(&lo_w.io_canvas, 1000, 1000, false);
    auto lo_m2 = lo_w.io_masses->Add(&lo_w.io_canvas, 2000, 1000, false);
    auto lo_m3 = lo_w.io_masses->Add(&lo_w.io_canvas, 3000, 1000, true);
    lo_w.io_springs->Add(&lo_w.io_canvas, lo_m1, lo_m2, 0.2);
    lo_w.io_springs->Add(&lo_w.io_canvas, lo_m2, lo_m3, 0.2);
    lo_w.io_springs->Add(&lo_w.io_canvas, lo_m3, lo_m1, 0.2);
    // Three masses and three springs, each standing on the canvas once.
    QCOMPARE(lo_w.io_canvas.uf_count(), std::size_t(6));
    // The test's own pointers are dropped first, so that they cannot keep a mass alive past
    // ClearWorld() and the canvas count of 0 depends on the window alone.
    lo_m1.reset();
    lo_m2.reset();
    lo_m3.reset();

    // The masses went in through io_masses and not through AddMass(), so the test itself tells the
    // window about them. That makes the disabled Save and Play further down a real change.
    lo_w.setworldhasmasses(true);
    lo_w.scroll_gravity->Value(3000);
    lo_w.scroll_k->Value(10);
    lo_w.m_gravityactsdown->trigger();
    lo_w.m_autoreverse->trigger();
    lo_w.id_phase = 4.5;
    lo_w.ii_direction = -1;
    lo_w.ii_lastwall = 1;
    lo_w.is_seltype = "mass";
    lo_w.is_selname = " 1";
    lo_w.is_selname2 = " 0";
    lo_w.is_filename = "/tmp/a.flm";

    lo_w.ClearWorld(false);

    QCOMPARE(lo_w.io_canvas.uf_count(), std::size_t(0));
    QVERIFY(lo_w.io_masses && lo_w.io_masses->Count() == 0);
    QVERIFY(lo_w.io_springs && lo_w.io_springs->Count() == 0);
    QVERIFY(lo_w.is_seltype.empty());
    QVERIFY(lo_w.is_selname.empty());
    // The second name and, below, ii_lastwall outlast the clearing, while the selection type and
    // the first name are emptied. Code that runs after ClearWorld() must not take those two as
    // reset.
    QCOMPARE(lo_w.is_selname2, std::string(" 0"));
    QVERIFY(lo_w.is_filename.empty());
    QVERIFY(!lo_w.m_save->isEnabled());
    QVERIFY(!lo_w.m_play->isEnabled());
    QVERIFY(!lo_w.cb_animate->isEnabled());
    QCOMPARE(lo_w.id_phase, 0.0);
    QCOMPARE(lo_w.ii_lastwall, 1);
    // InitWorld ran.
    QCOMPARE(lo_w.id_gravity, 1.0);
    // The slider stood at 10, a K of 0.01, so 0.2 and the label "0.20" can only come from fresh
    // settings.
    QCOMPARE(lo_w.id_k, 0.2);
    QCOMPARE(lo_w.Label_k->text(), QStringLiteral("0.20"));
    QCOMPARE(lo_w.ii_gravity, 1);
    QCOMPARE(lo_w.ii_direction, 1);
    QVERIFY(lo_w.m_autoreverse->isChecked());
    QVERIFY(!lo_w.ib_saved);

    // The cleared World takes new masses under fresh names again.
    QVERIFY(lo_w.io_masses->Add(&lo_w.io_canvas, 500, 500, false, " 0"));
}

// The window is closing already: no second close request, no fresh settings,
// and still usable (empty) collections.
void tst_w_main::clearworldunload() {
    w_main& lo_w = *io_window;
    showwindow();
    lo_w.io_masses->Add(&lo_w.io_canvas, 1000, 1000, false);
    lo_w.scroll_k->Value(10);
    lo_w.ClearWorld(true);
    QVERIFY(lo_w.isVisible());
    QCOMPARE(lo_w.io_canvas.uf_count(), std::size_t(0));
    QVERIFY(lo_w.io_masses && lo_w.io_masses->Count() == 0);
    QVERIFY(lo_w.io_springs && lo_w.io_springs->Count() == 0);
    // 10 thousandths, as set above. Had InitWorld() run, this would be 0.2 again.
    QCOMPARE(lo_w.id_k, 0.01);
}

// Each row is a short script run from a new window, one letter a step; the expected string has one
// digit for each control, in the order given beside the column.
void tst_w_main::enabledstates_data() {
    QTest::addColumn<QString>("steps"); // a: first mass, r: last mass removed, s: loop starts, e: loop ends
    QTest::addColumn<QString>("expect"); // file menu, save, play item, Play, Pause, Close: 1/0
    QTest::newRow("start") << "" << "100001";
    QTest::newRow("mass added") << "a" << "111101";
    QTest::newRow("last mass removed") << "ar" << "100001";
    // During a run the File menu, the Play button and Close are shut and Pause opens. The Save and
    // Play items keep their own state, still on because the World has a mass.
    QTest::newRow("loop runs") << "as" << "011010";
    // The World is already empty again when the loop starts, so the Save and Play items are off as
    // well and Pause alone is open.
    QTest::newRow("mass added while running") << "ars" << "000010";
    QTest::newRow("removed while running") << "asr" << "000010";
    QTest::newRow("loop stopped") << "ase" << "111101";
    QTest::newRow("stopped empty") << "asre" << "100001";
    // A mass added during a run does not bring the Save and Play items back at once; the row below
    // shows that they return when the loop ends.
    QTest::newRow("first mass while running") << "asra" << "000010";
    // The end of a run follows what the World holds, not what the run last said.
    QTest::newRow("emptied and refilled while running") << "asrae" << "111101";
}

void tst_w_main::enabledstates() {
    QFETCH(QString, steps);
    QFETCH(QString, expect);
    w_main& lo_w = *io_window;
    for (const QChar lc_step : steps) {
        switch (lc_step.toLatin1()) {
        case 'a': lo_w.AddMass(1500, 1500, false, {}); break;
        // The first mass of a World is named " 0", and no row has more than one mass at a time, so
        // this name always finds the last one.
        case 'r': lo_w.RemoveMass(lo_w.io_masses->Count() > 0 ? " 0" : ""); break;
        case 's':
            // The flag and the controls are switched as for a run, but no loop is started, so the
            // steps that follow work on a World that stands still.
            lo_w.ib_running = true;
            lo_w.setloopcontrols(true);
            break;
        case 'e':
            lo_w.ib_running = false;
            lo_w.setloopcontrols(false);
            break;
        }
    }
    const QString ls_seen = QString("%1%2%3%4%5%6")
                                .arg(int(lo_w.m_file->menuAction()->isEnabled()))
                                .arg(int(lo_w.m_save->isEnabled()))
                                .arg(int(lo_w.m_play->isEnabled()))
                                .arg(int(lo_w.cb_animate->isEnabled()))
                                .arg(int(lo_w.cb_cancel->isEnabled()))
                                .arg(int(lo_w.cb_close->isEnabled()));
    QCOMPARE(ls_seen, expect);
    // The Pause item of the menu stays off in every row, even in those where the Pause button is
    // open.
    QVERIFY(!lo_w.m_pause->isEnabled());
}

// Esc must click Pause exactly when that button is enabled and visible. The spy's count runs on
// through the whole test, so each check expects the total so far.
void tst_w_main::escapepressespause() {
    w_main& lo_w = *io_window;
    showwindow();
    QApplication::setActiveWindow(&lo_w);
    QVERIFY(QTest::qWaitForWindowActive(&lo_w));
    QSignalSpy lo_pressed(lo_w.cb_cancel, &QPushButton::clicked);

    QTest::keyClick(&lo_w, Qt::Key_Escape);
    QCOMPARE(lo_pressed.count(), 0);

    // Enables Pause without a running loop, so the click is counted and has no run to stop.
    lo_w.setloopcontrols(true);
    QTest::keyClick(&lo_w, Qt::Key_Escape);
    QCOMPARE(lo_pressed.count(), 1);
    // Also with the canvas focused.
    lo_w.pb_main->setFocus();
    QTest::keyClick(lo_w.pb_main, Qt::Key_Escape);
    QCOMPARE(lo_pressed.count(), 2);

    // Hidden (full screen hides it): Esc is left to the canvas.
    lo_w.cb_cancel->hide();
    QSignalSpy lo_keys(lo_w.pb_main, &uo_canvaswidget::KeyPress);
    QTest::keyClick(lo_w.pb_main, Qt::Key_Escape);
    QCOMPARE(lo_pressed.count(), 2);
    QCOMPARE(lo_keys.count(), 1);
    // The canvas signal carries the character code of Esc, 27, and not Qt::Key_Escape, which is a
    // far larger number.
    QCOMPARE(lo_keys.at(0).at(0).toInt(), 27);
    lo_w.cb_cancel->show();

    lo_w.setloopcontrols(false);
    QTest::keyClick(&lo_w, Qt::Key_Escape);
    QCOMPARE(lo_pressed.count(), 2);

    // Esc sent to the window while another window is active.
    lo_w.setloopcontrols(true);
    // Qt's ordinary window shortcuts work only in the active window, so this case needs Esc to be
    // handled when the key event reaches the window itself.
    QWidget lo_other;
    lo_other.show();
    QApplication::setActiveWindow(&lo_other);
    QVERIFY(QTest::qWaitForWindowActive(&lo_other));
    QTest::keyClick(&lo_w, Qt::Key_Escape);
    QCOMPARE(lo_pressed.count(), 3);
}

// The File menu's shortcuts follow the menu: none of them while the loop runs.
void tst_w_main::filemenushortcuts() {
    w_main& lo_w = *io_window;
    showwindow();
    QApplication::setActiveWindow(&lo_w);
    QVERIFY(QTest::qWaitForWindowActive(&lo_w));
    // Keep the real handlers out of it: count the triggers only.
    QObject::disconnect(lo_w.m_load, &QAction::triggered, &lo_w, nullptr);
    QSignalSpy lo_load(lo_w.m_load, &QAction::triggered);

    QTest::keyClick(&lo_w, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(lo_load.count(), 1);
    lo_w.ib_running = true;
    lo_w.setloopcontrols(true);
    QTest::keyClick(&lo_w, Qt::Key_O, Qt::ControlModifier);
    // Still 1: the key was pressed, but the disabled menu let nothing through. The count of 2 at
    // the end shows that the shortcut comes back with the menu.
    QCOMPARE(lo_load.count(), 1);
    lo_w.ib_running = false;
    lo_w.setloopcontrols(false);
    QTest::keyClick(&lo_w, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(lo_load.count(), 2);
}

// The window system carries out these changes in its own time, so the states are waited for with
// the QTRY macros instead of being read at once.
void tst_w_main::windowstates() {
    w_main& lo_w = *io_window;
    showwindow();
    const QRect lo_normal = lo_w.geometry();

    lo_w.m_maximize->trigger();
    QTRY_VERIFY(lo_w.isMaximized());
    QTRY_VERIFY(lo_w.width() > lo_normal.width());
    // Laid out anew: the canvas follows the wider window.
    QTRY_COMPARE(lo_w.pb_main->width(), lo_w.width() - 16);

    lo_w.m_normal->trigger();
    QTRY_VERIFY(!lo_w.isMaximized());
    QTRY_COMPARE(lo_w.geometry(), lo_normal);
    // The layout leaves 16 pixels of the width beside the canvas in both states. At the normal 674
    // pixels the canvas is 658 wide, one more than its designed 657.
    QTRY_COMPARE(lo_w.pb_main->width(), lo_normal.width() - 16);

    const QRect lo_canvas = lo_w.pb_main->geometry();
    lo_w.m_minimize->trigger();
    QTRY_VERIFY(lo_w.isMinimized());
    // Minimizing must not lay the controls out again: the canvas keeps its place both now and
    // after the window is restored.
    QCOMPARE(lo_w.pb_main->geometry(), lo_canvas);
    lo_w.m_normal->trigger();
    QTRY_VERIFY(!lo_w.isMinimized());
    QCOMPARE(lo_w.pb_main->geometry(), lo_canvas);
}

void tst_w_main::help_data() {
    QTest::addColumn<bool>("f1");
    QTest::newRow("Contents") << false;
    QTest::newRow("F1") << true;
}

// Opens the help by menu or by F1 and expects the program's own help window, since the opener put
// in here reports that it opened nothing.
void tst_w_main::help() {
    QFETCH(bool, f1);
    w_main& lo_w = *io_window;
    int li_opened = 0;
    sethelpopener([&li_opened](const QUrl&) {
        ++li_opened;
        return false;
    });
    showwindow();
    QApplication::setActiveWindow(&lo_w);
    QVERIFY(QTest::qWaitForWindowActive(&lo_w));
    if (f1) {
        QTest::keyClick(&lo_w, Qt::Key_F1);
    } else {
        lo_w.m_contents->trigger();
    }
    frmHelp* lo_help = uf_helpwindow();
    QVERIFY(lo_help);
    QTRY_VERIFY(lo_help->isVisible());
    // The help window is reached through a global function and does not go away with the main
    // window, so it is deleted here and the next row starts without one.
    delete lo_help;
    // The opener holds a reference to li_opened, which ends with this function, so it must be
    // taken out before the return.
    sethelpopener({});
}

void tst_w_main::about() {
    uo_testask lo_ask;
    setask(&lo_ask);
    bool lb_about = false;
    // The scripted ask hands over the dialog instead of waiting for a user, and the 0 is the
    // answer given for it. The cast checks that it is an frmAbout; if no dialog comes, lb_about
    // stays false.
    lo_ask.io_ondialog.push_back([&lb_about](QDialog* ao_dialog) {
        lb_about = qobject_cast<frmAbout*>(ao_dialog) != nullptr;
        return 0;
    });
    io_window->m_about->trigger();
    QVERIFY(lb_about);
}

void tst_w_main::closebutton() {
    w_main& lo_w = *io_window;
    showwindow();
    QTest::mouseClick(lo_w.cb_close, Qt::LeftButton);
    // Only the closing is checked. The window object still belongs to io_window and is destroyed
    // in cleanup().
    QTRY_VERIFY(!lo_w.isVisible());
}

// Supplies main() with a QApplication, which the widgets need. The .moc file is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_w_main)
#include "tst_w_main.moc"
