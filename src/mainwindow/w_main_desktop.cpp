// What a desktop program is expected to do beyond its own commands: open
// a World given on the command line or dropped on the window, remember the
// recent Worlds and the pacing between runs, and toggle full screen.
#include "mainwindow/w_main.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "platform/qt/uo_ask.h"
#include "platform/qt/uo_bytepath.h"
#include "platform/qt/uo_settings.h"

namespace flumo {

namespace {

// The open commands' save question, then the file: as File > Open goes on
// once its chooser has given a name. Nothing happens while the loop runs,
// when the File menu is off too.
void askandopen(w_main& ao_main, const QString& as_path) {
    if (ao_main.ib_running) {
        return;
    }
    switch (ao_main.uf_savequestion(true)) {
    case w_main::ge_asked::stop:
        return;
    case w_main::ge_asked::yes:
        ao_main.ClearWorld(false);
        break;
    case w_main::ge_asked::no:
        // The user let this World go: its autosaved copy goes with it.
        ao_main.droprecovery();
        break;
    case w_main::ge_asked::notasked:
        break;
    }
    ao_main.uf_openpath(as_path);
}

// A menu caption shows '&' only doubled.
QString uf_menutext(const QString& as_text) {
    QString ls_text = as_text;
    return ls_text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

void w_main::createdesktop() {
    // After the open commands; whatever the File menu puts between them and
    // Save stays ahead of the list.
    m_recent = new QMenu(QStringLiteral("Open &Recent"), this);
    m_recent->setObjectName(QStringLiteral("m_recent"));
    m_file->insertMenu(m_save, m_recent)->setObjectName(QStringLiteral("m_recentitem"));
    fillrecent({});

    // Ctrl+Q and F11 are the shortcuts of File > "E&xit" and World >
    // "&Full Screen" (w_main.cpp), so the menus show them.

    // Each pacing item stores the rate its own handler (connected before)
    // has just chosen.
    for (QAction* lo_item : {m_speedslow, m_speednormal, m_speedfast, m_speedfull}) {
        connect(lo_item, &QAction::triggered, this,
                [this] { uo_settings().setspeed(ii_stepspersecond); });
    }

    setAcceptDrops(true);
}

void w_main::loadsettings() {
    const uo_settings lo_settings;
    const std::int32_t li_speed = lo_settings.uf_speed(ii_stepspersecond);
    for (const std::int32_t li_rate : {gi_slow, gi_normalspeed, gi_fast, gi_fullspeed}) {
        if (li_speed == li_rate) {
            setspeed(li_rate);
        }
    }
    fillrecent(lo_settings.uf_recent());
}

bool w_main::uf_openpath(const QString& as_path) {
    // as_path is path text (uo_bytepath): every look at the file goes by its
    // bytes, so a name that is no UTF-8 opens as itself.
    QString ls_path = as_path;
    // The name need not exist; one without an extension that does not exist
    // as given gets the default extension, as the open chooser adds it.
    if (uf_pathkind(ls_path) == ge_pathkind::none &&
        !ls_path.mid(ls_path.lastIndexOf(QLatin1Char('/')) + 1).contains(QLatin1Char('.'))) {
        ls_path += QStringLiteral(".flm");
    }
    // Only a regular file holds a World; anything else leaves this one.
    const ge_pathkind le_kind = uf_pathkind(ls_path);
    if (le_kind != ge_pathkind::none && le_kind != ge_pathkind::file) {
        refusenotfile(ls_path);
        return false;
    }
    ClearWorld(false);
    // The World there was is saved or given up: its recovery copy goes.
    droprecovery();
    is_filename = uf_pathbytes(ls_path);
    LoadWorld(is_filename);
    // The reader drops the file name when what it read is not to be kept.
    const bool lb_read = uf_pathkind(ls_path) == ge_pathkind::file &&
                         uf_pathreadable(ls_path) && is_filename == uf_pathbytes(ls_path);
    if (lb_read) {
        noterecent(ls_path);
    }
    return lb_read;
}

void w_main::opencommandline(const QString& as_path) {
    askandopen(*this, as_path);
}

void w_main::noterecent(const QString& as_path) {
    // Made absolute here, by the folder's bytes, not by Qt's decoding of it.
    fillrecent(uo_settings().uf_addrecent(uf_absolutepath(as_path)));
}

void w_main::fillrecent(const QStringList& ao_list) {
    m_recent->clear();
    int li_number = 0;
    for (const QString& ls_path : ao_list) {
        ++li_number;
        // The first nine get a number key.
        const QString ls_key = li_number < 10 ? QStringLiteral("&%1 ").arg(li_number) : QString();
        QAction* lo_item = m_recent->addAction(ls_key + uf_menutext(uf_shownpath(ls_path)));
        lo_item->setData(ls_path);
        connect(lo_item, &QAction::triggered, this, [this, ls_path] { m_recent_Click(ls_path); });
    }
    m_recent->addSeparator();
    m_clearrecent = m_recent->addAction(QStringLiteral("&Clear List"));
    m_clearrecent->setObjectName(QStringLiteral("m_clearrecent"));
    connect(m_clearrecent, &QAction::triggered, this, &w_main::m_clearrecent_Click);
    m_recent->setEnabled(!ao_list.isEmpty());
}

void w_main::m_recent_Click(const QString& as_path) {
    if (uf_pathkind(as_path) != ge_pathkind::file) {
        fillrecent(uo_settings().uf_removerecent(as_path));
        uf_ask().uf_message(this,
                            QStringLiteral("\"%1\" is no longer there; it has been taken off the "
                                           "recent list.")
                                .arg(uf_shownpath(as_path)),
                            QStringLiteral("Flumo!"), ge_buttons::ok, true);
        return;
    }
    askandopen(*this, as_path);
}

void w_main::m_clearrecent_Click() {
    uo_settings lo_settings;
    for (const QString& ls_path : lo_settings.uf_recent()) {
        lo_settings.uf_removerecent(ls_path);
    }
    fillrecent({});
}

void w_main::togglefullscreen() {
    if (ib_fullscreen) {
        LeaveFullScreen();
    } else {
        EnterFullScreen();
    }
}

bool w_main::uf_droppedworld(const QMimeData* ao_data, QString& as_path) {
    if (!ao_data || !ao_data->hasUrls() || ao_data->urls().size() != 1) {
        return false;
    }
    // The URL's escapes are the name's bytes, which toLocalFile would
    // decode to U+FFFD where they are no UTF-8.
    const QString ls_path = uf_urlpath(ao_data->urls().first());
    if (ls_path.isEmpty() || QFileInfo(ls_path).suffix().compare(QLatin1String("flm"),
                                                                 Qt::CaseInsensitive) != 0) {
        return false;
    }
    as_path = ls_path;
    return true;
}

void w_main::dragEnterEvent(QDragEnterEvent* ao_event) {
    QString ls_path;
    if (!ib_running && uf_droppedworld(ao_event->mimeData(), ls_path)) {
        ao_event->acceptProposedAction();
    } else {
        ao_event->ignore();
    }
}

void w_main::dropEvent(QDropEvent* ao_event) {
    QString ls_path;
    if (ib_running || !uf_droppedworld(ao_event->mimeData(), ls_path)) {
        ao_event->ignore();
        return;
    }
    ao_event->acceptProposedAction();
    // The drag's source waits until the drop returns; the save question and
    // the reader's messages come after that.
    QMetaObject::invokeMethod(
        this, [this, ls_path] { askandopen(*this, ls_path); }, Qt::QueuedConnection);
}

} // namespace flumo
