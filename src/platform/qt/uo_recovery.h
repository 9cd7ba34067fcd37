#pragma once
// The recovery store: one World kept in the application's data folder while
// it has changes nobody saved, so a run that ends without closing (a crash,
// a power cut, kill -9) loses at most the last autosave interval.
//
// Files in the folder:
//   recovery.flm    the World's file bytes, replaced atomically (QSaveFile)
//   recovery.name   the file name the World had, UTF-8; empty for none
//   flumo.lock      held for the life of the run (QLockFile)
//   recovery-later-STAMP.flm / .name
//                   a World the user put off restoring ("not now"): kept
//                   apart, so this run's autosaves and its normal exit leave
//                   it alone, and offered again at the next start
// A run that ends normally removes recovery.flm, so one found at start-up by
// the holder of the lock was left by a run that did not end normally. A
// recovery that cannot be read, or an entry that is not a regular file
// where one of these files belongs, is renamed aside (recovery-unreadable-*,
// unusable-*), never deleted.
//
// Everything is read through uo_regularfile, as File > Load reads: a pipe,
// a device or a folder is never opened for reading, and no read takes more
// memory than the file's records.
//
// Qt Core only. Every method runs on the caller's thread except the work
// handed to writeinbackground; the others first wait for that to finish, so
// a drop is never undone by a write still under way.

#include <QByteArray>
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace flumo {

class uo_recovery {
  public:
    // as_folder: where the files live; created when missing. Empty:
    // uf_defaultfolder().
    explicit uo_recovery(const QString& as_folder = QString());
    ~uo_recovery();
    uo_recovery(const uo_recovery&) = delete;
    uo_recovery& operator=(const uo_recovery&) = delete;

    // Takes the run's lock. False when it cannot be had: another live run
    // holds it (uf_heldelsewhere; that run owns the recovery, and this one
    // must neither read nor write it), or the folder cannot hold a lock
    // (uf_unwritable says why; the recovery may still be read). A lock that
    // no live process holds (one whose process has gone, an empty or
    // unreadable lock file, a folder in its place) is taken over, and
    // uf_lockstory says what was done.
    bool uf_lock();
    bool uf_locked() const { return ib_locked; }
    bool uf_heldelsewhere() const { return ib_heldelsewhere; }
    // Why nothing can be written here, as a clause ("the folder ... cannot
    // be made: Permission denied"); empty when the folder is usable.
    QString uf_unwritable() const { return is_unwritable; }
    // A sentence for the user about a lock taken over; empty when there was
    // nothing to tell.
    QString uf_lockstory() const { return is_lockstory; }

    // Something is at recovery.flm (of any kind).
    bool uf_pending();
    // Renames aside whatever stands at recovery.flm or recovery.name, or at a
    // later copy's paths, that is not a regular file (a pipe, a device, a
    // folder, a link to one). One sentence per entry for the user: where it
    // went, or that it is left and ignored when it cannot be moved.
    QStringList uf_clearway();
    // The copies to offer, oldest decision first: recovery.flm when it is
    // there, then the later copies in the order they were put off. Paths.
    QStringList uf_offers();
    // The file name kept with the copy at as_world (a path from uf_offers);
    // empty when there is none or it cannot be read as a regular file.
    QString uf_readname(const QString& as_world);

    // Replaces the recovery with as_bytes and as_filename. Each file is
    // written beside itself and renamed over the old one once complete, the
    // name first, so a failure at any point leaves a whole World behind.
    // False, with as_error, when a file could not be written.
    bool uf_write(const QByteArray& as_bytes, const QString& as_filename, QString& as_error);
    // Runs af_bytes and then uf_write on a thread of the store's own, after
    // any earlier background write has finished. af_bytes gives the bytes,
    // or false with a reason when the World cannot be written; it must own
    // what it reads. A failure is kept for uf_newfailure.
    void writeinbackground(std::function<bool(QByteArray&, QString&)> af_bytes,
                           QString as_filename);
    // Waits for the background write, if one runs.
    void wait();
    // True once for each run of failing autosaves: the first failure after
    // a success (or after the start), with as_why; false while they go on
    // failing, and after a write succeeds again.
    bool uf_newfailure(QString& as_why);

    // Removes the recovery (both files); nothing happens when there is none.
    void drop();
    // Removes the copy at as_world (a path from uf_offers) and its name file.
    void dropoffer(const QString& as_world);
    // Moves the copy at as_world (a path from uf_offers) to recovery.flm, to
    // go on as this run's recovery; false when it could not be moved.
    bool uf_adopt(const QString& as_world);
    // Moves recovery.flm and its name aside as a later copy; false when
    // they could not be moved.
    bool uf_postpone();
    // Renames the copy at as_world (recovery.flm by default) aside under a
    // new name in the same folder and removes its name file; the new path,
    // or empty when renaming failed.
    QString uf_setaside(const QString& as_world = QString());

    // The folder used when none is given: <data home>/Flumo/flumo, the data
    // home as uf_datahome finds it; empty when there is none. Qt's own
    // AppDataLocation while QStandardPaths' test mode is on.
    static QString uf_defaultfolder();
    // The XDG data home: $XDG_DATA_HOME when it is an absolute path (a
    // relative one is ignored, as the XDG rules ask), else <home>/.local/share,
    // home being $HOME when absolute, else as_passwdhome (the user's home in
    // the password database) when absolute; empty when neither is.
    static QString uf_datahome(const QByteArray& as_xdgdatahome, const QByteArray& as_home,
                               const QByteArray& as_passwdhome);

    QString uf_folder() const { return is_folder; }
    QString uf_worldpath() const;
    QString uf_namepath() const;

  private:
    bool uf_writefiles(const QByteArray& as_bytes, const QString& as_filename,
                       QString& as_error) const;
    bool uf_takeover();
    QString uf_freename(const QString& as_pattern) const;

    QString is_folder;
    QString is_unwritable;
    QString is_lockstory;
    std::unique_ptr<QLockFile> io_lock;
    bool ib_locked = false;
    bool ib_heldelsewhere = false;
    std::thread io_writer;

    // The background writer's outcome, read on the caller's thread.
    std::mutex io_failuremutex;
    bool ib_lastfailed = false;
    bool ib_failuretold = false;
    QString is_failure;
};

} // namespace flumo
