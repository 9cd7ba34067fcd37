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
#include <QTimer>

#include <string>
#include <utility>

#include "platform/qt/uo_ask.h"
#include "platform/qt/uo_clock.h"
#include "platform/qt/uo_recovery.h"
#include "worldfile/uo_worlddata.h"

namespace flumo {

namespace {

const QString gs_restorequestion =
    QStringLiteral("Flumo! did not close normally. Restore the World you were working on?");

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

} // namespace

void w_main::startrecovery(const QString& as_folder) {
    if (io_recovery) {
        return;
    }
    io_recovery = std::make_unique<uo_recovery>(as_folder);
    if (!io_recovery->uf_lock()) {
        // Another Flumo! owns the recovery; this run keeps its hands off it.
        io_recovery.reset();
        return;
    }

    if (io_recovery->uf_pending()) {
        const ge_answer le_answer = uf_ask().uf_message(
            this, gs_restorequestion, QStringLiteral("Flumo!"), ge_buttons::yesno, true);
        if (le_answer != ge_answer::yes) {
            io_recovery->drop();
        } else {
            QByteArray ls_bytes;
            QString ls_name;
            const bool lb_read = io_recovery->uf_read(ls_bytes, ls_name);
            // Only a World that reads to its end marker is restored, and only
            // one with a mass, since no other is ever written here: anything
            // less is not what was written, and loading part of it would pass
            // a damaged World off as the user's.
            const uo_worldread lo_check = uf_readworld(
                std::string_view(ls_bytes.constData(), static_cast<std::size_t>(ls_bytes.size())),
                uo_worldsettings{});
            if (!lb_read || lo_check.ie_end != ge_readend::complete ||
                lo_check.io_records.empty()) {
                uf_ask().uf_message(
                    this, QStringLiteral("Invalid file format!"),
                    uf_errortitle(),
                    ge_buttons::ok, false);
                io_recovery->uf_setaside();
            } else {
                ClearWorld(false);
                LoadWorld(io_recovery->uf_worldpath().toStdString());
                is_filename = ls_name.toStdString();
                // Restored, not saved: the save question will ask before it
                // is thrown away, and the recovery stays until then.
                ib_saved = false;
            }
        }
    }

    ii_unsavedsince = -1;
    io_autosavetimer = new QTimer(this);
    io_autosavetimer->setInterval(gi_autosavepoll);
    connect(io_autosavetimer, &QTimer::timeout, this, &w_main::autosavetick);
    io_autosavetimer->start();
}

void w_main::autosavetick() {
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
    // tries again: an autosave has nobody to tell.
    // Only the numbers are copied here, between two steps; the records and
    // the text are made on the store's thread.
    io_recovery->writeinbackground(
        [lo_copy = io_world.uf_snapshot()](QByteArray& as_bytes) {
            std::string ls_text, ls_error;
            if (!uf_writeworld(uf_worlddata(lo_copy), ls_text, ls_error)) {
                return false;
            }
            as_bytes = QByteArray(ls_text.data(), static_cast<qsizetype>(ls_text.size()));
            return true;
        },
        QString::fromStdString(is_filename));
    ii_unsavedsince = uf_clock().uf_now();
}

void w_main::droprecovery() {
    ii_unsavedsince = -1;
    if (io_recovery && io_recovery->uf_pending()) {
        io_recovery->drop();
    }
}

} // namespace flumo
