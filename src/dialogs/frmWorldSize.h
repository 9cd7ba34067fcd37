#pragma once
// World > "World &Size...": the walls follow the window, or stand at a width
// and height of the World's own, in twips.

#include <QDialog>

#include <cstdint>

class QDialogButtonBox;
class QRadioButton;
class QSpinBox;

namespace flumo {

class frmWorldSize : public QDialog {
    Q_OBJECT

  public:
    // Sides a World of its own may have, twips: an inch, up to the largest
    // side a World file keeps (gi_largestworld, a little over 2,275 inches).
    static constexpr int gi_smallest = 1440;
    static constexpr int gi_largest = 3'276'800;

    // Opens showing ab_follow and, for the fixed size, ai_width x ai_height.
    frmWorldSize(QWidget* apb_parent, bool ab_follow, std::int32_t ai_width,
                 std::int32_t ai_height);

    // What was chosen; the sides as typed.
    bool uf_follow() const;
    std::int32_t uf_width() const;
    std::int32_t uf_height() const;

    QRadioButton* opt_follow = nullptr; // "Follow the window"
    QRadioButton* opt_fixed = nullptr;  // "Fixed size"
    QSpinBox* txt_width = nullptr;      // twips
    QSpinBox* txt_height = nullptr;
    QDialogButtonBox* cb_buttons = nullptr; // OK, Cancel
};

} // namespace flumo
