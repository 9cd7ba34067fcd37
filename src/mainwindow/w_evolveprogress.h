#pragma once
// The window of a running search: a live plot of the best and the mean
// distance per generation, trials per second, the time left, the distance
// the World's own phases make over the same trial, and Stop, Apply and
// Close. Not modal: the main window stays usable, and the search runs on
// threads of its own, reporting here through queued calls.
//
// The search works on a copy of the World taken when it began. Apply gives
// its best phases to the World (one undoable command) as long as no mass or
// spring came or went since; Stop and Close leave the World untouched.

#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "evolve/uo_evolvesearch.h"

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QPushButton;
class QValueAxis;

namespace flumo {

class w_main;

class w_evolveprogress : public QWidget {
    Q_OBJECT

  public:
    w_evolveprogress(w_main& ao_main, std::shared_ptr<const uo_trialbase> ao_base,
                     const uo_evolvesettings& ao_settings);
    // Stops the search and waits for its threads.
    ~w_evolveprogress() override;

    bool uf_running() const { return ib_running; }
    // The search's end (valid once uf_running is false).
    const uo_evolveresult& uf_result() const { return io_result; }
    // The distance of the World's own phases (NaN until known).
    double uf_current() const { return id_current; }
    // Asks the search to stop after its generation; the window stays.
    void stop();

    QLabel* lb_current = nullptr; // "This World: D twips"
    QLabel* lb_best = nullptr;    // "Best: D twips"
    QLabel* lb_rate = nullptr;    // trials per second
    QLabel* lb_left = nullptr;    // time left
    QPushButton* cb_stop = nullptr;
    QPushButton* cb_apply = nullptr;
    QPushButton* cb_close = nullptr;
    QLineSeries* io_bestseries = nullptr;
    QLineSeries* io_meanseries = nullptr;

  signals:
    // The search has ended (budget spent or stopped).
    void searchended();

  protected:
    void closeEvent(QCloseEvent* ao_event) override;

  private:
    void started(double ad_current);
    void progressed(const uo_evolveprogress& ao_step);
    void ended(const uo_evolveresult& ao_result);
    void apply();

    w_main& io_main;
    std::shared_ptr<const uo_trialbase> io_base;
    uo_evolvesettings io_settings;
    std::uint64_t ii_massversion = 0, ii_springversion = 0; // the World's when the search began

    std::atomic<bool> ib_stop{false};
    std::thread io_worker;
    bool ib_running = true;
    double id_current;
    uo_evolveresult io_result;

    QChart* io_chart = nullptr;
    QChartView* io_view = nullptr;
    QValueAxis* io_axisx = nullptr;
    QValueAxis* io_axisy = nullptr;
    double id_low = 0, id_high = 0; // the plot's range of distances so far
};

} // namespace flumo
