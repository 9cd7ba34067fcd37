/*
 * Turns the argument list into a uo_commandline and builds the help and version texts. The parser
 * reads the arguments against the options in uo_options, then the checks run in a fixed order:
 * help, version, number of files, timedemo, window, headless. The first problem found ends the
 * parse with mode error and one message. Nothing is printed and no exit is made here; the caller
 * acts on ie_mode.
 */
#include "cli/uo_commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "flumo_version.h"

namespace flumo {

namespace {

// An option built with a value name takes a value, while help and version have none and are plain
// switches. Parsing merely records those two, and uf_parsecommandline turns them into modes.
struct uo_options {
    QCommandLineOption io_help{{QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("Shows this help and exits.")};
    QCommandLineOption io_version{{QStringLiteral("v"), QStringLiteral("version")},
                                  QStringLiteral("Shows the version and exits.")};
    QCommandLineOption io_steps{
        QStringLiteral("steps"),
        QStringLiteral("Runs IN.flm for exactly N steps without a window, as Play would with "
                       "nothing held by the mouse, and writes the World that results."),
        QStringLiteral("N")};
    QCommandLineOption io_canvas{
        QStringLiteral("canvas"),
        QStringLiteral("The canvas of a headless run, in twips (1/1440 inch). By default the "
                       "World's own size when its file stores one, else 9855x4575, the main "
                       "window's canvas at its designed size."),
        QStringLiteral("WxH")};
    QCommandLineOption io_output{
        QStringLiteral("output"),
        QStringLiteral("Where a headless run writes the World; standard output by default."),
        QStringLiteral("OUT.flm")};
    QCommandLineOption io_quantities{
        QStringLiteral("quantities"),
        QStringLiteral("Where a headless run also writes its energies, distance and centre of "
                       "mass at every step, from 0 to N, as CSV."),
        QStringLiteral("Q.csv")};
    QCommandLineOption io_threads{
        QStringLiteral("threads"),
        QStringLiteral("The threads a headless run shares its steps out to; as many as the "
                       "machine has by default. The World that results is the same for any N."),
        QStringLiteral("N")};
    QCommandLineOption io_timedemo{
        QStringLiteral("timedemo"),
        QStringLiteral("Opens the window with FILE, plays it at Normal speed for SECONDS of "
                       "wall time, quits without saving or asking, and prints "
                       "steps=S paints=P seconds=T."),
        QStringLiteral("SECONDS")};
    // Qt's own options of a window, left for QApplication to take.
    QCommandLineOption io_platform{QStringLiteral("platform"), QString(), QStringLiteral("name")};
    QCommandLineOption io_style{QStringLiteral("style"), QString(), QStringLiteral("name")};
    QCommandLineOption io_display{QStringLiteral("display"), QString(), QStringLiteral("name")};
};

// Both the parse and the help text register their options here, so the help lists what the parse
// accepts, in the order of these calls.
void addoptions(QCommandLineParser& ao_parser, const uo_options& ao_options) {
    ao_parser.setApplicationDescription(
        QStringLiteral("Point masses, springs and muscles on a canvas."));
    ao_parser.addOption(ao_options.io_help);
    ao_parser.addOption(ao_options.io_version);
    ao_parser.addOption(ao_options.io_steps);
    ao_parser.addOption(ao_options.io_canvas);
    ao_parser.addOption(ao_options.io_output);
    ao_parser.addOption(ao_options.io_quantities);
    ao_parser.addOption(ao_options.io_threads);
    ao_parser.addOption(ao_options.io_timedemo);
    // Qt spells its options with one dash: "-platform offscreen".
    ao_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The loop works on copies because setFlags changes the option and ao_options is const.
    // Registering these options keeps the parse from failing on them, and their value names make
    // "offscreen" in "-platform offscreen a.flm" a value instead of a second FILE.
    for (QCommandLineOption lo_qt :
         {ao_options.io_platform, ao_options.io_style, ao_options.io_display}) {
        lo_qt.setFlags(QCommandLineOption::HiddenFromHelp);
        ao_parser.addOption(lo_qt);
    }
    // This only feeds the help text; the parser does not limit the number of files, so
    // uf_parsecommandline counts them itself.
    ao_parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("A World file: opened in the window as File > Load would open it, or "
                       "the IN.flm of a headless run."),
        QStringLiteral("[FILE]"));
}

// Starts from a fresh result, so values read before the problem was found do not travel with the
// message.
uo_commandline uf_error(const QString& as_message) {
    uo_commandline lo_line;
    lo_line.ie_mode = uo_commandline::ge_mode::error;
    lo_line.is_message = as_message;
    return lo_line;
}

// A canvas side, twips: a positive finite number.
bool uf_side(const QString& as_text, double& ad_side) {
    bool lb_ok = false;
    ad_side = as_text.toDouble(&lb_ok);
    return lb_ok && std::isfinite(ad_side) && ad_side > 0;
}

// The World a run reads: empty when as_file names a readable regular file,
// otherwise what is wrong with it.
QString uf_runfileproblem(const QString& as_file) {
    // The name's own bytes, as the system holds them.
    const QByteArray ls_in = uf_encodearg(as_file);
    struct stat lo_in {};
    // stat follows links, so a link to a regular file passes the checks below.
    if (::stat(ls_in.constData(), &lo_in) != 0) {
        // Passing both texts to one arg() call fills the two markers together, so a "%2" inside
        // the file name is not mistaken for the second marker.
        return errno == ENOENT ? QStringLiteral("\"%1\" does not exist").arg(as_file)
                               : QStringLiteral("\"%1\" cannot be reached: %2")
                                     .arg(as_file, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!S_ISREG(lo_in.st_mode)) {
        return QStringLiteral("\"%1\" is not a regular file").arg(as_file);
    }
    // stat succeeds on a file whose contents may not be read, so read permission needs its own
    // test.
    if (::access(ls_in.constData(), R_OK) != 0) {
        return QStringLiteral("\"%1\" cannot be read").arg(as_file);
    }
    return QString();
}

} // namespace

uo_commandline uf_parsecommandline(const QStringList& ao_arguments) {
    const uo_options lo_options;
    QCommandLineParser lo_parser;
    addoptions(lo_parser, lo_options);
    // parse, unlike process, returns instead of ending the program, and needs no application
    // object. It fails on an unknown option or a missing value.
    if (!lo_parser.parse(ao_arguments)) {
        return uf_error(lo_parser.errorText());
    }

    uo_commandline lo_line;
    // Help is looked at before any value is checked, so "--help --steps abc" still shows it; an
    // unknown option has already failed above.
    if (lo_parser.isSet(lo_options.io_help)) {
        lo_line.ie_mode = uo_commandline::ge_mode::help;
        return lo_line;
    }
    if (lo_parser.isSet(lo_options.io_version)) {
        lo_line.ie_mode = uo_commandline::ge_mode::version;
        return lo_line;
    }

    const QStringList lo_files = lo_parser.positionalArguments();
    if (lo_files.size() > 1) {
        return uf_error(QStringLiteral("only one World file can be given, not %1")
                            .arg(lo_files.size()));
    }
    if (!lo_files.isEmpty()) {
        lo_line.is_file = lo_files.first();
    }

    const bool lb_headless = lo_parser.isSet(lo_options.io_steps);
    // Handled before the headless branch, so that --steps beside --timedemo is refused here and
    // not taken as a headless run.
    if (lo_parser.isSet(lo_options.io_timedemo)) {
        if (lb_headless || lo_parser.isSet(lo_options.io_canvas) ||
            lo_parser.isSet(lo_options.io_output)) {
            return uf_error(QStringLiteral("--timedemo plays in the window: it takes no --steps, "
                                           "--canvas or --output"));
        }
        const QString ls_seconds = lo_parser.value(lo_options.io_timedemo);
        bool lb_ok = false;
        lo_line.id_seconds = ls_seconds.toDouble(&lb_ok);
        // The finite test is needed besides the comparison: "nan" converts without error, and nan
        // <= 0 is false.
        if (!lb_ok || !std::isfinite(lo_line.id_seconds) || lo_line.id_seconds <= 0) {
            return uf_error(QStringLiteral("--timedemo needs a number of seconds above 0, not \"%1\"")
                                .arg(ls_seconds));
        }
        // Tested before the file itself, since an empty name would otherwise be reported as a file
        // called "" that does not exist.
        if (lo_line.is_file.isEmpty()) {
            return uf_error(QStringLiteral("a timedemo needs the World file to play: "
                                           "flumo --timedemo SECONDS FILE"));
        }
        const QString ls_problem = uf_runfileproblem(lo_line.is_file);
        if (!ls_problem.isEmpty()) {
            return uf_error(ls_problem);
        }
        lo_line.ie_mode = uo_commandline::ge_mode::timedemo;
        return lo_line;
    }
    // Without --steps the window is meant, and options of a headless run are refused so that they
    // are not silently ignored.
    if (!lb_headless) {
        if (lo_parser.isSet(lo_options.io_quantities)) {
            return uf_error(
                QStringLiteral("--quantities belongs to a headless run: give --steps N too"));
        }
        if (lo_parser.isSet(lo_options.io_canvas) || lo_parser.isSet(lo_options.io_output) ||
            lo_parser.isSet(lo_options.io_threads)) {
            return uf_error(QStringLiteral(
                "--canvas, --output and --threads belong to a headless run: give --steps N too"));
        }
        // ie_mode still has its default, window. The file has not been checked here, unlike in the
        // other two modes that take one.
        return lo_line;
    }
    lo_line.ie_mode = uo_commandline::ge_mode::headless;

    // Digits only: no sign, no blank, no exponent; and it must fit 64 bits.
    const QString ls_steps = lo_parser.value(lo_options.io_steps);
    // toLongLong alone would also take "+5" or " 5 ", so the pattern comes first. "12" gives 12
    // and "1e3" fails the pattern; "9223372036854775808" passes it, but is one above the 64-bit
    // limit, and toLongLong then clears lb_ok.
    static const QRegularExpression lo_digits(QStringLiteral("^[0-9]+$"));
    bool lb_ok = lo_digits.match(ls_steps).hasMatch();
    if (lb_ok) {
        lo_line.ii_steps = ls_steps.toLongLong(&lb_ok);
    }
    if (!lb_ok) {
        return uf_error(
            QStringLiteral("--steps needs a whole number of steps, 0 or more, not \"%1\"")
                .arg(ls_steps));
    }

    if (lo_parser.isSet(lo_options.io_canvas)) {
        lo_line.ib_canvas = true;
        const QString ls_canvas = lo_parser.value(lo_options.io_canvas);
        const QStringList lo_sides = ls_canvas.split(QLatin1Char('x'));
        // The count is tested first, so both sides exist when they are read: "9855" splits into
        // one part and "1x2x3" into three, and both are refused.
        if (lo_sides.size() != 2 || !uf_side(lo_sides[0], lo_line.id_width) ||
            !uf_side(lo_sides[1], lo_line.id_height)) {
            return uf_error(QStringLiteral("--canvas needs WIDTHxHEIGHT in twips, two positive "
                                           "numbers such as 9855x4575, not \"%1\"")
                                .arg(ls_canvas));
        }
    }

    if (lo_parser.isSet(lo_options.io_threads)) {
        const QString ls_threads = lo_parser.value(lo_options.io_threads);
        bool lb_whole = lo_digits.match(ls_threads).hasMatch();
        // toInt clears lb_whole when the digits do not fit an int, as with 3000000000. A plain 0
        // converts but is refused below, because 0 in ii_threads means that the option was not
        // given.
        const int li_threads = lb_whole ? ls_threads.toInt(&lb_whole) : 0;
        if (!lb_whole || li_threads < 1 || li_threads > gi_mostthreads) {
            return uf_error(QStringLiteral("--threads needs a whole number of threads from 1 to "
                                           "%1, not \"%2\"")
                                .arg(gi_mostthreads)
                                .arg(ls_threads));
        }
        lo_line.ii_threads = li_threads;
    }

    if (lo_parser.isSet(lo_options.io_output)) {
        lo_line.is_output = lo_parser.value(lo_options.io_output);
        // "--output=" parses with an empty value, and an empty is_output means standard output, so
        // it is refused here and not taken for the default.
        if (lo_line.is_output.isEmpty()) {
            return uf_error(QStringLiteral("--output needs a file name"));
        }
    }

    if (lo_parser.isSet(lo_options.io_quantities)) {
        lo_line.is_quantities = lo_parser.value(lo_options.io_quantities);
        // An empty name would mean that no CSV is wanted, so it cannot be passed on as a request
        // for one.
        if (lo_line.is_quantities.isEmpty()) {
            return uf_error(QStringLiteral("--quantities needs a file name"));
        }
    }

    // The file comes last, so a mistake in the options is reported before the disk is touched.
    if (lo_line.is_file.isEmpty()) {
        return uf_error(QStringLiteral("a headless run needs the World file to run: "
                                       "flumo --steps N IN.flm"));
    }
    const QString ls_problem = uf_runfileproblem(lo_line.is_file);
    if (!ls_problem.isEmpty()) {
        return uf_error(ls_problem);
    }
    return lo_line;
}

QString uf_helptext() {
    const uo_options lo_options;
    QCommandLineParser lo_parser;
    addoptions(lo_parser, lo_options);
    // The parser's own usage line names the executable's path; the program's
    // two forms are clearer.
    QString ls_text = lo_parser.helpText();
    const qsizetype li_end = ls_text.indexOf(QLatin1Char('\n'));
    // Only the text before the first line break is replaced; the break stays and separates the
    // usage lines from the description. Were there no break, the whole text would be replaced.
    ls_text.replace(0, li_end < 0 ? ls_text.size() : li_end,
                    QStringLiteral("Usage: flumo [FILE]\n"
                                   "       flumo --steps N [--canvas WxH] [--output OUT.flm] "
                                   "[--threads N] [--quantities Q.csv] IN.flm\n"
                                   "       flumo --timedemo SECONDS FILE"));
    return ls_text;
}

QString uf_versiontext() {
    // The length goes along with the data, so gs_version needs no terminating zero.
    return QStringLiteral("Flumo! %1\n")
        .arg(QString::fromLatin1(gs_version.data(), static_cast<qsizetype>(gs_version.size())));
}

} // namespace flumo
