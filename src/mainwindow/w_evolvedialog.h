#pragma once
// World > "E&volve Muscles...": how long a trial runs (seconds of simulated
// time at Normal speed), which way the gait should go, and how long to
// search. OK starts the search; Cancel leaves everything as it was.

#include <QDialog>

#include "evolve/uo_evolvesearch.h"

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace flumo {

class w_evolvedialog : public QDialog {
    Q_OBJECT

  public:
    // Steps per simulated second: Normal speed's pacing.
    static constexpr double gd_stepspersecond = 300;

    explicit w_evolvedialog(QWidget* apb_parent = nullptr);

    // The search the dialog describes.
    uo_evolvesettings uf_settings() const;

    QDoubleSpinBox* txt_trial = nullptr;  // trial length, simulated seconds
    QComboBox* cbo_direction = nullptr;   // "Right", "Left", "Either way"
    QDoubleSpinBox* txt_budget = nullptr; // search time, seconds
    QSpinBox* txt_threads = nullptr;      // islands side by side
};

} // namespace flumo
