#pragma once
// The scripted uo_testask of the file and lifecycle tests, which also writes
// down every call in order, one line each: "message|text|title|buttons|icon",
// "save|title|filters|start", "open|title|filters|start", "popup". The tests
// compare that record whole.

#include <QMenu>
#include <QPoint>
#include <QStringList>

#include <functional>

#include "platform/qt/uo_testask.h"

namespace flumo {

inline QString uf_buttons(ge_buttons ae_buttons) {
    switch (ae_buttons) {
    case ge_buttons::ok:
        return "ok";
    case ge_buttons::yesno:
        return "yesno";
    case ge_buttons::yesnocancel:
        return "yesnocancel";
    }
    return "?";
}

class uo_scriptask : public uo_testask {
  public:
    QStringList io_calls;
    QStringList io_suffixes;            // the default suffix of each save chooser
    std::function<void()> io_onmessage; // runs as a message box shows

    ge_answer uf_message(QWidget* apb_parent, const QString& as_text, const QString& as_title,
                         ge_buttons ae_buttons, bool ab_exclamation) override {
        io_calls << QStringList{"message", as_text, as_title, uf_buttons(ae_buttons),
                                ab_exclamation ? "!" : ""}
                        .join('|');
        if (io_onmessage) {
            io_onmessage();
        }
        return uo_testask::uf_message(apb_parent, as_text, as_title, ae_buttons, ab_exclamation);
    }
    QString uf_openfile(QWidget* apb_parent, const QString& as_title, const QString& as_filters,
                        const QString& as_start) override {
        io_calls << QStringList{"open", as_title, as_filters, as_start}.join('|');
        return uo_testask::uf_openfile(apb_parent, as_title, as_filters, as_start);
    }
    QString uf_savefile(QWidget* apb_parent, const QString& as_title, const QString& as_filters,
                        const QString& as_start, const QString& as_suffix) override {
        io_calls << QStringList{"save", as_title, as_filters, as_start}.join('|');
        io_suffixes << as_suffix;
        return uo_testask::uf_savefile(apb_parent, as_title, as_filters, as_start, as_suffix);
    }
    void popup(QMenu* ao_menu, const QPoint& ao_globalpos) override {
        io_calls << "popup";
        uo_testask::popup(ao_menu, ao_globalpos);
    }
};

} // namespace flumo
