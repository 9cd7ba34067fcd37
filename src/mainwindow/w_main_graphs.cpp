// The samples of the World's quantities the window takes: time zero, the
// start of the distance, at most one sample per paint of the canvas for
// the graph dock and the trails, and the dock's "Export CSV...".
//
// Samples are taken between two steps, from the model's arrays, with the
// settings the step took and the canvas's height: the numbers of a headless
// run of the same World on a canvas of the same size, to the bit.

#include "mainwindow/w_main.h"

#include <QAction>

#include "mainwindow/uo_graphdock.h"
#include "mainwindow/uo_trails.h"
#include "platform/qt/uo_ask.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_savefile.h"

namespace flumo {

uo_sample w_main::uf_samplenow() const {
    return io_analysis.uf_sample(*io_masses, *io_springs, uf_stepinputs(), io_canvas.Height(),
                                 io_world.uf_pool());
}

void w_main::restartanalysis() {
    io_analysis.restart();
    ii_samplepaints = -1;
    if (dk_graphs) {
        dk_graphs->clear();
    }
    if (io_trails) {
        io_trails->clear();
    }
    updatestatus();
}

void w_main::beforephysicsstep() {
    if (io_analysis.uf_started()) {
        return;
    }
    io_analysis.start(*io_masses);
    // The graphs begin at time zero itself.
    if (m_viewgraphs && m_viewgraphs->isChecked()) {
        dk_graphs->clear();
        dk_graphs->add(uf_samplenow());
    }
}

void w_main::afterphysicsstep() {
    io_analysis.stepped();
    const bool lb_graphs = m_viewgraphs && m_viewgraphs->isChecked();
    const bool lb_trails = m_viewtrails && m_viewtrails->isChecked();
    if (!lb_graphs && !lb_trails) {
        return;
    }
    // While the World runs, at most once per paint: a sample nobody sees
    // costs the loop for nothing.
    const std::int64_t li_paints = pb_main->uf_paints();
    if (ib_running && li_paints == ii_samplepaints) {
        return;
    }
    ii_samplepaints = li_paints;
    if (lb_graphs) {
        dk_graphs->add(uf_samplenow());
    }
    if (lb_trails) {
        io_trails->add(*io_masses, io_analysis.uf_steps());
    }
}

bool w_main::uf_exportcsv(const QString& as_path, QString& as_error) {
    const std::string ls_text = dk_graphs->uf_csv();
    return uf_savebytes(as_path, QByteArray(ls_text.data(), static_cast<qsizetype>(ls_text.size())),
                        as_error);
}

void w_main::m_exportcsv_Click() {
    const QString ls_path = uf_ask().uf_savefile(this, QStringLiteral("Export CSV"),
                                                 QStringLiteral("CSV Files (*.csv);;All files (*)"),
                                                 QString(), QStringLiteral("csv"));
    if (ls_path.isEmpty()) {
        return;
    }
    QString ls_error;
    if (!uf_exportcsv(ls_path, ls_error)) {
        tellnotsaved(QStringLiteral("graphs' samples"), ls_path, ls_error);
    }
}

} // namespace flumo
