// Autosave and recovery: the main window's side of the recovery store
// (platform/qt/uo_recovery). The World's bytes are the ones Save writes, so
// a restored World is the World as it was at the last autosave.
//
// Cost: turning a World into its file text and writing it takes about
// 180 ms at 100k masses (bench_export), far longer than a frame. So the
// autosave only copies the World's fields into a plain description on the
// main thread, between two steps, and the text is made and written on the
// store's own thread.
#include "mainwindow/w_main.h"

#include <QAction>
#include <QDir>
#include <QTimer>

#include <string>
#include <utility>

#include "platform/qt/uo_ask.h"
#include "platform/qt/uo_bytepath.h"
#include "platform/qt/uo_clock.h"
#include "platform/qt/uo_recovery.h"
#include "world/uo_headless.h"
#include "world/uo_world.h"
#include "worldfile/uo_regularfile.h"
#include "worldfile/uo_worlddata.h"

namespace flumo {

namespace {

const QString gs_restorequestion =
    QStringLiteral("Flumo! did not close normally. Restore the World you were working on?");
// A copy the user put off restoring at an earlier start.
const QString gs_laterquestion =
    QStringLiteral("Flumo! still keeps a World you did not restore at an earlier start. "
                   "Restore it now?");

bool uf_worthkeeping(const w_main& ao_main) {
    return !ao_main.ib_saved && ao_main.io_masses && ao_main.io_masses->Count() > 0;
}

// There is a store, and something in the World to lose; when there is
// nothing to lose, the recovery goes.
bool uf_autosavewanted(w_main& ao_main) {
    if (!ao_main.io_recovery) {
        return false;
    }
    if (!uf_worthkeeping(ao_main)) {
        ao_main.droprecovery();
        return false;
    }
    return true;
}

// The copy at as_path reads to its end line as a World with a mass whose
// every record builds: what the autosave wrote, whole. Read as File > Load
// reads (a regular file only, piece by piece, so memory follows the
// records and not the file's size), into a World of its own.
bool uf_wholecopy(const QString& as_path) {
    uo_regularfile lo_file(uf_pathbytes(as_path));
    if (lo_file.uf_state() != ge_fileopen::opened) {
        return false;
    }
    uo_world lo_check;
    const std::string ls_why = uf_readwhole(
        [&lo_file](char* aa_buffer, std::size_t ai_size) {
            return lo_file.uf_read(aa_buffer, ai_size);
        },
        lo_check);
    const bool lb_whole = ls_why.empty() && !lo_file.uf_failed() && lo_check.io_masses->Count() > 0;
    lo_check.clear();
    return lb_whole;
}

} // namespace

void w_main::startrecovery(const QString& as_folder) {
    if (io_recovery) {
        return;
    }
    io_recovery = std::make_unique<uo_recovery>(as_folder);
    const bool lb_locked = io_recovery->uf_lock();
    if (!lb_locked && io_recovery->uf_heldelsewhere()) {
        // Another Flumo! owns the recovery; this run keeps its hands off it.
        io_recovery.reset();
        return;
    }

    // What was in the way, in one message: a lock nobody held, entries that
    // are no files. None of them is read, and none is asked about again.
    QStringList lo_told = io_recovery->uf_clearway();
    if (!io_recovery->uf_lockstory().isEmpty()) {
        lo_told.prepend(io_recovery->uf_lockstory());
    }
    if (!lo_told.isEmpty()) {
        uf_ask().uf_message(this, lo_told.join(QStringLiteral("\n\n")), QStringLiteral("Flumo!"),
                            ge_buttons::ok, true);
    }

    offerrecovery(lb_locked);

    if (!lb_locked) {
        // A copy there was is offered all the same; nothing new is written.
        uf_ask().uf_message(this,
                            QStringLiteral("Autosave is off for this run: %1, so no copy of the "
                                           "World is kept for recovery. Save your work to keep it.")
                                .arg(io_recovery->uf_unwritable()),
                            QStringLiteral("Flumo!"), ge_buttons::ok, true);
        io_recovery.reset();
        return;
    }

    ii_unsavedsince = -1;
    io_autosavetimer = new QTimer(this);
    io_autosavetimer->setInterval(gi_autosavepoll);
    connect(io_autosavetimer, &QTimer::timeout, this, &w_main::autosavetick);
    io_autosavetimer->start();
}

void w_main::offerrecovery(bool ab_writable) {
    for (const QString& ls_copy : io_recovery->uf_offers()) {
        const bool lb_left = ls_copy == io_recovery->uf_worldpath();
        const ge_answer le_answer =
            uf_ask().uf_message(this, lb_left ? gs_restorequestion : gs_laterquestion,
                                QStringLiteral("Flumo!"), ge_buttons::yesno, true);
        if (le_answer == ge_answer::no) {
            io_recovery->dropoffer(ls_copy);
            continue;
        }
        if (le_answer != ge_answer::yes) {
            // Esc or the close button: not now. The copy moves apart, where
            // this run's autosaves and its normal exit leave it, and is
            // offered again at the next start.
            if (lb_left && ab_writable) {
                (void)io_recovery->uf_postpone();
            }
            return;
        }
        // Only a World that reads to its end line is restored, and only one
        // with a mass, since no other is ever written here: anything less is
        // not what was written, and loading part of it would pass a damaged
        // World off as the user's.
        if (!uf_wholecopy(ls_copy)) {
            uf_ask().uf_message(this, QStringLiteral("Invalid file format!"), uf_errortitle(),
                                ge_buttons::ok, false);
            (void)io_recovery->uf_setaside(ls_copy);
            continue;
        }
        const QString ls_name = io_recovery->uf_readname(ls_copy);
        // A later copy goes on as this run's recovery.
        const QString ls_load =
            ab_writable && io_recovery->uf_adopt(ls_copy) ? io_recovery->uf_worldpath() : ls_copy;
        ClearWorld(false);
        LoadWorld(uf_pathbytes(ls_load));
        // The name is kept as stored path text, so a name whose bytes are no
        // UTF-8 comes back byte for byte and Save writes that very file.
        is_filename = uf_pathbytes(uf_unstoredpath(ls_name));
        // Restored, not saved: the save question will ask before it is
        // thrown away, and the recovery stays until then.
        ib_saved = false;
        return;
    }
}

void w_main::autosavetick() {
    // A failing autosave is told once, when it begins to fail.
    QString ls_why;
    if (io_recovery && io_recovery->uf_newfailure(ls_why)) {
        uf_ask().uf_message(this,
                            QStringLiteral("The World could not be autosaved to \"%1\": %2. "
                                           "Autosave keeps trying; save the World to keep it.")
                                .arg(QDir::toNativeSeparators(io_recovery->uf_worldpath()), ls_why),
                            uf_errortitle(), ge_buttons::ok, true);
    }
    if (!uf_autosavewanted(*this)) {
        return;
    }
    const std::int64_t li_now = uf_clock().uf_now();
    if (ii_unsavedsince < 0) {
        ii_unsavedsince = li_now;
    } else if (li_now - ii_unsavedsince >= gi_autosaveinterval) {
        autosavenow();
    }
}

void w_main::autosavenow() {
    if (!uf_autosavewanted(*this)) {
        return;
    }
    // A World the file cannot hold (a number that is not finite), or a full
    // disk, leaves the last good recovery in place and the next interval
    // tries again; the next check of the timer tells the user once.
    // Only the numbers are copied here, between two steps; the records and
    // the text are made on the store's thread.
    io_recovery->writeinbackground(
        [lo_copy = io_world.uf_snapshot()](QByteArray& as_bytes, QString& as_error) {
            std::string ls_text, ls_error;
            if (!uf_writeworld(uf_worlddata(lo_copy), ls_text, ls_error)) {
                as_error = QString::fromStdString(ls_error);
                return false;
            }
            as_bytes = QByteArray(ls_text.data(), static_cast<qsizetype>(ls_text.size()));
            return true;
        },
        uf_storedpath(uf_pathtext(is_filename)));
    ii_unsavedsince = uf_clock().uf_now();
}

void w_main::droprecovery() {
    ii_unsavedsince = -1;
    if (io_recovery && io_recovery->uf_pending()) {
        io_recovery->drop();
    }
}

} // namespace flumo
