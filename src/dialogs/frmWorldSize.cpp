/*
 * Builds the dialog that asks how the walls are to stand, with two radio buttons over two spin
 * boxes, and reads the answer back from those same widgets. The constructor fills and wires
 * everything, and the getters keep no copy of their own. They report what the widgets hold when
 * called, after a cancel as much as after OK, so the caller has to look at the dialog's result
 * first.
 */
#include "dialogs/frmWorldSize.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace flumo {

frmWorldSize::frmWorldSize(QWidget* apb_parent, bool ab_follow, std::int32_t ai_width,
                           std::int32_t ai_height)
    : QDialog(apb_parent) {
    setWindowTitle(QStringLiteral("World Size"));
    auto* lo_layout = new QVBoxLayout(this);
    opt_follow = new QRadioButton(QStringLiteral("&Follow the window"), this);
    opt_fixed = new QRadioButton(QStringLiteral("Fi&xed size"), this);
    lo_layout->addWidget(opt_follow);
    lo_layout->addWidget(opt_fixed);

    auto* lo_form = new QFormLayout;
    lo_form->setContentsMargins(24, 0, 0, 0);
    const auto lf_side = [this](std::int32_t ai_value) {
        auto* lo_box = new QSpinBox(this);
        // The range must be set before the value: a new QSpinBox spans 0 to 99 and would cut a
        // larger value down.
        lo_box->setRange(gi_smallest, gi_largest);
        lo_box->setSuffix(QStringLiteral(" twips"));
        lo_box->setSingleStep(1440);
        lo_box->setGroupSeparatorShown(true);
        // A side outside the range opens at the nearer bound, so 1000 shows as 1440.
        lo_box->setValue(std::clamp<std::int32_t>(ai_value, gi_smallest, gi_largest));
        return lo_box;
    };
    txt_width = lf_side(ai_width);
    txt_height = lf_side(ai_height);
    lo_form->addRow(QStringLiteral("&Width:"), txt_width);
    lo_form->addRow(QStringLiteral("&Height:"), txt_height);
    lo_layout->addLayout(lo_form);
    auto* lo_note = new QLabel(
        QStringLiteral("1440 twips are an inch. Sides above 32,767 twips are kept in whole "
                       "hundreds."),
        this);
    lo_note->setWordWrap(true);
    lo_layout->addWidget(lo_note);

    cb_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    lo_layout->addWidget(cb_buttons);
    connect(cb_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(cb_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const auto lf_enable = [this] {
        txt_width->setEnabled(opt_fixed->isChecked());
        txt_height->setEnabled(opt_fixed->isChecked());
    };
    // Radio buttons under one parent exclude each other, so this one signal covers changes in both
    // directions.
    connect(opt_fixed, &QRadioButton::toggled, this, lf_enable);
    (ab_follow ? opt_follow : opt_fixed)->setChecked(true);
    // When the dialog opens on the window choice, opt_fixed never toggles, so only this call greys
    // the boxes.
    lf_enable();
}

bool frmWorldSize::uf_follow() const {
    return opt_follow->isChecked();
}

std::int32_t frmWorldSize::uf_width() const {
    return txt_width->value();
}

std::int32_t frmWorldSize::uf_height() const {
    return txt_height->value();
}

} // namespace flumo
