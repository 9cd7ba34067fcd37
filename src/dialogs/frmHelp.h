#pragma once
// The program's help. F1 and Help > Contents call showhelp.
//
// A compiled help file "flumo.chm" beside the program is handed to the
// desktop, which opens it with whatever viewer it has for it. Without that
// file, or when the desktop cannot open it, the help built into the program
// (":/help.html") is shown in a help window of the program's own: one
// window, non-modal, made on first use and raised on every later call.

#include <QUrl>
#include <QWidget>

#include <functional>

class QTextBrowser;

namespace flumo {

class frmHelp : public QWidget {
    Q_OBJECT

  public:
    explicit frmHelp(QWidget* ao_owner = nullptr);

    QTextBrowser* txt_help = nullptr; // shows ":/help.html"
};

// Opens the help as described above. ao_owner becomes the owner of the help
// window when that window is made (it closes with its owner); may be null.
void showhelp(QWidget* ao_owner);

// The help window if one exists, else null.
frmHelp* uf_helpwindow();

// How a help file is handed to the desktop: gives true when the desktop took
// it. The real one is QDesktopServices::openUrl; tests put their own here.
// An empty function restores the real one.
void sethelpopener(std::function<bool(const QUrl&)> ao_open);

} // namespace flumo
