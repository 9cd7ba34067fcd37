#pragma once
// The file a save writes through. It takes its target's place only once it
// is complete and committed; until then, and whenever writing fails, the old
// file stays as it was. The program makes one with uf_makesavefile(), so a
// test can install a maker of its own (setsavefilemaker) whose files fail
// where a real disk would: on a write, at flush, at commit.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace flumo {

class uo_savefile {
  public:
    virtual ~uo_savefile() = default;

    // Opens for writing; false, with errorString, when that fails.
    virtual bool open() = 0;
    // Like QIODevice::write: the bytes taken, -1 on failure. Taken bytes may
    // only be buffered.
    virtual qint64 write(const char* aa_data, qint64 ai_size) = 0;
    // Hands every buffered byte to the system; false when any was refused
    // (a full disk).
    virtual bool flush() = 0;
    // Puts the written file in the target's place; false when that failed,
    // the old file being left then.
    virtual bool commit() = 0;
    // Drops what was written; the target stays as it was.
    virtual void cancelWriting() = 0;
    virtual QString errorString() const = 0;
};

using uo_savefilemaker = std::function<std::unique_ptr<uo_savefile>(const QString& as_path)>;

// A save file for as_path (path text, uo_bytepath) from the installed maker,
// or the real one: writing beside the target and renaming, or straight into
// the target where its folder takes no new file but the target may be
// written.
std::unique_ptr<uo_savefile> uf_makesavefile(const QString& as_path);
// Installs ao_maker; an empty one restores the real maker.
void setsavefilemaker(uo_savefilemaker ao_maker);

// Writes ai_size bytes from aa_data through ao_file: open, write, flush and
// check, and only then commit, so that the target is replaced only by a
// complete file (small writes are only buffered, and a commit after a
// failed buffered write may still report success). On any failure the
// target stays as it was and as_error says why.
bool uf_writesavefile(uo_savefile& ao_file, const char* aa_data, qint64 ai_size,
                      QString& as_error);
// Makes bytes and hands them, piece by piece and in order, to the store it
// is given; false when it could not make them all (as_error says why) or
// the store failed (then it stops at once).
using uo_savepieces = std::function<bool(const std::function<bool(std::string_view)>& ao_store,
                                         std::string& as_error)>;
// The same as above with the bytes ao_make makes, each piece written as it
// comes, so that they are never held whole. The target is replaced only
// once ao_make made them all and every write, the flush and the commit
// succeeded; as_error is ao_make's own reason where it gave one.
bool uf_writesavefile(uo_savefile& ao_file, const uo_savepieces& ao_make, QString& as_error);
// as_bytes written so to as_path through a real save file of its own, never
// through the installed maker and never in place (files that are not the
// user's World, and writers on other threads).
bool uf_savebytes(const QString& as_path, const QByteArray& as_bytes, QString& as_error);

} // namespace flumo
