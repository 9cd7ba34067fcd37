// The command line: what the parse makes of good command lines, and the
// built program's answers (exit status, standard output and error, and no
// output file after a refusal), run without any display.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <sstream>

#include "cli/uo_commandline.h"
#include "world/uo_headless.h"

using flumo::uo_commandline;
// The data tables keep each cell by its metatype, so the nested enum is made known to Qt here;
// parse_data's "mode" column and the QFETCH in parse rely on it. The macro has to stand at global
// scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(uo_commandline::ge_mode)

namespace {

// FLUMO_TESTFILES must be a macro holding a string literal: it is joined to "/" at compile time by
// literal concatenation. The names passed in are plain ASCII.
QString uf_testfile(const char* as_name) {
    return QStringLiteral(FLUMO_TESTFILES "/") + QString::fromLatin1(as_name);
}

} // namespace

// Qt Test pairs each slot with the _data slot of the same name and calls it once per row. parse
// and argbytes call the library functions inside this process, while the others start the built
// program, and headlessoutput and ownsize compare its output with a run made here. The class has
// no fields: each test that needs a folder makes its own, so rows cannot disturb one another.
class tst_commandline : public QObject {
    Q_OBJECT

  private slots:
    void parse_data();
    void parse();
    void program_data();
    void program();
    void headlessoutput_data();
    void headlessoutput();
    void ownsize_data();
    void ownsize();
    void argbytes_data();
    void argbytes();
    void bytenames_data();
    void bytenames();
};

// A cell's type has to be exactly its column's type, which is checked at run time. That is why the
// steps are written qint64(0) and the sizes 9855.0: a plain 0 would be an int and fail the row.
// Rows without --canvas still expect the default 9855 by 4575.
void tst_commandline::parse_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<uo_commandline::ge_mode>("mode");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("output");
    QTest::addColumn<qint64>("steps");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    using ge_mode = uo_commandline::ge_mode;
    // The rows use a file that exists, because a headless or timedemo line is refused when its
    // file is missing, as the rows of program_data show.
    const QString ls_in = uf_testfile("example.flm");
    QTest::newRow("nothing") << QStringList{} << ge_mode::window << "" << "" << qint64(0) << 9855.0
                             << 4575.0;
    // The window opens whatever FILE is; the reader reports on it.
    QTest::newRow("window, missing file")
        << QStringList{"/no/such/world.flm"} << ge_mode::window << "/no/such/world.flm" << ""
        << qint64(0) << 9855.0 << 4575.0;
    // Qt's own options pass to the window's application object.
    QTest::newRow("window, Qt options")
        << QStringList{"-platform", "offscreen", "-style=fusion", ls_in} << ge_mode::window << ls_in
        << "" << qint64(0) << 9855.0 << 4575.0;
    // The mode follows from --steps being present, not from its value: the next row gives 0 steps
    // and still expects headless.
    QTest::newRow("headless, defaults") << QStringList{"--steps", "100", ls_in} << ge_mode::headless
                                        << ls_in << "" << qint64(100) << 9855.0 << 4575.0;
    // Mixes both ways of giving a value ("--canvas V" and "--output=V") and puts options on both
    // sides of the file. "12000x3000.5" must come out as 12000 and 3000.5, so a side may have a
    // fraction.
    QTest::newRow("headless, everything")
        << QStringList{"--canvas", "12000x3000.5", "--output=out.flm", ls_in, "--steps=0"}
        << ge_mode::headless << ls_in << "out.flm" << qint64(0) << 12000.0 << 3000.5;
    // 9223372036854775807 is 2^63 - 1, the largest value a qint64 holds. The row "N beyond 64
    // bits" in program_data gives one more and expects a refusal.
    QTest::newRow("largest N") << QStringList{"--steps", "9223372036854775807", ls_in}
                               << ge_mode::headless << ls_in << "" << qint64(9223372036854775807)
                               << 9855.0 << 4575.0;
    // The seconds have no column of their own; parse compares them with a fixed 2.5, so another
    // timedemo row here would need the same value or a new column.
    QTest::newRow("timedemo") << QStringList{"--timedemo", "2.5", ls_in} << ge_mode::timedemo
                              << ls_in << "" << qint64(0) << 9855.0 << 4575.0;
    // Help wins over whatever else is wrong.
    QTest::newRow("help over a bad N") << QStringList{"--steps", "x", "-h"} << ge_mode::help << ""
                                       << "" << qint64(0) << 9855.0 << 4575.0;
}

void tst_commandline::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(uo_commandline::ge_mode, mode);
    // The rows leave out the program's own name, which comes first in a real argument list.
    arguments.prepend(QStringLiteral("flumo"));
    const uo_commandline lo_line = flumo::uf_parsecommandline(arguments);
    // Checked first, because a failed QCOMPARE leaves the function: a line refused by mistake then
    // reports its message instead of a puzzling difference in mode.
    QCOMPARE(lo_line.is_message, QString());
    QCOMPARE(lo_line.ie_mode, mode);
    // For help the remaining fields are not compared. The help row fills those columns only
    // because each row needs a value for every column.
    if (mode == uo_commandline::ge_mode::help) {
        return;
    }
    QTEST(lo_line.is_file, "file");
    QTEST(lo_line.is_output, "output");
    // QTEST compares with the named column of the current row and wants the same type on both
    // sides, hence the cast to qint64.
    QTEST(static_cast<qint64>(lo_line.ii_steps), "steps");
    QTEST(lo_line.id_width, "width");
    QTEST(lo_line.id_height, "height");
    // A canvas given on the line must be told apart from the default even when the numbers agree,
    // since a size stored in the World file yields only to a given one. filter() matches
    // substrings, so "--canvas=..." would count as well.
    QCOMPARE(lo_line.ib_canvas, !arguments.filter(QStringLiteral("--canvas")).isEmpty());
    if (mode == uo_commandline::ge_mode::timedemo) {
        QCOMPARE(lo_line.id_seconds, 2.5);
    }
}

// Status 2 stands for a refused command line, a missing input file included, and status 1 for a
// file that was opened but is not a valid World. Patterns that start with ^ fix the start of the
// stream; those without it check only its tail.
void tst_commandline::program_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");   // a regular expression for standard output
    QTest::addColumn<QString>("err");   // and for standard error
    const QString ls_in = uf_testfile("example.flm");
    // Ends in $, so it has to be the last part of a pattern. In the rows + binds tighter than <<,
    // so it is added to the error cell alone.
    const QString ls_usage = QStringLiteral("\nTry 'flumo --help' for more information.\n$");
    // The version is spelled out here, in the next row and in the two "good file" rows; all four
    // must change together with the program's version.
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "^Flumo! 1\\.2\\.1\n$" << "^$";
    QTest::newRow("-v") << QStringList{"-v"} << 0 << "^Flumo! 1\\.2\\.1\n$" << "^$";
    QTest::newRow("--help") << QStringList{"--help"} << 0
                            << "^Usage: flumo \\[FILE\\]\n.*--steps N .*IN\\.flm\n.*--canvas <WxH>.*"
                               "--output <OUT\\.flm>"
                            << "^$";
    // The lookahead scans the whole help text, as the dot also matches newlines, and fails the row
    // if "File > Open" occurs anywhere. The \s+ between the later words lets the help wrap its
    // lines there.
    QTest::newRow("--help names File > Load")
        << QStringList{"--help"} << 0 << "^(?!.*File > Open).*File > Load\\s+would\\s+open it" << "^$";
    QTest::newRow("unknown option") << QStringList{"--fast"} << 2 << "^$"
                                    << "^flumo: Unknown option 'fast'\\." + ls_usage;
    QTest::newRow("N not a number") << QStringList{"--steps", "ten", ls_in} << 2 << "^$"
                                    << "^flumo: --steps needs a whole number of steps, 0 or more, "
                                       "not \"ten\"" + ls_usage;
    // "-1" has to be taken as the value of --steps and refused as a number, not reported as an
    // unknown option.
    QTest::newRow("N negative") << QStringList{"--steps", "-1", ls_in} << 2 << "^$"
                                << "not \"-1\"" + ls_usage;
    // A leading plus is refused although 5 itself would be in range: N is digits only.
    QTest::newRow("N with a sign") << QStringList{"--steps=+5", ls_in} << 2 << "^$"
                                   << "not \"\\+5\"" + ls_usage;
    QTest::newRow("N beyond 64 bits") << QStringList{"--steps", "9223372036854775808", ls_in} << 2
                                      << "^$" << "not \"9223372036854775808\"" + ls_usage;
    // --steps must stay last here. With the file after it, the file name would be taken as N and
    // another message would come.
    QTest::newRow("N missing") << QStringList{ls_in, "--steps"} << 2 << "^$"
                               << "^flumo: Missing value after '--steps'\\." + ls_usage;
    QTest::newRow("canvas one side") << QStringList{"--steps", "1", "--canvas", "9855", ls_in} << 2
                                     << "^$" << "--canvas needs WIDTHxHEIGHT .*not \"9855\"" + ls_usage;
    // Read as width 0 and height 4575, not as a hexadecimal number; a side of 0 is refused.
    QTest::newRow("canvas zero") << QStringList{"--steps", "1", "--canvas", "0x4575", ls_in} << 2
                                 << "^$" << "not \"0x4575\"" + ls_usage;
    // Common text-to-double conversions accept "inf" and "nan", so a successful conversion is not
    // enough: both sides must be finite too.
    QTest::newRow("canvas not finite") << QStringList{"--steps", "1", "--canvas", "infxnan", ls_in}
                                       << 2 << "^$" << "not \"infxnan\"" + ls_usage;
    QTest::newRow("canvas without steps") << QStringList{"--canvas", "100x100", ls_in} << 2 << "^$"
                                          << "give --steps N too" + ls_usage;
    QTest::newRow("quantities without steps") << QStringList{"--quantities", "q.csv", ls_in} << 2
                                              << "^$" << "give --steps N too" + ls_usage;
    // The pattern ends right after the system's reason, so no usage hint may follow, yet the
    // status is 2 like that of a bad command line.
    QTest::newRow("quantities nowhere")
        << QStringList{"--steps", "3", "--quantities", "/no/such/folder/q.csv", ls_in} << 2 << "^$"
        << "^flumo: /no/such/folder/q\\.csv: No such file or directory\n$";
    QTest::newRow("threads zero") << QStringList{"--steps", "1", "--threads", "0", ls_in} << 2
                                  << "^$" << "--threads needs a whole number of threads from 1 "
                                             "to 1024, not \"0\"" + ls_usage;
    QTest::newRow("threads not a number") << QStringList{"--steps", "1", "--threads=all", ls_in}
                                          << 2 << "^$" << "not \"all\"" + ls_usage;
    QTest::newRow("threads without steps") << QStringList{"--threads", "2", ls_in} << 2 << "^$"
                                           << "give --steps N too" + ls_usage;
    // Without --output the World goes to standard output, with lines ending in \r\n, and the
    // summary goes to standard error. The expectations equal those of "good file" below, as the
    // thread count must not show in them.
    QTest::newRow("good file on 3 threads")
        << QStringList{"--steps", "3", "--threads", "3", ls_in} << 0
        << "^\"Flumo! 1\\.2\\.1\"\r\n.*\"\\.\\.\\.\"\r\n$"
        << "^steps=3 masses=\\d+ springs=\\d+ seconds=[0-9.e+-]+\n$";
    QTest::newRow("no IN") << QStringList{"--steps", "5"} << 2 << "^$"
                           << "needs the World file to run: flumo --steps N IN\\.flm" + ls_usage;
    QTest::newRow("missing IN") << QStringList{"--steps", "5", "/no/such/world.flm"} << 2 << "^$"
                                << "^flumo: \"/no/such/world.flm\" does not exist" + ls_usage;
    QTest::newRow("IN a folder") << QStringList{"--steps", "5", QStringLiteral(FLUMO_TESTFILES)} << 2
                                 << "^$" << "is not a regular file" + ls_usage;
    QTest::newRow("two files") << QStringList{"--steps", "5", ls_in, ls_in} << 2 << "^$"
                               << "only one World file can be given, not 2" + ls_usage;
    QTest::newRow("good file") << QStringList{"--steps", "3", ls_in} << 0
                               << "^\"Flumo! 1\\.2\\.1\"\r\n.*\"\\.\\.\\.\"\r\n$"
                               << "^steps=3 masses=\\d+ springs=\\d+ seconds=[0-9.e+-]+\n$";
    QTest::newRow("timedemo, no seconds")
        << QStringList{"--timedemo", "0", ls_in} << 2 << "^$"
        << "^flumo: --timedemo needs a number of seconds above 0, not \"0\"" + ls_usage;
    QTest::newRow("timedemo, no FILE") << QStringList{"--timedemo", "1"} << 2 << "^$"
                                       << "needs the World file to play: flumo --timedemo SECONDS FILE" + ls_usage;
    QTest::newRow("timedemo, missing FILE")
        << QStringList{"--timedemo", "1", "/no/such/world.flm"} << 2 << "^$"
        << "^flumo: \"/no/such/world.flm\" does not exist" + ls_usage;
    // The options exclude each other as a group, so the message names all three although the row
    // itself gives only --steps.
    QTest::newRow("timedemo with steps") << QStringList{"--timedemo", "1", "--steps", "5", ls_in}
                                         << 2 << "^$" << "takes no --steps, --canvas or --output" + ls_usage;
    // A real window on the offscreen platform: the World plays for the time
    // asked, and the program ends by itself with its count.
    QTest::newRow("timedemo runs")
        << QStringList{"-platform", "offscreen", "--timedemo", "0.5", ls_in} << 0
        << "^steps=[1-9]\\d* paints=[1-9]\\d* seconds=0\\.[5-9]\\d*\n$" << "^$";
    // Accepted as a command line, so the failure comes only when the file is read: status 1 and no
    // usage hint.
    QTest::newRow("timedemo, malformed file")
        << QStringList{"-platform", "offscreen", "--timedemo", "0.5", uf_testfile("wrongcase.flm")}
        << 1 << "^$" << "^flumo: Invalid file format!\n.*not played";
    QTest::newRow("malformed file") << QStringList{"--steps", "3", uf_testfile("wrongcase.flm")}
                                    << 1 << "^$" << "^flumo: .*wrongcase\\.flm: invalid file format";
}

// Starts the built program with the row's arguments, waits for its end, then checks both streams,
// the exit code and that no output file exists.
void tst_commandline::program() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // Every run asks for an output file of its own; a refusal must leave
    // none behind.
    QTemporaryDir lo_dir;
    QVERIFY(lo_dir.isValid());
    const QString ls_outfile = lo_dir.filePath(QStringLiteral("out.flm"));
    // Successful rows get no --output, since their World is expected on standard output. The
    // option goes in front so that the row's own order stays intact: in "N missing", --steps must
    // remain the last argument. contains() compares whole arguments, so a row gets the option when
    // it gives --steps as an argument of its own.
    if (arguments.contains(QStringLiteral("--steps")) && status != 0) {
        arguments = QStringList{QStringLiteral("--output"), ls_outfile} + arguments;
    }

    QProcess lo_flumo;
    // A window's platform wants a runtime folder of its own.
    QProcessEnvironment lo_env = QProcessEnvironment::systemEnvironment();
    lo_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), lo_dir.path());
    lo_flumo.setProcessEnvironment(lo_env);
    lo_flumo.start(QStringLiteral(FLUMO_EXE), arguments);
    // Returns false both on a timeout and when the program could not be started, so no separate
    // check of the start is needed.
    QVERIFY(lo_flumo.waitForFinished(60000));
    // Comes before the exit code, which means nothing after a crash.
    QCOMPARE(lo_flumo.exitStatus(), QProcess::NormalExit);
    const QString ls_out = QString::fromUtf8(lo_flumo.readAllStandardOutput());
    const QString ls_err = QString::fromUtf8(lo_flumo.readAllStandardError());
    const QRegularExpression::PatternOptions le_dotall =
        QRegularExpression::DotMatchesEverythingOption;
    // A match anywhere in the text is enough, so only the anchors in a pattern tie it to the start
    // or end. Both streams are checked before the status, so that a failure prints what the
    // program said.
    QVERIFY2(QRegularExpression(out, le_dotall).match(ls_out).hasMatch(), qPrintable(ls_out));
    QVERIFY2(QRegularExpression(err, le_dotall).match(ls_err).hasMatch(), qPrintable(ls_err));
    QCOMPARE(lo_flumo.exitCode(), status);
    QVERIFY(!QFile::exists(ls_outfile));
}

// The program hands N and the canvas to the headless run as given: its
// OUT.flm holds the bytes the run itself gives for the same values, and
// nothing goes to standard output.
void tst_commandline::headlessoutput_data() {
    // width and height repeat by hand what the canvas text says; where it is empty they state the
    // default the program must choose by itself.
    QTest::addColumn<qint64>("steps");
    QTest::addColumn<QString>("canvas"); // empty: the default
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::newRow("no steps") << qint64(0) << "" << 9855.0 << 4575.0;
    QTest::newRow("default canvas") << qint64(500) << "" << 9855.0 << 4575.0;
    // Low and narrow: the floor and the right wall come into play early, so
    // sides swapped or ignored show in the numbers.
    QTest::newRow("small canvas") << qint64(500) << "2600x1300" << 2600.0 << 1300.0;
}

void tst_commandline::headlessoutput() {
    QFETCH(qint64, steps);
    QFETCH(QString, canvas);
    QFETCH(double, width);
    QFETCH(double, height);
    const QString ls_in = uf_testfile("example.flm");

    flumo::uo_headlessrun lo_run;
    lo_run.is_input = ls_in.toStdString();
    lo_run.ii_steps = steps;
    lo_run.id_width = width;
    lo_run.id_height = height;
    std::ostringstream lo_out, lo_err;
    // No output path is set in this run, so the World is written to lo_out and serves as the
    // expected bytes.
    QCOMPARE(flumo::uf_runheadless(lo_run, lo_out, lo_err), 0);

    QTemporaryDir lo_dir;
    QVERIFY(lo_dir.isValid());
    const QString ls_outfile = lo_dir.filePath(QStringLiteral("out.flm"));
    QStringList lo_arguments{"--steps", QString::number(steps), "--output", ls_outfile, ls_in};
    if (!canvas.isEmpty()) {
        lo_arguments << "--canvas" << canvas;
    }
    QProcess lo_flumo;
    lo_flumo.start(QStringLiteral(FLUMO_EXE), lo_arguments);
    QVERIFY(lo_flumo.waitForFinished(60000));
    QCOMPARE(lo_flumo.exitCode(), 0);
    QCOMPARE(lo_flumo.readAllStandardOutput(), QByteArray());
    // The counts are those of example.flm: changing that file means changing them here and in
    // bytenames_data. The seconds differ from run to run and are left out of the comparison.
    QVERIFY(QString::fromUtf8(lo_flumo.readAllStandardError())
                .startsWith(QStringLiteral("steps=%1 masses=2 springs=1 seconds=").arg(steps)));
    // Opened without QIODevice::Text, so line endings are compared as they were written.
    QFile lo_file(ls_outfile);
    QVERIFY(lo_file.open(QIODevice::ReadOnly));
    QCOMPARE(lo_file.readAll(), QByteArray::fromStdString(lo_out.str()));
}

// The program run on a World whose file stores a size of its own: its walls
// stand there unless --canvas is given.
void tst_commandline::ownsize_data() {
    QTest::addColumn<QString>("canvas");
    QTest::addColumn<double>("wallx"); // where the walls must stand
    QTest::addColumn<double>("wally");
    QTest::newRow("no --canvas") << "" << 2600.0 << 1300.0;
    QTest::newRow("--canvas 9855x4575") << "9855x4575" << 9855.0 << 4575.0;
}
// Writes a copy of example.flm with a size of its own, runs the program on it, and compares the
// printed World with two runs made here: one between the expected walls, one between the other
// pair.
void tst_commandline::ownsize() {
    QFETCH(QString, canvas);
    QFETCH(double, wallx);
    QFETCH(double, wally);
    QTemporaryDir lo_dir;
    QVERIFY(lo_dir.isValid());
    QFile lo_example(uf_testfile("example.flm"));
    QVERIFY(lo_example.open(QIODevice::ReadOnly));
    QList<QByteArray> lo_lines = lo_example.readAll().split('\n');
    // The second line of the file holds the settings, and fields 7 and 8 are the width and height.
    // The size check below guards these indexes: should the line gain or lose a field, the test
    // stops instead of overwriting the wrong one.
    QList<QByteArray> lo_settings = lo_lines[1].split(',');
    QCOMPARE(lo_settings.size(), 9);
    lo_settings[7] = "2600";
    // Splitting at '\n' leaves the '\r' on the last field of the line, so the new value has to
    // bring it back.
    lo_settings[8] = "1300\r";
    lo_lines[1] = lo_settings.join(',');
    const QString ls_in = lo_dir.filePath(QStringLiteral("own.flm"));
    QFile lo_file(ls_in);
    QVERIFY(lo_file.open(QIODevice::WriteOnly));
    lo_file.write(lo_lines.join('\n'));
    // The data may still be buffered; closing writes it out before another process reads the file.
    lo_file.close();

    QStringList lo_arguments{"--steps", "500", ls_in};
    if (!canvas.isEmpty()) {
        lo_arguments << "--canvas" << canvas;
    }
    QProcess lo_flumo;
    lo_flumo.start(QStringLiteral(FLUMO_EXE), lo_arguments);
    QVERIFY(lo_flumo.waitForFinished(60000));
    QCOMPARE(lo_flumo.exitCode(), 0);
    const QByteArray ls_printed = lo_flumo.readAllStandardOutput();

    // The same World run between the walls it must have, and between the
    // others: the walls' place shows.
    const auto lf_run = [&ls_in](double ad_width, double ad_height) {
        flumo::uo_headlessrun lo_run;
        lo_run.is_input = ls_in.toStdString();
        lo_run.ii_steps = 500;
        lo_run.id_width = ad_width;
        lo_run.id_height = ad_height;
        // Makes the size given here hold over the one stored in the file. Without it both runs
        // would have their walls at 2600 by 1300.
        lo_run.ib_canvas = true;
        std::ostringstream lo_out, lo_err;
        return flumo::uf_runheadless(lo_run, lo_out, lo_err) == 0 ? lo_out.str() : std::string();
    };
    QCOMPARE(ls_printed, QByteArray::fromStdString(lf_run(wallx, wally)));
    // With wallx 2600 and wally 1300 this runs 9855 by 4575, and the other way round for the
    // second row. The results must differ: if 500 steps never met a wall, the equality above would
    // prove nothing about where the walls stand.
    QVERIFY(ls_printed != QByteArray::fromStdString(lf_run(wallx == 2600 ? 9855 : 2600,
                                                           wally == 1300 ? 4575 : 1300)));
}

// Any bytes a name can hold come back as themselves; valid UTF-8 reads as
// Qt reads it.
void tst_commandline::argbytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8"); // decodes as QString::fromUtf8 does
    QTest::newRow("ASCII") << QByteArray("/tmp/world.flm") << true;
    // Has sequences of two, three and four bytes; the last becomes a surrogate pair in a QString.
    QTest::newRow("UTF-8") << QByteArray("Welt_\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80.flm") << true;
    // The bytes ff and fe occur nowhere in valid UTF-8.
    QTest::newRow("Latin-1 bytes") << QByteArray("in_\xff\xfe.flm") << false;
    // e2 announces three bytes, but only two are there.
    QTest::newRow("cut sequence") << QByteArray("a\xe2\x82") << false;
    // c0 af would be a two-byte form of 2f, the slash; UTF-8 allows only the shortest form.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false;
    // The bits give U+DCFF, a lone low surrogate, which UTF-8 may not encode.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xb3\xbf") << false;
    // The bits give U+110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
    QTest::newRow("every byte") << [] {
        QByteArray ls_all;
        // Starts at 1 because a zero byte ends an argument and so cannot be part of one.
        for (int li_b = 1; li_b < 256; ++li_b) {
            ls_all += static_cast<char>(li_b);
        }
        return ls_all;
    }() << false;
}

void tst_commandline::argbytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    const QString ls_text = flumo::uf_decodearg(bytes);
    QCOMPARE(flumo::uf_encodearg(ls_text), bytes);
    QCOMPARE(ls_text == QString::fromUtf8(bytes), utf8);
}

// The built program takes names as bytes: IN and OUT whose names are not
// UTF-8 are read and written as themselves, and a message names them so.
void tst_commandline::bytenames_data() {
    // The names are built by the shell's printf from octal escapes (\377 is ff, \376 is fe),
    // because QProcess takes its arguments as QString and cannot be relied on to pass such bytes.
    // "$0" is the program, and exec puts it in the shell's place, so the status and standard error
    // are its own.
    QTest::addColumn<QString>("script"); // sh, in a fresh folder holding in.flm
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("made"); // a file that must exist afterwards; empty: none
    QTest::addColumn<QByteArray>("err");  // part of standard error
    // Renames in.flm instead of copying it, so that the folder ends up with exactly two files, as
    // bytenames checks.
    QTest::newRow("IN and OUT not UTF-8")
        << "mv in.flm \"$(printf 'in_\\377\\376.flm')\"; exec \"$0\" --steps 1 --output "
           "\"$(printf 'out_\\377.flm')\" \"$(printf 'in_\\377\\376.flm')\""
        << 0 << QByteArray("out_\xff.flm") << QByteArray("steps=1 masses=2 springs=1");
    QTest::newRow("missing IN not UTF-8")
        << "exec \"$0\" --steps 1 \"$(printf 'gone_\\377.flm')\"" << 2 << QByteArray()
        << QByteArray("flumo: \"gone_\xff.flm\" does not exist");
    // The file exists but holds a single x, so the run gets past the command line and fails on
    // reading: status 1, not 2.
    QTest::newRow("unreadable IN not UTF-8")
        << "printf 'x' > \"$(printf 'bad_\\377.flm')\"; exec \"$0\" --steps 1 --output o.flm "
           "\"$(printf 'bad_\\377.flm')\""
        << 1 << QByteArray() << QByteArray("bad_\xff.flm: ");
}

void tst_commandline::bytenames() {
    QFETCH(QString, script);
    QFETCH(int, status);
    QFETCH(QByteArray, made);
    QFETCH(QByteArray, err);
    QTemporaryDir lo_dir;
    QVERIFY(lo_dir.isValid());
    QVERIFY(QFile::copy(uf_testfile("example.flm"), lo_dir.filePath("in.flm")));
    QProcess lo_sh;
    lo_sh.setWorkingDirectory(lo_dir.path());
    // The first argument after the script becomes its $0. The script runs inside the temporary
    // folder, so FLUMO_EXE has to be a path that is valid from there.
    lo_sh.start(QStringLiteral("/bin/sh"), {"-c", script, QStringLiteral(FLUMO_EXE)});
    QVERIFY(lo_sh.waitForFinished(60000));
    const QByteArray ls_err = lo_sh.readAllStandardError();
    QVERIFY2(ls_err.contains(err), ls_err.constData());
    QCOMPARE(lo_sh.exitCode(), status);
    if (!made.isEmpty()) {
        struct stat lo_stat {};
        // The path is put together as bytes and given to stat directly; going through QFile would
        // mean turning the name into a QString first.
        const QByteArray ls_made = QFile::encodeName(lo_dir.path()) + "/" + made;
        QCOMPARE(::stat(ls_made.constData(), &lo_stat), 0);
        QVERIFY(S_ISREG(lo_stat.st_mode) && lo_stat.st_size > 0);
        // No file under the name Qt would have made of it: the folder holds
        // IN and OUT, nothing else.
        QProcess lo_count;
        // Written to a pipe, ls prints one name per line, so the line count is the file count; -A
        // includes hidden files. Some versions of wc pad the number, hence trimmed() below.
        lo_count.start(QStringLiteral("/bin/sh"), {"-c", "ls -A \"$0\" | wc -l", lo_dir.path()});
        QVERIFY(lo_count.waitForFinished(60000));
        QCOMPARE(lo_count.readAllStandardOutput().trimmed(), QByteArray("2"));
    }
    // Qt cannot remove what it cannot name.
    QCOMPARE(QProcess::execute(QStringLiteral("/bin/sh"),
                               {"-c", "rm -f -- \"$0\"/*", lo_dir.path()}),
             0);
}

// Runs the tests under a QCoreApplication, so the test itself needs no display; windows open only
// in the started program, on the offscreen platform.
QTEST_GUILESS_MAIN(tst_commandline)
#include "tst_commandline.moc"
