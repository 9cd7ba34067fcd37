/*
 * Builds the form that describes a search and turns its fields into a settings record. The dialog
 * itself starts nothing: its buttons only accept or reject, and uf_settings reads the widgets
 * whenever it is called. Ranges set on the fields keep the values within bounds, so the conversion
 * does little checking of its own.
 */
#include "mainwindow/w_evolvedialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace flumo {

w_evolvedialog::w_evolvedialog(QWidget* apb_parent) : QDialog(apb_parent) {
    setObjectName(QStringLiteral("w_evolvedialog"));
    setWindowTitle(QStringLiteral("Evolve Muscles"));

    auto* lo_intro = new QLabel(
        QStringLiteral("Searches the muscles' phases for the gait that carries the World's free "
                       "masses farthest in one trial, starting from the World as it stands."),
        this);
    lo_intro->setWordWrap(true);

    txt_trial = new QDoubleSpinBox(this);
    txt_trial->setObjectName(QStringLiteral("txt_trial"));
    txt_trial->setRange(0.1, 600);
    // One decimal makes the finest change 0.1 s, which is 30 steps at 300 steps per second, so
    // each value that can be entered is a whole number of steps.
    txt_trial->setDecimals(1);
    txt_trial->setSingleStep(1);
    txt_trial->setValue(10);
    txt_trial->setSuffix(QStringLiteral(" s"));
    txt_trial->setToolTip(QStringLiteral("Simulated time of one trial, at Normal speed"));

    cbo_direction = new QComboBox(this);
    cbo_direction->setObjectName(QStringLiteral("cbo_direction"));
    // uf_settings reads the choice by its index, so the order here must match the cases there: 0
    // right, 1 left, 2 either way.
    cbo_direction->addItems(
        {QStringLiteral("Right"), QStringLiteral("Left"), QStringLiteral("Either way")});

    txt_budget = new QDoubleSpinBox(this);
    txt_budget->setObjectName(QStringLiteral("txt_budget"));
    txt_budget->setRange(1, 3600);
    txt_budget->setDecimals(0);
    txt_budget->setValue(30);
    txt_budget->setSuffix(QStringLiteral(" s"));

    txt_threads = new QSpinBox(this);
    txt_threads->setObjectName(QStringLiteral("txt_threads"));
    // The range has to come before the value: a spin box clamps to its present range, which ends
    // at 99 by default.
    txt_threads->setRange(1, uf_cores());
    txt_threads->setValue(uf_cores());

    auto* lo_form = new QFormLayout;
    lo_form->addRow(QStringLiteral("&Trial length:"), txt_trial);
    lo_form->addRow(QStringLiteral("&Direction:"), cbo_direction);
    lo_form->addRow(QStringLiteral("&Search for:"), txt_budget);
    lo_form->addRow(QStringLiteral("&Cores:"), txt_threads);

    auto* lo_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only the text changes; the button keeps its OK role, so pressing it still emits accepted.
    lo_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Start"));
    lo_buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cb_start"));
    lo_buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cb_cancel"));
    connect(lo_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(lo_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* lo_layout = new QVBoxLayout(this);
    lo_layout->addWidget(lo_intro);
    lo_layout->addLayout(lo_form);
    lo_layout->addWidget(lo_buttons);
    setMinimumWidth(380);
}

uo_evolvesettings w_evolvedialog::uf_settings() const {
    uo_evolvesettings lo_set;
    // Rounding rather than truncating keeps a product such as 0.3 * 300 from losing a step when it
    // lands just below a whole number. The default 10 s gives 3000 steps, the longest trial of 600
    // s gives 180000.
    lo_set.ii_steps = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::lround(txt_trial->value() * gd_stepspersecond)));
    const int li_direction = cbo_direction->currentIndex();
    // Right is the fallback, so it also covers an index of -1, a combo box with nothing selected.
    lo_set.ie_direction = li_direction == 1   ? ge_direction::left
                          : li_direction == 2 ? ge_direction::either
                                              : ge_direction::right;
    lo_set.id_seconds = txt_budget->value();
    lo_set.ii_threads = txt_threads->value();
    return lo_set;
}

} // namespace flumo
