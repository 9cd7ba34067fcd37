// Headless runs with --quantities: the CSV holds exactly the states the run
// goes through, and a CSV that cannot be written fails the run cleanly.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/uo_quantityfile.h"
#include "world/uo_world.h"
#include "worldfile/uo_worlddata.h"

using namespace flumo;

namespace {

// A small walker: a box on four springs and two diagonal muscles, free to
// walk and bounce (walls near enough to be met within the run).
void buildwalker(uo_world& ao_world) {
    auto lo_a = ao_world.uf_addmass(300, 3500, false, {});
    auto lo_b = ao_world.uf_addmass(1100, 3500, false, {});
    auto lo_c = ao_world.uf_addmass(1100, 4300, false, {});
    auto lo_d = ao_world.uf_addmass(300, 4300, false, {});
    auto lo_pin = ao_world.uf_addmass(5000, 600, true, {});
    ao_world.uf_addspring(lo_a, lo_b);
    ao_world.uf_addspring(lo_b, lo_c);
    ao_world.uf_addspring(lo_c, lo_d);
    ao_world.uf_addspring(lo_d, lo_a);
    ao_world.uf_addspring(lo_a, lo_c)->uf_setphase(0, true);
    ao_world.uf_addspring(lo_b, lo_d)->uf_setphase(1.5, true);
    ao_world.uf_addspring(lo_pin, lo_b);
    lo_a->uf_setvel(-150, -10); // thrown at the left wall
}

std::string uf_worldtext() {
    uo_world lo_world;
    buildwalker(lo_world);
    std::string ls_text, ls_error;
    (void)uf_writeworld(lo_world.uf_worlddata(), ls_text, ls_error);
    return ls_text;
}

void writefile(const QString& as_path, const std::string& as_bytes) {
    QFile lo_file(as_path);
    QVERIFY(lo_file.open(QIODevice::WriteOnly));
    lo_file.write(as_bytes.data(), static_cast<qint64>(as_bytes.size()));
}

std::string uf_readfile(const QString& as_path) {
    std::ifstream lo_in(as_path.toStdString(), std::ios::binary);
    std::ostringstream lo_text;
    lo_text << lo_in.rdbuf();
    return lo_text.str();
}

} // namespace

class tst_uo_quantityfile : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        io_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(io_dir->isValid());
    }
    void everystep_data();
    void everystep();
    void cannotwrite_data();
    void cannotwrite();

  private:
    QString uf_path(const char* as_name) const {
        return io_dir->filePath(QString::fromLatin1(as_name));
    }
    std::unique_ptr<QTemporaryDir> io_dir;
};

void tst_uo_quantityfile::everystep_data() {
    QTest::addColumn<qint64>("steps");
    QTest::newRow("none") << qint64(0);
    QTest::newRow("one") << qint64(1);
    // Long enough for the walls and the muscles' swing to play their part.
    QTest::newRow("600") << qint64(600);
}

// Row n is the World after n steps, as the same World stepped here gives it.
void tst_uo_quantityfile::everystep() {
    QFETCH(qint64, steps);
    const QString ls_in = uf_path("walker.flm");
    writefile(ls_in, uf_worldtext());
    uo_headlessrun lo_run;
    lo_run.is_input = ls_in.toStdString();
    lo_run.is_output = uf_path("after.flm").toStdString();
    lo_run.ii_steps = steps;
    lo_run.id_width = 6000;
    lo_run.id_height = 4575;
    std::ostringstream lo_out, lo_err;
    const QString ls_csv = uf_path("q.csv");
    QCOMPARE(uf_runwithquantities(lo_run, ls_csv.toStdString(), lo_out, lo_err), gi_headlessdone);

    // The same World, read from the same file, stepped here.
    uo_world lo_world;
    const uo_worldread lo_read = uf_readworld(uf_readfile(ls_in), lo_world.uf_settings());
    QVERIFY(lo_world.uf_build(lo_read).ib_complete);
    lo_world.io_canvas.setsize(6000, 4575);
    uo_analysis lo_analysis;
    lo_analysis.start(*lo_world.io_masses);
    std::string ls_expected = uf_csvheader();
    std::int16_t li_code = 0;
    bool lb_wall = false;
    for (qint64 li = 0; li <= steps; ++li) {
        if (li > 0) {
            lo_world.step(li_code);
            lo_analysis.stepped();
            lb_wall = lb_wall || lo_world.ii_lastwall != 0; // auto-reverse saw a side wall
        }
        ls_expected += uf_csvrow(lo_analysis.uf_sample(*lo_world.io_masses, *lo_world.io_springs,
                                                       lo_world.uf_stepinputs(), 4575));
    }
    const std::string ls_csvtext = uf_readfile(ls_csv);
    QCOMPARE(QString::fromStdString(ls_csvtext), QString::fromStdString(ls_expected));
    QCOMPARE(static_cast<qint64>(std::count(ls_csvtext.begin(), ls_csvtext.end(), '\n')),
             steps + 2);
    if (steps == 600) {
        QVERIFY(lb_wall);
    }
    // The World written is the one the last row describes, and the run
    // left nothing else behind.
    std::string ls_world, ls_error;
    QVERIFY(uf_writeworld(lo_world.uf_worlddata(), ls_world, ls_error));
    QCOMPARE(uf_readfile(uf_path("after.flm")), ls_world);
    QCOMPARE(QDir(io_dir->path()).entryList(QDir::Files).size(), 3);
}

void tst_uo_quantityfile::cannotwrite_data() {
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("why");
    QTest::newRow("no such folder") << "missing/q.csv"
                                    << "No such file or directory";
    QTest::newRow("a folder") << "."
                              << "is not a regular file";
}

// Nothing is run and nothing written: OUT and an old CSV stay as they were.
void tst_uo_quantityfile::cannotwrite() {
    QFETCH(QString, csv);
    QFETCH(QString, why);
    const QString ls_in = uf_path("walker.flm");
    writefile(ls_in, uf_worldtext());
    writefile(uf_path("after.flm"), "old");
    uo_headlessrun lo_run;
    lo_run.is_input = ls_in.toStdString();
    lo_run.is_output = uf_path("after.flm").toStdString();
    lo_run.ii_steps = 10;
    std::ostringstream lo_out, lo_err;
    const QString ls_csv = csv == "." ? io_dir->path() : uf_path(qPrintable(csv));
    QCOMPARE(uf_runwithquantities(lo_run, ls_csv.toStdString(), lo_out, lo_err),
             gi_headlessbadoutput);
    QCOMPARE(QString::fromStdString(lo_err.str()),
             QStringLiteral("flumo: %1: %2\n").arg(ls_csv, why));
    QCOMPARE(uf_readfile(uf_path("after.flm")), std::string("old"));
    QCOMPARE(QDir(io_dir->path()).entryList(QDir::Files).size(), 2);
}

QTEST_GUILESS_MAIN(tst_uo_quantityfile)
#include "tst_uo_quantityfile.moc"
