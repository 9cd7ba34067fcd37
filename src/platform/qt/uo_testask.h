#pragma once
// A scripted uo_ask for tests: nothing is shown and nothing blocks. Every
// call is recorded; answers come from queues filled by the test beforehand,
// each taken by the call it answers. An empty queue gives the answer a person
// who shuts the window would give: backing out of a message box (ok for a
// box with only OK, cancel otherwise), an empty file name, no menu choice, a
// dialog result of 0 (rejected) without running the dialog.
//
// Install it with setask(&lo_ask) and restore the real one with
// setask(nullptr) before it goes out of scope.

#include <QPoint>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

#include "platform/qt/uo_ask.h"

namespace flumo {

class uo_testask : public uo_ask {
  public:
    struct uo_message {
        QString is_text;
        QString is_title;
        ge_buttons ie_buttons = ge_buttons::ok;
        bool ib_exclamation = false;
    };
    struct uo_filechooser {
        bool ib_save = false;
        QString is_title;
        QString is_filters;
        QString is_start;
        QString is_suffix; // the save chooser's default suffix
    };
    // A menu item as the pop-up showed it.
    struct uo_menuitem {
        QString is_text; // with its '&'
        bool ib_enabled = false;
    };
    struct uo_popup {
        QPoint io_globalpos;
        std::vector<uo_menuitem> io_items; // in menu order, separators left out
    };

    // Scripts.
    std::deque<ge_answer> io_answers;                     // message boxes
    std::deque<QString> io_files;                         // open and save choosers alike
    std::deque<std::function<void(QMenu*)>> io_onpopup;   // acts on the shown menu
    std::deque<std::function<int(QDialog*)>> io_ondialog; // runs the dialog, gives its result

    // Chooses the pop-up item with this text ("Add &Mass", '&' included or
    // left out) at the next pop-up: the item is triggered as a click would,
    // so its handlers run before popup() returns; a disabled item is not.
    void choose(const QString& as_text);

    // Records.
    std::vector<uo_message> io_messages;
    std::vector<uo_filechooser> io_choosers;
    std::vector<uo_popup> io_popups;
    std::vector<QString> io_dialogs; // class names of the dialogs run
    int ii_beeps = 0;

    ge_answer uf_message(QWidget* apb_parent, const QString& as_text, const QString& as_title,
                         ge_buttons ae_buttons, bool ab_exclamation) override;
    QString uf_openfile(QWidget* apb_parent, const QString& as_title, const QString& as_filters,
                        const QString& as_start) override;
    QString uf_savefile(QWidget* apb_parent, const QString& as_title, const QString& as_filters,
                        const QString& as_start, const QString& as_suffix) override;
    void popup(QMenu* ao_menu, const QPoint& ao_globalpos) override;
    int uf_exec(QDialog* ao_dialog) override;
    void beep() override;

  private:
    QString uf_nextfile();
};

} // namespace flumo
