// Flumo!: point masses, springs and muscles on a canvas.
//
// The command line decides what starts: --help and --version print and end,
// a headless run steps a World without any window (QCoreApplication only, so
// no display is needed), and everything else opens the main window.

#include <QApplication>
#include <QScreen>

#include <iostream>
#include <string>
#include <vector>

#include "analysis/uo_quantityfile.h"
#include "cli/uo_commandline.h"
#include "evolve/uo_evolveline.h"
#include "evolve/uo_evolverun.h"
#include "flumo_version.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_ask.h"
#include "platform/qt/uo_settings.h"
#include "platform/uo_memory.h"
#include "platform/twips.h"
#include "world/uo_headless.h"

namespace {

// The names under which the settings are kept (~/.config/<organisation>/flumo.conf).
void setnames() {
    QCoreApplication::setOrganizationName(QString::fromLatin1(flumo::uo_settings::gs_organisation));
    QCoreApplication::setOrganizationDomain(QStringLiteral("flumo.org"));
    QCoreApplication::setApplicationName(QString::fromLatin1(flumo::uo_settings::gs_application));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(
        flumo::gs_version.data(), static_cast<qsizetype>(flumo::gs_version.size())));
}

int runheadless(int argc, char** argv, const flumo::uo_commandline& ao_line) {
    QCoreApplication lo_app(argc, argv);
    setnames();
    flumo::uo_headlessrun lo_run;
    // File names go to the system as the bytes they were given in.
    lo_run.is_input = flumo::uf_encodearg(ao_line.is_file).toStdString();
    lo_run.is_output = flumo::uf_encodearg(ao_line.is_output).toStdString();
    lo_run.ii_steps = ao_line.ii_steps;
    lo_run.ii_threads = ao_line.ii_threads;
    lo_run.id_width = ao_line.id_width;
    lo_run.id_height = ao_line.id_height;
    lo_run.ib_canvas = ao_line.ib_canvas;
    return flumo::uf_runwithquantities(lo_run, ao_line.is_quantities.toStdString(), std::cout,
                                       std::cerr);
}

// What a window needs of the desktop before it is made: its desktop entry
// and the screen's twips per pixel.
void settwips() {
    // Wayland finds the window's icon through its desktop entry.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(
        flumo::gs_appid.data(), static_cast<qsizetype>(flumo::gs_appid.size())));

    // Every size and position of the program is in twips (1/1440 inch);
    // this fixes how many of them a pixel of this screen holds, before any
    // window is made.
    if (const QScreen* lo_screen = QGuiApplication::primaryScreen()) {
        const double ld_dpix = lo_screen->logicalDotsPerInchX();
        const double ld_dpiy = lo_screen->logicalDotsPerInchY();
        if (ld_dpix > 0 && ld_dpiy > 0) {
            flumo::settwipsperpixel(static_cast<float>(1440.0 / ld_dpix),
                                    static_cast<float>(1440.0 / ld_dpiy));
        }
    }
}

// A timedemo asks nobody: a message goes to standard error and is answered
// as if OK or No were pressed; no dialog, chooser or menu opens.
class uo_quietask : public flumo::uo_ask {
  public:
    flumo::ge_answer uf_message(QWidget*, const QString& as_text, const QString&,
                                flumo::ge_buttons ae_buttons, bool) override {
        std::cerr << "flumo: " << as_text.toStdString() << '\n';
        return ae_buttons == flumo::ge_buttons::ok ? flumo::ge_answer::ok : flumo::ge_answer::no;
    }
    QString uf_openfile(QWidget*, const QString&, const QString&, const QString&) override {
        return QString();
    }
    QString uf_savefile(QWidget*, const QString&, const QString&, const QString&,
                        const QString&) override {
        return QString();
    }
    void popup(QMenu*, const QPoint&) override {}
    int uf_exec(QDialog*) override { return 0; }
    void beep() override {}
};

// The window without the stored settings, recovery or autosave: FILE loaded,
// played at Normal for the given wall time, then closed unasked.
int runtimedemo(int argc, char** argv, const flumo::uo_commandline& ao_line) {
    QApplication lo_app(argc, argv);
    setnames();
    settwips();
    uo_quietask lo_ask;
    flumo::setask(&lo_ask);
    int li_status = 0;
    {
        flumo::w_main lo_main;
        lo_main.show();
        QCoreApplication::processEvents();
        if (!lo_main.uf_openpath(flumo::uf_absolutepath(ao_line.is_file))) {
            std::cerr << "flumo: " << ao_line.is_file.toStdString() << ": not played\n";
            li_status = 1;
        } else {
            const flumo::w_main::uo_timedemo lo_run = lo_main.uf_timedemo(ao_line.id_seconds);
            std::cout << "steps=" << lo_run.ii_steps << " paints=" << lo_run.ii_paints
                      << " seconds=" << lo_run.id_seconds << std::endl;
        }
        // Nothing is to be kept: the window goes without the save question.
        lo_main.ib_saved = true;
    }
    flumo::setask(nullptr);
    return li_status;
}

int runwindow(int argc, char** argv, const flumo::uo_commandline& ao_line) {
    QApplication lo_app(argc, argv);
    setnames();
    settwips();

    flumo::w_main lo_main;
    lo_main.loadsettings();
    lo_main.show();
    // Offers a World a run that did not end normally left, and autosaves
    // from now on.
    lo_main.startrecovery();
    if (!ao_line.is_file.isEmpty()) {
        // As File > Load would once its chooser gave this name: its messages
        // show over the window, which stays open whatever the file held. A
        // World restored just now is asked about first. The name keeps its
        // bytes, whatever they are.
        lo_main.opencommandline(flumo::uf_absolutepath(ao_line.is_file));
    }
    return lo_app.exec();
}

} // namespace

int main(int argc, char** argv) {
    flumo::uf_givebackbigblocks();
    // A search of the muscles' phases has a command line of its own.
    const std::vector<std::string> la_arguments(argv, argv + argc);
    if (flumo::uf_wantsevolve(la_arguments)) {
        const flumo::uo_evolveline lo_evolve = flumo::uf_parseevolve(la_arguments);
        if (!lo_evolve.ib_ok) {
            std::cerr << "flumo: " << lo_evolve.is_message
                      << "\nTry 'flumo --help' for more information.\n";
            return flumo::gi_usageerror;
        }
        return flumo::uf_runevolve(lo_evolve, std::cout, std::cerr);
    }

    QStringList lo_arguments;
    for (int li_i = 0; li_i < argc; ++li_i) {
        lo_arguments << flumo::uf_decodearg(QByteArray(argv[li_i]));
    }
    const flumo::uo_commandline lo_line = flumo::uf_parsecommandline(lo_arguments);
    switch (lo_line.ie_mode) {
    case flumo::uo_commandline::ge_mode::help:
        std::cout << flumo::uf_helptext().toStdString() << '\n' << flumo::uf_evolvehelp();
        return 0;
    case flumo::uo_commandline::ge_mode::version:
        std::cout << flumo::uf_versiontext().toStdString();
        return 0;
    case flumo::uo_commandline::ge_mode::error:
        // A file name in the message is written back as its own bytes.
        std::cerr << "flumo: " << flumo::uf_encodearg(lo_line.is_message).toStdString()
                  << "\nTry 'flumo --help' for more information.\n";
        return flumo::gi_usageerror;
    case flumo::uo_commandline::ge_mode::headless:
        return runheadless(argc, argv, lo_line);
    case flumo::uo_commandline::ge_mode::timedemo:
        return runtimedemo(argc, argv, lo_line);
    case flumo::uo_commandline::ge_mode::window:
        break;
    }
    return runwindow(argc, argv, lo_line);
}
