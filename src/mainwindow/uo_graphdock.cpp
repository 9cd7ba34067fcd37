/*
 * Keeps a growing list of samples and draws the latest stretch of it as six curves on two charts.
 * add() only stores a sample and marks the charts stale; a timer redraws them later, so the cost
 * of drawing does not depend on how fast samples come. Clearing and the check boxes redraw at
 * once. refresh() cuts out the time window, fills the series and then fits the value axes to the
 * curves left visible.
 */
#include "mainwindow/uo_graphdock.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

namespace flumo {

namespace {

// The member pointer lets one loop read any curve's value from a sample, so drawing and scaling
// need no case for each curve.
struct uo_curve {
    const char* is_caption;
    QColor io_colour;
    double uo_sample::*id_value;
};

// The order matters: entries 0 to 3 go on the energy chart and 4 to 5 on the motion chart, and
// both uf_chart() and fitaxis() are called with those index ranges. The same index also picks the
// check box and the series.
const uo_curve ga_curves[uo_graphdock::gi_curves] = {
    {"Kinetic", QColor(220, 50, 40), &uo_sample::id_kinetic},
    {"Gravitational", QColor(40, 110, 220), &uo_sample::id_gravitational},
    {"Spring", QColor(30, 150, 60), &uo_sample::id_spring},
    {"Total", QColor(0, 0, 0), &uo_sample::id_total},
    {"Distance", QColor(170, 60, 170), &uo_sample::id_distance},
    {"Centre height", QColor(210, 130, 0), &uo_sample::id_comy},
};

// Refreshes of the charts per second while samples come.
constexpr int gi_refreshms = 100;

} // namespace

uo_graphdock::uo_graphdock(QWidget* apb_parent)
    : QDockWidget(QStringLiteral("Graphs"), apb_parent) {
    setObjectName(QStringLiteral("dk_graphs"));
    // Shown and hidden from View > "&Graphs" only, so the menu's mark is
    // always right; it can float beside the window or dock at any side.
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setContextMenuPolicy(Qt::PreventContextMenu);

    auto* lo_body = new QWidget(this);
    auto* lo_rows = new QVBoxLayout(lo_body);
    lo_rows->setContentsMargins(4, 2, 4, 2);
    auto* lo_top = new QHBoxLayout;
    for (int li = 0; li < gi_curves; ++li) {
        ia_checks[li] = new QCheckBox(QString::fromLatin1(ga_curves[li].is_caption), lo_body);
        ia_checks[li]->setObjectName(QStringLiteral("chk_curve%1").arg(li));
        // Checked before the signal is connected below, since the handler uses a series that does
        // not exist yet.
        ia_checks[li]->setChecked(true);
        lo_top->addWidget(ia_checks[li]);
    }
    lo_top->addStretch(1);
    cb_exportcsv = new QPushButton(QStringLiteral("Export CSV..."), lo_body);
    cb_exportcsv->setObjectName(QStringLiteral("cb_exportcsv"));
    cb_exportcsv->setAutoDefault(false);
    lo_top->addWidget(cb_exportcsv);
    lo_rows->addLayout(lo_top);

    auto* lo_charts = new QHBoxLayout;
    // Each call also fills in the two axis pointers that refresh() uses later, so both charts must
    // be made before the first refresh.
    io_energyview =
        uf_chart(QStringLiteral("Energy (twips\u00b2/step\u00b2)"), 0, 3, io_energyx, io_energyy);
    io_motionview = uf_chart(QStringLiteral("Motion (twips)"), 4, 5, io_motionx, io_motiony);
    lo_charts->addWidget(io_energyview, 3);
    lo_charts->addWidget(io_motionview, 2);
    lo_rows->addLayout(lo_charts, 1);
    setWidget(lo_body);

    for (int li = 0; li < gi_curves; ++li) {
        connect(ia_checks[li], &QCheckBox::toggled, this, [this, li](bool ab_on) {
            // A hidden curve no longer counts in fitaxis(), so the redraw lets the remaining
            // curves fill the chart's height.
            ia_series[li]->setVisible(ab_on);
            ib_stale = true;
            refresh();
        });
    }
    // The interval is in milliseconds: 100 gives at most ten redraws a second, however many
    // samples arrive.
    io_timer.setInterval(gi_refreshms);
    connect(&io_timer, &QTimer::timeout, this, [this] {
        // While the dock is hidden the stale mark simply stays set, and the first tick after it is
        // shown catches up.
        if (ib_stale && isVisible()) {
            refresh();
        }
    });
    io_timer.start();
}

QChartView* uo_graphdock::uf_chart(const QString& as_title, int ai_first, int ai_last,
                                   QValueAxis*& ao_x, QValueAxis*& ao_y) {
    auto* lo_chart = new QChart;
    lo_chart->setTitle(as_title);
    lo_chart->legend()->setAlignment(Qt::AlignBottom);
    lo_chart->setMargins(QMargins(2, 2, 2, 2));
    ao_x = new QValueAxis(lo_chart);
    ao_x->setTitleText(QStringLiteral("simulated time (s)"));
    ao_x->setLabelFormat(QStringLiteral("%.0f"));
    ao_x->setRange(0, gd_shown);
    ao_y = new QValueAxis(lo_chart);
    ao_y->setLabelFormat(QStringLiteral("%.0f"));
    // Qt attaches a series only to an axis that its chart already has, so the axes are added
    // first, and each series is added before it is attached.
    lo_chart->addAxis(ao_x, Qt::AlignBottom);
    lo_chart->addAxis(ao_y, Qt::AlignLeft);
    for (int li = ai_first; li <= ai_last; ++li) {
        auto* lo_series = new QLineSeries(lo_chart);
        lo_series->setName(QString::fromLatin1(ga_curves[li].is_caption));
        lo_series->setPen(QPen(ga_curves[li].io_colour, 1.5));
        lo_chart->addSeries(lo_series);
        lo_series->attachAxis(ao_x);
        lo_series->attachAxis(ao_y);
        ia_series[li] = lo_series;
    }
    // The view takes ownership of the chart, and with it the axes and series made as the chart's
    // children.
    auto* lo_view = new QChartView(lo_chart, this);
    lo_view->setRenderHint(QPainter::Antialiasing);
    lo_view->setMinimumSize(260, 230);
    return lo_view;
}

// With the list empty, add() accepts any step number again, so a new run can start from a low
// step. Redrawing here empties the charts without waiting for the timer.
void uo_graphdock::clear() {
    io_samples.clear();
    ib_stale = true;
    refresh();
}

void uo_graphdock::add(const uo_sample& ao_sample) {
    // Steps must rise strictly: after step 40, another sample for step 40 or an earlier one is
    // dropped.
    if (!io_samples.empty() && ao_sample.ii_step <= io_samples.back().ii_step) {
        return;
    }
    // At the limit the older half goes in one move, so the costly shift of a vector's front
    // happens rarely and not with every sample.
    if (io_samples.size() >= gi_kept) {
        io_samples.erase(io_samples.begin(),
                         io_samples.begin() + static_cast<std::ptrdiff_t>(gi_kept / 2));
    }
    io_samples.push_back(ao_sample);
    ib_stale = true;
}

// Writes every sample still kept, not just the stretch on screen, and takes no notice of which
// curves are hidden.
std::string uo_graphdock::uf_csv() const {
    std::string ls_text = uf_csvheader();
    for (const uo_sample& lo_sample : io_samples) {
        ls_text += uf_csvrow(lo_sample);
    }
    return ls_text;
}

void uo_graphdock::fitaxis(QValueAxis* ao_axis, int ai_first, int ai_last, std::size_t ai_from) {
    double ld_min = 0, ld_max = 0;
    bool lb_any = false;
    for (int li = ai_first; li <= ai_last; ++li) {
        if (!ia_series[li]->isVisible()) {
            continue;
        }
        for (std::size_t lj = ai_from; lj < io_samples.size(); ++lj) {
            const double ld_value = io_samples[lj].*(ga_curves[li].id_value);
            // One infinite or NaN value would spoil the range for the whole axis, so such values
            // do not count.
            if (!std::isfinite(ld_value)) {
                continue;
            }
            ld_min = lb_any ? std::min(ld_min, ld_value) : ld_value;
            ld_max = lb_any ? std::max(ld_max, ld_value) : ld_value;
            lb_any = true;
        }
    }
    // A little room above and below; a flat curve gets a band around it.
    const double ld_room =
        std::max((ld_max - ld_min) * 0.05, std::max(1.0, std::abs(ld_max) * 0.01));
    ao_axis->setRange(ld_min - ld_room, ld_max + ld_room);
}

void uo_graphdock::refresh() {
    ib_stale = false;
    const double ld_now = io_samples.empty() ? 0.0 : io_samples.back().id_time;
    const double ld_from = std::max(0.0, ld_now - gd_shown);
    // The samples shown: those of the last gd_shown seconds.
    const auto lo_first = std::lower_bound(
        io_samples.begin(), io_samples.end(), ld_from,
        [](const uo_sample& ao_sample, double ad_time) { return ao_sample.id_time < ad_time; });
    const std::size_t li_from = static_cast<std::size_t>(lo_first - io_samples.begin());
    // Hidden curves are filled as well, so they are up to date when switched on.
    for (int li = 0; li < gi_curves; ++li) {
        QList<QPointF> lo_points;
        lo_points.reserve(static_cast<qsizetype>(io_samples.size() - li_from));
        for (std::size_t lj = li_from; lj < io_samples.size(); ++lj) {
            lo_points.append(
                QPointF(io_samples[lj].id_time, io_samples[lj].*(ga_curves[li].id_value)));
        }
        ia_series[li]->replace(lo_points);
    }
    // Until gd_shown seconds have passed the axis stays at 0 to gd_shown and the curves grow to
    // the right; after that the window slides along with the newest sample.
    const double ld_right = std::max(gd_shown, ld_now);
    io_energyx->setRange(ld_right - gd_shown, ld_right);
    io_motionx->setRange(ld_right - gd_shown, ld_right);
    fitaxis(io_energyy, 0, 3, li_from);
    fitaxis(io_motiony, 4, 5, li_from);
}

} // namespace flumo
