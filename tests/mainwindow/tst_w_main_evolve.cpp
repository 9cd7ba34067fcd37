// World > Evolve Muscles: when it is offered, the search's window, and
// Apply as one command that Play then walks exactly.

#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <bit>
#include <memory>

#include "mainwindow/w_evolvedialog.h"
#include "mainwindow/w_evolveprogress.h"
#include "mainwindow/w_main.h"
#include "scriptask.h"

using namespace flumo;

namespace {

// Drives the muscle search through the window's own menus and buttons. Each test starts from a
// fresh window and a scripted ask, loads a World from the Examples menu, and has startsearch
// answer the dialog and hand back the progress window. The tests then wait on uf_running and
// compare muscle phases and the history count from before and after. The mean x of the free masses
// serves as the distance measure for the walk.
double uf_meanx(const w_main& ao_window) {
    double ld_sum = 0;
    int li_free = 0;
    for (const auto& lo_mass : ao_window.io_masses->NewEnum()) {
        if (!lo_mass->uf_isfixed()) {
            ld_sum += lo_mass->id_x;
            ++li_free;
        }
    }
    // Needs at least one free mass: with none this is 0.0 / 0, a NaN.
    return ld_sum / li_free;
}

// Phases come in the order the springs are enumerated, with plain springs skipped, so the vector
// can be compared entry by entry with the search's ia_phases.
std::vector<double> uf_musclephases(const w_main& ao_window) {
    std::vector<double> la_phases;
    for (const auto& lo_spring : ao_window.io_springs->NewEnum()) {
        if (lo_spring->uf_ismuscle()) {
            la_phases.push_back(lo_spring->uf_getphase());
        }
    }
    return la_phases;
}

// Null when no item carries that file name; the tests trigger the result unchecked, so they must
// name a World that is in the menu.
QAction* uf_example(const w_main& ao_window, const QString& as_file) {
    for (QAction* lo_item : ao_window.m_examples->actions()) {
        if (lo_item->data().toString() == as_file) {
            return lo_item;
        }
    }
    return nullptr;
}

// The item's state as the user sees it: when the World menu opens.
bool uf_offered(w_main& ao_window) {
    emit ao_window.m_world->aboutToShow();
    return ao_window.m_evolve->isEnabled();
}

} // namespace

class tst_w_main_evolve : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void offeredWithAMuscle();
    void applyIsOneCommandThatPlayWalks();
    void stopAndCloseLeaveTheWorld();
    void applyRefusedOnceTheWorldChanged();

  private:
    // Opens the dialog through the menu item, sets a short search, starts it.
    w_evolveprogress* startsearch(double ad_seconds, double ad_trial);

    // Declared before the window so that, even without cleanup, the window is destroyed first and
    // the ask outlives it.
    std::unique_ptr<uo_scriptask> io_ask;
    std::unique_ptr<w_main> io_window;
};

void tst_w_main_evolve::init() {
    io_ask = std::make_unique<uo_scriptask>();
    // setask gets a plain pointer; ownership stays here.
    setask(io_ask.get());
    io_window = std::make_unique<w_main>();
    io_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(io_window.get()));
}

void tst_w_main_evolve::cleanup() {
    // The window goes first, while an ask is still there for any question on closing; the pointer
    // is then cleared before the ask it refers to is freed.
    io_window.reset();
    setask(nullptr);
    io_ask.reset();
}

w_evolveprogress* tst_w_main_evolve::startsearch(double ad_seconds, double ad_trial) {
    // Queued before the trigger, because the dialog is answered while trigger is still running.
    // The two numbers are captured by value, as the handler is stored beyond this call.
    io_ask->io_ondialog.push_back([ad_seconds, ad_trial](QDialog* ao_dialog) {
        auto* lo_dialog = qobject_cast<w_evolvedialog*>(ao_dialog);
        if (!lo_dialog) {
            return 0;
        }
        lo_dialog->txt_budget->setValue(ad_seconds);
        lo_dialog->txt_trial->setValue(ad_trial);
        // At most two threads, fewer if the box allows fewer: a maximum of 8 gives 2, a maximum of
        // 1 gives 1.
        lo_dialog->txt_threads->setValue(std::min(2, lo_dialog->txt_threads->maximum()));
        return static_cast<int>(QDialog::Accepted);
    });
    io_window->m_evolve->trigger();
    // Null when no search was started. The pointer must not be used once the window has closed and
    // io_evolve has gone null.
    return io_window->io_evolve.data();
}

void tst_w_main_evolve::offeredWithAMuscle() {
    w_main& lo_w = *io_window;
    QCOMPARE(lo_w.m_evolve->text(), QStringLiteral("E&volve Muscles..."));
    QVERIFY(!uf_offered(lo_w)); // an empty World
    uf_example(lo_w, QStringLiteral("pendulum.flm"))->trigger();
    QVERIFY(lo_w.io_masses->Count() > 0);
    QVERIFY(!uf_offered(lo_w)); // springs, but no muscle
    lo_w.ib_saved = true;       // no save question
    uf_example(lo_w, QStringLiteral("walker.flm"))->trigger();
    QVERIFY(uf_offered(lo_w));

    // Not while the World runs.
    bool lb_during = true;
    // The click on cb_animate returns only when the run ends, so the check has to come from a
    // timer fired inside it, which also presses Cancel to end the run. lb_during starts true, so a
    // timer that never fired would fail the test.
    QTimer::singleShot(0, &lo_w, [&] {
        lb_during = uf_offered(lo_w);
        lo_w.cb_cancel->click();
    });
    lo_w.cb_animate->click();
    QVERIFY(!lb_during);
    QVERIFY(uf_offered(lo_w));

    // Not while a search of it is under way; Cancel in the dialog starts none.
    io_ask->io_ondialog.push_back([](QDialog*) { return 0; });
    lo_w.m_evolve->trigger();
    QVERIFY(!lo_w.io_evolve);
    w_evolveprogress* lo_search = startsearch(30, 1);
    QVERIFY(lo_search);
    QVERIFY(!uf_offered(lo_w));
    lo_search->close();
    QTRY_VERIFY(!lo_w.io_evolve);
    QVERIFY(uf_offered(lo_w));
}

// Apply gives the muscles the phases found, as "Evolve Muscles" on the
// history; Play from there walks exactly the distance the window showed.
void tst_w_main_evolve::applyIsOneCommandThatPlayWalks() {
    w_main& lo_w = *io_window;
    uf_example(lo_w, QStringLiteral("walker.flm"))->trigger();
    // Set so that the later check of ib_saved shows Apply itself marked the World as changed.
    lo_w.ib_saved = true;
    const std::vector<double> la_before = uf_musclephases(lo_w);
    w_evolveprogress* lo_search = startsearch(1, 2);
    QVERIFY(lo_search);
    QTRY_VERIFY_WITH_TIMEOUT(!lo_search->uf_running(), 20000);
    QVERIFY(lo_search->io_bestseries->count() > 0);
    QCOMPARE(lo_search->io_bestseries->count(), lo_search->io_meanseries->count());
    QVERIFY(lo_search->lb_current->text().contains(QStringLiteral("twips")));
    QVERIFY(std::isfinite(lo_search->uf_current()));
    const uo_evolveresult lo_result = lo_search->uf_result();
    QVERIFY(lo_result.id_best >= lo_search->uf_current());
    QCOMPARE(uf_musclephases(lo_w), la_before); // nothing changes before Apply

    QVERIFY(lo_search->cb_apply->isEnabled());
    QTest::mouseClick(lo_search->cb_apply, Qt::LeftButton);
    QCOMPARE(uf_musclephases(lo_w), lo_result.ia_phases);
    QVERIFY(!lo_w.ib_saved);
    QCOMPARE(lo_w.m_undo->text(), QStringLiteral("&Undo Evolve Muscles"));

    lo_w.m_undo->trigger();
    QCOMPARE(uf_musclephases(lo_w), la_before);
    // Redo puts the found phases back; after the Undo alone, the steps below would walk the old
    // ones.
    lo_w.m_redo->trigger();
    QCOMPARE(uf_musclephases(lo_w), lo_result.ia_phases);

    // The trial was 2 s at Normal speed: 600 steps of Play.
    const double ld_start = uf_meanx(lo_w);
    std::int16_t li_code = 0;
    // 300 steps make one second, so 2 s x 300 = 600.
    for (int li = 0; li < 600; ++li) {
        lo_w.StepWorld(li_code);
    }
    // QCOMPARE on doubles allows a small relative difference; comparing the bit patterns demands
    // the very same result.
    QCOMPARE(std::bit_cast<std::uint64_t>(uf_meanx(lo_w) - ld_start),
             std::bit_cast<std::uint64_t>(lo_result.id_dx));
    lo_search->close();
}

void tst_w_main_evolve::stopAndCloseLeaveTheWorld() {
    w_main& lo_w = *io_window;
    uf_example(lo_w, QStringLiteral("walker.flm"))->trigger();
    const std::vector<double> la_before = uf_musclephases(lo_w);
    const int li_commands = lo_w.io_history->count();
    // A budget of 60 s outlasts the 20 s wait, so only Stop can end the search in time.
    w_evolveprogress* lo_search = startsearch(60, 2);
    QVERIFY(lo_search);
    QTest::mouseClick(lo_search->cb_stop, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!lo_search->uf_running(), 20000);
    // Read before Close, since the window may be gone afterwards.
    QVERIFY(lo_search->uf_result().ib_stopped);
    QTest::mouseClick(lo_search->cb_close, Qt::LeftButton);
    QTRY_VERIFY(!lo_w.io_evolve);
    QCOMPARE(uf_musclephases(lo_w), la_before);
    QCOMPARE(lo_w.io_history->count(), li_commands);
}

// A mass added since the search began: its phases no longer fit, and Apply
// says so instead of changing anything.
void tst_w_main_evolve::applyRefusedOnceTheWorldChanged() {
    w_main& lo_w = *io_window;
    uf_example(lo_w, QStringLiteral("walker.flm"))->trigger();
    w_evolveprogress* lo_search = startsearch(60, 1);
    QVERIFY(lo_search);
    QTest::mouseClick(lo_search->cb_stop, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!lo_search->uf_running(), 20000);
    // Added before the phases and the command count are noted, so that the mass's own command is
    // not taken for one made by Apply.
    lo_w.AddMass(500, 500, false, std::string());
    const std::vector<double> la_before = uf_musclephases(lo_w);
    const int li_commands = lo_w.io_history->count();
    // Emptied so that the single call counted below is the one Apply makes.
    io_ask->io_calls.clear();
    QTest::mouseClick(lo_search->cb_apply, Qt::LeftButton);
    QCOMPARE(io_ask->io_calls.size(), 1);
    QVERIFY(io_ask->io_calls.first().contains(QStringLiteral("no longer fit")));
    QCOMPARE(uf_musclephases(lo_w), la_before);
    QCOMPARE(lo_w.io_history->count(), li_commands);
    QVERIFY(!lo_search->cb_apply->isEnabled());
    lo_search->close();
}

QTEST_MAIN(tst_w_main_evolve)
#include "tst_w_main_evolve.moc"
