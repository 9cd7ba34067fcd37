#pragma once
// The graph dock (View > "&Graphs"): the World's energies and motion against
// simulated time, from the samples the window hands it (at most one per
// paint of the canvas, analysis/uo_quantities.h), scrolling while the World
// runs. Two charts: the energies (kinetic, gravitational, spring, total) and
// the motion (distance, height of the centre of mass), both in the World's
// units; a check box per curve, and "Export CSV..." for every sample taken
// since time zero.
//
// The charts follow the samples on a timer of their own (ten times a
// second), so a fast run pays for drawing them at that rate, not per sample.

#include <QDockWidget>
#include <QTimer>

#include <cstddef>
#include <string>
#include <vector>

#include "analysis/uo_quantities.h"

class QChart;
class QChartView;
class QCheckBox;
class QLineSeries;
class QPushButton;
class QValueAxis;

namespace flumo {

class uo_graphdock : public QDockWidget {
    Q_OBJECT

  public:
    // Seconds of simulated time the charts show, the latest ones.
    static constexpr double gd_shown = 20;
    // Samples kept at most; beyond, the oldest half goes.
    static constexpr std::size_t gi_kept = 1'000'000;
    // The curves, in the order of the CSV's columns after time.
    static constexpr int gi_curves = 6;

    explicit uo_graphdock(QWidget* apb_parent = nullptr);

    // Time zero again: no samples.
    void clear();
    // A sample at a later step than the last one (an earlier or equal step
    // is ignored).
    void add(const uo_sample& ao_sample);
    const std::vector<uo_sample>& uf_samples() const { return io_samples; }
    // The samples as the CSV of a headless run writes them.
    std::string uf_csv() const;
    // Brings the charts up to date now (the timer does it otherwise).
    void refresh();

    // The curve's series (0 kinetic ... 5 com_y) and its check box.
    QLineSeries* uf_series(int ai_curve) const { return ia_series[ai_curve]; }
    QCheckBox* uf_check(int ai_curve) const { return ia_checks[ai_curve]; }
    QPushButton* cb_exportcsv = nullptr; // "Export CSV..."
    QChartView* io_energyview = nullptr;
    QChartView* io_motionview = nullptr;

  private:
    QChartView* uf_chart(const QString& as_title, int ai_first, int ai_last, QValueAxis*& ao_x,
                         QValueAxis*& ao_y);
    void fitaxis(QValueAxis* ao_axis, int ai_first, int ai_last, std::size_t ai_from);

    std::vector<uo_sample> io_samples;
    bool ib_stale = false; // samples came or went since the last refresh
    QTimer io_timer;
    QLineSeries* ia_series[gi_curves] = {};
    QCheckBox* ia_checks[gi_curves] = {};
    QValueAxis* io_energyx = nullptr;
    QValueAxis* io_energyy = nullptr;
    QValueAxis* io_motionx = nullptr;
    QValueAxis* io_motiony = nullptr;
};

} // namespace flumo
