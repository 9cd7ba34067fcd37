#pragma once
// The program's command line, read before any application object exists so
// that main can choose between a window (QApplication) and a run without a
// display (QCoreApplication):
//
//   flumo [FILE]                                              the window, FILE opened
//   flumo --steps N [--canvas WxH] [--output OUT.flm] [--threads N]
//         [--quantities Q.csv] IN.flm                        a headless run
//   flumo --timedemo SECONDS FILE                             the window, FILE played, timed
//   flumo --help | --version
//
// Qt Core only: the parse needs no display and is tested on its own.

#include <QString>
#include <QStringList>

#include <cstdint>

// uf_decodearg and uf_encodearg: arguments and file names as bytes.
#include "platform/qt/uo_bytepath.h"

namespace flumo {

struct uo_commandline {
    enum class ge_mode { window, headless, timedemo, help, version, error };
    ge_mode ie_mode = ge_mode::window;

    // window: the World to open, as given (may be empty); headless and
    // timedemo: the World to run, checked to be a readable regular file.
    QString is_file;
    QString is_output;            // headless: OUT.flm; empty for standard output
    QString is_quantities;        // headless: the CSV of every step's quantities; empty for none
    std::int64_t ii_steps = 0;    // headless: 0 or more
    // headless: the canvas, twips; the main window's canvas at its designed size.
    double id_width = 9855;
    double id_height = 4575;
    bool ib_canvas = false;       // headless: --canvas was given; it wins over a World's own size
    // headless: the threads to step on, 1 to gi_mostthreads; 0, when not
    // given, for as many as the machine has.
    int ii_threads = 0;
    double id_seconds = 0;        // timedemo: wall-clock seconds to play, more than 0
    QString is_message;           // error: one line saying what is wrong
};

// ao_arguments as main received them, the program's name first, each
// decoded with uf_decodearg.
uo_commandline uf_parsecommandline(const QStringList& ao_arguments);

// What --help prints, ending in a line break.
QString uf_helptext();
// What --version prints: "Flumo! 1.2.1" and a line break.
QString uf_versiontext();

// The most threads --threads takes.
inline constexpr int gi_mostthreads = 1024;

// Exit status of a command line that could not be used.
inline constexpr int gi_usageerror = 2;

} // namespace flumo
