#pragma once
// The program's command line, read before any application object exists so
// that main can choose between a window (QApplication) and a run without a
// display (QCoreApplication):
//
//   flumo [FILE]                                              the window, FILE opened
//   flumo --steps N [--canvas WxH] [--output OUT.flm] [--quantities Q.csv] IN.flm
//                                                             a headless run
//   flumo --help | --version
//
// Qt Core only: the parse needs no display and is tested on its own.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace flumo {

struct uo_commandline {
    enum class ge_mode { window, headless, help, version, error };
    ge_mode ie_mode = ge_mode::window;

    // window: the World to open, as given (may be empty); headless: IN.flm,
    // checked to be a readable regular file.
    QString is_file;
    QString is_output;            // headless: OUT.flm; empty for standard output
    QString is_quantities;        // headless: the CSV of every step's quantities; empty for none
    std::int64_t ii_steps = 0;    // headless: 0 or more
    // headless: the canvas, twips; the main window's canvas at its designed size.
    double id_width = 9855;
    double id_height = 4575;
    QString is_message;           // error: one line saying what is wrong
};

// ao_arguments as main received them, the program's name first, each
// decoded with uf_decodearg.
uo_commandline uf_parsecommandline(const QStringList& ao_arguments);

// A file name or argument as the system gives it, in bytes, made text
// without losing a byte: UTF-8 as QFile::decodeName reads it, and each byte
// that is no part of valid UTF-8 as the lone surrogate U+DC00 + byte, which
// no UTF-8 text decodes to. Qt's own decoding would put U+FFFD there, and
// the name would no longer reach its file.
QString uf_decodearg(const QByteArray& as_bytes);
// The bytes back: uf_encodearg(uf_decodearg(b)) == b for any b.
QByteArray uf_encodearg(const QString& as_text);
// Qt's own file names (QFile::encodeName) reach the file as_text names:
// false for a name with bytes that are not UTF-8, which the window's
// files, choosers and settings, all Qt's, cannot carry.
bool uf_qtnameable(const QString& as_text);

// What --help prints, ending in a line break.
QString uf_helptext();
// What --version prints: "Flumo! 1.2.1" and a line break.
QString uf_versiontext();

// Exit status of a command line that could not be used.
inline constexpr int gi_usageerror = 2;

} // namespace flumo
