#include "platform/qt/uo_recovery.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/qt/uo_savefile.h"
#include "platform/qt/uo_settings.h"
#include "worldfile/uo_regularfile.h"

namespace flumo {

namespace {

const QString gs_laterglob = QStringLiteral("recovery-later-*.flm");

// The longest file name kept with a copy, bytes: far beyond any path the
// system takes, so anything longer is not a name file this program wrote.
constexpr std::size_t gi_maxname = 64 * 1024;

QByteArray uf_native(const QString& as_path) {
    return QFile::encodeName(as_path);
}

// What stands at as_path, the link itself when it is one.
enum class ge_entry { none, regular, other };
ge_entry uf_entry(const QString& as_path) {
    struct stat lo_stat {};
    if (::lstat(uf_native(as_path).constData(), &lo_stat) != 0) {
        return ge_entry::none;
    }
    if (S_ISREG(lo_stat.st_mode)) {
        return ge_entry::regular;
    }
    if (S_ISLNK(lo_stat.st_mode)) {
        // A link is what it leads to; one leading nowhere is no file.
        struct stat lo_target {};
        if (::stat(uf_native(as_path).constData(), &lo_target) == 0 &&
            S_ISREG(lo_target.st_mode)) {
            return ge_entry::regular;
        }
    }
    return ge_entry::other;
}

// The name file that goes with a copy: the same name, ".name" for ".flm".
QString uf_nameof(const QString& as_world) {
    QString ls_name = as_world;
    if (ls_name.endsWith(QLatin1String(".flm"))) {
        ls_name.chop(4);
    }
    return ls_name + QStringLiteral(".name");
}

QString uf_stamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
}

// Removes whatever is at as_path: a file, a link, an empty folder.
void removeentry(const QString& as_path) {
    if (!QFile::remove(as_path)) {
        QDir().rmdir(as_path);
    }
}

} // namespace

uo_recovery::uo_recovery(const QString& as_folder) : is_folder(as_folder) {
    if (is_folder.isEmpty()) {
        is_folder = uf_defaultfolder();
    }
    if (is_folder.isEmpty()) {
        is_unwritable = QStringLiteral("there is no home folder to keep it in (neither HOME nor "
                                       "the user's entry names one)");
    } else if (!QDir().mkpath(is_folder)) {
        is_unwritable = QStringLiteral("the folder \"%1\" cannot be made").arg(is_folder);
    }
    io_lock = std::make_unique<QLockFile>(QDir(is_folder).filePath(QStringLiteral("flumo.lock")));
    // A run may last for days: only a lock whose process has gone is stale,
    // never one that is merely old.
    io_lock->setStaleLockTime(0);
}

QString uo_recovery::uf_datahome(const QByteArray& as_xdgdatahome, const QByteArray& as_home,
                                 const QByteArray& as_passwdhome) {
    if (as_xdgdatahome.startsWith('/')) {
        return QFile::decodeName(as_xdgdatahome);
    }
    const QByteArray& ls_home = as_home.startsWith('/') ? as_home : as_passwdhome;
    if (!ls_home.startsWith('/')) {
        return QString();
    }
    return QDir::cleanPath(QFile::decodeName(ls_home) + QStringLiteral("/.local/share"));
}

QString uo_recovery::uf_defaultfolder() {
    if (QStandardPaths::isTestModeEnabled()) {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    QByteArray ls_passwd;
    if (const passwd* lo_user = ::getpwuid(::getuid()); lo_user && lo_user->pw_dir) {
        ls_passwd = lo_user->pw_dir;
    }
    const QString ls_home = uf_datahome(qgetenv("XDG_DATA_HOME"), qgetenv("HOME"), ls_passwd);
    if (ls_home.isEmpty()) {
        return QString();
    }
    return ls_home + QLatin1Char('/') + QString::fromLatin1(uo_settings::gs_organisation) +
           QLatin1Char('/') + QString::fromLatin1(uo_settings::gs_application);
}

uo_recovery::~uo_recovery() {
    wait();
}

void uo_recovery::wait() {
    if (io_writer.joinable()) {
        io_writer.join();
    }
}

void uo_recovery::writeinbackground(std::function<bool(QByteArray&, QString&)> af_bytes,
                                    QString as_filename) {
    wait();
    io_writer = std::thread([this, lf_bytes = std::move(af_bytes),
                             ls_name = std::move(as_filename)] {
        QByteArray ls_bytes;
        QString ls_error;
        // A failure keeps the last good recovery; the next autosave tries
        // again, and the window tells the user once.
        const bool lb_done = lf_bytes(ls_bytes, ls_error) &&
                             uf_writefiles(ls_bytes, ls_name, ls_error);
        const std::lock_guard<std::mutex> lo_guard(io_failuremutex);
        ib_lastfailed = !lb_done;
        if (lb_done) {
            ib_failuretold = false;
        } else {
            is_failure = ls_error;
        }
    });
}

bool uo_recovery::uf_newfailure(QString& as_why) {
    const std::lock_guard<std::mutex> lo_guard(io_failuremutex);
    if (!ib_lastfailed || ib_failuretold) {
        return false;
    }
    ib_failuretold = true;
    as_why = is_failure;
    return true;
}

bool uo_recovery::uf_lock() {
    if (ib_locked) {
        return true;
    }
    if (!is_unwritable.isEmpty()) {
        return false;
    }
    ib_locked = io_lock->tryLock(0);
    if (!ib_locked && io_lock->error() == QLockFile::LockFailedError && uf_takeover()) {
        ib_locked = io_lock->tryLock(0);
    }
    if (!ib_locked && !ib_heldelsewhere) {
        if (io_lock->error() == QLockFile::LockFailedError) {
            ib_heldelsewhere = true;
        } else {
            is_unwritable = QStringLiteral("the folder \"%1\" takes no new file")
                                .arg(QDir::toNativeSeparators(is_folder));
        }
    }
    return ib_locked;
}

// QLockFile takes over a lock whose process has gone, but not one it cannot
// read (empty, garbage) nor a folder in its place. Such a lock belongs to no
// live run when no process holds the file lock a QLockFile takes with it.
bool uo_recovery::uf_takeover() {
    const QString ls_lock = QDir(is_folder).filePath(QStringLiteral("flumo.lock"));
    qint64 li_pid = 0;
    QString ls_host, ls_app;
    if (io_lock->getLockInfo(&li_pid, &ls_host, &ls_app)) {
        return false; // a readable lock of a live process: Qt has looked
    }
    const QString ls_shown = QDir::toNativeSeparators(ls_lock);
    if (uf_entry(ls_lock) == ge_entry::regular) {
        const int li_fd = ::open(uf_native(ls_lock).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (li_fd < 0) {
            return false;
        }
        const bool lb_free = ::flock(li_fd, LOCK_EX | LOCK_NB) == 0;
        ::close(li_fd);
        if (!lb_free) {
            ib_heldelsewhere = true; // a run writing its lock this very moment
            return false;
        }
        if (!QFile::remove(ls_lock)) {
            return false;
        }
        is_lockstory = QStringLiteral("The lock file \"%1\" could not be read and no running "
                                      "Flumo! held it, so this run has taken it over.")
                           .arg(ls_shown);
        return true;
    }
    // A folder, a device, a link to one: never a lock; out of the way.
    const QString ls_aside = uf_freename(QStringLiteral("flumo.lock-unusable-%1%2"));
    if (!QFile::rename(ls_lock, ls_aside) && !QDir().rename(ls_lock, ls_aside)) {
        return false;
    }
    is_lockstory = QStringLiteral("\"%1\" was not a lock file, so it has been moved aside to "
                                  "\"%2\" and this run has taken the lock.")
                       .arg(ls_shown, QDir::toNativeSeparators(ls_aside));
    return true;
}

QString uo_recovery::uf_worldpath() const {
    return QDir(is_folder).filePath(QStringLiteral("recovery.flm"));
}

QString uo_recovery::uf_namepath() const {
    return QDir(is_folder).filePath(QStringLiteral("recovery.name"));
}

bool uo_recovery::uf_pending() {
    wait();
    return uf_entry(uf_worldpath()) != ge_entry::none;
}

// A name in the folder from as_pattern, whose %1 takes a time stamp and %2
// a count when the first try is taken.
QString uo_recovery::uf_freename(const QString& as_pattern) const {
    const QString ls_stamp = uf_stamp();
    for (int li_try = 0;; ++li_try) {
        const QString ls_path = QDir(is_folder).filePath(
            as_pattern.arg(ls_stamp, li_try ? QStringLiteral("-%1").arg(li_try) : QString()));
        if (uf_entry(ls_path) == ge_entry::none) {
            return ls_path;
        }
    }
}

QStringList uo_recovery::uf_clearway() {
    wait();
    QStringList lo_paths{uf_worldpath(), uf_namepath()};
    for (const QString& ls_later : QDir(is_folder).entryList({gs_laterglob}, QDir::AllEntries | QDir::System, QDir::Name)) {
        lo_paths << QDir(is_folder).filePath(ls_later) << uf_nameof(QDir(is_folder).filePath(ls_later));
    }
    QStringList lo_told;
    for (const QString& ls_path : lo_paths) {
        if (uf_entry(ls_path) != ge_entry::other) {
            continue;
        }
        // A name no later copy's pattern matches, so it is never offered.
        const QString ls_aside = uf_freename(QStringLiteral("unusable-") +
                                             QFileInfo(ls_path).fileName() +
                                             QStringLiteral("-%1%2"));
        const QString ls_shown = QDir::toNativeSeparators(ls_path);
        if (QFile::rename(ls_path, ls_aside) || QDir().rename(ls_path, ls_aside)) {
            lo_told << QStringLiteral("\"%1\" is not a regular file, so it was not read and has "
                                      "been moved aside to \"%2\".")
                           .arg(ls_shown, QDir::toNativeSeparators(ls_aside));
        } else {
            lo_told << QStringLiteral("\"%1\" is not a regular file, so it was not read; it "
                                      "cannot be moved and is ignored.")
                           .arg(ls_shown);
        }
    }
    return lo_told;
}

QStringList uo_recovery::uf_offers() {
    wait();
    QStringList lo_offers;
    if (uf_entry(uf_worldpath()) == ge_entry::regular) {
        lo_offers << uf_worldpath();
    }
    // The stamps sort by time.
    for (const QString& ls_later : QDir(is_folder).entryList({gs_laterglob}, QDir::Files, QDir::Name)) {
        const QString ls_path = QDir(is_folder).filePath(ls_later);
        if (uf_entry(ls_path) == ge_entry::regular) {
            lo_offers << ls_path;
        }
    }
    return lo_offers;
}

QString uo_recovery::uf_readname(const QString& as_world) {
    wait();
    uo_regularfile lo_file(uf_native(uf_nameof(as_world)).toStdString());
    if (lo_file.uf_state() != ge_fileopen::opened || lo_file.uf_size() > gi_maxname) {
        return QString();
    }
    std::string ls_bytes(lo_file.uf_size(), '\0');
    std::size_t li_done = 0;
    while (li_done < ls_bytes.size()) {
        const std::size_t li_n = lo_file.uf_read(ls_bytes.data() + li_done, ls_bytes.size() - li_done);
        if (li_n == 0) {
            break;
        }
        li_done += li_n;
    }
    if (lo_file.uf_failed()) {
        return QString();
    }
    return QString::fromUtf8(ls_bytes.data(), static_cast<qsizetype>(li_done));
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
    dropoffer(uf_worldpath());
}

void uo_recovery::dropoffer(const QString& as_world) {
    wait();
    QFile::remove(as_world);
    QFile::remove(uf_nameof(as_world));
}

bool uo_recovery::uf_adopt(const QString& as_world) {
    wait();
    if (as_world == uf_worldpath()) {
        return true;
    }
    removeentry(uf_namepath());
    if (!QFile::rename(as_world, uf_worldpath())) {
        return false;
    }
    (void)QFile::rename(uf_nameof(as_world), uf_namepath());
    return true;
}

bool uo_recovery::uf_postpone() {
    wait();
    const QString ls_later = uf_freename(QStringLiteral("recovery-later-%1%2.flm"));
    // The name first: a World never stands apart from the name it had.
    if (uf_entry(uf_namepath()) != ge_entry::none &&
        !QFile::rename(uf_namepath(), uf_nameof(ls_later))) {
        return false;
    }
    if (!QFile::rename(uf_worldpath(), ls_later)) {
        (void)QFile::rename(uf_nameof(ls_later), uf_namepath());
        return false;
    }
    return true;
}

QString uo_recovery::uf_setaside(const QString& as_world) {
    wait();
    const QString ls_world = as_world.isEmpty() ? uf_worldpath() : as_world;
    const QString ls_aside = uf_freename(QStringLiteral("recovery-unreadable-%1%2.flm"));
    if (!QFile::rename(ls_world, ls_aside)) {
        return QString();
    }
    QFile::remove(uf_nameof(ls_world));
    return ls_aside;
}

} // namespace flumo
