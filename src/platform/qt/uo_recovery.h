#pragma once
// The recovery store: one World kept in the application's data folder while
// it has changes nobody saved, so a run that ends without closing (a crash,
// a power cut, kill -9) loses at most the last autosave interval.
//
// Files in the folder:
//   recovery.flm    the World's file bytes, replaced atomically (QSaveFile)
//   recovery.name   the file name the World had, UTF-8; empty for none
//   flumo.lock      held for the life of the run (QLockFile)
// A run that ends normally removes recovery.flm, so one found at start-up by
// the holder of the lock was left by a run that did not end normally. A
// recovery that cannot be read is renamed aside (recovery-unreadable-*.flm),
// never deleted.
//
// Qt Core only. Every method runs on the caller's thread except the work
// handed to writeinbackground; the others first wait for that to finish, so
// a drop is never undone by a write still under way.

#include <QByteArray>
#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

namespace flumo {

class uo_recovery {
  public:
    // as_folder: where the files live; created when missing. Empty: the
    // writable QStandardPaths::AppDataLocation.
    explicit uo_recovery(const QString& as_folder = QString());
    ~uo_recovery();
    uo_recovery(const uo_recovery&) = delete;
    uo_recovery& operator=(const uo_recovery&) = delete;

    // Takes the run's lock. False when another live run holds it: that run
    // owns the recovery, and this one must neither read nor write it. A lock
    // left by a process that no longer runs is taken over.
    bool uf_lock();
    bool uf_locked() const { return ib_locked; }

    // A recovery file is there.
    bool uf_pending();
    // Its bytes and the file name stored with it; false when it cannot be read.
    bool uf_read(QByteArray& as_bytes, QString& as_filename);
    // Replaces the recovery with as_bytes and as_filename. Each file is
    // written beside itself and renamed over the old one once complete, the
    // name first, so a failure at any point leaves a whole World behind.
    // False, with as_error, when a file could not be written.
    bool uf_write(const QByteArray& as_bytes, const QString& as_filename, QString& as_error);
    // Runs af_bytes and then uf_write on a thread of the store's own, after
    // any earlier background write has finished. af_bytes gives the bytes,
    // or false when there is nothing to write; it must own what it reads.
    void writeinbackground(std::function<bool(QByteArray&)> af_bytes, QString as_filename);
    // Waits for the background write, if one runs.
    void wait();
    // Removes the recovery (both files); nothing happens when there is none.
    void drop();
    // Renames the recovery file aside under a new name in the same folder
    // and removes the name file; the new path, or empty when renaming failed.
    QString uf_setaside();

    // The folder used when none is given: the writable AppDataLocation,
    // which the application's organisation and name decide.
    static QString uf_defaultfolder();

    QString uf_folder() const { return is_folder; }
    QString uf_worldpath() const;
    QString uf_namepath() const;

  private:
    bool uf_writefiles(const QByteArray& as_bytes, const QString& as_filename,
                       QString& as_error) const;

    QString is_folder;
    std::unique_ptr<QLockFile> io_lock;
    bool ib_locked = false;
    std::thread io_writer;
};

} // namespace flumo
