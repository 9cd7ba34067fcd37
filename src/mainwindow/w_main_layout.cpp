// The panel layout record, the window's Resize layout and full-screen mode.
//
// Positions are twips in the client area (the central widget, below the menu
// bar); the window's sizes are its outer sizes as uf_outerwidth and
// uf_outerheight define them. Everything is computed in double precision and
// rounded to whole pixels only when a control is placed, so no step of the
// arithmetic can overflow or drift.

#include "mainwindow/w_main.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "controls/uc_scroll.h"
#include "dialogs/dialoglayout.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/twips.h"

namespace flumo {

namespace {

// The two side borders of a sizable window, twips. The canvas's side
// margins (120 left, 240 less the borders right) were designed around them.
constexpr double gd_sideborders = 120;

// The smallest canvas height the minimum window size leaves, twips.
constexpr double gd_mincanvasheight = 2175;

// Designed canvas left edge and the room its width leaves in the window.
constexpr double gd_canvasleft = 120;
constexpr double gd_canvasroom = 360;

// Whole pixels that hold at least ad_twips (for minimum sizes).
int uf_pixelsup(double ad_twips, double ad_tpp) {
    return static_cast<int>(std::ceil(ad_twips / ad_tpp - 1e-9));
}

} // namespace

double w_main::uf_left(const QWidget* ao_control) {
    return static_cast<double>(ao_control->x()) * uf_twipsperpixelx();
}
double w_main::uf_top(const QWidget* ao_control) {
    return static_cast<double>(ao_control->y()) * uf_twipsperpixely();
}
double w_main::uf_width(const QWidget* ao_control) {
    return static_cast<double>(ao_control->width()) * uf_twipsperpixelx();
}
double w_main::uf_height(const QWidget* ao_control) {
    return static_cast<double>(ao_control->height()) * uf_twipsperpixely();
}

void w_main::place(QWidget* ao_control, double ad_left, double ad_top, double ad_width,
                   double ad_height) {
    ao_control->setGeometry(uf_pixelsx(ad_left), uf_pixelsy(ad_top),
                            std::max(0, uf_pixelsx(ad_width)), std::max(0, uf_pixelsy(ad_height)));
}

void w_main::placeat(QWidget* ao_control, double ad_left, double ad_top) {
    ao_control->move(uf_pixelsx(ad_left), uf_pixelsy(ad_top));
}

// The toolbar, the status bar and docked docks stand outside these sizes,
// as the window manager's frame does: the layout sees the client area and
// the menu bar only, and the window grows or shrinks by the bars.
double w_main::uf_outerwidth() const {
    return static_cast<double>(width() - uf_barsize().width()) * uf_twipsperpixelx() +
           (ib_fullscreen ? 0 : gd_sideborders);
}

double w_main::uf_outerheight() const {
    return static_cast<double>(height() - uf_barsize().height()) * uf_twipsperpixely();
}

void w_main::setouterwidth(double ad_width) {
    const double ld_client = ad_width - (ib_fullscreen ? 0 : gd_sideborders);
    resize(uf_pixelsup(ld_client, uf_twipsperpixelx()) + uf_barsize().width(), height());
}

void w_main::setouterheight(double ad_height) {
    resize(width(), uf_pixelsup(ad_height, uf_twipsperpixely()) + uf_barsize().height());
}

QWidget* w_main::uf_panelcontrol(int ai_index) const {
    QWidget* const lo_controls[15] = {Label1,      Label2,        Label3,     Label4,
                                      scroll_gravity, scroll_drag, scroll_k,  scroll_amp,
                                      label_gravity, Label_drag,  Label_k,    Label_amp,
                                      cb_animate,  cb_cancel,     cb_close};
    return ai_index >= 0 && ai_index < 15 ? lo_controls[ai_index] : nullptr;
}

void w_main::RecordPanelLayout() {
    id_refx = static_cast<float>(uf_left(Label1));
    id_refy = static_cast<float>(uf_top(Label1));
    for (int li_i = 0; li_i < 15; ++li_i) {
        const QWidget* lo_control = uf_panelcontrol(li_i);
        ia_panel[li_i][0] = static_cast<float>(uf_left(lo_control) - id_refx);
        ia_panel[li_i][1] = static_cast<float>(uf_top(lo_control) - id_refy);
    }
    id_panelright = static_cast<float>(uf_left(Label4) + uf_width(Label4));
    id_panelbottom = static_cast<float>(uf_top(cb_close) + uf_height(cb_close));
    id_gap = static_cast<float>(uf_top(Label1) - (uf_top(pb_main) + uf_height(pb_main)));
    id_bottommargin = static_cast<float>(uf_outerheight() - id_panelbottom);
    id_minheight = static_cast<float>(static_cast<double>(id_gap) + gd_mincanvasheight +
                                      id_bottommargin + (id_panelbottom - id_refy));
    id_minwidth = id_panelright - id_refx;
    ib_layoutrecorded = true;

    applyminimumsize();
}

void w_main::applyminimumsize() {
    // Let the window manager keep the window from getting smaller in the
    // first place; LayoutWindow corrects whatever still gets through.
    const QSize lo_bars = uf_barsize();
    setMinimumSize(uf_pixelsup(id_minwidth - gd_sideborders, uf_twipsperpixelx()) + lo_bars.width(),
                   uf_pixelsup(id_minheight, uf_twipsperpixely()) + lo_bars.height());
}

void w_main::LayoutWindow() {
    if (!ib_layoutrecorded || isMinimized()) {
        return;
    }
    double ld_width = uf_outerwidth();
    double ld_height = uf_outerheight();
    if (ld_height < id_minheight) {
        setouterheight(id_minheight);
        ld_height = id_minheight;
    }
    if (ld_width < id_minwidth) {
        setouterwidth(id_minwidth);
        ld_width = id_minwidth;
    }

    const double ld_left = ld_width / 2 - static_cast<double>(id_minwidth) / 2;
    const double ld_top =
        ld_height - ((static_cast<double>(id_panelbottom) - id_refy) + id_bottommargin);

    if (ib_fullscreen) {
        // Reports of the full-screen size may come after EnterFullScreen has
        // returned; the canvas keeps covering the whole window through them.
        place(pb_main, 0, 0, ld_width, ld_height);
    } else {
        place(pb_main, gd_canvasleft, 0, ld_width - gd_canvasroom, ld_top - id_gap);
    }
    for (int li_i = 0; li_i < 15; ++li_i) {
        placeat(uf_panelcontrol(li_i), ld_left + ia_panel[li_i][0], ld_top + ia_panel[li_i][1]);
    }
}

void w_main::resizeEvent(QResizeEvent* ao_event) {
    QMainWindow::resizeEvent(ao_event);
    LayoutWindow();
}

void w_main::changeEvent(QEvent* ao_event) {
    QMainWindow::changeEvent(ao_event);
    if (ao_event->type() == QEvent::WindowStateChange) {
        LayoutWindow();
    }
}

void w_main::m_fullscreen_Click() { EnterFullScreen(); }

void w_main::EnterFullScreen() {
    if (ib_fullscreen) {
        return;
    }
    ib_fullscreen = true;

    id_savedleft = static_cast<float>(uf_left(pb_main));
    id_savedtop = static_cast<float>(uf_top(pb_main));
    id_savedwidth = static_cast<float>(uf_width(pb_main));
    ii_savedheight = static_cast<std::int32_t>(uf_round(uf_height(pb_main)));
    ib_savedmaximized = isMaximized();
    io_savedgeometry = ib_savedmaximized ? normalGeometry() : geometry();

    for (int li_i = 0; li_i < 15; ++li_i) {
        uf_panelcontrol(li_i)->hide();
    }
    for (QMenu* lo_menu : {m_file, m_edit, m_world, m_view, m_help}) {
        lo_menu->menuAction()->setVisible(false);
    }
    menuBar()->hide();
    hidebars();

    setWindowTitle(QString());
    // Full-screen state: no caption, no border, the whole screen. Where no
    // window manager carries out the request (a bare X server), the window
    // takes the screen's rectangle itself; where one does, that is the
    // rectangle it gives anyway.
    showFullScreen();
    if (const QScreen* lo_screen = screen()) {
        setGeometry(lo_screen->geometry());
    }
    place(pb_main, 0, 0, uf_outerwidth(), uf_outerheight());
    // Esc and double-clicks on the canvas are the way back; the canvas says
    // so for a few seconds.
    pb_main->setFocus(Qt::OtherFocusReason);
    pb_main->showoverlay(QStringLiteral("Press Esc or double-click to leave full screen"),
                         ii_fullscreenhintms);
}

void w_main::LeaveFullScreen() {
    if (!ib_fullscreen) {
        return;
    }
    ib_fullscreen = false;
    pb_main->hideoverlay();

    // Each slider raises ValueChanged as it is shown again, so the settings
    // are read back from the sliders.
    for (QMenu* lo_menu : {m_file, m_edit, m_world, m_view, m_help}) {
        lo_menu->menuAction()->setVisible(true);
    }
    menuBar()->show();
    showbars();
    for (int li_i = 0; li_i < 15; ++li_i) {
        uf_panelcontrol(li_i)->show();
    }

    showNormal();
    setGeometry(io_savedgeometry);
    if (ib_savedmaximized) {
        showMaximized();
    }
    place(pb_main, id_savedleft, id_savedtop, id_savedwidth, ii_savedheight);
    setWindowTitle(QStringLiteral("Flumo!"));
}

} // namespace flumo
