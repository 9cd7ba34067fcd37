/*
 * Reads and writes the user's settings through one QSettings object under three keys. The recent
 * list is changed by reading it whole with uf_recent, editing that copy and writing it back with
 * setrecent, which puts paths into the stored form that uf_recent undoes. uf_absolute gives added
 * and removed paths one spelling, so that entries can be compared as text.
 */
#include "platform/qt/uo_settings.h"

#include <QDir>
#include <QFileInfo>

#include "platform/qt/uo_bytepath.h"

namespace flumo {

namespace {

const QString gs_speedkey = QStringLiteral("window/speed");
const QString gs_folderkey = QStringLiteral("files/lastfolder");
const QString gs_recentkey = QStringLiteral("files/recent");

// Path text (uo_bytepath) stays path text: QFileInfo would decode a
// relative name's bytes.
QString uf_absolute(const QString& as_path) {
    return QDir::cleanPath(uf_absolutepath(as_path));
}

} // namespace

uo_settings::uo_settings()
    : io_store(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(gs_organisation),
               QString::fromLatin1(gs_application)) {}

QString uo_settings::uf_filename() const {
    return io_store.fileName();
}

std::int32_t uo_settings::uf_speed(std::int32_t ai_default) const {
    bool lb_ok = false;
    // 0 is a real speed, so a missing or unreadable value is told by lb_ok and not by the number.
    const int li_speed = io_store.value(gs_speedkey).toInt(&lb_ok);
    return lb_ok ? li_speed : ai_default;
}

void uo_settings::setspeed(std::int32_t ai_stepspersecond) {
    io_store.setValue(gs_speedkey, ai_stepspersecond);
}

QString uo_settings::uf_lastfolder() const {
    return io_store.value(gs_folderkey).toString();
}

void uo_settings::setlastfolder(const QString& as_path) {
    if (as_path.isEmpty()) {
        return;
    }
    const QFileInfo lo_info(as_path);
    // An existing folder is kept itself; any other name, a missing folder included, gives its
    // parent: /w/a.txt gives /w.
    io_store.setValue(gs_folderkey, QDir::cleanPath(lo_info.isDir() ? lo_info.absoluteFilePath()
                                                                    : lo_info.absolutePath()));
}

QStringList uo_settings::uf_recent() const {
    QStringList lo_list = io_store.value(gs_recentkey).toStringList();
    lo_list.removeAll(QString());
    for (QString& ls_path : lo_list) {
        ls_path = uf_unstoredpath(ls_path);
    }
    if (lo_list.size() > gi_recentmax) {
        lo_list.resize(gi_recentmax);
    }
    return lo_list;
}

QStringList uo_settings::uf_addrecent(const QString& as_path) {
    const QString ls_path = uf_absolute(as_path);
    QStringList lo_list = uf_recent();
    // Taken out before it goes in front, so adding a full list's third entry again leaves eight; a
    // new path makes nine and the oldest is cut.
    lo_list.removeAll(ls_path);
    lo_list.prepend(ls_path);
    if (lo_list.size() > gi_recentmax) {
        lo_list.resize(gi_recentmax);
    }
    setrecent(lo_list);
    return lo_list;
}

QStringList uo_settings::uf_removerecent(const QString& as_path) {
    QStringList lo_list = uf_recent();
    // The text as given is tried too, for an entry stored in another spelling.
    lo_list.removeAll(as_path);
    lo_list.removeAll(uf_absolute(as_path));
    setrecent(lo_list);
    return lo_list;
}

void uo_settings::setrecent(const QStringList& ao_list) {
    QStringList lo_stored;
    for (const QString& ls_path : ao_list) {
        lo_stored << uf_storedpath(ls_path);
    }
    io_store.setValue(gs_recentkey, lo_stored);
    // Writes the file now instead of at a later time of QSettings's choosing.
    io_store.sync();
}

} // namespace flumo
