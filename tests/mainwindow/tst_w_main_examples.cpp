// File > Examples and the words the canvas shows of itself: every built-in
// World opened through its menu item and run for ten seconds' worth of
// steps, the save question before it, no file name after it, the empty
// canvas's hint and the way out of full screen.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <memory>

#include "mainwindow/w_main.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_testask.h"
#include "platform/twips.h"
#include "scriptask.h"

using namespace flumo;

Q_DECLARE_METATYPE(flumo::ge_answer)

namespace {

const QString gs_question = QStringLiteral("Do you wish to save this World?");

// Ten seconds at Normal speed.
constexpr int gi_steps = 3000;

QAction* uf_exampleitem(const w_main& ao_window, const QString& as_file) {
    for (QAction* lo_item : ao_window.m_examples->actions()) {
        if (lo_item->data().toString() == as_file) {
            return lo_item;
        }
    }
    return nullptr;
}

double uf_meanx(const w_main& ao_window) {
    double ld_sum = 0;
    for (const auto& lo_mass : ao_window.io_masses->NewEnum()) {
        ld_sum += lo_mass->id_x;
    }
    return ld_sum / static_cast<double>(ao_window.io_masses->Count());
}

} // namespace

class tst_w_main_examples : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { settwipsperpixel(15, 15); }
    void init();
    void cleanup();

    void menu_lists_every_example();
    void example_runs_data();
    void example_runs();
    void save_question_first_data();
    void save_question_first();
    void save_asks_where();
    void empty_hint();
    void fullscreen_hint();

  private:
    std::unique_ptr<uo_scriptask> io_ask;
    std::unique_ptr<w_main> io_window;
};

void tst_w_main_examples::init() {
    io_ask = std::make_unique<uo_scriptask>();
    setask(io_ask.get());
    io_window = std::make_unique<w_main>();
    io_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(io_window.get()));
}

void tst_w_main_examples::cleanup() {
    // A World left unsaved would ask on closing; the scripted ask says No.
    io_window.reset();
    setask(nullptr);
    io_ask.reset();
}

// Every World built into the program has its item, every item its World,
// each item reads as a title, and the help says what each one shows.
void tst_w_main_examples::menu_lists_every_example() {
    QFile lo_help(QStringLiteral(":/help.html"));
    QVERIFY(lo_help.open(QIODevice::ReadOnly));
    const QString ls_help = QString::fromUtf8(lo_help.readAll());
    QStringList lo_files;
    QStringList lo_titles;
    for (const QAction* lo_item : io_window->m_examples->actions()) {
        lo_files << lo_item->data().toString();
        lo_titles << lo_item->text();
        QVERIFY2(!lo_item->text().isEmpty() && !lo_item->text().endsWith(".flm"),
                 qPrintable(lo_item->text()));
        QVERIFY(!lo_item->toolTip().isEmpty());
        QVERIFY2(ls_help.contains("<td>" + lo_item->text() + "</td>"), qPrintable(lo_item->text()));
    }
    QVERIFY(lo_files.size() >= 8);
    QCOMPARE(lo_titles.removeDuplicates(), 0);
    lo_files.sort();
    QCOMPARE(lo_files, QDir(QStringLiteral(":/examples")).entryList(QDir::Files, QDir::Name));
    QCOMPARE(io_window->m_examples->menuAction()->text(), QStringLiteral("Exa&mples"));
}

void tst_w_main_examples::example_runs_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("muscles"); // moves by itself
    QTest::addColumn<bool>("travels"); // walks, crawls or rolls along the floor
    QTest::newRow("walker") << "walker.flm" << true << true;
    QTest::newRow("inchworm") << "inchworm.flm" << true << true;
    QTest::newRow("wheel") << "wheel.flm" << true << true;
    QTest::newRow("tower") << "tower.flm" << true << false;
    QTest::newRow("pendulum") << "pendulum.flm" << false << false;
    QTest::newRow("bridge") << "bridge.flm" << false << false;
    QTest::newRow("cloth") << "cloth.flm" << false << false;
    QTest::newRow("jelly") << "jelly.flm" << false << false;
    QTest::newRow("flipper") << "flipper.flm" << false << false;
}

// Opened from the menu into an empty World: no question, a World with
// masses and springs (muscles for the ones that move by themselves), no file
// name; then stepped as Play steps it. Nothing may become non-finite or
// leave the canvas, and the travellers must get somewhere.
void tst_w_main_examples::example_runs() {
    QFETCH(QString, file);
    QFETCH(bool, muscles);
    QFETCH(bool, travels);
    w_main& lo_w = *io_window;
    QAction* lo_item = uf_exampleitem(lo_w, file);
    QVERIFY(lo_item);
    lo_item->trigger();

    QVERIFY(io_ask->io_calls.isEmpty());
    QVERIFY(lo_w.is_filename.empty());
    QVERIFY(lo_w.io_masses->Count() > 0);
    QVERIFY(lo_w.io_springs->Count() > 0);
    int li_muscles = 0;
    for (const auto& lo_spring : lo_w.io_springs->NewEnum()) {
        li_muscles += lo_spring->uf_ismuscle() ? 1 : 0;
    }
    QCOMPARE(li_muscles > 0, muscles);
    QVERIFY(lo_w.m_play->isEnabled());

    const double ld_startx = uf_meanx(lo_w);
    std::int16_t li_code = 0;
    for (int li_step = 0; li_step < gi_steps; ++li_step) {
        lo_w.StepWorld(li_code);
    }

    const double ld_width = lo_w.io_canvas.Width();
    const double ld_height = lo_w.io_canvas.Height();
    QVERIFY(std::isfinite(lo_w.id_phase));
    for (const auto& lo_mass : lo_w.io_masses->NewEnum()) {
        const QByteArray ls_where = QByteArray("mass") + lo_mass->Name().c_str();
        QVERIFY2(std::isfinite(lo_mass->id_x) && std::isfinite(lo_mass->id_y) &&
                     std::isfinite(lo_mass->id_velX) && std::isfinite(lo_mass->id_velY),
                 ls_where);
        if (!lo_mass->uf_isfixed()) {
            QVERIFY2(lo_mass->id_x >= 0 && lo_mass->id_x <= ld_width, ls_where);
            QVERIFY2(lo_mass->id_y >= 0 && lo_mass->id_y <= ld_height, ls_where);
        }
    }
    for (const auto& lo_spring : lo_w.io_springs->NewEnum()) {
        QVERIFY(std::isfinite(lo_spring->uf_calclen(false)));
        QVERIFY(std::isfinite(lo_spring->uf_getK()));
    }
    if (travels) {
        const double ld_moved = std::abs(uf_meanx(lo_w) - ld_startx);
        QVERIFY2(ld_moved >= 1500, qPrintable(QString::number(ld_moved)));
    }
}

void tst_w_main_examples::save_question_first_data() {
    QTest::addColumn<ge_answer>("answer");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("opened");
    const QString ls_question = "message|" + gs_question + "|Flumo!|yesnocancel|!";
    QTest::newRow("cancel keeps the World")
        << ge_answer::cancel << QStringList{ls_question} << false;
    QTest::newRow("no") << ge_answer::no << QStringList{ls_question} << true;
    // Yes runs the Save command; its chooser is cancelled here, so nothing
    // was saved and the example is abandoned, as Open is.
    QTest::newRow("yes, save cancelled")
        << ge_answer::yes
        << QStringList{ls_question, "save|Save Flumo! World|Flumo! Files (*.flm);;All files (*)|"}
        << false;
}

// A World with an unsaved mass is asked about before the example replaces
// it, exactly as Open asks; no open chooser is ever shown.
void tst_w_main_examples::save_question_first() {
    QFETCH(ge_answer, answer);
    QFETCH(QStringList, calls);
    QFETCH(bool, opened);
    w_main& lo_w = *io_window;
    lo_w.AddMass(3000, 2000, false, {});
    QVERIFY(!lo_w.ib_saved);
    io_ask->io_answers.push_back(answer);

    uf_exampleitem(lo_w, QStringLiteral("pendulum.flm"))->trigger();

    QCOMPARE(io_ask->io_calls, calls);
    if (opened) {
        QCOMPARE(lo_w.io_masses->Count(), 8);
        QVERIFY(lo_w.io_masses->Item(" 0")->uf_isfixed());
    } else {
        QCOMPARE(lo_w.io_masses->Count(), 1);
        QCOMPARE(lo_w.io_masses->Item(" 0")->id_x, 3000.0);
    }
}

// After an example the World has no file name: Save offers no name and
// writes where it is told.
void tst_w_main_examples::save_asks_where() {
    w_main& lo_w = *io_window;
    lo_w.is_filename = "/tmp/earlier.flm";
    uf_exampleitem(lo_w, QStringLiteral("wheel.flm"))->trigger();
    QVERIFY(lo_w.is_filename.empty());

    QTemporaryDir lo_dir;
    const QString ls_path = lo_dir.filePath(QStringLiteral("mine.flm"));
    io_ask->io_files.push_back(ls_path);
    lo_w.m_save->trigger();
    QCOMPARE(io_ask->io_choosers.size(), std::size_t{1});
    QVERIFY(io_ask->io_choosers[0].ib_save);
    QCOMPARE(io_ask->io_choosers[0].is_start, QString());
    QVERIFY(lo_w.ib_saved);
    QVERIFY(QFile::exists(ls_path));
}

// The hint is the widget's own: shown while the World holds no mass, whatever
// emptied it, and never on the canvas.
void tst_w_main_examples::empty_hint() {
    w_main& lo_w = *io_window;
    uo_canvaswidget& lo_canvas = *lo_w.pb_main;
    QVERIFY(lo_canvas.uf_emptyhintshown());
    QCOMPARE(lo_w.io_canvas.uf_count(), std::size_t{0});

    lo_w.AddMass(3000, 2000, true, {});
    QVERIFY(!lo_canvas.uf_emptyhintshown());
    lo_w.AddMass(4000, 2000, false, {});
    lo_w.RemoveMass(" 0");
    QVERIFY(!lo_canvas.uf_emptyhintshown());
    lo_w.RemoveMass(" 1");
    QVERIFY(lo_canvas.uf_emptyhintshown());

    uf_exampleitem(lo_w, QStringLiteral("jelly.flm"))->trigger();
    QVERIFY(!lo_canvas.uf_emptyhintshown());
    io_ask->io_answers.push_back(ge_answer::no);
    lo_w.m_new->trigger();
    QCOMPARE(lo_w.io_masses->Count(), 0);
    QVERIFY(lo_canvas.uf_emptyhintshown());
}

// Entering full screen says how to leave it, for ii_fullscreenhintms; the
// note goes when its time runs out, or at once when full screen ends.
void tst_w_main_examples::fullscreen_hint() {
    w_main& lo_w = *io_window;
    uo_canvaswidget& lo_canvas = *lo_w.pb_main;
    const QString ls_note = QStringLiteral("Press Esc or double-click to leave full screen");
    QVERIFY(lo_canvas.uf_overlay().isEmpty());

    lo_w.m_fullscreen->trigger();
    QCOMPARE(lo_canvas.uf_overlay(), ls_note);
    QVERIFY(lo_canvas.uf_overlaytimer().isActive());
    QCOMPARE(lo_canvas.uf_overlaytimer().interval(), 3000);
    QVERIFY(QMetaObject::invokeMethod(&lo_canvas.uf_overlaytimer(), "timeout"));
    QVERIFY(lo_canvas.uf_overlay().isEmpty());
    QVERIFY(lo_w.ib_fullscreen);

    lo_w.LeaveFullScreen();
    lo_w.m_fullscreen->trigger();
    QCOMPARE(lo_canvas.uf_overlay(), ls_note);
    lo_w.LeaveFullScreen();
    QVERIFY(lo_canvas.uf_overlay().isEmpty());
    QVERIFY(!lo_canvas.uf_overlaytimer().isActive());
    QCOMPARE(lo_w.io_canvas.uf_count(), std::size_t{0});
}

QTEST_MAIN(tst_w_main_examples)
#include "tst_w_main_examples.moc"
