#pragma once
// Everything that waits for a person: message boxes, file choosers, the
// pop-up menu, modal dialogs, and the beep that goes with a refusal. The
// program calls them through uf_ask(), so a test installs a uo_ask of its own
// (uo_testask) that answers from a script instead of blocking.

#include <QString>

class QDialog;
class QMenu;
class QPoint;
class QWidget;

namespace flumo {

enum class ge_buttons { ok, yesno, yesnocancel };
enum class ge_answer { ok, yes, no, cancel };

class uo_ask {
  public:
    virtual ~uo_ask() = default;

    // A modal message box with exactly this text, title and buttons, with the
    // exclamation icon or none. Ending it without a button (Esc, the window
    // manager's close button) is backing out: cancel, also for Yes and No;
    // ok for a box with only OK.
    virtual ge_answer uf_message(QWidget* apb_parent, const QString& as_text,
                                 const QString& as_title, ge_buttons ae_buttons,
                                 bool ab_exclamation);
    // File choosers. as_filters in the form "Flumo! Files (*.flm);;All files
    // (*)", the first one selected; as_start a file or folder to start in.
    // The chosen path, or an empty string when cancelled. The save chooser
    // adds as_suffix (without its dot) to a name that has no suffix, then
    // asks before it gives the name of an existing file; No to that returns
    // to the chooser.
    virtual QString uf_openfile(QWidget* apb_parent, const QString& as_title,
                                const QString& as_filters, const QString& as_start);
    virtual QString uf_savefile(QWidget* apb_parent, const QString& as_title,
                                const QString& as_filters, const QString& as_start,
                                const QString& as_suffix);
    // Shows ao_menu at the global position and returns when it has closed,
    // after the chosen action's triggered handlers have run.
    virtual void popup(QMenu* ao_menu, const QPoint& ao_globalpos);
    // Runs ao_dialog modally; its result code.
    virtual int uf_exec(QDialog* ao_dialog);
    virtual void beep();
};

// The installed uo_ask, or the real one when none is.
uo_ask& uf_ask();
// Installs ao_ask (not owned; it must outlive its use); nullptr restores the
// real one.
void setask(uo_ask* ao_ask);

} // namespace flumo
