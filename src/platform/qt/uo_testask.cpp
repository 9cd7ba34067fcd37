/*
 * Answers the program's questions from queues a test has filled, and records each question before
 * answering it. Message boxes and file choosers take ready values, while pop-ups and dialogs take
 * a function that is run on the menu or dialog itself. Entries are used first in, first out, so a
 * test must queue them in the order the program will ask.
 */
#include "platform/qt/uo_testask.h"

#include <QAction>
#include <QDialog>
#include <QMenu>

namespace flumo {
namespace {

QString uf_plain(QString as_text) {
    return as_text.remove(QLatin1Char('&'));
}

} // namespace

ge_answer uo_testask::uf_message(QWidget* /*apb_parent*/, const QString& as_text,
                                 const QString& as_title, ge_buttons ae_buttons,
                                 bool ab_exclamation) {
    io_messages.push_back(uo_message{as_text, as_title, ae_buttons, ab_exclamation});
    if (!io_answers.empty()) {
        // The scripted answer is given as it is, without a check that ae_buttons offers it.
        const ge_answer le_answer = io_answers.front();
        io_answers.pop_front();
        return le_answer;
    }
    return ae_buttons == ge_buttons::ok ? ge_answer::ok : ge_answer::cancel;
}

QString uo_testask::uf_nextfile() {
    if (io_files.empty()) {
        return {};
    }
    QString ls_file = io_files.front();
    io_files.pop_front();
    return ls_file;
}

QString uo_testask::uf_openfile(QWidget* /*apb_parent*/, const QString& as_title,
                                const QString& as_filters, const QString& as_start) {
    io_choosers.push_back(uo_filechooser{false, as_title, as_filters, as_start, {}});
    return uf_nextfile();
}

QString uo_testask::uf_savefile(QWidget* /*apb_parent*/, const QString& as_title,
                                const QString& as_filters, const QString& as_start,
                                const QString& as_suffix) {
    io_choosers.push_back(uo_filechooser{true, as_title, as_filters, as_start, as_suffix});
    return uf_nextfile();
}

void uo_testask::choose(const QString& as_text) {
    // The text is copied into the handler, which runs long after as_text may be gone. The first
    // match ends the search; without a match nothing is triggered, yet the entry is used up.
    io_onpopup.push_back([ls_wanted = uf_plain(as_text)](QMenu* ao_menu) {
        for (QAction* lo_action : ao_menu->actions()) {
            if (!lo_action->isSeparator() && uf_plain(lo_action->text()) == ls_wanted) {
                lo_action->trigger(); // does nothing when disabled
                return;
            }
        }
    });
}

void uo_testask::popup(QMenu* ao_menu, const QPoint& ao_globalpos) {
    uo_popup lo_record{ao_globalpos, {}};
    for (const QAction* lo_action : ao_menu->actions()) {
        if (!lo_action->isSeparator()) {
            lo_record.io_items.push_back(uo_menuitem{lo_action->text(), lo_action->isEnabled()});
        }
    }
    // Recorded before the handler runs, since a triggered item may change the menu.
    io_popups.push_back(std::move(lo_record));
    if (!io_onpopup.empty()) {
        // Moved out and popped before it is called, so that a pop-up opened from within the
        // handler takes the next entry and not this one.
        const std::function<void(QMenu*)> lo_handler = std::move(io_onpopup.front());
        io_onpopup.pop_front();
        lo_handler(ao_menu);
    }
}

int uo_testask::uf_exec(QDialog* ao_dialog) {
    io_dialogs.push_back(QString::fromLatin1(ao_dialog->metaObject()->className()));
    if (io_ondialog.empty()) {
        return 0;
    }
    // Popped before the call, as in popup(), because a dialog may open another one.
    const std::function<int(QDialog*)> lo_handler = std::move(io_ondialog.front());
    io_ondialog.pop_front();
    return lo_handler(ao_dialog);
}

void uo_testask::beep() {
    ++ii_beeps;
}

} // namespace flumo
