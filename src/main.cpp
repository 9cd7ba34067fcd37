// Flumo!: point masses, springs and muscles on a canvas.

#include <QApplication>
#include <QScreen>

#include "mainwindow/w_main.h"
#include "platform/twips.h"

int main(int argc, char** argv) {
    QApplication lo_app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Flumo!"));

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

    flumo::w_main lo_main;
    lo_main.show();
    // Offers a World a run that did not end normally left, and autosaves
    // from now on.
    lo_main.startrecovery();
    return lo_app.exec();
}
