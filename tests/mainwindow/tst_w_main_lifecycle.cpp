// How a World is thrown away: who marks it changed or saved, the save
// question of New and of closing, and every way of closing the window.
#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

#include "controls/uc_scroll.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_testask.h"
#include "scriptask.h"
#include "platform/qt/uo_testclock.h"
#include "platform/twips.h"

using namespace flumo;

namespace {

// Defined before gs_savechooser because that string is built from it; constants in one file are
// initialised in the order they are written.
const QString gs_filters = QStringLiteral("Flumo! Files (*.flm);;All files (*)");
// New offers Cancel as a third button while closing has just Yes and No, so the recorded text also
// shows which of the two paths asked.
const QString gs_asknew = "message|Do you wish to save this World?|Flumo!|yesnocancel|!";
const QString gs_askclose = "message|Do you wish to save this World?|Flumo!|yesno|!";
// The text ends where the proposed file name goes. Rows append "/some/world.flm" when the World
// has a name, and the bare string stands for a chooser that opens without one.
const QString gs_savechooser = "save|Save Flumo! World|" + gs_filters + "|";

enum class ge_close { exit, closebutton, windowmanager, altf4 };

} // namespace

// Every test row runs against a new w_main and a freshly reset uo_scriptask. A test fills
// io_answers and io_files beforehand, acts on the window, then compares io_calls, the record of
// what the window asked, with the expected strings. The World itself is checked through the
// window's own fields.
class tst_w_main_lifecycle : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<w_main> io_w;
    uo_scriptask io_ask;
    // Lives as long as the test object, not one row, so files written by an earlier row are still
    // there for later ones.
    QTemporaryDir io_dir;

    QString uf_path(const QString& as_name) const { return io_dir.filePath(as_name); }

    // Two masses joined by a spring, a changed setting, a selection and a
    // file name: everything New has to throw away.
    void buildworld() {
        // The first mass is free and the second fixed. Tests rely on the totals of two masses and
        // one spring.
        const auto lo_m0 = io_w->AddMass(1200, 960, false, "");
        const auto lo_m1 = io_w->AddMass(2400, 960, true, "");
        QVERIFY(lo_m0 && lo_m1);
        QVERIFY(io_w->AddSpring(lo_m0, lo_m1));
        // 125 moves K away from 0.2, the value New has to restore.
        io_w->scroll_k->Value(125);
        // AutoReverse is on in a new window, so this one click turns it off; newQuestion expects
        // it off when the World is kept and on again after New.
        io_w->m_autoreverse_Click();
        io_w->id_phase = 2.5;
        io_w->is_filename = "/some/world.flm";
    }

    // Scripts one file name, saves through the menu handler and requires the flag to be set. The
    // record is emptied last, so a later comparison of io_calls sees just what came after the
    // save.
    void saveto(const QString& as_name) {
        io_ask.io_files = {uf_path(as_name)};
        io_w->m_save_Click();
        QVERIFY(io_w->ib_saved);
        io_ask.io_calls.clear();
    }

    // Closing through the window system, real clicks and key presses need a window that is on
    // screen, so this waits for the exposure and not merely for show().
    void showwindow() {
        io_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(io_w.get()));
    }

    // Asks the window to close the way the row says; true if it closed.
    bool uf_close(ge_close ae_way) {
        switch (ae_way) {
        case ge_close::exit:
            io_w->m_exit->trigger();
            break;
        case ge_close::closebutton:
            QTest::mouseClick(io_w->cb_close, Qt::LeftButton);
            break;
        case ge_close::windowmanager:
            // Goes through the QWindow, the way a request from the desktop arrives, instead of
            // calling the widget. The handle exists only once the native window does, so
            // showwindow() has to come first.
            io_w->windowHandle()->close();
            break;
        case ge_close::altf4:
            // The key press is meant for the active window. If activation does not come in time,
            // false is returned and the caller's check fails without the key being sent.
            io_w->activateWindow();
            if (!QTest::qWaitForWindowActive(io_w.get())) {
                return false;
            }
            QTest::keyClick(io_w.get(), Qt::Key_F4, Qt::AltModifier);
            break;
        }
        // Lets events still in the queue be delivered before visibility is read.
        QCoreApplication::processEvents();
        return !io_w->isVisible();
    }

  private slots:
    void initTestCase() {
        // At 15 twips per pixel a mass at 1500 lies 100 pixels from the edge. Set once, before the
        // first window is made.
        settwipsperpixel(15, 15);
        QVERIFY(io_dir.isValid());
    }
    void init() {
        // The object is overwritten in place, so its address stays the same while old answers,
        // files and calls go. It is installed before the window is constructed, so the window
        // never runs without it.
        io_ask = uo_scriptask();
        setask(&io_ask);
        io_w = std::make_unique<w_main>();
    }
    void cleanup() {
        // The window goes first, while the ask object it may use is still installed.
        io_w.reset();
        setask(nullptr);
        setclock(nullptr);
    }

    // ---- ib_saved: every writer, and what leaves it alone -------------------------
    void savedFlag_data() {
        QTest::addColumn<QString>("action");
        // The value expected in ib_saved after the action; its opposite tells whether New must
        // ask.
        QTest::addColumn<bool>("saved");
        QTest::newRow("slider set") << "slider" << false;
        QTest::newRow("slider set to its own value") << "sameslider" << false;
        QTest::newRow("Gravity acts down") << "gravity" << false;
        QTest::newRow("AutoReverse") << "autoreverse" << false;
        QTest::newRow("right release, menu closed unused") << "rightclick" << false;
        QTest::newRow("window shown") << "show" << false;
        QTest::newRow("full screen and back") << "fullscreen" << false;
        QTest::newRow("dragging a mass") << "drag" << false;
        QTest::newRow("a drag that moved nothing") << "stilldrag" << true;
        QTest::newRow("running the World") << "run" << true;
        QTest::newRow("New with nothing to ask") << "nothing" << true;
    }
    void savedFlag() {
        QFETCH(QString, action);
        QFETCH(bool, saved);
        QVERIFY(!io_w->ib_saved); // a new window
        // Without a mass New asks nothing, as newQuestion's first row shows, so the last check
        // could not tell a false flag from a true one.
        const auto lo_mass = io_w->AddMass(1500, 1500, false, "");
        if (action == "fullscreen" || action == "run" || action == "stilldrag") {
            showwindow(); // the canvas gets its size; the sliders' showing clears the flag
        }
        // Comes after the mass and any early showing, so the flag is true here and a false one at
        // the end is the action's doing.
        saveto("flag.flm");
        if (action == "slider") {
            io_w->scroll_drag->Value(500);
        } else if (action == "sameslider") {
            // Writes the number the slider already holds. The flag is still expected to fall, so
            // setting the slider counts, not a difference in value.
            io_w->scroll_drag->Value(io_w->scroll_drag->Value());
        } else if (action == "gravity") {
            io_w->m_gravityactsdown_Click();
        } else if (action == "autoreverse") {
            io_w->m_autoreverse_Click();
        } else if (action == "rightclick") {
            // Button 2 is the right one, and the point is well away from the mass at 1500, 1500.
            // No menu item is chosen, yet the release clears the flag.
            io_w->pb_main_MouseDown(2, 0, 4000, 3000);
            io_w->pb_main_MouseUp(2, 0, 4000, 3000);
            QCOMPARE(io_ask.io_calls, QStringList{"popup"});
        } else if (action == "show") {
            showwindow();
        } else if (action == "fullscreen") {
            io_w->EnterFullScreen();
            // Entering leaves the flag alone; it is the way back that clears it.
            QVERIFY(io_w->ib_saved);
            io_w->LeaveFullScreen();
        } else if (action == "drag") {
            io_w->pb_main_MouseDown(1, 0, 1500, 1500);
            io_w->pb_main_MouseMove(1, 0, 2500, 2000);
            io_w->pb_main_MouseUp(1, 0, 2500, 2000);
            double ld_x = 0, ld_y = 0;
            lo_mass->uf_getpos(ld_x, ld_y);
            QVERIFY(ld_x != 1500); // it did move
        } else if (action == "stilldrag") {
            io_w->pb_main_MouseDown(1, 0, 1500, 1500);
            io_w->pb_main_MouseMove(1, 0, 1500, 1500);
            io_w->pb_main_MouseUp(1, 0, 1500, 1500);
            // Shows that the press did hit the mass; a miss would also leave the flag true and
            // prove nothing.
            QCOMPARE(io_w->is_seltype, std::string("mass"));
        } else if (action == "run") {
            uo_testclock lo_clock;
            setclock(&lo_clock);
            // cb_animate_Click() returns only when the loop ends, so the stop has to come from
            // inside, through this hook. From the fifth dispatch on it sets ib_stop.
            lo_clock.io_ondispatch = [&] {
                if (lo_clock.ii_dispatches >= 5) {
                    io_w->ib_stop = true;
                }
            };
            io_w->cb_animate_Click();
            // lo_clock is local to this branch, so it must be uninstalled before it goes out of
            // scope.
            setclock(nullptr);
            QVERIFY(lo_clock.ii_dispatches >= 5);
            double ld_x = 0, ld_y = 0;
            lo_mass->uf_getpos(ld_x, ld_y);
            // Y grows downwards, so falling means a larger value.
            QVERIFY(ld_y > 1500); // it fell
        }
        QCOMPARE(io_w->ib_saved, saved);
        // New asks exactly when the flag is false.
        io_w->m_new_Click();
        // Uses contains() because the right-click row already has "popup" in the record. No answer
        // is scripted, as only the asking matters.
        QCOMPARE(io_ask.io_calls.contains(gs_asknew), !saved);
    }

    // ---- New ----------------------------------------------------------------------------
    void newQuestion_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QList<ge_answer>>("answers");
        // An empty name leaves io_files empty, which makes the save chooser count as cancelled.
        QTest::addColumn<QString>("savefile"); // "", "good" or "bad"
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("no masses, settings changed")
            << "nomasses" << QList<ge_answer>{} << "" << QStringList{} << true;
        QTest::newRow("right after a save")
            << "saved" << QList<ge_answer>{} << "" << QStringList{} << true;
        QTest::newRow("unsaved, No")
            << "unsaved" << QList<ge_answer>{ge_answer::no} << "" << QStringList{gs_asknew} << true;
        // Opening a file does not set ib_saved, so New asks even though nothing was changed since.
        QTest::newRow("right after opening a file")
            << "opened" << QList<ge_answer>{ge_answer::no} << "" << QStringList{gs_asknew} << true;
        QTest::newRow("Cancel changes nothing") << "unsaved" << QList<ge_answer>{ge_answer::cancel}
                                                << "" << QStringList{gs_asknew} << false;
        QTest::newRow("Yes, chooser cancelled: nothing changes")
            << "unsaved" << QList<ge_answer>{ge_answer::yes} << ""
            << QStringList{gs_asknew, gs_savechooser + "/some/world.flm"} << false;
        QTest::newRow("question closed without a button: nothing changes")
            << "unsaved" << QList<ge_answer>{} << "" << QStringList{gs_asknew} << false;
        QTest::newRow("Yes, saved")
            << "unsaved" << QList<ge_answer>{ge_answer::yes} << "good"
            << QStringList{gs_asknew, gs_savechooser + "/some/world.flm"} << true;
        // "FAILED" marks the error message, which the test recognises by its beginning and end.
        QTest::newRow("Yes, save failed: World kept")
            << "unsaved" << QList<ge_answer>{ge_answer::yes} << "bad"
            << QStringList{gs_asknew, gs_savechooser + "/some/world.flm", "FAILED"} << false;
    }
    void newQuestion() {
        QFETCH(QString, before);
        QFETCH(QList<ge_answer>, answers);
        QFETCH(QString, savefile);
        QFETCH(QStringList, calls);
        QFETCH(bool, cleared);
        if (before == "nomasses") {
            // 3000 on the slider is a gravity of 3, so the 1.0 checked after New shows a real
            // reset.
            io_w->scroll_gravity->Value(3000);
            io_w->m_gravityactsdown_Click();
        } else if (before == "opened") {
            buildworld();
            saveto("opened.flm");
            io_ask.io_files = {uf_path("opened.flm")};
            io_w->m_load_Click();
            // Two and not four: the opened World replaces the one built before it.
            QCOMPARE(io_w->io_masses->Count(), 2);
            io_ask.io_calls.clear();
        } else {
            buildworld();
            if (before == "saved") {
                saveto("saved.flm");
            }
        }
        // Written straight into the fields after any save or load, so each row starts New with a
        // selection that must either be dropped or survive.
        io_w->is_selname = " 1";
        io_w->is_seltype = "mass";
        const int li_masses = io_w->io_masses->Count();
        const std::string ls_filename = io_w->is_filename;
        const double ld_k = io_w->id_k;

        const QString ls_good = uf_path("new.flm");
        // An earlier row may have left this file in the shared directory, and the existence check
        // below would then pass or fail wrongly.
        QFile::remove(ls_good);
        // An ordinary file named "blocker". A path such as "blocker/new.flm" treats it as a
        // directory, so the save fails whatever rights the user has.
        QFile lo_blocker(uf_path("blocker"));
        QVERIFY(lo_blocker.open(QIODevice::WriteOnly));
        lo_blocker.close();
        if (savefile == "good") {
            io_ask.io_files = {ls_good};
        } else if (savefile == "bad") {
            io_ask.io_files = {uf_path("blocker/new.flm")};
        }
        io_ask.io_answers.assign(answers.begin(), answers.end());
        io_w->m_new_Click();

        QStringList lo_calls = io_ask.io_calls;
        // The count is tested before lo_calls[2] is read. The text between the two matched ends is
        // not compared; a message of another form stays as it is and fails the comparison.
        if (calls.contains("FAILED") && lo_calls.size() == 3 &&
            lo_calls[2].startsWith("message|The World could not be saved to") &&
            lo_calls[2].endsWith("|Flumo! Error|ok|!")) {
            lo_calls[2] = "FAILED";
        }
        QCOMPARE(lo_calls, calls);
        QCOMPARE(QFile::exists(ls_good), savefile == "good");
        if (cleared) {
            QCOMPARE(io_w->io_masses->Count(), 0);
            QCOMPARE(io_w->io_springs->Count(), 0);
            // Counts the canvas's shapes, since emptying the collections alone could leave
            // drawings behind.
            QCOMPARE(io_w->io_canvas.uf_count(), std::size_t(0));
            QCOMPARE(io_w->id_k, 0.2);
            QCOMPARE(io_w->id_gravity, 1.0);
            QCOMPARE(io_w->id_phase, 0.0);
            QVERIFY(io_w->ib_autoreverse && io_w->m_autoreverse->isChecked());
            QVERIFY(io_w->m_gravityactsdown->isChecked());
            QVERIFY(io_w->is_filename.empty());
            QVERIFY(io_w->is_seltype.empty() && io_w->is_selname.empty());
            QVERIFY(!io_w->m_save->isEnabled());
            QVERIFY(!io_w->m_play->isEnabled());
            QVERIFY(!io_w->cb_animate->isEnabled());
        } else {
            QCOMPARE(io_w->io_masses->Count(), li_masses);
            QCOMPARE(io_w->io_springs->Count(), 1);
            // A cancelled chooser or a failed save must not replace the World's name with the path
            // that was tried.
            QCOMPARE(io_w->is_filename, ls_filename);
            QCOMPARE(io_w->id_k, ld_k);
            QCOMPARE(io_w->id_phase, 2.5);
            QVERIFY(!io_w->ib_autoreverse);
            QCOMPARE(io_w->is_seltype, std::string("mass"));
            QCOMPARE(io_w->is_selname, std::string(" 1"));
            QVERIFY(io_w->m_save->isEnabled());
        }
    }

    // After New the next save chooser starts without a name.
    void newForgetsTheFileName() {
        buildworld();
        io_ask.io_answers = {ge_answer::no};
        io_w->m_new_Click();
        // The save needs a World with a mass in it. No file is scripted, so the chooser is merely
        // recorded and then cancelled.
        io_w->AddMass(500, 500, false, "");
        io_ask.io_calls.clear();
        io_w->m_save_Click();
        QCOMPARE(io_ask.io_calls, QStringList{gs_savechooser});
    }

    // ---- closing ---------------------------------------------------------------------------
    void everyWayToClose_data() {
        QTest::addColumn<ge_close>("way");
        QTest::newRow("Exit") << ge_close::exit;
        QTest::newRow("Close button") << ge_close::closebutton;
        QTest::newRow("window manager") << ge_close::windowmanager;
        QTest::newRow("Alt+F4") << ge_close::altf4;
    }
    void everyWayToClose() {
        QFETCH(ge_close, way);
        showwindow();
        buildworld();
        io_ask.io_answers = {ge_answer::no};
        QVERIFY(uf_close(way));
        // Compares the whole list, so a route that asked twice would fail as well as one that did
        // not ask.
        QCOMPARE(io_ask.io_calls, QStringList{gs_askclose});
        // The closed window can still be inspected because io_w owns it until cleanup().
        QCOMPARE(io_w->io_masses->Count(), 0); // ClearWorld(true)
        QCOMPARE(io_w->io_canvas.uf_count(), std::size_t(0));
        if (way == ge_close::exit) {
            QVERIFY(io_w->ib_stop);
        }
    }

    void closeQuestion_data() {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QList<ge_answer>>("answers");
        QTest::addColumn<QString>("savefile");
        // Counts the steps reached: 0 for no question, 1 for the question, 2 with the save
        // chooser, 3 with the error message after a failed save.
        QTest::addColumn<int>("calls");
        QTest::addColumn<bool>("closed");
        QTest::newRow("saved: no question") << true << QList<ge_answer>{} << "" << 0 << true;
        QTest::newRow("Yes, chooser cancelled: stays open")
            << false << QList<ge_answer>{ge_answer::yes} << "" << 2 << false;
        QTest::newRow("Yes, saved: closes")
            << false << QList<ge_answer>{ge_answer::yes} << "good" << 2 << true;
        QTest::newRow("Yes, save failed: stays open")
            << false << QList<ge_answer>{ge_answer::yes} << "bad" << 3 << false;
        // Esc or the box's close button: backing out, not No.
        QTest::newRow("box closed without a button: stays open")
            << false << QList<ge_answer>{ge_answer::cancel} << "" << 1 << false;
        QTest::newRow("No: closes") << false << QList<ge_answer>{ge_answer::no} << "" << 1 << true;
    }
    void closeQuestion() {
        QFETCH(bool, saved);
        QFETCH(QList<ge_answer>, answers);
        QFETCH(QString, savefile);
        QFETCH(int, calls);
        QFETCH(bool, closed);
        showwindow();
        buildworld();
        if (saved) {
            saveto("closing.flm");
        }
        QFile lo_blocker(uf_path("blocker"));
        QVERIFY(lo_blocker.open(QIODevice::WriteOnly));
        lo_blocker.close();
        const QString ls_good = uf_path("closed.flm");
        QFile::remove(ls_good);
        if (savefile == "good") {
            io_ask.io_files = {ls_good};
        } else if (savefile == "bad") {
            io_ask.io_files = {uf_path("blocker/closed.flm")};
        }
        io_ask.io_answers.assign(answers.begin(), answers.end());
        io_w->m_exit_Click();
        QCOMPARE(io_ask.io_calls.size(), calls);
        // A refused Exit leaves no stop request behind for the next run.
        QCOMPARE(io_w->ib_stop, closed);
        if (calls > 0) {
            QCOMPARE(io_ask.io_calls[0], gs_askclose);
        }
        QCOMPARE(io_w->isVisible(), !closed);
        QCOMPARE(io_w->io_masses->Count(), closed ? 0 : 2);
        QCOMPARE(QFile::exists(ls_good), savefile == "good");
    }

    // A close request while the loop runs: a beep, a stop request, the
    // window stays and nothing is asked.
    void closeWhileRunning() {
        showwindow();
        buildworld();
        // Set by hand, with no loop behind it, so the refusal can be checked on its own first.
        io_w->ib_running = true;
        QVERIFY(!io_w->close());
        QCOMPARE(io_ask.ii_beeps, 1);
        QVERIFY(io_w->ib_stop);
        QVERIFY(io_w->isVisible());
        QVERIFY(io_ask.io_calls.isEmpty());
        QCOMPARE(io_w->io_masses->Count(), 2);

        // Both flags are put back so that the real run below starts from an idle window.
        io_w->ib_running = false;
        io_w->ib_stop = false;

        // Asked to close from inside the running loop: refused, and the loop
        // stops after its step.
        uo_testclock lo_clock;
        setclock(&lo_clock);
        std::int64_t li_closedat = 0;
        lo_clock.io_ondispatch = [&] {
            // Equality makes the request happen once, at the third dispatch, so exactly one more
            // beep is expected.
            if (lo_clock.ii_dispatches == 3) {
                li_closedat = lo_clock.ii_dispatches;
                QVERIFY(!io_w->close());
            }
            if (lo_clock.ii_dispatches > 50) {
                io_w->ib_stop = true; // a loop that ignores the refusal would run on
            }
        };
        io_w->cb_animate_Click();
        setclock(nullptr);
        QCOMPARE(li_closedat, std::int64_t(3));
        // The loop must end soon after dispatch 3. A count above 50 would mean that the guard in
        // the hook ended it and not the refused close.
        QVERIFY(lo_clock.ii_dispatches < 10);
        QCOMPARE(io_ask.ii_beeps, 2);
        QVERIFY(!io_w->ib_running);
        QVERIFY(io_w->isVisible());
        QVERIFY(io_ask.io_calls.isEmpty());

        // Once stopped, closing works again.
        io_ask.io_answers = {ge_answer::no};
        QVERIFY(io_w->close());
        // Still two: a close that is accepted does not beep.
        QCOMPARE(io_ask.ii_beeps, 2);
    }
};

// Supplies main() with an application object. The class is declared in this .cpp, so its generated
// moc code has to be included after it.
QTEST_MAIN(tst_w_main_lifecycle)
#include "tst_w_main_lifecycle.moc"
