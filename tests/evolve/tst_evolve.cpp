// The search's trial against the headless run, the file it writes, its
// repeatability and what it refuses.

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sched.h>

#include <pagmo/algorithms/cmaes.hpp>
#include <pagmo/algorithms/de.hpp>
#include <pagmo/algorithms/pso.hpp>
#include <pagmo/algorithms/sade.hpp>
#include <pagmo/algorithms/xnes.hpp>
#include <pagmo/problem.hpp>

#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "evolve/uo_evolvefile.h"
#include "evolve/uo_evolveline.h"
#include "evolve/uo_evolverun.h"
#include "evolve/uo_evolvesearch.h"
#include "evolve/uo_trial.h"
#include "evolve/uo_gaitproblem.h"
#include "evolve/uo_lanealgorithm.h"
#include "evolve/uo_trialbatch.h"
#include "world/uo_headless.h"
#include "world/uo_world.h"
#include "worldfile/uo_regularfile.h"

#include "evolvecheck.h"

using namespace flumo;

namespace {

// The World of as_file on a canvas of that size, caught mid-run: 900 steps
// on, so it has velocities, changed rest lengths and (on a narrow canvas) a
// wall already met, with one spring of its own K.
void runpartway(uo_world& ao_world, const QString& as_file, float ad_width, float ad_height) {
    ao_world.uf_build(uf_readworld(uf_read(as_file), ao_world.uf_settings()));
    ao_world.io_canvas.setsize(ad_width, ad_height);
    const std::shared_ptr<uo_spring> lo_own = *ao_world.io_springs->NewEnum().begin();
    lo_own->uf_setfixedK(false);
    lo_own->uf_setK(0.35);
    lo_own->uf_setfixedK(true);
    std::int16_t li_code = 0;
    for (int li = 0; li < 900; ++li) {
        ao_world.step(li_code);
    }
}

// The tests' crawler as a trial base, or null when it could not be loaded.
std::shared_ptr<const uo_trialbase> uf_crawlerbase() {
    uo_trialbase lo_base;
    std::string ls_error;
    if (!uf_loadbase((uf_files() + "/crawler.flm").toStdString(), 9855, 4575, lo_base, ls_error)) {
        return nullptr;
    }
    return std::make_shared<const uo_trialbase>(lo_base);
}

// The same as the optimiser's problem, with trials of ai_steps; false when
// it could not be loaded.
bool uf_crawlergait(std::int64_t ai_steps, uo_gaitproblem& ao_gait) {
    ao_gait.io_base = uf_crawlerbase();
    ao_gait.ii_steps = ai_steps;
    return ao_gait.io_base != nullptr;
}

} // namespace

class tst_evolve : public QObject {
    Q_OBJECT

  private slots:
    void trialIsTheRunOfTheWrittenFile_data();
    void trialIsTheRunOfTheWrittenFile();
    void trialOfARunningWorldIsItsNextRun();
    void batchGivesEachSetItsOwnTrial_data();
    void batchGivesEachSetItsOwnTrial();
    void problemJudgesInBatchesAsOneByOne();
    void laneAlgorithmEvolvesAsItsAlgorithm_data();
    void laneAlgorithmEvolvesAsItsAlgorithm();
    void worldsOwnSize_data();
    void worldsOwnSize();
    void writtenWorldDiffersOnlyInPhases();
    void phasesWrapIntoOneTurnAsTheFileHoldsThem();
    void seededSearchRepeats();
    void timedSearchEndsWithItsBudget();
    void islandsForTheProcessorsItMayUse();
    void commandLineRefusals_data();
    void commandLineRefusals();
    void badInputsWriteNothing_data();
    void badInputsWriteNothing();
    void theProgramRunsIt_data();
    void theProgramRunsIt();
};

void tst_evolve::trialIsTheRunOfTheWrittenFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("steps");
    // A narrow canvas: the walker meets both walls, turning at each.
    QTest::newRow("walls, auto-reverse") << uf_examples() + "/walker.flm"
                                         << "" << 4000.0 << 4575.0 << 3000;
    QTest::newRow("walls, no auto-reverse") << uf_examples() + "/walker.flm"
                                            << "no auto-reverse" << 4000.0 << 4575.0 << 3000;
    QTest::newRow("gravity up") << uf_files() + "/crawler.flm"
                                << "gravity up" << 9855.0 << 4575.0 << 2000;
    QTest::newRow("non-default canvas") << uf_files() + "/crawler.flm"
                                        << "" << 14000.0 << 6000.0 << 2500;
    QTest::newRow("wheel") << uf_examples() + "/wheel.flm"
                           << "" << 9855.0 << 4575.0 << 1500;
}

// The search's score of a set of phases is the distance that a headless run
// of the file it writes gives, to the bit, and so is the whole World.
void tst_evolve::trialIsTheRunOfTheWrittenFile() {
    QFETCH(QString, file);
    QFETCH(QString, edit);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, steps);
    QTemporaryDir lo_dir;
    QString ls_input = file;
    if (!edit.isEmpty()) {
        // The settings line and the flags line, edited.
        QStringList lo_lines = QString::fromStdString(uf_read(file)).split(QStringLiteral("\r\n"));
        QStringList lo_settings = lo_lines[1].split(QLatin1Char(','));
        QStringList lo_flags = lo_lines[2].split(QLatin1Char(','));
        if (edit == QLatin1String("no auto-reverse")) {
            lo_flags[0] = QStringLiteral("#FALSE#");
        } else {
            lo_settings[6] = QStringLiteral("-1");
            lo_flags[1] = QStringLiteral("#FALSE#");
        }
        lo_lines[1] = lo_settings.join(QLatin1Char(','));
        lo_lines[2] = lo_flags.join(QLatin1Char(','));
        ls_input = lo_dir.filePath("in.flm");
        write(ls_input, lo_lines.join(QStringLiteral("\r\n")).toStdString());
    }
    uo_trialbase lo_base;
    std::string ls_error;
    QVERIFY2(uf_loadbase(ls_input.toStdString(), static_cast<float>(width),
                         static_cast<float>(height), lo_base, ls_error),
             ls_error.c_str());
    QCOMPARE(lo_base.io_data.io_settings.ib_autoreverse, edit != QLatin1String("no auto-reverse"));
    QCOMPARE(lo_base.io_data.io_settings.ii_gravity, edit == QLatin1String("gravity up") ? -1 : 1);

    uo_trialrunner lo_runner(std::make_shared<const uo_trialbase>(lo_base));
    (void)lo_runner.uf_dx(uf_randomphases(lo_base.ia_muscles.size(), 99), steps / 2);
    // The three sets side by side in one batch, too.
    std::vector<std::vector<double>> la_sets;
    for (unsigned li_seed = 1; li_seed <= 3; ++li_seed) {
        la_sets.push_back(uf_randomphases(lo_base.ia_muscles.size(), li_seed));
    }
    uo_trialbatch lo_batch(std::make_shared<const uo_trialbase>(lo_base));
    const std::vector<double> la_batched = lo_batch.uf_dx(la_sets, steps);
    for (unsigned li_seed = 1; li_seed <= 3; ++li_seed) {
        const std::vector<double>& la_phases = la_sets[li_seed - 1];
        const QString ls_out = lo_dir.filePath("out.flm");
        QVERIFY(uf_savephases(lo_base, la_phases, ls_out.toStdString(), ls_error));

        const double ld_trial = uf_trialdx(lo_base, la_phases, steps);
        // A runner that ran other phases before gives the same.
        QCOMPARE(std::bit_cast<std::uint64_t>(lo_runner.uf_dx(la_phases, steps)),
                 std::bit_cast<std::uint64_t>(ld_trial));
        const double ld_run = uf_headlessdx(uf_read(ls_out), static_cast<float>(width),
                                            static_cast<float>(height), steps);
        QCOMPARE(std::bit_cast<std::uint64_t>(ld_trial), std::bit_cast<std::uint64_t>(ld_run));
        QCOMPARE(std::bit_cast<std::uint64_t>(la_batched[li_seed - 1]),
                 std::bit_cast<std::uint64_t>(ld_run));

        // The program's own headless run writes the World the trial ends in.
        uo_world lo_trial;
        runtrial(lo_base, la_phases, steps, lo_trial);
        uo_headlessrun lo_run;
        lo_run.is_input = ls_out.toStdString();
        lo_run.ii_steps = steps;
        lo_run.id_width = width;
        lo_run.id_height = height;
        std::ostringstream lo_stdout, lo_stderr;
        QCOMPARE(uf_runheadless(lo_run, lo_stdout, lo_stderr), gi_headlessdone);
        QCOMPARE(lo_stdout.str(), uf_text(lo_trial));
    }
}

// A World whose file stores a size of its own: its trials have their walls
// there unless --canvas is given, and a trial is then what a headless run of
// the written file gives without --canvas.
void tst_evolve::worldsOwnSize_data() {
    QTest::addColumn<QStringList>("canvas"); // the option, if given
    QTest::addColumn<double>("wallx");
    QTest::newRow("no --canvas") << QStringList{} << 4000.0;
    QTest::newRow("--canvas 9855x4575") << QStringList{"--canvas", "9855x4575"} << 9855.0;
}
void tst_evolve::worldsOwnSize() {
    QFETCH(QStringList, canvas);
    QFETCH(double, wallx);
    QTemporaryDir lo_dir;
    QStringList lo_lines = QString::fromStdString(uf_read(uf_examples() + "/walker.flm"))
                               .split(QStringLiteral("\r\n"));
    QStringList lo_settings = lo_lines[1].split(QLatin1Char(','));
    QCOMPARE(lo_settings.size(), 9);
    lo_settings[7] = QStringLiteral("4000");
    lo_settings[8] = QStringLiteral("4575");
    lo_lines[1] = lo_settings.join(QLatin1Char(','));
    const QString ls_input = lo_dir.filePath("in.flm");
    write(ls_input, lo_lines.join(QStringLiteral("\r\n")).toStdString());

    std::vector<std::string> la_arguments{"flumo", "--evolve", "--output", "out.flm"};
    for (const QString& ls_word : canvas) {
        la_arguments.push_back(ls_word.toStdString());
    }
    la_arguments.push_back(ls_input.toStdString());
    const uo_evolveline lo_line = uf_parseevolve(la_arguments);
    QVERIFY2(lo_line.ib_ok, lo_line.is_message.c_str());
    QCOMPARE(lo_line.ib_canvas, !canvas.isEmpty());

    uo_trialbase lo_base;
    std::string ls_error;
    QVERIFY2(uf_loadbase(ls_input.toStdString(), static_cast<float>(lo_line.id_width),
                         static_cast<float>(lo_line.id_height), lo_base, ls_error,
                         lo_line.ib_canvas),
             ls_error.c_str());
    QCOMPARE(lo_base.id_width, static_cast<float>(wallx));
    QCOMPARE(lo_base.id_height, 4575.0f);

    // The walker meets a wall at 4000 within 3000 steps: the walls' place
    // shows in the score.
    const std::vector<double> la_phases = uf_randomphases(lo_base.ia_muscles.size(), 5);
    const QString ls_out = lo_dir.filePath("out.flm");
    QVERIFY(uf_savephases(lo_base, la_phases, ls_out.toStdString(), ls_error));
    const double ld_trial = uf_trialdx(lo_base, la_phases, 3000);
    QCOMPARE(std::bit_cast<std::uint64_t>(ld_trial),
             std::bit_cast<std::uint64_t>(
                 uf_headlessdx(uf_read(ls_out), static_cast<float>(wallx), 4575, 3000)));
    QVERIFY(ld_trial != uf_headlessdx(uf_read(ls_out), wallx == 4000 ? 9855 : 4000, 4575, 3000));
    uo_headlessrun lo_run;
    lo_run.is_input = ls_out.toStdString();
    lo_run.ii_steps = 3000;
    lo_run.id_width = lo_line.id_width;
    lo_run.id_height = lo_line.id_height;
    lo_run.ib_canvas = lo_line.ib_canvas;
    std::ostringstream lo_stdout, lo_stderr;
    QCOMPARE(uf_runheadless(lo_run, lo_stdout, lo_stderr), gi_headlessdone);
    uo_world lo_trial;
    runtrial(lo_base, la_phases, 3000, lo_trial);
    QCOMPARE(lo_stdout.str(), uf_text(lo_trial));
}

// A World caught in the middle of a run (rest lengths away from the present
// lengths, a wall already met, a spring with its own K): a trial of it is
// what the World itself does when it runs on with those phases.
void tst_evolve::trialOfARunningWorldIsItsNextRun() {
    uo_world lo_world;
    runpartway(lo_world, uf_examples() + "/walker.flm", 4000, 4575);
    QVERIFY(lo_world.ii_lastwall != 0);

    const uo_trialbase lo_base = uf_trialbase(lo_world);
    const std::vector<double> la_phases = uf_randomphases(lo_base.ia_muscles.size(), 7);
    const double ld_trial = uf_trialdx(lo_base, la_phases, 2000);
    uo_trialrunner lo_runner(std::make_shared<const uo_trialbase>(lo_base));
    (void)lo_runner.uf_dx(uf_randomphases(lo_base.ia_muscles.size(), 8), 1500);
    QCOMPARE(std::bit_cast<std::uint64_t>(lo_runner.uf_dx(la_phases, 2000)),
             std::bit_cast<std::uint64_t>(ld_trial));

    std::size_t li_muscle = 0;
    for (const auto& lo_spring : lo_world.io_springs->NewEnum()) {
        if (lo_spring->uf_ismuscle()) {
            lo_spring->uf_setphase(la_phases[li_muscle++], true);
        }
    }
    const double ld_start = uf_meanx(lo_world);
    std::int16_t li_code = 0;
    for (int li = 0; li < 2000; ++li) {
        lo_world.step(li_code);
    }
    QCOMPARE(std::bit_cast<std::uint64_t>(ld_trial),
             std::bit_cast<std::uint64_t>(uf_meanx(lo_world) - ld_start));
}

void tst_evolve::batchGivesEachSetItsOwnTrial_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("edits"); // "line:field=value" of the file's text
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("steps");
    const QString ls_walker = uf_examples() + "/walker.flm";
    const QString ls_crawler = uf_files() + "/crawler.flm";
    // The walker on a narrow canvas meets both walls and turns at each, each
    // lane at steps of its own.
    QTest::newRow("walls, auto-reverse") << ls_walker << QStringList{} << 4000.0 << 4575.0 << 3000;
    QTest::newRow("walls, no auto-reverse")
        << ls_walker << QStringList{"2:0=#FALSE#"} << 4000.0 << 4575.0 << 3000;
    QTest::newRow("gravity up") << ls_crawler << QStringList{"1:6=-1", "2:1=#FALSE#"} << 9855.0
                                << 4575.0 << 2000;
    QTest::newRow("non-default canvas") << ls_crawler << QStringList{} << 14000.0 << 6000.0 << 2500;
    // A fixed mass beyond the left wall: put on it at the first step, it
    // makes the left wall's code after every step, and gets impulses.
    QTest::newRow("fixed mass at the wall")
        << ls_walker << QStringList{"4:1=10", "4:5=#TRUE#"} << 4000.0 << 4575.0 << 2500;
    // Strong gravity, no drag, a tall canvas: falling masses reach the
    // speed cap.
    QTest::newRow("speed cap") << ls_walker << QStringList{"1:1=4", "1:4=0"} << 9855.0 << 30000.0
                               << 1500;
    // The phase running down from near a whole turn wraps below 0.
    QTest::newRow("phase backwards") << ls_walker << QStringList{"1:2=6.2", "1:5=-1"} << 4000.0
                                     << 4575.0 << 2000;
    QTest::newRow("wheel") << uf_examples() + "/wheel.flm" << QStringList{} << 9855.0 << 4575.0
                           << 1500;
    // The first spring between masses 8 and 9, which start at one point:
    // of length 0, it pushes nothing at the first step.
    QTest::newRow("spring of length 0")
        << ls_walker << QStringList{"28:1=\" 8\"", "28:2=\" 9\""} << 9855.0 << 4575.0 << 1000;
    // A World caught in the middle of a run (see below).
    QTest::newRow("running World") << ls_walker << QStringList{"running"} << 4000.0 << 4575.0
                                   << 2000;
}

// Four phase sets side by side in one batch: each ends exactly where its own
// trial on a World ends (every mass, the phase, direction and last wall),
// whatever the other lanes do, in a full group, in a last group with spare
// lanes, and with the lanes turned off.
void tst_evolve::batchGivesEachSetItsOwnTrial() {
    QFETCH(QString, file);
    QFETCH(QStringList, edits);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, steps);
    uo_trialbase lo_base;
    if (edits == QStringList{"running"}) {
        uo_world lo_world;
        runpartway(lo_world, file, static_cast<float>(width), static_cast<float>(height));
        QVERIFY(lo_world.ii_lastwall != 0);
        lo_base = uf_trialbase(lo_world);
    } else {
        QStringList lo_lines = QString::fromStdString(uf_read(file)).split(QStringLiteral("\r\n"));
        for (const QString& ls_edit : edits) {
            const QRegularExpressionMatch lo_m =
                QRegularExpression(QStringLiteral("^(\\d+):(\\d+)=(.*)$")).match(ls_edit);
            QVERIFY(lo_m.hasMatch());
            QStringList lo_fields = lo_lines[lo_m.captured(1).toInt()].split(QLatin1Char(','));
            lo_fields[lo_m.captured(2).toInt()] = lo_m.captured(3);
            lo_lines[lo_m.captured(1).toInt()] = lo_fields.join(QLatin1Char(','));
        }
        QTemporaryDir lo_dir;
        const QString ls_input = lo_dir.filePath("in.flm");
        write(ls_input, lo_lines.join(QStringLiteral("\r\n")).toStdString());
        std::string ls_error;
        QVERIFY2(uf_loadbase(ls_input.toStdString(), static_cast<float>(width),
                             static_cast<float>(height), lo_base, ls_error),
                 ls_error.c_str());
    }
    const std::size_t li_muscles = lo_base.ia_muscles.size();
    const auto lo_shared = std::make_shared<const uo_trialbase>(lo_base);
    QVERIFY(uo_trialbatch::uf_lanes());

    // Six sets: a full group and one of two; among them the base's own
    // phases (muscles sharing angles) and a set shorter than the muscles.
    std::vector<std::vector<double>> la_sets;
    for (unsigned li_seed = 21; li_seed <= 24; ++li_seed) {
        la_sets.push_back(uf_randomphases(li_muscles, li_seed));
    }
    la_sets.push_back(uf_phases(lo_base));
    la_sets.push_back({uf_wrapphase(2.5)});

    std::vector<double> la_want;
    std::vector<uo_world> la_worlds(la_sets.size());
    for (std::size_t li = 0; li < la_sets.size(); ++li) {
        la_want.push_back(uf_trialdx(lo_base, la_sets[li], steps));
        runtrial(lo_base, la_sets[li], steps, la_worlds[li]);
    }
    // Lanes that go their own ways: the fixture would hide a mix-up else.
    QVERIFY(std::set<double>(la_want.begin(), la_want.end()).size() == la_want.size());

    const auto lf_bits = [](const std::vector<double>& aa) {
        std::vector<std::uint64_t> la_bits;
        for (const double ld : aa) {
            la_bits.push_back(std::bit_cast<std::uint64_t>(ld));
        }
        return la_bits;
    };
    const auto lf_sameend = [](const uo_trialbatch::uo_laneend& ao_end, const uo_world& ao_world) {
        std::vector<std::uint64_t> la_lane, la_world;
        for (const uo_trialbatch::uo_massend& lo_m : ao_end.ia_masses) {
            for (const double ld : {lo_m.id_x, lo_m.id_y, lo_m.id_velX, lo_m.id_velY}) {
                la_lane.push_back(std::bit_cast<std::uint64_t>(ld));
            }
        }
        for (const auto& lo_m : ao_world.io_masses->NewEnum()) {
            for (const double ld : {lo_m->id_x, lo_m->id_y, lo_m->id_velX, lo_m->id_velY}) {
                la_world.push_back(std::bit_cast<std::uint64_t>(ld));
            }
        }
        return la_lane == la_world &&
               std::bit_cast<std::uint64_t>(ao_end.id_phase) ==
                   std::bit_cast<std::uint64_t>(ao_world.id_phase) &&
               ao_end.ii_direction == ao_world.ii_direction &&
               ao_end.ii_lastwall == ao_world.ii_lastwall;
    };

    for (const bool lb_lanes : {true, false}) {
        uo_trialbatch::setlanes(lb_lanes);
        uo_trialbatch lo_batch(lo_shared);
        // A batch that ran other sets before gives the same.
        (void)lo_batch.uf_dx({uf_randomphases(li_muscles, 5)}, steps / 3);
        QCOMPARE(lf_bits(lo_batch.uf_dx(la_sets, steps)), lf_bits(la_want));
        // The last group: two sets and two spare lanes.
        for (std::size_t li = 0; li < 2; ++li) {
            QVERIFY2(lf_sameend(lo_batch.uf_end(li), la_worlds[4 + li]),
                     qPrintable(QStringLiteral("lanes %1, set %2").arg(lb_lanes).arg(4 + li)));
        }
        // A full group.
        const std::vector<std::vector<double>> la_four(la_sets.begin(), la_sets.begin() + 4);
        QCOMPARE(lf_bits(lo_batch.uf_dx(la_four, steps)),
                 lf_bits(std::vector<double>(la_want.begin(), la_want.begin() + 4)));
        for (std::size_t li = 0; li < 4; ++li) {
            QVERIFY2(lf_sameend(lo_batch.uf_end(li), la_worlds[li]),
                     qPrintable(QStringLiteral("lanes %1, set %2").arg(lb_lanes).arg(li)));
        }
    }
    uo_trialbatch::setlanes(true);
}

// The optimiser's problem gives the same fitness one by one and in a batch
// of decision vectors (any reals, wrapped into phases).
void tst_evolve::problemJudgesInBatchesAsOneByOne() {
    uo_gaitproblem lo_gait;
    QVERIFY(uf_crawlergait(600, lo_gait));
    lo_gait.ie_direction = ge_direction::left;
    const std::size_t li_n = lo_gait.io_base->ia_muscles.size();
    std::mt19937 lo_gen(3);
    std::uniform_real_distribution<double> lo_spread(-7, 14);
    pagmo::vector_double la_xs;
    pagmo::vector_double la_want;
    for (int li = 0; li < 6; ++li) {
        pagmo::vector_double la_x(li_n);
        for (double& ld : la_x) {
            ld = lo_spread(lo_gen);
        }
        la_xs.insert(la_xs.end(), la_x.begin(), la_x.end());
        la_want.push_back(lo_gait.fitness(la_x)[0]);
    }
    QCOMPARE(lo_gait.batch_fitness(la_xs), la_want);
    QVERIFY(std::set<double>(la_want.begin(), la_want.end()).size() == la_want.size());
}

void tst_evolve::laneAlgorithmEvolvesAsItsAlgorithm_data() {
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<bool>("foreseen"); // builds a generation from its start alone
    QTest::newRow("sade") << "sade" << true;
    QTest::newRow("de") << "de" << true;
    QTest::newRow("cmaes") << "cmaes" << true;
    QTest::newRow("xnes") << "xnes" << true;
    QTest::newRow("pso") << "pso" << false;
}

// Generations run through the lane algorithm leave the population, the
// algorithm's own state and the count of trials exactly as the algorithm
// run alone does; its candidates were judged in batches.
void tst_evolve::laneAlgorithmEvolvesAsItsAlgorithm() {
    QFETCH(QString, algorithm);
    QFETCH(bool, foreseen);
    uo_gaitproblem lo_gait;
    QVERIFY(uf_crawlergait(300, lo_gait));
    const auto lf_algorithm = [&]() -> pagmo::algorithm {
        constexpr unsigned li_seed = 17;
        if (algorithm == QLatin1String("sade")) {
            return pagmo::algorithm(pagmo::sade(1, 2, 1, 0, 0, true, li_seed));
        }
        if (algorithm == QLatin1String("de")) {
            return pagmo::algorithm(pagmo::de(1, 0.8, 0.9, 2, 0, 0, li_seed));
        }
        if (algorithm == QLatin1String("cmaes")) {
            return pagmo::algorithm(
                pagmo::cmaes(1, -1, -1, -1, -1, 0.5, 0, 0, true, false, li_seed));
        }
        if (algorithm == QLatin1String("xnes")) {
            return pagmo::algorithm(pagmo::xnes(1, -1, -1, -1, -1, 0, 0, true, false, li_seed));
        }
        return pagmo::algorithm(pagmo::pso(1, 0.7298, 2.05, 2.05, 0.5, 5, 2, 4, true, li_seed));
    };
    const pagmo::population lo_start(pagmo::problem(lo_gait), 16, 23);
    constexpr unsigned li_generations = 3;

    pagmo::algorithm lo_alone = lf_algorithm();
    pagmo::population lo_a = lo_start;
    for (unsigned li = 0; li < li_generations; ++li) {
        lo_a = lo_alone.evolve(lo_a);
    }
    pagmo::algorithm lo_lanes(uo_lanealgorithm(lf_algorithm(), li_generations));
    const pagmo::population lo_b = lo_lanes.evolve(lo_start);

    const auto lf_bits = [](const std::vector<pagmo::vector_double>& aa) {
        std::vector<std::uint64_t> la_bits;
        for (const pagmo::vector_double& la : aa) {
            for (const double ld : la) {
                la_bits.push_back(std::bit_cast<std::uint64_t>(ld));
            }
        }
        return la_bits;
    };
    const auto lf_fevals = [&](const pagmo::population& ao_pop) {
        return static_cast<std::int64_t>(ao_pop.get_problem().get_fevals() -
                                         lo_start.get_problem().get_fevals());
    };
    QCOMPARE(lf_bits(lo_b.get_x()), lf_bits(lo_a.get_x()));
    QCOMPARE(lf_bits(lo_b.get_f()), lf_bits(lo_a.get_f()));
    QCOMPARE(lf_fevals(lo_b), lf_fevals(lo_a));
    // The algorithm's own state (random numbers, what it adapted) went the
    // same way: the next generations agree too.
    for (unsigned li = 0; li < li_generations; ++li) {
        lo_a = lo_alone.evolve(lo_a);
    }
    const pagmo::population lo_c = lo_lanes.evolve(lo_b);
    QCOMPARE(lf_bits(lo_c.get_x()), lf_bits(lo_a.get_x()));
    QCOMPARE(lf_bits(lo_c.get_f()), lf_bits(lo_a.get_f()));
    QCOMPARE(lf_fevals(lo_c), lf_fevals(lo_a));
    // Every trial of the generations was foreseen and batched, or (where
    // candidates follow from earlier scores of the generation) some.
    const auto* lo_inner = lo_lanes.extract<uo_lanealgorithm>();
    QVERIFY(lo_inner);
    QCOMPARE(lo_inner->uf_found() + lo_inner->uf_missed(), lf_fevals(lo_c));
    QVERIFY(lo_inner->uf_found() > 0);
    if (foreseen) {
        QCOMPARE(lo_inner->uf_missed(), 0);
    }
}

void tst_evolve::writtenWorldDiffersOnlyInPhases() {
    QTemporaryDir lo_dir;
    const QString ls_out = lo_dir.filePath("out.flm");
    const QString ls_in = uf_files() + "/crawler.flm";
    uo_evolveline lo_line = uf_parseevolve({"flumo", "--evolve", "--evaluations", "60", "--threads",
                                            "1", "--trial-steps", "300", "--output",
                                            ls_out.toStdString(), ls_in.toStdString()});
    QVERIFY(lo_line.ib_ok);
    std::ostringstream lo_out, lo_err;
    QCOMPARE(uf_runevolve(lo_line, lo_out, lo_err), gi_evolvedone);
    QVERIFY(lo_err.str().empty());

    QVERIFY(uf_onlyphasesdiffer(uf_read(ls_in), uf_read(ls_out)));

    // The last line is the score of the file written, all digits.
    const QStringList lo_lines =
        QString::fromStdString(lo_out.str()).trimmed().split(QLatin1Char('\n'));
    QVERIFY(lo_lines.first().startsWith(QStringLiteral("start=")));
    QVERIFY(lo_lines[1].startsWith(QStringLiteral("generation=")));
    QCOMPARE(uf_printedbest(lo_out.str()), uf_headlessdx(uf_read(ls_out), 9855, 4575, 300));
}

void tst_evolve::phasesWrapIntoOneTurnAsTheFileHoldsThem() {
    for (const double ld_value : {-1e-300, -3.0, 0.0, 1.0, gd_phaseturn, 7.5, -100.25, 1e9}) {
        const double ld_phase = uf_wrapphase(ld_value);
        QVERIFY2(ld_phase >= 0 && ld_phase < gd_phaseturn, qPrintable(QString::number(ld_value)));
        QCOMPARE(uf_fileheld(ld_phase), ld_phase);
        QVERIFY(std::fabs(std::remainder(ld_phase - ld_value, gd_phaseturn)) < 1e-6);
    }
}

// One island, one seed, one budget: the same phases every time.
void tst_evolve::seededSearchRepeats() {
    const auto lo_shared = uf_crawlerbase();
    QVERIFY(lo_shared);
    for (const std::string& ls_algorithm : uf_algorithms()) {
        uo_evolvesettings lo_set;
        lo_set.ii_steps = 400;
        lo_set.ii_evaluations = 150;
        lo_set.ii_threads = 1;
        lo_set.ii_seed = 11;
        lo_set.is_algorithm = ls_algorithm;
        std::vector<double> la_bests;
        const uo_evolveresult lo_a =
            uf_evolve(lo_shared, lo_set,
                      [&](const uo_evolveprogress& ao_p) { la_bests.push_back(ao_p.id_best); });
        const uo_evolveresult lo_b = uf_evolve(lo_shared, lo_set, {});
        QCOMPARE(lo_b.ia_phases, lo_a.ia_phases);
        QCOMPARE(lo_b.id_best, lo_a.id_best);
        QCOMPARE(lo_b.ii_evaluations, lo_a.ii_evaluations);
        QVERIFY(lo_a.ii_evaluations >= 150);
        // Never worse than the World's own phases, and never losing ground.
        QVERIFY(lo_a.id_best >= lo_a.id_start);
        QVERIFY(std::is_sorted(la_bests.begin(), la_bests.end()));
        QCOMPARE(lo_a.id_best, la_bests.back());
    }
}

// A budget of seconds: the islands race each round's deadline, running as
// many generations as they manage, and the last round ends with the budget.
// The default of one island per core counts the processors the process may
// run on (taskset, a container, an MPI rank bound to its cores).
void tst_evolve::islandsForTheProcessorsItMayUse() {
    cpu_set_t lo_all;
    CPU_ZERO(&lo_all);
    QCOMPARE(::sched_getaffinity(0, sizeof lo_all, &lo_all), 0);
    const int li_all = CPU_COUNT(&lo_all);
    if (li_all < 3) {
        QSKIP("fewer than three processors: nothing to tell apart");
    }
    QCOMPARE(uf_cores(), li_all);
    cpu_set_t lo_two;
    CPU_ZERO(&lo_two);
    for (int li_cpu = 0, li_taken = 0; li_taken < 2; ++li_cpu) {
        if (CPU_ISSET(li_cpu, &lo_all)) {
            CPU_SET(li_cpu, &lo_two);
            ++li_taken;
        }
    }
    QCOMPARE(::sched_setaffinity(0, sizeof lo_two, &lo_two), 0);
    const int li_two = uf_cores();
    QCOMPARE(::sched_setaffinity(0, sizeof lo_all, &lo_all), 0);
    QCOMPARE(li_two, 2);
}

void tst_evolve::timedSearchEndsWithItsBudget() {
    const auto lo_shared = uf_crawlerbase();
    QVERIFY(lo_shared);
    uo_evolvesettings lo_set;
    lo_set.ii_steps = 400;
    // Two whole rounds and part of a third.
    lo_set.id_seconds = 2.5 * gd_roundseconds;
    lo_set.ii_threads = 3;
    std::vector<uo_evolveprogress> la_steps;
    const uo_evolveresult lo_result = uf_evolve(
        lo_shared, lo_set, [&](const uo_evolveprogress& ao_p) { la_steps.push_back(ao_p); });
    // Every round but the last lasts its full time, in which each island
    // runs generation after generation (one takes a few milliseconds here).
    QVERIFY(la_steps.size() >= 2);
    QVERIFY(static_cast<double>(la_steps.size()) <= lo_set.id_seconds / gd_roundseconds + 1);
    QVERIFY(la_steps.back().ii_generation >= 2 * static_cast<std::int64_t>(la_steps.size()));
    for (std::size_t li = 1; li < la_steps.size(); ++li) {
        QVERIFY(la_steps[li].ii_generation > la_steps[li - 1].ii_generation);
        QVERIFY(la_steps[li].ii_evaluations > la_steps[li - 1].ii_evaluations);
        QVERIFY(la_steps[li].id_best >= la_steps[li - 1].id_best);
        // No round but the last reaches the budget.
        QVERIFY(la_steps[li - 1].id_seconds < lo_set.id_seconds);
    }
    // A round ends at its deadline, give or take the generation an island
    // was in (a few milliseconds here); the bound only catches a round that
    // does not end with the budget.
    QVERIFY(la_steps.back().id_seconds >= lo_set.id_seconds);
    QVERIFY(la_steps.back().id_seconds < lo_set.id_seconds + 2);
    // The generations are those of the island that ran the most, each of
    // 16 trials, all of them counted.
    QVERIFY(la_steps.back().ii_evaluations >= 16 * la_steps.back().ii_generation);
    QCOMPARE(lo_result.ii_evaluations, la_steps.back().ii_evaluations);
    QCOMPARE(lo_result.ii_generations, la_steps.back().ii_generation);
    QCOMPARE(lo_result.id_best, la_steps.back().id_best);
    QCOMPARE(std::bit_cast<std::uint64_t>(lo_result.id_best),
             std::bit_cast<std::uint64_t>(uf_trialdx(*lo_shared, lo_result.ia_phases, 400)));
    QVERIFY(lo_result.id_best >= lo_result.id_start);
}

void tst_evolve::commandLineRefusals_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QStringList lo_ok{"--output", "o.flm", "in.flm"};
    QTest::newRow("two budgets") << (QStringList{"--budget", "5", "--evaluations", "9"} + lo_ok)
                                 << "two budgets";
    QTest::newRow("no output") << QStringList{"in.flm"} << "--output";
    QTest::newRow("no input") << QStringList{"--output", "o.flm"} << "World file";
    QTest::newRow("two inputs") << (QStringList{"x.flm"} + lo_ok) << "one World file";
    QTest::newRow("zero steps") << (QStringList{"--trial-steps", "0"} + lo_ok) << "--trial-steps";
    QTest::newRow("negative budget") << (QStringList{"--budget", "-1"} + lo_ok) << "--budget";
    QTest::newRow("bad direction") << (QStringList{"--direction", "up"} + lo_ok) << "right, left";
    QTest::newRow("zero threads") << (QStringList{"--threads", "0"} + lo_ok) << "--threads";
    QTest::newRow("unknown option") << (QStringList{"--steps", "5"} + lo_ok) << "unknown option";
    QTest::newRow("value missing") << QStringList{"in.flm", "--output"} << "needs a value";
    QTest::newRow("unknown algorithm") << (QStringList{"--algorithm=ga"} + lo_ok) << "--algorithm";
}

void tst_evolve::commandLineRefusals() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    std::vector<std::string> la_arguments{"flumo", "--evolve"};
    for (const QString& ls : arguments) {
        la_arguments.push_back(ls.toStdString());
    }
    const uo_evolveline lo_line = uf_parseevolve(la_arguments);
    QVERIFY(!lo_line.ib_ok);
    QVERIFY2(QString::fromStdString(lo_line.is_message).contains(message),
             lo_line.is_message.c_str());
}

void tst_evolve::badInputsWriteNothing_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing.flm"
                             << "No such file";
    QTest::newRow("folder") << "."
                            << "folder";
    QTest::newRow("no muscle") << uf_files() + "/nomuscle.flm"
                               << "no muscle";
    QTest::newRow("no free mass") << uf_files() + "/nofree.flm"
                                  << "no free mass";
    QTest::newRow("invalid") << QStringLiteral(FLUMO_TESTFILES "/wrongcase.flm")
                             << "invalid file format";
    QTest::newRow("empty") << QStringLiteral(FLUMO_TESTFILES "/empty.flm") << "empty";
}

void tst_evolve::badInputsWriteNothing() {
    QFETCH(QString, input);
    QFETCH(QString, message);
    QTemporaryDir lo_dir;
    const QString ls_out = lo_dir.filePath("out.flm");
    write(ls_out, "kept");
    const uo_evolveline lo_line = uf_parseevolve(
        {"flumo", "--evolve", "--evaluations", "5", "--output", ls_out.toStdString(),
         input.startsWith('/') || input == "." ? input.toStdString()
                                               : lo_dir.filePath(input).toStdString()});
    QVERIFY(lo_line.ib_ok);
    std::ostringstream lo_out, lo_err;
    QCOMPARE(uf_runevolve(lo_line, lo_out, lo_err), gi_evolvebadinput);
    QVERIFY2(QString::fromStdString(lo_err.str()).contains(message), lo_err.str().c_str());
    QVERIFY(lo_out.str().empty());
    QCOMPARE(uf_read(ls_out), std::string("kept"));
}

void tst_evolve::theProgramRunsIt_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitcode");
    QTest::addColumn<QString>("said");
    const QString ls_crawler = uf_files() + "/crawler.flm";
    QTest::newRow("a search") << QStringList{"--evolve", "--evaluations", "40",  "--threads",
                                             "2",        "--trial-steps", "200", "--direction",
                                             "left",     "--output",      "OUT", ls_crawler}
                              << 0 << "";
    QTest::newRow("bad command line")
        << QStringList{"--evolve", "--output", "OUT"} << 2 << "flumo --help";
    QTest::newRow("no muscle") << QStringList{"--evolve", "--output", "OUT",
                                              uf_files() + "/nomuscle.flm"}
                               << 1 << "no muscle";
    QTest::newRow("output not writable") << QStringList{"--evolve",
                                                        "--evaluations",
                                                        "20",
                                                        "--trial-steps",
                                                        "50",
                                                        "--output",
                                                        "/nonexistent/folder/out.flm",
                                                        ls_crawler}
                                         << 2 << "/nonexistent/folder/out.flm";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "";
}

// flumo itself: the exit codes, and the score it prints is that of the file
// it wrote.
void tst_evolve::theProgramRunsIt() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitcode);
    QFETCH(QString, said);
    QTemporaryDir lo_dir;
    const QString ls_out = lo_dir.filePath("out.flm");
    arguments.replaceInStrings(QRegularExpression("^OUT$"), ls_out);
    QProcess lo_run;
    lo_run.start(QStringLiteral(FLUMO_EXE), arguments);
    QVERIFY(lo_run.waitForFinished(60000));
    QCOMPARE(lo_run.exitCode(), exitcode);
    const QString ls_err = QString::fromLocal8Bit(lo_run.readAllStandardError());
    QVERIFY2(ls_err.contains(said), qPrintable(ls_err));
    const std::string ls_output = lo_run.readAllStandardOutput().toStdString();
    if (arguments.first() == QLatin1String("--help")) {
        QVERIFY(QString::fromStdString(ls_output).contains("--evolve"));
    } else if (exitcode == 0) {
        QCOMPARE(uf_printedbest(ls_output), -uf_headlessdx(uf_read(ls_out), 9855, 4575, 200));
    } else {
        QVERIFY(!QFile::exists(ls_out));
    }
}

QTEST_GUILESS_MAIN(tst_evolve)
#include "tst_evolve.moc"
