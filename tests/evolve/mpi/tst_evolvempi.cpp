// flumo-mpi under mpirun with three ranks, as a cluster runs it: the World
// it writes holds only new phases, and the score it prints is a headless
// run of that file.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "evolvecheck.h"

using namespace flumo;

class tst_evolvempi : public QObject {
    Q_OBJECT

  private slots:
    void threeRanksWriteAJudgedWorld_data();
    void threeRanksWriteAJudgedWorld();
    void refusedInputWritesNothing();
};

namespace {

// mpirun as root with more ranks than cores allowed, so it runs anywhere.
QStringList uf_mpirun(int ai_ranks, const QStringList& ao_arguments) {
    return QStringList{"--allow-run-as-root", "--oversubscribe", "-np", QString::number(ai_ranks),
                       QStringLiteral(FLUMO_MPI_EXE)} +
           ao_arguments;
}

} // namespace

void tst_evolvempi::threeRanksWriteAJudgedWorld_data() {
    QTest::addColumn<QStringList>("way");
    QTest::addColumn<QStringList>("budget");
    QTest::addColumn<qlonglong>("least"); // trials the last line must count
    const QStringList lo_trials{"--evaluations", "300"};
    QTest::newRow("islands per rank") << QStringList{} << lo_trials << 300LL;
    // The ranks race each round's deadline and meet after it.
    QTest::newRow("islands per rank, seconds")
        << QStringList{} << QStringList{"--budget", "1"} << 3 * 16LL;
    QTest::newRow("trials farmed out") << QStringList{"--farm"} << lo_trials << 300LL;
}

void tst_evolvempi::threeRanksWriteAJudgedWorld() {
    QFETCH(QStringList, way);
    QFETCH(QStringList, budget);
    QFETCH(qlonglong, least);
    QTemporaryDir lo_dir;
    const QString ls_in = uf_files() + "/crawler.flm";
    const QString ls_out = lo_dir.filePath("out.flm");
    QProcess lo_run;
    lo_run.start(QStringLiteral("mpirun"),
                 uf_mpirun(3, way + budget +
                                  QStringList{"--evolve", "--threads", "1", "--trial-steps", "600",
                                              "--seed", "5", "--output", ls_out, ls_in}));
    QVERIFY(lo_run.waitForFinished(120000));
    const std::string ls_output = lo_run.readAllStandardOutput().toStdString();
    QVERIFY2(lo_run.exitCode() == 0, lo_run.readAllStandardError().constData());

    QVERIFY(uf_onlyphasesdiffer(uf_read(ls_in), uf_read(ls_out)));
    QCOMPARE(uf_printedbest(ls_output), uf_headlessdx(uf_read(ls_out), 9855, 4575, 600));
    // One rank prints: one start line, one last line.
    QCOMPARE(QString::fromStdString(ls_output).count(QStringLiteral("start=")), 1);
    QCOMPARE(QString::fromStdString(ls_output).count(QStringLiteral("\nbest=")), 1);
    // Trials of all three ranks are counted.
    const QStringList lo_lines = QString::fromStdString(ls_output).trimmed().split('\n');
    const QString ls_last = lo_lines[lo_lines.size() - 2];
    const qsizetype li_at = ls_last.indexOf(QStringLiteral("evaluations="));
    QVERIFY(li_at > 0);
    QVERIFY(ls_last.mid(li_at + 12).section(' ', 0, 0).toLongLong() >= least);
}

void tst_evolvempi::refusedInputWritesNothing() {
    QTemporaryDir lo_dir;
    const QString ls_out = lo_dir.filePath("out.flm");
    QProcess lo_run;
    lo_run.start(QStringLiteral("mpirun"),
                 uf_mpirun(3, {"--evolve", "--evaluations", "50", "--output", ls_out,
                               uf_files() + "/nomuscle.flm"}));
    QVERIFY(lo_run.waitForFinished(120000));
    QVERIFY(lo_run.exitCode() != 0);
    const QString ls_err = QString::fromLocal8Bit(lo_run.readAllStandardError());
    QCOMPARE(ls_err.count(QStringLiteral("no muscle")), 1);
    QVERIFY(!QFile::exists(ls_out));
}

QTEST_GUILESS_MAIN(tst_evolvempi)
#include "tst_evolvempi.moc"
