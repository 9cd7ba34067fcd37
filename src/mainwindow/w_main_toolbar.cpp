// The toolbar (Play, Pause, Step, Reset, the speed), the View menu's items
// for the bars, the graph dock and the trails, and how showing a bar keeps
// the canvas and the panel at their sizes.
//
// The toolbar adds no behaviour of its own: Play and Pause press the panel's
// buttons and follow their enabled states, Step and Reset trigger the World
// menu's items and follow theirs, and the speed choice sets the pacing the
// Speed menu sets.

#include "mainwindow/w_main.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <array>
#include <iterator>

#include "mainwindow/uo_graphdock.h"
#include "mainwindow/uo_trails.h"
#include "platform/qt/uo_canvaswidget.h"

namespace flumo {

namespace {

// Keeps an action's enabled state that of a widget.
class uo_enabledmirror : public QObject {
  public:
    uo_enabledmirror(QWidget* ao_source, QAction* ao_action)
        : QObject(ao_action), io_source(ao_source), io_action(ao_action) {
        ao_source->installEventFilter(this);
        io_action->setEnabled(ao_source->isEnabled());
    }
    bool eventFilter(QObject* ao_watched, QEvent* ao_event) override {
        if (ao_watched == io_source && ao_event->type() == QEvent::EnabledChange) {
            io_action->setEnabled(io_source->isEnabled());
        }
        return false;
    }

  private:
    QWidget* io_source;
    QAction* io_action;
};

// Lays the window out again whenever its client area changes size without
// the window doing so (a dock resized, or shown in a maximized window).
// The layout waits for the event loop: it may resize the window, which must
// not happen inside the window's own placing of its bars.
class uo_clientwatch : public QObject {
  public:
    explicit uo_clientwatch(w_main* ao_window)
        : QObject(ao_window), io_window(ao_window), io_client(ao_window->centralWidget()) {
        io_client->installEventFilter(this);
    }
    // Compares pointers only: events also come while the window is being
    // destroyed, when it may no longer be asked anything.
    bool eventFilter(QObject* ao_watched, QEvent* ao_event) override {
        if (ao_watched == io_client && ao_event->type() == QEvent::Resize && !ib_due) {
            ib_due = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    ib_due = false;
                    io_window->LayoutWindow();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

  private:
    w_main* io_window;
    QObject* io_client;
    bool ib_due = false;
};

QIcon uf_icon(const char* as_theme, QStyle::StandardPixmap ae_fallback, const QStyle* ao_style) {
    return QIcon::fromTheme(QString::fromLatin1(as_theme), ao_style->standardIcon(ae_fallback));
}

// The pacings, slowest first, as the toolbar offers them; the Speed menu's
// items in the same order.
constexpr std::array<const char*, 7> ga_paces{
    {"1/8", "1/5 (Slow)", "1/4", "1/2", "Normal", "4\u00d7 (Fast)", "Full speed"}};

} // namespace

void w_main::createphysicsview() {
    // Toolbar.
    tb_main = new QToolBar(QStringLiteral("Toolbar"), this);
    tb_main->setObjectName(QStringLiteral("tb_main"));
    tb_main->setMovable(false);
    tb_main->setFloatable(false);
    tb_main->setContextMenuPolicy(Qt::PreventContextMenu);
    tb_main->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addToolBar(Qt::TopToolBarArea, tb_main);
    const QStyle* lo_style = style();
    m_tbplay = tb_main->addAction(uf_icon("media-playback-start", QStyle::SP_MediaPlay, lo_style),
                                  QStringLiteral("Play"));
    m_tbpause = tb_main->addAction(uf_icon("media-playback-pause", QStyle::SP_MediaPause, lo_style),
                                   QStringLiteral("Pause"));
    m_tbstep =
        tb_main->addAction(uf_icon("media-skip-forward", QStyle::SP_MediaSkipForward, lo_style),
                           QStringLiteral("Step"));
    m_tbreset = tb_main->addAction(uf_icon("view-refresh", QStyle::SP_BrowserReload, lo_style),
                                   QStringLiteral("Reset"));
    m_tbplay->setObjectName(QStringLiteral("m_tbplay"));
    m_tbpause->setObjectName(QStringLiteral("m_tbpause"));
    m_tbstep->setObjectName(QStringLiteral("m_tbstep"));
    m_tbreset->setObjectName(QStringLiteral("m_tbreset"));
    m_tbplay->setToolTip(QStringLiteral("Play"));
    m_tbpause->setToolTip(QStringLiteral("Pause (Esc)"));
    m_tbstep->setToolTip(QStringLiteral("One step of a paused World (.)"));
    m_tbreset->setToolTip(QStringLiteral("Back to where the last Play began (Ctrl+R)"));
    new uo_enabledmirror(cb_animate, m_tbplay);
    new uo_enabledmirror(cb_cancel, m_tbpause);
    connect(m_tbplay, &QAction::triggered, cb_animate, &QPushButton::click);
    connect(m_tbpause, &QAction::triggered, cb_cancel, &QPushButton::click);
    const auto lf_follow = [this](QAction* ao_mine, QAction* ao_item) {
        ao_mine->setEnabled(ao_item->isEnabled());
        connect(ao_item, &QAction::changed, ao_mine,
                [ao_mine, ao_item] { ao_mine->setEnabled(ao_item->isEnabled()); });
        connect(ao_mine, &QAction::triggered, ao_item, &QAction::trigger);
    };
    lf_follow(m_tbstep, m_step);
    lf_follow(m_tbreset, m_reset);
    tb_main->addSeparator();
    auto* lo_speedlabel = new QLabel(QStringLiteral(" Speed: "), tb_main);
    tb_main->addWidget(lo_speedlabel);
    cbo_speed = new QComboBox(tb_main);
    cbo_speed->setObjectName(QStringLiteral("cbo_speed"));
    cbo_speed->setToolTip(QStringLiteral(
        "Simulated time per real time: slow motion, Normal (300 steps a second) and faster"));
    cbo_speed->setFocusPolicy(Qt::NoFocus);
    for (const char* ls_caption : ga_paces) {
        cbo_speed->addItem(QString::fromUtf8(ls_caption));
    }
    tb_main->addWidget(cbo_speed);
    // A choice here is the Speed menu's item of that pacing, chosen: the
    // same handlers run (the kept settings' among them).
    connect(cbo_speed, &QComboBox::activated, this, [this](int ai_index) {
        QAction* const la_items[] = {m_speedeighth, m_speedslow, m_speedquarter, m_speedhalf,
                                     m_speednormal, m_speedfast, m_speedfull};
        static_assert(std::size(la_items) == ga_paces.size());
        if (ai_index >= 0 && ai_index < static_cast<int>(ga_paces.size())) {
            la_items[ai_index]->trigger();
        }
    });
    showspeed();

    // Status bar (w_main_status.cpp), graph dock and trails.
    sb_main = statusBar();
    sb_main->setObjectName(QStringLiteral("sb_main"));
    sb_main->setContextMenuPolicy(Qt::PreventContextMenu);
    sb_main->setSizeGripEnabled(false);
    Label_time = new QLabel(sb_main);
    Label_rates = new QLabel(sb_main);
    Label_distance = new QLabel(sb_main);
    Label_time->setObjectName(QStringLiteral("Label_time"));
    Label_rates->setObjectName(QStringLiteral("Label_rates"));
    Label_distance->setObjectName(QStringLiteral("Label_distance"));
    sb_main->addWidget(Label_time);
    sb_main->addWidget(Label_rates, 1);
    sb_main->addPermanentWidget(Label_distance);
    io_statustimer = new QTimer(this);
    io_statustimer->setInterval(250);
    connect(io_statustimer, &QTimer::timeout, this, &w_main::updatestatus);
    io_statustimer->start();

    dk_graphs = new uo_graphdock(this);
    addDockWidget(Qt::BottomDockWidgetArea, dk_graphs);
    dk_graphs->hide();
    connect(dk_graphs->cb_exportcsv, &QPushButton::clicked, this, &w_main::m_exportcsv_Click);

    io_trails = std::make_shared<uo_trails>();
    pb_main->addlayer(uo_canvaswidget::ge_layer::above, [this](QPainter& ao_painter) {
        if (m_viewtrails && m_viewtrails->isChecked()) {
            io_trails->paint(ao_painter, *pb_main);
        }
    });

    // The View menu's items, apart from what other views put there first.
    if (!m_view->isEmpty()) {
        m_view->addSeparator();
    }
    const auto lf_check = [this](const char* as_name, const QString& as_text, bool ab_on) {
        QAction* lo_item = m_view->addAction(as_text);
        lo_item->setObjectName(QString::fromLatin1(as_name));
        lo_item->setCheckable(true);
        lo_item->setChecked(ab_on);
        return lo_item;
    };
    m_viewtoolbar = lf_check("m_viewtoolbar", QStringLiteral("&Toolbar"), true);
    m_viewstatus = lf_check("m_viewstatus", QStringLiteral("Status &Bar"), true);
    m_viewgraphs = lf_check("m_viewgraphs", QStringLiteral("&Graphs"), false);
    m_viewtrails = lf_check("m_viewtrails", QStringLiteral("T&rails"), false);
    connect(m_viewtoolbar, &QAction::toggled, this,
            [this](bool ab_on) { showbar(tb_main, ab_on); });
    connect(m_viewstatus, &QAction::toggled, this, [this](bool ab_on) { showbar(sb_main, ab_on); });
    connect(m_viewgraphs, &QAction::toggled, this, [this](bool ab_on) {
        if (ab_on) {
            // The graphs start from the World as it stands.
            dk_graphs->add(uf_samplenow());
            ii_samplepaints = pb_main->uf_paints();
        }
        showbar(dk_graphs, ab_on);
        if (ab_on) {
            dk_graphs->refresh();
        }
    });
    connect(m_viewtrails, &QAction::toggled, this, [this](bool ab_on) {
        io_trails->clear();
        if (ab_on) {
            io_trails->add(*io_masses, io_analysis.uf_steps());
        }
        pb_main->update();
    });

    // Reset puts the World back where the last Play began: time zero again
    // (the World menu's own handler, connected before, has run).
    connect(m_reset, &QAction::triggered, this, [this] {
        if (!ib_running) {
            restartanalysis();
        }
    });
    new uo_clientwatch(this);
    updatestatus();
}

QSize w_main::uf_barsize() const {
    // From the bars themselves, not from the client area: inside a resize
    // the window's layout may not have placed the client area yet, while
    // a bar keeps its height (its width, docked at a side) whatever the
    // window's size. A bar not yet laid out counts with its size hint.
    const auto lf_size = [](const QWidget* ao_bar) {
        return ao_bar->isVisible() ? ao_bar->size() : ao_bar->sizeHint();
    };
    QSize lo_bars(0, 0);
    for (const QWidget* lo_bar :
         {static_cast<const QWidget*>(tb_main), static_cast<const QWidget*>(sb_main)}) {
        if (lo_bar && !lo_bar->isHidden()) {
            lo_bars.rheight() += lf_size(lo_bar).height();
        }
    }
    if (dk_graphs && !dk_graphs->isHidden() && !dk_graphs->isFloating()) {
        // A docked dock is parted from the client area by a separator.
        const int li_separator =
            style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
        const Qt::DockWidgetArea le_area = dockWidgetArea(dk_graphs);
        if (le_area == Qt::LeftDockWidgetArea || le_area == Qt::RightDockWidgetArea) {
            lo_bars.rwidth() += lf_size(dk_graphs).width() + li_separator;
        } else {
            lo_bars.rheight() += lf_size(dk_graphs).height() + li_separator;
        }
    }
    return lo_bars;
}

void w_main::resizeclient(int ai_width, int ai_height) {
    const int li_menubar = menuBar()->isHidden() ? 0 : menuBar()->sizeHint().height();
    const QSize lo_bars = uf_barsize();
    resize(ai_width + lo_bars.width(), ai_height + li_menubar + lo_bars.height());
}

void w_main::showbar(QWidget* ao_bar, bool ab_show) {
    if (!ao_bar || ao_bar->isHidden() != ab_show) {
        return;
    }
    // A window in its normal state keeps its client area: it grows or
    // shrinks by what the bar takes.
    const bool lb_keep = !ib_fullscreen && !isMaximized() && !isMinimized() && !isFullScreen();
    const QSize lo_before = uf_barsize();
    ao_bar->setVisible(ab_show);
    if (layout()) {
        layout()->activate();
    }
    const QSize lo_target = size() + (uf_barsize() - lo_before);
    // The smallest window grows and shrinks with the bars too, first, so
    // that it lets the window shrink.
    if (ib_layoutrecorded) {
        applyminimumsize();
    }
    if (lb_keep) {
        resize(lo_target);
    }
    LayoutWindow();
}

void w_main::hidebars() {
    io_hiddenbars.clear();
    for (QWidget* lo_bar : {static_cast<QWidget*>(tb_main), static_cast<QWidget*>(sb_main),
                            static_cast<QWidget*>(dk_graphs)}) {
        const bool lb_floating = lo_bar == dk_graphs && dk_graphs->isFloating();
        if (lo_bar && !lo_bar->isHidden() && !lb_floating) {
            lo_bar->hide();
            io_hiddenbars.push_back(lo_bar);
        }
    }
}

void w_main::showbars() {
    for (QWidget* lo_bar : io_hiddenbars) {
        lo_bar->show();
    }
    io_hiddenbars.clear();
}

} // namespace flumo
