/*
 * Offers help through an external file first and falls back to a single reusable window. The
 * opener and the window pointer are shared by the whole process.
 */
#include "dialogs/frmHelp.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace flumo {

namespace {

// Becomes null by itself when the window is destroyed, for instance along with its owner, so
// showhelp then makes a new one.
QPointer<frmHelp> go_help;
std::function<bool(const QUrl&)> go_opener;

bool uf_openurl(const QUrl& ao_url) {
    return go_opener ? go_opener(ao_url) : QDesktopServices::openUrl(ao_url);
}

} // namespace

frmHelp::frmHelp(QWidget* ao_owner) : QWidget(ao_owner, Qt::Window) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Flumo! Help"));
    setWindowIcon(QIcon(QStringLiteral(":/flumo.svg")));
    auto* lo_layout = new QVBoxLayout(this);
    lo_layout->setContentsMargins(0, 0, 0, 0);
    txt_help = new QTextBrowser(this);
    txt_help->setObjectName(QStringLiteral("txt_help"));
    // Links inside the page move within it; any other address goes to the
    // desktop's browser.
    txt_help->setOpenExternalLinks(true);
    txt_help->setSource(QUrl(QStringLiteral("qrc:/help.html")));
    lo_layout->addWidget(txt_help);
    resize(640, 560);
}

void showhelp(QWidget* ao_owner) {
    const QString ls_chm =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("flumo.chm"));
    if (QFileInfo(ls_chm).isFile() && uf_openurl(QUrl::fromLocalFile(ls_chm))) {
        return;
    }
    // Closing merely hides the window, so a later call finds it again and ignores ao_owner.
    if (go_help.isNull()) {
        go_help = new frmHelp(ao_owner);
        if (ao_owner != nullptr) {
            // First shown over the middle of its owner.
            go_help->move(ao_owner->frameGeometry().center() - go_help->rect().center());
        }
    }
    // Clears just the minimised bit, so a maximised window stays maximised; show alone would not
    // restore a minimised one.
    go_help->setWindowState(go_help->windowState() & ~Qt::WindowMinimized);
    go_help->show();
    go_help->raise();
    go_help->activateWindow();
}

// A non-null result may be a hidden window.
frmHelp* uf_helpwindow() {
    return go_help.data();
}

void sethelpopener(std::function<bool(const QUrl&)> ao_open) {
    go_opener = std::move(ao_open);
}

} // namespace flumo
