// Pictures of the World: File > "&Export Picture..." (PNG or SVG of what the
// canvas shows) and File > "Recor&d Animation..." (an animated GIF of a run).
// Both draw the canvas's objects on white and nothing else the widget may
// paint over them, every mass and spring in its plain colours: the
// selection's highlight stays on the screen.
#include "mainwindow/w_main.h"

#include <QAction>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QInputDialog>
#include <QLocale>
#include <QPainter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "mainwindow/uo_pacer.h"
#include "platform/qt/uo_ask.h"
#include "platform/qt/uo_bytepath.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_gifwriter.h"
#include "platform/qt/uo_savefile.h"
#include "platform/twips.h"
#include "worldfile/uo_worlddata.h"

namespace flumo {

namespace {

const QString gs_picturefilters = QStringLiteral("PNG Pictures (*.png);;SVG Pictures (*.svg)");
const QString gs_giffilters = QStringLiteral("GIF Animations (*.gif)");

// A name without an extension gets as_extension (".png").
QString uf_withextension(const QString& as_path, const QString& as_extension) {
    const qsizetype li_name = as_path.lastIndexOf(QLatin1Char('/')) + 1;
    return as_path.indexOf(QLatin1Char('.'), li_name) >= 0 ? as_path : as_path + as_extension;
}

// Where the chooser starts: the World's own file name (path text) with
// as_extension in place of its own, if it has one.
QString uf_startname(const QString& as_world, const QString& as_extension) {
    if (as_world.isEmpty()) {
        return QString();
    }
    // By hand, not QFileInfo: the name's stray bytes (lone surrogates) stay.
    const qsizetype li_name = as_world.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype li_dot = as_world.lastIndexOf(QLatin1Char('.'));
    const qsizetype li_end = li_dot > li_name ? li_dot : as_world.size();
    return as_world.left(li_end) + as_extension;
}

// A chooser that knows names only as Qt decodes them gives the offered name
// back with U+FFFD for its stray bytes: that is the offered file.
QString uf_chosenname(const QString& as_chosen, const QString& as_offered) {
    if (as_chosen != as_offered && as_chosen.contains(QChar::ReplacementCharacter) &&
        uf_shownpath(as_chosen) == uf_shownpath(as_offered)) {
        return as_offered;
    }
    return as_chosen;
}

// The file a picture goes to, from the save chooser titled as_title and
// starting at as_world's name (path text) with as_suffix ("png"); a name
// without an extension gets that one. Empty when the user cancelled.
QString uf_askpicturepath(QWidget* ao_parent, const QString& as_title, const QString& as_filters,
                          const QString& as_world, const QString& as_suffix) {
    const QString ls_extension = QLatin1Char('.') + as_suffix;
    const QString ls_start = uf_startname(as_world, ls_extension);
    const QString ls_path =
        uf_ask().uf_savefile(ao_parent, as_title, as_filters, ls_start, as_suffix);
    return ls_path.isEmpty() ? ls_path
                             : uf_withextension(uf_chosenname(ls_path, ls_start), ls_extension);
}

// The GIF writer opens its file by Qt's name, which cannot hold stray
// bytes: its chooser starts at the World's name as shown.
QString uf_gifstart(const std::string& as_world) {
    return as_world.empty() ? QString() : uf_shownpath(uf_pathtext(as_world));
}

QColor uf_qcolor(uo_rgb ao_rgb) {
    return QColor(ao_rgb.ii_red, ao_rgb.ii_green, ao_rgb.ii_blue);
}

// The canvas as vector shapes, in pixels of the canvas widget: white ground,
// lines, then circles over them, each circle in the pixel box the widget
// rounds it to, with its 1-pixel border inside the box.
void paintvector(QPainter& ao_painter, const uo_canvas& ao_canvas, const QSize& ao_size) {
    ao_painter.fillRect(QRect(QPoint(0, 0), ao_size), Qt::white);
    const double ld_sx = 1.0 / uf_twipsperpixelx();
    const double ld_sy = 1.0 / uf_twipsperpixely();
    for (const uo_line& lo_line : ao_canvas.uf_lines()) {
        if (!lo_line.ib_live || !lo_line.ib_visible ||
            !std::isfinite(lo_line.id_x1 + lo_line.id_y1 + lo_line.id_x2 + lo_line.id_y2)) {
            continue;
        }
        QPen lo_pen(uf_qcolor(lo_line.io_colour));
        lo_pen.setWidth(std::max<int>(1, lo_line.ii_width));
        ao_painter.setPen(lo_pen);
        // Through the middle of the pixels the widget's aliased line covers,
        // so that a reader's antialiasing keeps it one pixel wide.
        ao_painter.drawLine(QLineF(lo_line.id_x1 * ld_sx + 0.5, lo_line.id_y1 * ld_sy + 0.5,
                                   lo_line.id_x2 * ld_sx + 0.5, lo_line.id_y2 * ld_sy + 0.5));
    }
    const auto lf_pixel = [](double ad_twips, double ad_scale) {
        return static_cast<double>(uf_round(std::clamp(ad_twips * ad_scale, -1e7, 1e7)));
    };
    for (const uo_circle& lo_circle : ao_canvas.uf_circles()) {
        if (!lo_circle.ib_live || !lo_circle.ib_visible) {
            continue;
        }
        const double ld_w = std::max(1.0, lf_pixel(lo_circle.id_width, ld_sx));
        const double ld_h = std::max(1.0, lf_pixel(lo_circle.id_height, ld_sy));
        const double ld_left = lf_pixel(lo_circle.id_left, ld_sx);
        const double ld_top = lf_pixel(lo_circle.id_top, ld_sy);
        if (ld_left + ld_w < 0 || ld_top + ld_h < 0 || ld_left > ao_size.width() ||
            ld_top > ao_size.height()) {
            continue;
        }
        ao_painter.setPen(QPen(uf_qcolor(lo_circle.io_border), 1));
        ao_painter.setBrush(uf_qcolor(lo_circle.io_fill));
        ao_painter.drawEllipse(QRectF(ld_left + 0.5, ld_top + 0.5, ld_w - 1.0, ld_h - 1.0));
    }
}

// While one lives, every mass and spring of the World is drawn in its plain
// colours, as if nothing were selected: a picture shows the World, not what
// the user happens to have selected. The colours each element had come back
// when it goes. Nothing is dispatched in between, so the screen never shows
// the plain colours.
class uo_plaincolours {
public:
    explicit uo_plaincolours(w_main& ao_main) : io_canvas(ao_main.io_canvas) {
        std::vector<std::pair<std::int32_t, uo_rgb>> lo_circles;
        std::vector<std::pair<std::int32_t, uo_rgb>> lo_lines;
        for (const auto& lo_mass : ao_main.io_masses->NewEnum()) {
            const std::int32_t li_shape = lo_mass->uf_shape();
            if (li_shape != uo_canvas::gi_none) {
                lo_circles.emplace_back(li_shape, io_canvas.uf_circle(li_shape).io_fill);
                lo_mass->uf_unselect();
            }
        }
        for (const auto& lo_spring : ao_main.io_springs->NewEnum()) {
            const std::int32_t li_line = lo_spring->uf_line();
            if (li_line != uo_canvas::gi_none) {
                lo_lines.emplace_back(li_line, io_canvas.uf_line(li_line).io_colour);
                lo_spring->uf_unselect();
            }
        }
        // Show Muscles' colours are part of the picture; the selected one
        // takes its kind's colour too.
        ao_main.showkinds(false);
        for (const auto& [li_shape, lo_fill] : lo_circles) {
            if (!(io_canvas.uf_circle(li_shape).io_fill == lo_fill)) {
                io_circles.emplace_back(li_shape, lo_fill);
            }
        }
        for (const auto& [li_line, lo_colour] : lo_lines) {
            if (!(io_canvas.uf_line(li_line).io_colour == lo_colour)) {
                io_lines.emplace_back(li_line, lo_colour);
            }
        }
    }
    ~uo_plaincolours() {
        for (const auto& [li_shape, lo_fill] : io_circles) {
            io_canvas.setcirclefill(li_shape, lo_fill);
        }
        for (const auto& [li_line, lo_colour] : io_lines) {
            io_canvas.setlinecolour(li_line, lo_colour);
        }
    }
    uo_plaincolours(const uo_plaincolours&) = delete;
    uo_plaincolours& operator=(const uo_plaincolours&) = delete;

private:
    uo_canvas& io_canvas;
    std::vector<std::pair<std::int32_t, uo_rgb>> io_circles; // handle, colour it had
    std::vector<std::pair<std::int32_t, uo_rgb>> io_lines;
};

// The World as the canvas widget paints it, in plain colours and without
// any overlay, into an image of the widget's size.
QImage uf_canvasimage(w_main& ao_main) {
    const uo_plaincolours lo_plain(ao_main);
    uo_canvaswidget& lo_widget = *ao_main.pb_main;
    QImage lo_image(lo_widget.size(), QImage::Format_RGB32);
    QPainter lo_painter(&lo_image);
    lo_widget.paintcanvas(lo_painter, QRect(QPoint(0, 0), lo_widget.size()));
    return lo_image;
}

} // namespace

bool w_main::uf_exportpicture(const QString& as_path, QString& as_error) {
    const QSize lo_size = pb_main->size();
    QByteArray ls_bytes;
    QBuffer lo_buffer(&ls_bytes);
    lo_buffer.open(QIODevice::WriteOnly);
    if (as_path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator lo_svg;
        lo_svg.setOutputDevice(&lo_buffer);
        lo_svg.setSize(lo_size);
        lo_svg.setViewBox(QRect(QPoint(0, 0), lo_size));
        lo_svg.setResolution(96);
        lo_svg.setTitle(QStringLiteral("Flumo! World"));
        QPainter lo_painter;
        if (!lo_painter.begin(&lo_svg)) {
            as_error = QStringLiteral("the SVG picture could not be made");
            return false;
        }
        {
            const uo_plaincolours lo_plain(*this);
            paintvector(lo_painter, io_canvas, lo_size);
        }
        lo_painter.end();
        // The generator gives the picture's size in millimetres at its
        // resolution, which readers turn back into pixels at 90 or 96 dpi
        // as they please; in plain pixels it is the canvas's size in each.
        static const QRegularExpression lo_size_mm(
            QStringLiteral(R"(<svg width="[0-9.]+mm" height="[0-9.]+mm")"));
        const qsizetype li_head = std::min<qsizetype>(ls_bytes.size(), 512);
        QString ls_head = QString::fromUtf8(ls_bytes.left(li_head));
        ls_head.replace(lo_size_mm, QStringLiteral(R"(<svg width="%1" height="%2")")
                                        .arg(lo_size.width())
                                        .arg(lo_size.height()));
        ls_bytes = ls_head.toUtf8() + ls_bytes.mid(li_head);
    } else if (!uf_canvasimage(*this).save(&lo_buffer, "PNG")) {
        as_error = QStringLiteral("the PNG picture could not be made");
        return false;
    }
    return uf_savebytes(as_path, ls_bytes, as_error);
}

void w_main::m_exportpicture_Click() {
    const QString ls_path = uf_askpicturepath(this, QStringLiteral("Export Picture"),
                                              gs_picturefilters, uf_pathtext(is_filename),
                                              QStringLiteral("png"));
    if (ls_path.isEmpty()) {
        return;
    }
    QString ls_error;
    if (!uf_exportpicture(ls_path, ls_error)) {
        tellnotsaved(QStringLiteral("picture"), ls_path, ls_error);
    }
}

w_main::ge_record w_main::uf_recordanimation(const QString& as_path, double ad_seconds,
                                             QString& as_error) {
    if (ib_running) {
        as_error = QStringLiteral("the World is running");
        return ge_record::failed;
    }
    const int li_frames =
        std::max(1, static_cast<int>(std::lround(std::min(ad_seconds, 3600.0) * gi_framespersecond)));
    uo_gifwriter lo_gif;
    if (!lo_gif.uf_open(as_path, pb_main->width(), pb_main->height(), 100 / gi_framespersecond,
                        as_error)) {
        return ge_record::failed;
    }

    QProgressDialog lo_progress(QStringLiteral("Recording the animation..."),
                                QStringLiteral("Cancel"), 0, li_frames, this);
    lo_progress.setWindowTitle(QStringLiteral("Record Animation"));
    // Its percentage reads as every number of the program does.
    lo_progress.setLocale(QLocale::c());
    // Not modal: as in a Play run, masses can be dragged and the sliders
    // moved while the recording runs.
    lo_progress.setWindowModality(Qt::NonModal);
    lo_progress.setAutoClose(false);
    lo_progress.setAutoReset(false);
    lo_progress.setMinimumDuration(0);

    // The run itself is the Play loop's: the same step, redraw and paced
    // dispatch, with the window in its running state. A stop request
    // (Pause, closing) ends it like Cancel.
    ib_running = true;
    setloopcontrols(true);
    const auto lf_stopped = [this, &lo_progress] { return ib_stop || lo_progress.wasCanceled(); };

    std::int16_t li_code = 0;
    uo_pacer lo_pacer;
    bool lb_ok = lo_gif.uf_addframe(uf_canvasimage(*this));
    lo_progress.setValue(1);
    for (int li_frame = 1; lb_ok && li_frame < li_frames && !lf_stopped(); ++li_frame) {
        for (int li_step = 0; li_step < gi_stepsperframe && !lf_stopped(); ++li_step) {
            steprun(lo_pacer, li_code);
        }
        if (!lf_stopped()) {
            lb_ok = lo_gif.uf_addframe(uf_canvasimage(*this));
            lo_progress.setValue(li_frame + 1);
        }
    }
    const bool lb_cancelled = lf_stopped();
    ib_stop = false;
    ib_running = false;
    setloopcontrols(false);

    if (lb_cancelled) {
        lo_gif.cancel();
        return ge_record::cancelled;
    }
    // A frame the writer refused leaves its reason for uf_finish.
    return lo_gif.uf_finish(as_error) ? ge_record::recorded : ge_record::failed;
}

void w_main::m_recordanimation_Click() {
    const QString ls_path = uf_askpicturepath(this, QStringLiteral("Record Animation"),
                                              gs_giffilters, uf_gifstart(is_filename),
                                              QStringLiteral("gif"));
    if (ls_path.isEmpty()) {
        return;
    }

    QInputDialog lo_length(this);
    lo_length.setWindowTitle(QStringLiteral("Record Animation"));
    lo_length.setInputMode(QInputDialog::DoubleInput);
    // Numbers read as everywhere else in the program, with a period
    // (platform/numformat.h); the user's locale would make it "5,0".
    lo_length.setLocale(QLocale::c());
    lo_length.setLabelText(QStringLiteral("Length of the recording, in seconds of simulated time:"));
    lo_length.setDoubleDecimals(1);
    lo_length.setDoubleRange(0.1, 600);
    lo_length.setDoubleValue(gd_defaultrecording);
    if (uf_ask().uf_exec(&lo_length) != QDialog::Accepted) {
        return;
    }

    QString ls_error;
    if (uf_recordanimation(ls_path, lo_length.doubleValue(), ls_error) == ge_record::failed) {
        tellnotsaved(QStringLiteral("animation"), ls_path, ls_error);
    }
}

} // namespace flumo
