// How a World is thrown away: New, Exit and closing the window, and the
// save question they share with Load.
#include "mainwindow/w_main.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QShortcut>

#include "platform/qt/uo_ask.h"

namespace flumo {

w_main::ge_asked w_main::uf_savequestion(bool ab_cancel) {
    if (io_masses->Count() == 0 || ib_saved) {
        return ge_asked::notasked;
    }
    const ge_answer le_answer = uf_ask().uf_message(
        this, QStringLiteral("Do you wish to save this World?"), QStringLiteral("Flumo!"),
        ab_cancel ? ge_buttons::yesnocancel : ge_buttons::yesno, true);
    switch (le_answer) {
    case ge_answer::yes:
        // Only a World that is now on disk makes way; a cancelled chooser or
        // a failed save (its message has said why) keeps it.
        return uf_savecommand() == ge_save::saved ? ge_asked::yes : ge_asked::stop;
    case ge_answer::no:
        return ge_asked::no;
    case ge_answer::ok:
    case ge_answer::cancel:
        break;
    }
    // Cancel, or backing out of the box with Esc or its close button: the
    // command is abandoned, closing too.
    return ge_asked::stop;
}

void w_main::m_new_Click() {
    if (uf_savequestion(true) == ge_asked::stop) {
        return;
    }
    ClearWorld(false);
    // Saved or given up: the recovery copy of the old World goes.
    droprecovery();
}

void w_main::m_exit_Click() {
    ib_stop = true;
    close();
}

void w_main::closeEvent(QCloseEvent* ao_event) {
    if (ib_running) {
        // The loop dispatched this between two steps; it stops after the
        // current one, and the user may close again then.
        uf_ask().beep();
        ib_stop = true;
        ao_event->ignore();
        return;
    }
    if (uf_savequestion(false) == ge_asked::stop) {
        // Backed out, or the World could not be saved: it stays, and Exit's
        // stop request must not cut the next run short.
        ib_stop = false;
        ao_event->ignore();
        return;
    }
    ClearWorld(true);
    droprecovery();
    ao_event->accept();
}

QObject* w_main::uf_closekey() {
    auto* lo_key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    connect(lo_key, &QShortcut::activated, this, &QWidget::close);
    return lo_key;
}

} // namespace flumo
