// The headless run: a World read, stepped and written without a window must
// end exactly where the window's loop ends with the same World for the same
// number of steps; a bad input or output writes nothing.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <iterator>
#include <vector>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "clothworld.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_clock.h"
#include "platform/qt/uo_testask.h"
#include "platform/qt/uo_testclock.h"
#include "platform/twips.h"
#include "world/uo_headless.h"
#include "world/uo_world.h"
#include "worldfile/uo_worlddata.h"

using namespace flumo;
using namespace flumo::testworld;

namespace {

std::uint64_t uf_bits(double ad_value) { return std::bit_cast<std::uint64_t>(ad_value); }

// A cloth thrown at the right wall with muscles, a free mass heading for the
// left wall and one fixed mass left beyond the floor: within a few hundred
// steps masses meet the floor and both side walls, so the auto-reverse rule
// turns the phase more than once.
std::string uf_busyworld(bool ab_autoreverse, std::int16_t ai_gravity) {
    uo_worlddata lo_world;
    lo_world.io_settings.id_k = 0.3;
    lo_world.io_settings.id_gravity = 0.7;
    lo_world.io_settings.id_drag = 0.02;
    lo_world.io_settings.id_amp = 0.6;
    lo_world.io_settings.id_phase = 6.2;
    lo_world.io_settings.ii_gravity = ai_gravity;
    lo_world.io_settings.ib_autoreverse = ab_autoreverse;
    uo_cloth lo_cloth;
    lo_cloth.ii_columns = 6;
    lo_cloth.ii_rows = 4;
    lo_cloth.id_left = 7000;
    lo_cloth.id_top = 1200;
    lo_cloth.id_spacing = 350;
    lo_cloth.id_velX = 35;
    lo_cloth.id_velY = -3;
    lo_cloth.ii_muscleevery = 4;
    lo_cloth.id_stretch = 1.1;
    addcloth(lo_world, lo_cloth);
    lo_world.io_records.push_back(uo_massrecord{"runner", 900, 2000, -60, 0, false});
    lo_world.io_records.push_back(uo_massrecord{"post", 3000, 9000, 0, 0, true});
    lo_world.io_records.push_back(uo_springrecord{"", "runner", "post", 2000, true, 1.0});
    return uf_filetext(lo_world);
}

std::string uf_readall(const QString& as_path) {
    QFile lo_file(as_path);
    if (!lo_file.open(QIODevice::ReadOnly)) {
        return "(unreadable)";
    }
    return lo_file.readAll().toStdString();
}

void writefile(const QString& as_path, const std::string& as_text) {
    std::ofstream(as_path.toStdString(), std::ios::binary) << as_text;
}

} // namespace

class tst_uo_headless : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { settwipsperpixel(15, 15); }
    void init();
    void cleanup();

    void same_as_window_data();
    void same_as_window();
    void standard_output();
    void end_line_data();
    void end_line();
    void bad_input_data();
    void bad_input();
    void bad_output_data();
    void bad_output();
    void output_names_data();
    void output_names();

private:
    // Opens the file in a shown window as Open does, plays exactly ai_steps
    // steps and saves the World to as_saved.
    std::unique_ptr<w_main> uf_windowrun(const QString& as_input, int ai_steps,
                                         const QString& as_saved);
    QString uf_path(const char* as_name) const { return io_dir->filePath(QLatin1String(as_name)); }

    uo_testask io_ask;
    uo_testclock io_clock;
    std::unique_ptr<QTemporaryDir> io_dir;
};

void tst_uo_headless::init() {
    setask(&io_ask);
    setclock(&io_clock);
    io_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(io_dir->isValid());
}

void tst_uo_headless::cleanup() {
    io_dir.reset();
    setclock(nullptr);
    setask(nullptr);
}

std::unique_ptr<w_main> tst_uo_headless::uf_windowrun(const QString& as_input, int ai_steps,
                                                      const QString& as_saved) {
    auto lo_window = std::make_unique<w_main>();
    lo_window->show();
    if (!QTest::qWaitForWindowExposed(lo_window.get())) {
        return nullptr;
    }
    lo_window->ClearWorld(false);
    lo_window->is_filename = as_input.toStdString();
    lo_window->LoadWorld(lo_window->is_filename);
    if (ai_steps > 0) {
        // The paced loop calls the test clock once per step; Pause after the
        // last one ends the run with that step complete.
        int li_steps = 0;
        io_clock.io_ondispatch = [&] {
            if (++li_steps >= ai_steps) {
                QTest::mouseClick(lo_window->cb_cancel, Qt::LeftButton);
            }
        };
        QTest::mouseClick(lo_window->cb_animate, Qt::LeftButton);
        io_clock.io_ondispatch = nullptr;
        if (li_steps != ai_steps || lo_window->ii_steps != ai_steps) {
            return nullptr;
        }
    }
    if (!lo_window->uf_saveworld(as_saved.toStdString())) {
        return nullptr;
    }
    return lo_window;
}

void tst_uo_headless::same_as_window_data() {
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("autoreverse");
    QTest::addColumn<int>("gravity");
    QTest::newRow("no step") << 0 << true << 1;
    QTest::newRow("one step") << 1 << true << 1;
    QTest::newRow("400 steps, auto-reverse") << 400 << true << 1;
    QTest::newRow("400 steps, no auto-reverse, gravity up") << 400 << false << -1;
}

void tst_uo_headless::same_as_window() {
    QFETCH(int, steps);
    QFETCH(bool, autoreverse);
    QFETCH(int, gravity);

    const QString ls_input = uf_path("in.flm");
    writefile(ls_input, uf_busyworld(autoreverse, static_cast<std::int16_t>(gravity)));

    const auto lo_window = uf_windowrun(ls_input, steps, uf_path("window.flm"));
    QVERIFY(lo_window);
    if (steps == 400 && autoreverse) {
        // The fixture does what it is for: walls on both sides reversed the
        // phase's direction.
        QCOMPARE(lo_window->ii_lastwall, std::int16_t{1});
        QVERIFY(lo_window->id_phase != 6.2);
    }

    uo_headlessrun lo_run;
    lo_run.is_input = ls_input.toStdString();
    lo_run.is_output = uf_path("headless.flm").toStdString();
    lo_run.ii_steps = steps;
    lo_run.id_width = lo_window->io_canvas.Width();
    lo_run.id_height = lo_window->io_canvas.Height();
    std::ostringstream lo_out, lo_err;
    QCOMPARE(uf_runheadless(lo_run, lo_out, lo_err), gi_headlessdone);
    QVERIFY(lo_out.str().empty());
    const QRegularExpression lo_line(QStringLiteral("^steps=%1 masses=26 springs=69 "
                                                    "seconds=[0-9]+\\.[0-9]{6}\\n$")
                                         .arg(steps));
    QVERIFY2(lo_line.match(QString::fromStdString(lo_err.str())).hasMatch(), lo_err.str().c_str());

    // Byte for byte the file the window saves.
    QCOMPARE(uf_readall(uf_path("headless.flm")), uf_readall(uf_path("window.flm")));

    // And below the file's 15 digits: the World stepped the way the run
    // steps it holds the window's bits in every mass, spring and setting.
    uo_world lo_world;
    lo_world.io_canvas.setsize(static_cast<float>(lo_run.id_width),
                               static_cast<float>(lo_run.id_height));
    QVERIFY(lo_world.uf_build(uf_readworld(uf_readall(ls_input), lo_world.uf_settings()))
                .ib_complete);
    std::int16_t li_code = 0;
    for (int li_step = 0; li_step < steps; ++li_step) {
        lo_world.step(li_code);
    }
    QCOMPARE(uf_bits(lo_world.id_phase), uf_bits(lo_window->id_phase));
    QCOMPARE(lo_world.ii_direction, lo_window->ii_direction);
    QCOMPARE(lo_world.ii_lastwall, lo_window->ii_lastwall);
    auto lo_mass = lo_window->io_masses->NewEnum().begin();
    for (const auto& lo_ours : lo_world.io_masses->NewEnum()) {
        const auto& lo_theirs = *lo_mass;
        QCOMPARE(lo_ours->Name(), lo_theirs->Name());
        QCOMPARE(uf_bits(lo_ours->id_x), uf_bits(lo_theirs->id_x));
        QCOMPARE(uf_bits(lo_ours->id_y), uf_bits(lo_theirs->id_y));
        QCOMPARE(uf_bits(lo_ours->id_velX), uf_bits(lo_theirs->id_velX));
        QCOMPARE(uf_bits(lo_ours->id_velY), uf_bits(lo_theirs->id_velY));
        QCOMPARE(uf_bits(lo_ours->id_oldx), uf_bits(lo_theirs->id_oldx));
        QCOMPARE(uf_bits(lo_ours->id_oldy), uf_bits(lo_theirs->id_oldy));
        ++lo_mass;
    }
    auto lo_spring = lo_window->io_springs->NewEnum().begin();
    for (const auto& lo_ours : lo_world.io_springs->NewEnum()) {
        const auto& lo_theirs = *lo_spring;
        QCOMPARE(uf_bits(lo_ours->uf_getfreelength()), uf_bits(lo_theirs->uf_getfreelength()));
        QCOMPARE(uf_bits(lo_ours->uf_getK()), uf_bits(lo_theirs->uf_getK()));
        ++lo_spring;
    }
}

void tst_uo_headless::standard_output() {
    // Without OUT the World goes to the stream, the same bytes as the file.
    const QString ls_input = uf_path("in.flm");
    writefile(ls_input, uf_busyworld(true, 1));
    uo_headlessrun lo_run;
    lo_run.is_input = ls_input.toStdString();
    lo_run.ii_steps = 50;
    std::ostringstream lo_out, lo_err;
    QCOMPARE(uf_runheadless(lo_run, lo_out, lo_err), gi_headlessdone);
    lo_run.is_output = uf_path("out.flm").toStdString();
    std::ostringstream lo_unused, lo_err2;
    QCOMPARE(uf_runheadless(lo_run, lo_unused, lo_err2), gi_headlessdone);
    QCOMPARE(lo_out.str(), uf_readall(uf_path("out.flm")));
    QVERIFY(lo_out.str() != uf_readall(ls_input)); // the World moved

    // A replaced OUT keeps its permissions; nothing is left beside it.
    const QByteArray ls_out = uf_path("out.flm").toLocal8Bit();
    QCOMPARE(::chmod(ls_out.constData(), 0640), 0);
    writefile(uf_path("out.flm"), "before");
    std::ostringstream lo_unused3, lo_err3;
    QCOMPARE(uf_runheadless(lo_run, lo_unused3, lo_err3), gi_headlessdone);
    QCOMPARE(uf_readall(uf_path("out.flm")), lo_out.str());
    struct stat lo_stat {};
    QCOMPARE(::stat(ls_out.constData(), &lo_stat), 0);
    QCOMPARE(lo_stat.st_mode & 0777, 0640u);
    QCOMPARE(QDir(io_dir->path()).entryList(QDir::Files),
             QStringList({QStringLiteral("in.flm"), QStringLiteral("out.flm")}));
}

void tst_uo_headless::end_line_data() {
    // How the data ends after its last whole record, and the exit code.
    QTest::addColumn<std::string>("ending");
    QTest::addColumn<int>("code");
    QTest::newRow("end marker") << std::string("\"...\"\r\n") << gi_headlessdone;
    QTest::newRow("end marker, no line end") << std::string("\"...\"") << gi_headlessdone;
    QTest::newRow("empty line") << std::string("\r\n") << gi_headlessdone;
    // Cut at a record's end: every record reads whole, but what came after
    // is gone.
    QTest::newRow("nothing") << std::string() << gi_headlessbadinput;
    QTest::newRow("nothing, no last line end") << std::string("-") << gi_headlessbadinput;
}

void tst_uo_headless::end_line() {
    QFETCH(std::string, ending);
    QFETCH(int, code);
    const std::string ls_text = uf_busyworld(true, 1);
    const std::string ls_marker = "\"...\"\r\n";
    QVERIFY(ls_text.size() > ls_marker.size() &&
            ls_text.compare(ls_text.size() - ls_marker.size(), ls_marker.size(), ls_marker) == 0);
    std::string ls_records = ls_text.substr(0, ls_text.size() - ls_marker.size());
    if (ending == "-") {
        ls_records.resize(ls_records.size() - 2);
        ending.clear();
    }
    writefile(uf_path("in.flm"), ls_records + ending);

    uo_headlessrun lo_run;
    lo_run.is_input = uf_path("in.flm").toStdString();
    lo_run.ii_steps = 30;
    std::ostringstream lo_out, lo_err;
    QCOMPARE(uf_runheadless(lo_run, lo_out, lo_err), code);
    if (code == gi_headlessdone) {
        // The same World as the whole file gives.
        writefile(uf_path("whole.flm"), ls_text);
        lo_run.is_input = uf_path("whole.flm").toStdString();
        std::ostringstream lo_whole, lo_err2;
        QCOMPARE(uf_runheadless(lo_run, lo_whole, lo_err2), gi_headlessdone);
        QCOMPARE(lo_out.str(), lo_whole.str());
    } else {
        QVERIFY(lo_out.str().empty());
        QVERIFY2(lo_err.str().find("end line") != std::string::npos, lo_err.str().c_str());
    }
}

void tst_uo_headless::bad_input_data() {
    QTest::addColumn<QString>("name");    // in the test's folder
    QTest::addColumn<std::string>("text"); // written there first, unless empty and name is "missing.flm"
    QTest::addColumn<QString>("message"); // part of the message

    const std::string ls_good = uf_busyworld(true, 1);
    QTest::newRow("missing file") << "missing.flm" << std::string() << "No such file";
    QTest::newRow("folder") << "folder" << std::string() << "folder";
    QTest::newRow("pipe") << "pipe" << std::string() << "not a regular file";
    QTest::newRow("empty file") << "empty.flm" << std::string() << "empty";
    QTest::newRow("keyword in another case")
        << "case.flm" << std::string("\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n"
                                     "#TRUE#,#TRUE#,#FALSE#\r\n\"Mass\"\r\n")
        << "\"Mass\"";
    // Cut inside the last spring record: the window keeps what came before.
    QTest::newRow("cut short") << "cut.flm" << ls_good.substr(0, ls_good.size() - 20)
                               << "end marker";
    QTest::newRow("spring to a missing mass")
        << "nomass.flm" << std::string("\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n"
                                       "#TRUE#,#TRUE#,#FALSE#\r\n\"mass\"\r\n\" 0\",1,2,0,0,#FALSE#\r\n"
                                       "\"spring\"\r\n\" 0\",\" 0\",\" 1\",5,#FALSE#,0\r\n\"...\"\r\n")
        << "end marker";
}

void tst_uo_headless::bad_input() {
    QFETCH(QString, name);
    QFETCH(std::string, text);
    QFETCH(QString, message);

    const QString ls_input = uf_path(name.toLatin1().constData());
    if (name == QLatin1String("folder")) {
        QVERIFY(QDir(io_dir->path()).mkdir(name));
    } else if (name == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(ls_input.toLocal8Bit().constData(), 0600), 0);
    } else if (name != QLatin1String("missing.flm")) {
        writefile(ls_input, text);
    }
    // OUT exists already and must stay as it is.
    const QString ls_output = uf_path("out.flm");
    writefile(ls_output, "before");
    const QStringList lo_before = QDir(io_dir->path()).entryList(QDir::AllEntries | QDir::System);

    uo_headlessrun lo_run;
    lo_run.is_input = ls_input.toStdString();
    lo_run.ii_steps = 10;
    for (const bool lb_stream : {false, true}) {
        lo_run.is_output = lb_stream ? std::string() : ls_output.toStdString();
        std::ostringstream lo_out, lo_err;
        QCOMPARE(uf_runheadless(lo_run, lo_out, lo_err), gi_headlessbadinput);
        QVERIFY(lo_out.str().empty());
        const QString ls_err = QString::fromStdString(lo_err.str());
        QVERIFY2(ls_err.contains(ls_input) && ls_err.contains(message), lo_err.str().c_str());
        QVERIFY(!ls_err.contains(QLatin1String("steps=")));
    }
    QCOMPARE(uf_readall(ls_output), std::string("before"));
    QCOMPARE(QDir(io_dir->path()).entryList(QDir::AllEntries | QDir::System), lo_before);
}

void tst_uo_headless::bad_output_data() {
    QTest::addColumn<QString>("output"); // relative to the test's folder; empty: a failing stream
    QTest::newRow("folder missing") << "nowhere/out.flm";
    QTest::newRow("output is a folder") << "sub";
    QTest::newRow("stream fails") << "";
}

void tst_uo_headless::bad_output() {
    QFETCH(QString, output);

    const QString ls_input = uf_path("in.flm");
    writefile(ls_input, uf_busyworld(true, 1));
    QVERIFY(QDir(io_dir->path()).mkdir(QStringLiteral("sub")));
    const QStringList lo_before =
        QDir(io_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    uo_headlessrun lo_run;
    lo_run.is_input = ls_input.toStdString();
    lo_run.is_output = output.isEmpty() ? std::string() : uf_path(output.toLatin1().constData()).toStdString();
    lo_run.ii_steps = 10;
    std::ostringstream lo_out, lo_err;
    if (output.isEmpty()) {
        lo_out.setstate(std::ios::badbit);
    }
    QCOMPARE(uf_runheadless(lo_run, lo_out, lo_err), gi_headlessbadoutput);
    QVERIFY2(!lo_err.str().empty() && lo_err.str().find("steps=") == std::string::npos,
             lo_err.str().c_str());
    // No temporary file left beside the target, nothing in the folder.
    QCOMPARE(QDir(io_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), lo_before);
    QVERIFY(QDir(uf_path("sub")).isEmpty());
}

// OUT as the file system names it: the bytes of the name as they are, a
// name as long as the folder takes, a link written through to what it names.
void tst_uo_headless::output_names_data() {
    QTest::addColumn<std::string>("out");    // OUT, in the test's folder
    QTest::addColumn<std::string>("link");   // what OUT links to; empty: no link
    QTest::addColumn<std::string>("target"); // the file that must get the World; empty: none
    QTest::newRow("not UTF-8") << std::string("out_\xff\xfe.flm") << std::string()
                               << std::string("out_\xff\xfe.flm");
    QTest::newRow("255 bytes") << std::string(251, 'n') + ".flm" << std::string()
                               << std::string(251, 'n') + ".flm";
    QTest::newRow("link to a file") << std::string("link.flm") << std::string("real.flm")
                                    << std::string("real.flm");
    QTest::newRow("link to a file not there yet")
        << std::string("link.flm") << std::string("new.flm") << std::string("new.flm");
    QTest::newRow("link to itself") << std::string("link.flm") << std::string("link.flm")
                                    << std::string();
    QTest::newRow("loop of two links") << std::string("link.flm") << std::string("back.flm")
                                       << std::string();
}

void tst_uo_headless::output_names() {
    QFETCH(std::string, out);
    QFETCH(std::string, link);
    QFETCH(std::string, target);
    const std::string ls_dir = io_dir->path().toStdString() + "/";
    const QString ls_input = uf_path("in.flm");
    writefile(ls_input, uf_busyworld(true, 1));
    if (link == "real.flm") {
        writefile(uf_path("real.flm"), "before");
    }
    if (!link.empty()) {
        QCOMPARE(::symlink(link.c_str(), (ls_dir + out).c_str()), 0);
    }
    if (link == "back.flm") {
        QCOMPARE(::symlink(out.c_str(), (ls_dir + link).c_str()), 0);
    }
    // The folder's names as bytes, before and after.
    const auto lf_names = [&] {
        std::vector<std::string> lo_names;
        DIR* lo_dir = ::opendir(ls_dir.c_str());
        while (const dirent* lo_entry = lo_dir ? ::readdir(lo_dir) : nullptr) {
            const std::string ls_name = lo_entry->d_name;
            if (ls_name != "." && ls_name != "..") {
                lo_names.push_back(ls_name);
            }
        }
        if (lo_dir) {
            ::closedir(lo_dir);
        }
        std::sort(lo_names.begin(), lo_names.end());
        return lo_names;
    };
    std::vector<std::string> lo_want = lf_names();
    if (!target.empty() && std::find(lo_want.begin(), lo_want.end(), target) == lo_want.end()) {
        lo_want.push_back(target);
        std::sort(lo_want.begin(), lo_want.end());
    }

    uo_headlessrun lo_run;
    lo_run.is_input = ls_input.toStdString();
    lo_run.is_output = ls_dir + out;
    lo_run.ii_steps = 5;
    std::ostringstream lo_out, lo_err;
    const int li_code = uf_runheadless(lo_run, lo_out, lo_err);
    if (target.empty()) {
        QCOMPARE(li_code, gi_headlessbadoutput);
        QVERIFY2(lo_err.str().find("Too many levels of symbolic links") != std::string::npos,
                 lo_err.str().c_str());
    } else {
        QVERIFY2(li_code == gi_headlessdone, lo_err.str().c_str());
        lo_run.is_output.clear();
        std::ostringstream lo_want_bytes, lo_err2;
        QCOMPARE(uf_runheadless(lo_run, lo_want_bytes, lo_err2), gi_headlessdone);
        std::ifstream lo_file(ls_dir + target, std::ios::binary);
        const std::string ls_got((std::istreambuf_iterator<char>(lo_file)),
                                 std::istreambuf_iterator<char>());
        QCOMPARE(ls_got, lo_want_bytes.str());
    }
    // Nothing else appeared (no temporary file, no name but the target's),
    // and a link is still a link.
    QVERIFY(lf_names() == lo_want);
    if (!link.empty()) {
        struct stat lo_stat {};
        QCOMPARE(::lstat((ls_dir + out).c_str(), &lo_stat), 0);
        QVERIFY(S_ISLNK(lo_stat.st_mode));
    }
}

QTEST_MAIN(tst_uo_headless)
#include "tst_uo_headless.moc"
