/*
 * Runs the search on a worker thread and shows its course in a window. The constructor builds the
 * widgets and then starts the worker, which scores the World's present phases, runs the search and
 * posts each result back to the window's own thread. There started, progressed and ended update
 * the labels and the plot, so widgets are touched by one thread only. The atomic stop flag is the
 * one member that the window writes while the worker may read it. Once the search has ended, apply
 * can hand its phases to the main window.
 */
#include "mainwindow/w_evolveprogress.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

#include "mainwindow/w_main.h"
#include "platform/qt/uo_ask.h"

namespace flumo {

namespace {

QString uf_twips(double ad_distance) {
    return QStringLiteral("%1 twips").arg(ad_distance, 0, 'f', 1);
}

} // namespace

// The collection versions are noted here, before the worker starts, so that apply can tell later
// whether the World still has the same elements. The Qt::Window flag gives a window of its own
// although the main window is its parent and destroys it along with itself.
w_evolveprogress::w_evolveprogress(w_main& ao_main, std::shared_ptr<const uo_trialbase> ao_base,
                                   const uo_evolvesettings& ao_settings)
    : QWidget(&ao_main, Qt::Window), io_main(ao_main), io_base(std::move(ao_base)),
      io_settings(ao_settings), ii_massversion(ao_main.io_masses->uf_version()),
      ii_springversion(ao_main.io_springs->uf_version()),
      id_current(std::numeric_limits<double>::quiet_NaN()) {
    setObjectName(QStringLiteral("w_evolveprogress"));
    setWindowTitle(QStringLiteral("Evolve Muscles"));
    // Closing deletes the window, so its destructor runs then and waits for the worker.
    setAttribute(Qt::WA_DeleteOnClose);

    io_bestseries = new QLineSeries;
    io_bestseries->setName(QStringLiteral("Best"));
    io_meanseries = new QLineSeries;
    io_meanseries->setName(QStringLiteral("Mean"));
    io_chart = new QChart;
    io_chart->addSeries(io_bestseries);
    io_chart->addSeries(io_meanseries);
    io_axisx = new QValueAxis;
    io_axisx->setTitleText(QStringLiteral("Generation"));
    io_axisx->setLabelFormat(QStringLiteral("%d"));
    io_axisx->setRange(0, 10);
    io_axisy = new QValueAxis;
    io_axisy->setTitleText(QStringLiteral("Distance (twips)"));
    io_axisy->setLabelFormat(QStringLiteral("%.0f"));
    io_chart->addAxis(io_axisx, Qt::AlignBottom);
    io_chart->addAxis(io_axisy, Qt::AlignLeft);
    // Series and axes must both belong to the chart before they can be attached; an unattached
    // series would not be scaled by these axes.
    for (QLineSeries* lo_series : {io_bestseries, io_meanseries}) {
        lo_series->attachAxis(io_axisx);
        lo_series->attachAxis(io_axisy);
    }
    io_chart->legend()->setAlignment(Qt::AlignBottom);
    io_view = new QChartView(io_chart, this);
    io_view->setRenderHint(QPainter::Antialiasing);
    io_view->setMinimumSize(480, 300);

    lb_current = new QLabel(QStringLiteral("This World: ..."), this);
    lb_current->setObjectName(QStringLiteral("lb_current"));
    lb_best = new QLabel(QStringLiteral("Best: ..."), this);
    lb_best->setObjectName(QStringLiteral("lb_best"));
    lb_rate = new QLabel(QStringLiteral("Trials per second: ..."), this);
    lb_rate->setObjectName(QStringLiteral("lb_rate"));
    lb_left = new QLabel(QStringLiteral("Time left: ..."), this);
    lb_left->setObjectName(QStringLiteral("lb_left"));
    auto* lo_numbers = new QGridLayout;
    lo_numbers->addWidget(lb_current, 0, 0);
    lo_numbers->addWidget(lb_best, 0, 1);
    lo_numbers->addWidget(lb_rate, 1, 0);
    lo_numbers->addWidget(lb_left, 1, 1);

    cb_stop = new QPushButton(QStringLiteral("S&top"), this);
    cb_stop->setObjectName(QStringLiteral("cb_stop"));
    cb_apply = new QPushButton(QStringLiteral("&Apply"), this);
    cb_apply->setObjectName(QStringLiteral("cb_apply"));
    // Stays disabled until ended has stored a result to apply.
    cb_apply->setEnabled(false);
    cb_apply->setToolTip(QStringLiteral("Gives the best phases to the World's muscles"));
    cb_close = new QPushButton(QStringLiteral("&Close"), this);
    cb_close->setObjectName(QStringLiteral("cb_close"));
    connect(cb_stop, &QPushButton::clicked, this, &w_evolveprogress::stop);
    connect(cb_apply, &QPushButton::clicked, this, &w_evolveprogress::apply);
    connect(cb_close, &QPushButton::clicked, this, &QWidget::close);
    auto* lo_buttons = new QHBoxLayout;
    lo_buttons->addStretch();
    lo_buttons->addWidget(cb_stop);
    lo_buttons->addWidget(cb_apply);
    lo_buttons->addWidget(cb_close);

    auto* lo_layout = new QVBoxLayout(this);
    lo_layout->addWidget(io_view, 1);
    lo_layout->addLayout(lo_numbers);
    lo_layout->addLayout(lo_buttons);

    // The search's threads report through queued calls to this window; a
    // call still queued when the window goes is dropped with it.
    io_worker = std::thread([this] {
        // The World's own phases are wrapped and then scored over the same number of steps and in
        // the same direction as the search uses, so the figure compares directly with the best
        // one.
        std::vector<double> la_start = uf_phases(*io_base);
        for (double& ld_phase : la_start) {
            ld_phase = uf_wrapphase(ld_phase);
        }
        const double ld_current = uf_score(uf_trialdx(*io_base, la_start, io_settings.ii_steps),
                                           io_settings.ie_direction);
        QMetaObject::invokeMethod(
            this, [this, ld_current] { started(ld_current); }, Qt::QueuedConnection);
        // Blocks the worker until the search ends, by its budget or by the stop flag, whose
        // address it is given. The flag is a member, and the destructor joins the worker before
        // members go, so the pointer stays valid throughout.
        const uo_evolveresult lo_result = uf_evolve(
            io_base, io_settings,
            [this](const uo_evolveprogress& ao_step) {
                // The progress record is captured by copy because the queued call runs later, when
                // the reference passed to this callback may no longer be valid.
                QMetaObject::invokeMethod(
                    this, [this, ao_step] { progressed(ao_step); }, Qt::QueuedConnection);
            },
            &ib_stop);
        QMetaObject::invokeMethod(
            this, [this, lo_result] { ended(lo_result); }, Qt::QueuedConnection);
    });
}

// The flag must be raised before the join, or the join would wait for the rest of the search
// budget. The join itself cannot be left out: destroying a std::thread that is still joinable
// terminates the program. After ended has run, the thread is already joined and the test skips it.
w_evolveprogress::~w_evolveprogress() {
    ib_stop = true;
    if (io_worker.joinable()) {
        io_worker.join();
    }
}

// Only raises the flag and returns at once; ib_running stays true until the worker's last queued
// call reaches ended.
void w_evolveprogress::stop() {
    ib_stop = true;
    cb_stop->setEnabled(false);
}

// Raising the flag already here lets the search wind down before the destructor has to wait for
// it.
void w_evolveprogress::closeEvent(QCloseEvent* ao_event) {
    ib_stop = true;
    ao_event->accept();
}

void w_evolveprogress::started(double ad_current) {
    id_current = ad_current;
    lb_current->setText(QStringLiteral("This World: ") + uf_twips(ad_current));
}

void w_evolveprogress::progressed(const uo_evolveprogress& ao_step) {
    const auto ld_generation = static_cast<double>(ao_step.ii_generation);
    io_bestseries->append(ld_generation, ao_step.id_best);
    io_meanseries->append(ld_generation, ao_step.id_mean);
    // The first generation sets both bounds from its own values. Otherwise their initial 0 would
    // stay in the range: a mean of 300 and a best of 500 would plot from 0 instead of from 300.
    if (ao_step.ii_generation == 1) {
        id_low = std::min(ao_step.id_mean, ao_step.id_best);
        id_high = std::max(ao_step.id_mean, ao_step.id_best);
    }
    id_low = std::min({id_low, ao_step.id_mean, ao_step.id_best});
    id_high = std::max({id_high, ao_step.id_mean, ao_step.id_best});
    // Five percent of the span is left free on either side: bounds of 300 and 500 give 290 to 510,
    // before the axis is rounded to even ticks. The minimum of 1 twip keeps the range from being
    // empty when best and mean are equal.
    const double ld_margin = std::max(1.0, (id_high - id_low) * 0.05);
    io_axisy->setRange(id_low - ld_margin, id_high + ld_margin);
    io_axisy->applyNiceNumbers();
    io_axisx->setRange(0, std::max(10.0, ld_generation));
    io_axisx->applyNiceNumbers();

    lb_best->setText(QStringLiteral("Best: ") + uf_twips(ao_step.id_best));
    // No rate is shown while the elapsed time is still 0, which would be a division by zero.
    if (ao_step.id_seconds > 0) {
        lb_rate->setText(
            QStringLiteral("Trials per second: %1")
                .arg(static_cast<double>(ao_step.ii_evaluations) / ao_step.id_seconds, 0, 'f', 0));
    }
    // A generation may finish past the budget, so the remainder is held at 0.
    const double ld_left = std::max(0.0, io_settings.id_seconds - ao_step.id_seconds);
    lb_left->setText(QStringLiteral("Time left: %1 s").arg(ld_left, 0, 'f', 0));
}

// Posted as the worker's last act, so the join here has next to nothing to wait for. A stopped
// search takes the same path as a finished one, and its best phases can be applied too.
void w_evolveprogress::ended(const uo_evolveresult& ao_result) {
    if (io_worker.joinable()) {
        io_worker.join();
    }
    io_result = ao_result;
    ib_running = false;
    lb_best->setText(QStringLiteral("Best: ") + uf_twips(ao_result.id_best));
    lb_left->setText(ao_result.ib_stopped ? QStringLiteral("Stopped") : QStringLiteral("Done"));
    cb_stop->setEnabled(false);
    cb_apply->setEnabled(true);
    // Emitted last, so that a slot called directly finds uf_running false and the result in place.
    emit searchended();
}

void w_evolveprogress::apply() {
    if (ib_running) {
        return;
    }
    // Either version having changed rules the result out, since its phases belong to the elements
    // of the copied World. The button then goes off, and nothing in this window turns it on again.
    if (io_main.io_masses->uf_version() != ii_massversion ||
        io_main.io_springs->uf_version() != ii_springversion) {
        uf_ask().uf_message(this,
                            QStringLiteral("Masses or springs came or went since the search "
                                           "began, so its phases no longer fit the World."),
                            QStringLiteral("Evolve Muscles"), ge_buttons::ok, true);
        cb_apply->setEnabled(false);
        return;
    }
    io_main.applyevolve(*io_base, io_result.ia_phases);
    // One result is applied once; the window stays open with its plot.
    cb_apply->setEnabled(false);
}

} // namespace flumo
