#pragma once
// The Spring Properties dialog: edits the selected spring's muscle flag, its
// phase offset (a vertical line placed on one period of a sine curve) and
// whether it has a spring constant K of its own, with that K.
//
// The dialog loads in its constructor: it asks the getter for the spring and
// fills its controls from it. When the getter gives no spring it shows
// "Failed to find a reference to the currently selected spring!", and the
// dialog is closed before it is ever shown: uf_loaded() is false, exec()
// returns Rejected at once without showing it, and nothing is changed.
// Only OK writes to the spring; Cancel, Esc and the close box leave it as it
// was. The owner runs it with uf_ask().uf_exec(&dlg) and afterwards gives
// the World's K to its springs (those with their own K keep it).

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>

#include "model/uo_spring.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace flumo {

class uc_scroll;
class uo_phasepicture;

class frmSpring : public QDialog {
    Q_OBJECT

  public:
    // ao_getspring gives 1 and sets its argument to the selected spring, or
    // gives -1 and leaves it alone.
    frmSpring(QWidget* ao_owner,
              std::function<std::int16_t(std::shared_ptr<uo_spring>&)> ao_getspring);

    // The spring being edited; released when the dialog closes.
    std::shared_ptr<uo_spring> io_spring;

    // The controls, public for the tests; each objectName is its field name.
    QCheckBox* Chk_muscle = nullptr;
    uo_phasepicture* pb_main = nullptr; // holds line_phase
    QCheckBox* chk_K = nullptr;
    uc_scroll* slider_k = nullptr; // K x 1000, 0 to 500
    QLabel* Label_k = nullptr;     // K as "0.000"
    QPushButton* cb_ok = nullptr;
    QPushButton* cb_cancel = nullptr;

    // False when no spring could be found; the dialog is then closed.
    bool uf_loaded() const { return ib_loaded; }

    int exec() override;
    void done(int ai_result) override;

  private:
    void Form_Load(const std::function<std::int16_t(std::shared_ptr<uo_spring>&)>& ao_getspring);
    void LoadSpring();
    void ApplySpring();
    void DrawPhase();
    void showK();

    void Chk_muscle_Click();
    void chk_K_Click();
    void slider_k_ValueChanged();
    void pb_main_MouseMove(int ai_button, int ai_shift, double ad_x, double ad_y);
    void cb_ok_Click();
    void cb_cancel_Click();

    bool ib_loaded = false;
};

} // namespace flumo
