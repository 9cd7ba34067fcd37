#include "platform/qt/uo_ask.h"

#include <QApplication>
#include <QDialog>
#include <QCloseEvent>
#include <QFileDialog>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>

#include "platform/qt/uo_settings.h"

namespace flumo {
namespace {

uo_ask go_realask;
uo_ask* go_ask = nullptr;

// A message box that tells a button from backing out: Esc, or the window
// manager's close button, ends it without any button, also where Qt would
// take No for them.
class uo_messagebox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;
    bool ib_backedout = false;

  protected:
    void keyPressEvent(QKeyEvent* ao_event) override {
        if (ao_event->matches(QKeySequence::Cancel)) {
            backout();
            return;
        }
        QMessageBox::keyPressEvent(ao_event);
    }
    void closeEvent(QCloseEvent* ao_event) override {
        if (!clickedButton()) {
            ib_backedout = true;
        }
        // QDialog's own handling rejects; QMessageBox's would click No.
        QDialog::closeEvent(ao_event);
    }

  private:
    void backout() {
        ib_backedout = true;
        reject();
    }
};

// Where a file chooser opens: as_start, or without one where the last
// chooser was left.
QString uf_chooserstart(const QString& as_start) {
    return as_start.isEmpty() ? uo_settings().uf_lastfolder() : as_start;
}

// Runs the chooser: the name given, whose folder is where the next chooser
// opens; empty when it was cancelled.
QString uf_choose(QFileDialog& ao_dialog) {
    if (ao_dialog.exec() != QDialog::Accepted || ao_dialog.selectedFiles().isEmpty()) {
        return {};
    }
    const QString ls_path = ao_dialog.selectedFiles().first();
    uo_settings().setlastfolder(ls_path);
    return ls_path;
}

} // namespace

ge_answer uo_ask::uf_message(QWidget* apb_parent, const QString& as_text, const QString& as_title,
                             ge_buttons ae_buttons, bool ab_exclamation) {
    QMessageBox::StandardButtons lo_buttons = QMessageBox::Ok;
    QMessageBox::StandardButton le_escape = QMessageBox::Ok;
    switch (ae_buttons) {
    case ge_buttons::ok:
        break;
    case ge_buttons::yesno:
        lo_buttons = QMessageBox::Yes | QMessageBox::No;
        le_escape = QMessageBox::No;
        break;
    case ge_buttons::yesnocancel:
        lo_buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        le_escape = QMessageBox::Cancel;
        break;
    }
    uo_messagebox lo_box(ab_exclamation ? QMessageBox::Warning : QMessageBox::NoIcon, as_title,
                         as_text, lo_buttons, apb_parent);
    // The first button is the default, as Enter expects.
    lo_box.setDefaultButton(ae_buttons == ge_buttons::ok ? QMessageBox::Ok : QMessageBox::Yes);
    lo_box.setEscapeButton(le_escape);
    lo_box.exec();
    if (lo_box.ib_backedout || !lo_box.clickedButton()) {
        // No button: backing out, which a box with only OK takes as OK.
        return ae_buttons == ge_buttons::ok ? ge_answer::ok : ge_answer::cancel;
    }
    switch (lo_box.standardButton(lo_box.clickedButton())) {
    case QMessageBox::Ok:
        return ge_answer::ok;
    case QMessageBox::Yes:
        return ge_answer::yes;
    case QMessageBox::No:
        return ge_answer::no;
    case QMessageBox::Cancel:
        return ge_answer::cancel;
    default:
        break;
    }
    return ae_buttons == ge_buttons::ok ? ge_answer::ok : ge_answer::cancel;
}

QString uo_ask::uf_openfile(QWidget* apb_parent, const QString& as_title, const QString& as_filters,
                            const QString& as_start) {
    // Any name is accepted: whether the file can be read is the reader's
    // business, and it reports that itself.
    QFileDialog lo_dialog(apb_parent, as_title, uf_chooserstart(as_start), as_filters);
    lo_dialog.setAcceptMode(QFileDialog::AcceptOpen);
    lo_dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList lo_filters = as_filters.split(QStringLiteral(";;"));
    if (!lo_filters.isEmpty()) {
        lo_dialog.selectNameFilter(lo_filters.first());
    }
    return uf_choose(lo_dialog);
}

QString uo_ask::uf_savefile(QWidget* apb_parent, const QString& as_title, const QString& as_filters,
                            const QString& as_start, const QString& as_suffix) {
    // The chooser adds the default suffix to a name without one before it
    // checks for an existing file, so its own replace question names the file
    // that will be written, and No there returns to the chooser.
    QFileDialog lo_dialog(apb_parent, as_title, uf_chooserstart(as_start), as_filters);
    lo_dialog.setAcceptMode(QFileDialog::AcceptSave);
    lo_dialog.setFileMode(QFileDialog::AnyFile);
    // The suffix follows the filter chosen (an SVG filter makes a bare name
    // an .svg); a filter for any file leaves the caller's default.
    const auto lf_suffix = [&as_suffix](const QString& as_filter) {
        static const QRegularExpression lo_extension(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
        const QRegularExpressionMatch lo_match = lo_extension.match(as_filter);
        return lo_match.hasMatch() ? lo_match.captured(1) : as_suffix;
    };
    lo_dialog.setDefaultSuffix(as_suffix);
    QObject::connect(&lo_dialog, &QFileDialog::filterSelected, &lo_dialog,
                     [&lo_dialog, lf_suffix](const QString& as_filter) {
                         lo_dialog.setDefaultSuffix(lf_suffix(as_filter));
                     });
    const QStringList lo_filters = as_filters.split(QStringLiteral(";;"));
    if (!lo_filters.isEmpty()) {
        lo_dialog.selectNameFilter(lo_filters.first());
        lo_dialog.setDefaultSuffix(lf_suffix(lo_filters.first()));
    }
    return uf_choose(lo_dialog);
}

void uo_ask::popup(QMenu* ao_menu, const QPoint& ao_globalpos) {
    ao_menu->exec(ao_globalpos);
}

int uo_ask::uf_exec(QDialog* ao_dialog) {
    return ao_dialog->exec();
}

void uo_ask::beep() {
    QApplication::beep();
}

uo_ask& uf_ask() {
    return go_ask ? *go_ask : go_realask;
}

void setask(uo_ask* ao_ask) {
    go_ask = ao_ask;
}

} // namespace flumo
