#include "platform/qt/uo_recovery.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "platform/qt/uo_savefile.h"

namespace flumo {

uo_recovery::uo_recovery(const QString& as_folder) : is_folder(as_folder) {
    if (is_folder.isEmpty()) {
        is_folder = uf_defaultfolder();
    }
    QDir().mkpath(is_folder);
    io_lock = std::make_unique<QLockFile>(QDir(is_folder).filePath(QStringLiteral("flumo.lock")));
    // A run may last for days: only a lock whose process has gone is stale,
    // never one that is merely old.
    io_lock->setStaleLockTime(0);
}

QString uo_recovery::uf_defaultfolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

uo_recovery::~uo_recovery() {
    wait();
}

void uo_recovery::wait() {
    if (io_writer.joinable()) {
        io_writer.join();
    }
}

void uo_recovery::writeinbackground(std::function<bool(QByteArray&)> af_bytes,
                                    QString as_filename) {
    wait();
    io_writer = std::thread([this, lf_bytes = std::move(af_bytes),
                             ls_name = std::move(as_filename)] {
        QByteArray ls_bytes;
        QString ls_error;
        if (lf_bytes(ls_bytes)) {
            // A failure keeps the last good recovery; the next autosave tries again.
            (void)uf_writefiles(ls_bytes, ls_name, ls_error);
        }
    });
}

bool uo_recovery::uf_lock() {
    if (!ib_locked) {
        ib_locked = io_lock->tryLock(0);
    }
    return ib_locked;
}

QString uo_recovery::uf_worldpath() const {
    return QDir(is_folder).filePath(QStringLiteral("recovery.flm"));
}

QString uo_recovery::uf_namepath() const {
    return QDir(is_folder).filePath(QStringLiteral("recovery.name"));
}

bool uo_recovery::uf_pending() {
    wait();
    return QFile::exists(uf_worldpath());
}

bool uo_recovery::uf_read(QByteArray& as_bytes, QString& as_filename) {
    wait();
    QFile lo_world(uf_worldpath());
    if (!lo_world.open(QIODevice::ReadOnly)) {
        return false;
    }
    as_bytes = lo_world.readAll();
    if (lo_world.error() != QFileDevice::NoError) {
        return false;
    }
    as_filename.clear();
    QFile lo_name(uf_namepath());
    if (lo_name.open(QIODevice::ReadOnly)) {
        as_filename = QString::fromUtf8(lo_name.readAll());
    }
    return true;
}

bool uo_recovery::uf_write(const QByteArray& as_bytes, const QString& as_filename,
                           QString& as_error) {
    wait();
    return uf_writefiles(as_bytes, as_filename, as_error);
}

bool uo_recovery::uf_writefiles(const QByteArray& as_bytes, const QString& as_filename,
                                QString& as_error) const {
    // The name goes first: should the World's file fail, the old World keeps
    // a name that at worst belongs to the new one, which the user chose too.
    return uf_savebytes(uf_namepath(), as_filename.toUtf8(), as_error) &&
           uf_savebytes(uf_worldpath(), as_bytes, as_error);
}

void uo_recovery::drop() {
    wait();
    QFile::remove(uf_worldpath());
    QFile::remove(uf_namepath());
}

QString uo_recovery::uf_setaside() {
    wait();
    const QString ls_stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString ls_aside;
    for (int li_try = 0;; ++li_try) {
        ls_aside = QDir(is_folder).filePath(
            QStringLiteral("recovery-unreadable-%1%2.flm")
                .arg(ls_stamp, li_try ? QStringLiteral("-%1").arg(li_try) : QString()));
        if (!QFile::exists(ls_aside)) {
            break;
        }
    }
    if (!QFile::rename(uf_worldpath(), ls_aside)) {
        return QString();
    }
    QFile::remove(uf_namepath());
    return ls_aside;
}

} // namespace flumo
