// Construction of the main window, its controls and menus; the World
// settings, InitWorld and ClearWorld; the slider handlers, the World-menu
// toggles, the window-state commands and the enabled states of the panel.

#include "mainwindow/w_main.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include <initializer_list>
#include <map>
#include <string>

#include "controls/uc_scroll.h"
#include "dialogs/dialoglayout.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmHelp.h"
#include "platform/numformat.h"
#include "platform/qt/uo_ask.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_recovery.h"

namespace flumo {

namespace {

// The designed client area, twips.
constexpr double gd_clientwidth = 10110;
constexpr double gd_clientheight = 6255;

// Point size of the panel's texts; the value labels show it in bold.
constexpr double gd_panelpoints = 8.25;

// The captions were laid out for a narrow bitmap font; the desktop's font is
// usually wider. When a caption would not fit its label at the panel's size,
// the four captions share the largest quarter point size down to 6 pt at
// which all of them fit, so none is cut off and the designed arrangement
// stays.
void fitcaptions(std::initializer_list<QLabel*> ao_labels) {
    QFont lo_font = (*ao_labels.begin())->font();
    const auto lf_fits = [&lo_font, &ao_labels] {
        const QFontMetricsF lo_metrics(lo_font);
        for (const QLabel* lo_label : ao_labels) {
            if (lo_metrics.horizontalAdvance(lo_label->text()) > lo_label->width() - 1) {
                return false;
            }
        }
        return true;
    };
    while (lo_font.pointSizeF() > 6.0 && !lf_fits()) {
        lo_font.setPointSizeF(lo_font.pointSizeF() - 0.25);
    }
    for (QLabel* lo_label : ao_labels) {
        lo_label->setFont(lo_font);
    }
}

QString uf_caption(double ad_value) {
    return QString::fromStdString(uf_format(ad_value, "#0.00"));
}

} // namespace

w_main::w_main(QWidget* apb_parent)
    : QMainWindow(apb_parent, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    setWindowTitle(QStringLiteral("Flumo!"));
    setWindowIcon(QIcon(QStringLiteral(":/flumo.svg")));

    io_springs = std::make_unique<springs>();
    io_masses = std::make_unique<masses>();

    createcontrols();
    createmenus();
    // Example Worlds and the empty canvas's hint (w_main_examples.cpp).
    addexamples();

    // The World keeps the gravity check mark beside the gravity sign, as the
    // file stores both; the mark is the one place it is set.
    io_world.ib_gravityactsdown = m_gravityactsdown->isChecked();
    connect(m_gravityactsdown, &QAction::toggled, this,
            [this](bool ab_checked) { io_world.ib_gravityactsdown = ab_checked; });
    // Undo and redo, Remove Spring, Reset and Step (w_main_history.cpp).
    createhistory();
    // Selections of many, the clipboard, the grid (w_main_editing.cpp).
    createediting();
    // Toolbar, status bar, graphs and trails (w_main_toolbar.cpp).
    createphysicsview();
    // World > Evolve Muscles (w_main_evolve.cpp).
    createevolve();
    // Zoom and the World's size (w_main_view.cpp).
    createview();

    // Designed client area below the menu bar (and the bars around it),
    // centred on the screen.
    resizeclient(uf_pixelsx(gd_clientwidth), uf_pixelsy(gd_clientheight));
    const int li_width = width();
    const int li_height = height();
    if (const QScreen* lo_screen = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect lo_area = lo_screen->availableGeometry();
        move(lo_area.x() + (lo_area.width() - li_width) / 2,
             lo_area.y() + (lo_area.height() - li_height) / 2);
    }

    // The window's Load.
    InitWorld();

    // Open Recent, Ctrl+Q, F11, drag and drop.
    createdesktop();
}

w_main::~w_main() {
    // A run that ends normally leaves no recovery behind, unless the World
    // goes without anyone having been asked about it (closing empties it).
    autosavenow();
    // io_canvas is destroyed before the child widgets and after the
    // collections' owners below; take the canvas widget away first, then the
    // World, whose masses and springs take their pictures off io_canvas.
    delete pb_main;
    pb_main = nullptr;
    io_canvas.setonchange({});
    io_springs.reset();
    io_masses.reset();
}

void w_main::createcontrols() {
    auto* lo_client = new QWidget(this);
    setCentralWidget(lo_client);

    QFont lo_font = QApplication::font();
    lo_font.setPointSizeF(gd_panelpoints);
    lo_client->setFont(lo_font);
    QFont lo_bold = lo_font;
    lo_bold.setBold(true);

    pb_main = new uo_canvaswidget(lo_client);
    pb_main->setObjectName(QStringLiteral("pb_main"));
    pb_main->setcanvas(&io_canvas);
    place(pb_main, 120, 0, 9855, 4575);
    connect(pb_main, &uo_canvaswidget::MouseDown, this, &w_main::pb_main_MouseDown);
    connect(pb_main, &uo_canvaswidget::MouseMove, this, &w_main::pb_main_MouseMove);
    connect(pb_main, &uo_canvaswidget::MouseUp, this, &w_main::pb_main_MouseUp);
    connect(pb_main, &uo_canvaswidget::DblClick, this, &w_main::pb_main_DblClick);
    connect(pb_main, &uo_canvaswidget::KeyPress, this, &w_main::pb_main_KeyPress);

    const auto lf_label = [&](const char* as_name, const QString& as_text, Qt::Alignment ae_align,
                              const QFont& ao_font, double ad_left, double ad_top, double ad_width,
                              double ad_height) {
        auto* lo_label = new QLabel(as_text, lo_client);
        lo_label->setObjectName(QString::fromLatin1(as_name));
        lo_label->setAlignment(ae_align | Qt::AlignVCenter);
        lo_label->setFont(ao_font);
        place(lo_label, ad_left, ad_top, ad_width, ad_height);
        return lo_label;
    };
    Label1 = lf_label("Label1", QStringLiteral("Gravity (G)"), Qt::AlignRight, lo_font, 240, 4800, 855, 255);
    Label2 = lf_label("Label2", QStringLiteral("Drag"), Qt::AlignRight, lo_font, 240, 5040, 855, 255);
    Label3 = lf_label("Label3", QStringLiteral("Spring K"), Qt::AlignRight, lo_font, 240, 5280, 855, 255);
    Label4 = lf_label("Label4", QStringLiteral("Muscle Drive"), Qt::AlignLeft, lo_font, 8400, 4680, 975, 255);
    fitcaptions({Label1, Label2, Label3, Label4});

    // Each slider is built from its stored design (where a value and a
    // position are both stored, the position decides); InitWorld then sets
    // the World's own values.
    const auto lf_scroll = [&](const char* as_name, double ad_orientation, double ad_max,
                               double ad_scalemode, double ad_value, double ad_position,
                               double ad_left, double ad_top, double ad_width, double ad_height,
                               void (w_main::*af_handler)()) {
        auto* lo_scroll = new uc_scroll(lo_client);
        lo_scroll->setObjectName(QString::fromLatin1(as_name));
        lo_scroll->ReadProperties({{"orientation", ad_orientation},
                                   {"min", 0},
                                   {"max", ad_max},
                                   {"scalemode", ad_scalemode},
                                   {"value", ad_value},
                                   {"position", ad_position}});
        place(lo_scroll, ad_left, ad_top, ad_width, ad_height);
        connect(lo_scroll, &uc_scroll::ValueChanged, this, af_handler);
        return lo_scroll;
    };
    scroll_gravity = lf_scroll("scroll_gravity", 1, 4000, 1, 1000, 2000, 1200, 4800, 5415, 255,
                               &w_main::scroll_gravity_ValueChanged);
    scroll_drag = lf_scroll("scroll_drag", 1, 1000, 1, 10, 100, 1200, 5040, 5415, 255,
                            &w_main::scroll_drag_ValueChanged);
    scroll_k = lf_scroll("scroll_k", 1, 500, 1, 20, 100, 1200, 5280, 5415, 255, &w_main::scroll_k_ValueChanged);
    scroll_amp = lf_scroll("scroll_amp", 0, 1000, 0, 250, 250, 7800, 4680, 495, 975,
                           &w_main::scroll_amp_ValueChanged);

    label_gravity = lf_label("label_gravity", QString(), Qt::AlignLeft, lo_bold, 6720, 4800, 615, 255);
    Label_drag = lf_label("Label_drag", QString(), Qt::AlignLeft, lo_bold, 6720, 5040, 615, 255);
    Label_k = lf_label("Label_k", QString(), Qt::AlignLeft, lo_bold, 6720, 5280, 615, 255);
    Label_amp = lf_label("Label_amp", QString(), Qt::AlignLeft, lo_bold, 8400, 5400, 975, 255);

    const auto lf_button = [&](const char* as_name, const QString& as_text, double ad_left,
                               double ad_top, double ad_width, double ad_height,
                               void (w_main::*af_handler)()) {
        auto* lo_button = new QPushButton(as_text, lo_client);
        lo_button->setObjectName(QString::fromLatin1(as_name));
        lo_button->setAutoDefault(false);
        place(lo_button, ad_left, ad_top, ad_width, ad_height);
        connect(lo_button, &QPushButton::clicked, this, af_handler);
        return lo_button;
    };
    cb_animate = lf_button("cb_animate", QStringLiteral("P&lay"), 3000, 5760, 735, 375,
                           &w_main::cb_animate_Click);
    cb_cancel = lf_button("cb_cancel", QStringLiteral("&Pause"), 4080, 5760, 735, 375,
                          &w_main::cb_cancel_Click);
    cb_close = lf_button("cb_close", QStringLiteral("Close"), 7680, 5760, 780, 390,
                         &w_main::cb_close_Click);
    cb_animate->setEnabled(false);
    cb_cancel->setEnabled(false);

    // Esc is the window's cancel key: it presses "&Pause" while that button
    // is enabled and shown. Otherwise the key is left to the focused control
    // (the canvas leaves full screen on it).
    io_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    io_escape->setContext(Qt::WindowShortcut);
    connect(io_escape, &QShortcut::activated, this, [this] { uf_pressescape(); });
    cb_cancel->installEventFilter(this);
    updateescape();
}

void w_main::createmenus() {
    const auto lf_item = [this](QMenu* ao_menu, const char* as_name, const QString& as_text,
                                void (w_main::*af_handler)()) {
        QAction* lo_item = ao_menu->addAction(as_text);
        lo_item->setObjectName(QString::fromLatin1(as_name));
        connect(lo_item, &QAction::triggered, this, af_handler);
        return lo_item;
    };

    m_file = menuBar()->addMenu(QStringLiteral("&File"));
    m_file->setObjectName(QStringLiteral("m_file"));
    m_new = lf_item(m_file, "m_new", QStringLiteral("&New"), &w_main::m_new_Click);
    m_new->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    m_file->addSeparator()->setObjectName(QStringLiteral("m_dash0"));
    m_load = lf_item(m_file, "m_load", QStringLiteral("&Load..."), &w_main::m_load_Click);
    m_load->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_save = lf_item(m_file, "m_save", QStringLiteral("&Save..."), &w_main::m_save_Click);
    m_save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_save->setEnabled(false);
    // Pictures of the World (w_main_export.cpp).
    m_exportpicture = lf_item(m_file, "m_exportpicture", QStringLiteral("&Export Picture..."),
                              &w_main::m_exportpicture_Click);
    m_recordanimation = lf_item(m_file, "m_recordanimation", QStringLiteral("Recor&d Animation..."),
                                &w_main::m_recordanimation_Click);
    m_file->addSeparator()->setObjectName(QStringLiteral("m_dash1"));
    m_play = lf_item(m_file, "m_play", QStringLiteral("&Play"), &w_main::m_play_Click);
    m_play->setEnabled(false);
    m_pause = m_file->addAction(QStringLiteral("P&ause"));
    m_pause->setObjectName(QStringLiteral("m_pause"));
    m_pause->setEnabled(false);
    m_file->addSeparator()->setObjectName(QStringLiteral("m_dash2"));
    m_exit = m_file->addAction(QStringLiteral("E&xit"));
    m_exit->setObjectName(QStringLiteral("m_exit"));
    m_exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Exit's stop request is for a run it finds; when the user backs out of
    // the save question and nothing runs, it must not cut the next Play
    // short.
    connect(m_exit, &QAction::triggered, this, [this] {
        m_exit_Click();
        if (isVisible() && !ib_running) {
            ib_stop = false;
        }
    });

    m_world = menuBar()->addMenu(QStringLiteral("&World"));
    m_world->setObjectName(QStringLiteral("m_world"));
    // The item is there only outside full screen, where it enters it; its
    // key F11 also leaves it.
    m_fullscreen = lf_item(m_world, "m_fullscreen", QStringLiteral("&Full Screen"),
                           &w_main::togglefullscreen);
    m_fullscreen->setShortcut(QKeySequence(Qt::Key_F11));
    m_world->addSeparator()->setObjectName(QStringLiteral("dash5"));
    m_maximize = lf_item(m_world, "m_maximize", QStringLiteral("Ma&ximize"), &w_main::m_maximize_Click);
    m_normal = lf_item(m_world, "m_normal", QStringLiteral("&Normal"), &w_main::m_normal_Click);
    m_minimize = lf_item(m_world, "m_minimize", QStringLiteral("Minimi&ze"), &w_main::m_minimize_Click);
    m_world->addSeparator()->setObjectName(QStringLiteral("dash6"));
    // The two toggles invert their own mark (a test may call them directly).
    // A checkable item has already inverted it when triggered arrives, so
    // the menu's route puts it back first.
    const auto lf_toggle = [this](const char* as_name, const QString& as_text,
                                  void (w_main::*af_handler)()) {
        QAction* lo_item = m_world->addAction(as_text);
        lo_item->setObjectName(QString::fromLatin1(as_name));
        lo_item->setCheckable(true);
        lo_item->setChecked(true);
        connect(lo_item, &QAction::triggered, this, [this, lo_item, af_handler] {
            lo_item->setChecked(!lo_item->isChecked());
            (this->*af_handler)();
        });
        return lo_item;
    };
    m_gravityactsdown = lf_toggle("m_gravityactsdown", QStringLiteral("&Gravity acts down"),
                                  &w_main::m_gravityactsdown_Click);
    m_autoreverse = lf_toggle("m_autoreverse", QStringLiteral("&AutoReverse"),
                              &w_main::m_autoreverse_Click);
    addspeedmenu(m_world);

    // What the window shows besides the World itself; each view feature adds
    // its items from its own file.
    m_view = menuBar()->addMenu(QStringLiteral("&View"));
    m_view->setObjectName(QStringLiteral("m_view"));

    // The canvas's pop-up menu: a menu of the window that is never on the
    // menu bar.
    m_action = new QMenu(QStringLiteral("Action"), this);
    m_action->setObjectName(QStringLiteral("m_action"));
    m_addmass = lf_item(m_action, "m_addmass", QStringLiteral("Add &Mass"), &w_main::m_addmass_Click);
    m_addfixedmass = lf_item(m_action, "m_addfixedmass", QStringLiteral("Add &Fixed Mass"),
                             &w_main::m_addfixedmass_Click);
    m_removemass = lf_item(m_action, "m_removemass", QStringLiteral("&Remove Mass"),
                           &w_main::m_removemass_Click);
    m_action->addSeparator()->setObjectName(QStringLiteral("m_dash3"));
    m_addspring = lf_item(m_action, "m_addspring", QStringLiteral("Add &Spring"),
                          &w_main::m_addspring_Click);
    m_springproperties = lf_item(m_action, "m_springproperties",
                                 QStringLiteral("Spring &Properties..."),
                                 &w_main::m_springproperties_Click);

    m_help = menuBar()->addMenu(QStringLiteral("&Help"));
    m_help->setObjectName(QStringLiteral("m_help"));
    m_contents = lf_item(m_help, "m_contents", QStringLiteral("&Contents"), &w_main::m_contents_Click);
    m_contents->setShortcut(QKeySequence(Qt::Key_F1));
    m_about = lf_item(m_help, "m_about", QStringLiteral("&About Flumo..."), &w_main::m_about_Click);

    // These keys work in full screen too, where the menus are hidden: the
    // window itself carries their items as well.
    for (QAction* lo_item : {m_exit, m_fullscreen, m_contents}) {
        lo_item->setShortcutContext(Qt::WindowShortcut);
        addAction(lo_item);
    }
    // Shift+F10 and the Menu key (w_main_mouse.cpp).
    createpopupkey();
}

void w_main::InitWorld() {
    io_springs = std::make_unique<springs>();
    io_masses = std::make_unique<masses>();

    ib_stop = false;
    ib_dragging = false;
    ib_running = false;

    // Each Value raises ValueChanged, whose handler stores the setting from
    // the slider, writes the label and clears ib_saved; the label is written
    // once more here from the default itself.
    id_k = 0.2;
    scroll_k->Value(200);
    Label_k->setText(uf_caption(id_k));

    id_gravity = 1.0;
    ii_gravity = 1;
    scroll_gravity->Value(1000);
    label_gravity->setText(uf_caption(id_gravity));

    id_drag = 0.1;
    scroll_drag->Value(100);
    Label_drag->setText(uf_caption(id_drag));

    id_amp = 0.25;
    scroll_amp->Value(250);
    Label_amp->setText(uf_caption(id_amp));

    ib_autoreverse = true;
    ii_direction = 1;
    m_gravityactsdown->setChecked(true);
    m_autoreverse->setChecked(true);

    RecordPanelLayout();
    // A new World's clock and distance start at zero.
    restartanalysis();
    // A new World's walls follow the window (w_main_view.cpp).
    io_world.ii_worldwidth = 0;
    io_world.ii_worldheight = 0;
    applyworldsize();
}

void w_main::ClearWorld(bool ab_unload) {
    // The walks may delete the element they stand on; copy the key first,
    // since the deletion destroys the object that holds it.
    for (const auto& lo_spring : io_springs->NewEnum()) {
        const std::string ls_name = lo_spring->Name();
        io_springs->Delete(ls_name);
    }
    io_springs.reset();
    for (const auto& lo_mass : io_masses->NewEnum()) {
        const std::string ls_name = lo_mass->Name();
        io_masses->Delete(ls_name);
    }
    io_masses.reset();

    is_seltype.clear();
    is_selname.clear();
    is_filename.clear();
    clearpicked();

    m_save->setEnabled(false);
    m_play->setEnabled(false);
    cb_animate->setEnabled(false);

    id_phase = 0;

    // The commands kept for undo refer to the World that is gone.
    clearhistory();

    if (ab_unload) {
        // Called from the window's own close handling: the window is closing
        // already. Empty collections stand in for the released ones, so that
        // nothing that still runs before the window goes finds none.
        io_springs = std::make_unique<springs>();
        io_masses = std::make_unique<masses>();
    } else {
        InitWorld();
    }
}

void w_main::scroll_gravity_ValueChanged() {
    id_gravity = scroll_gravity->Value() / 1000.0;
    label_gravity->setText(uf_caption(id_gravity));
    ib_saved = false;
}

void w_main::scroll_drag_ValueChanged() {
    id_drag = scroll_drag->Value() / 1000.0;
    Label_drag->setText(uf_caption(id_drag));
    ib_saved = false;
}

void w_main::scroll_k_ValueChanged() {
    id_k = scroll_k->Value() / 1000.0;
    Label_k->setText(uf_caption(id_k));
    // A spring with a K of its own ignores this (uf_setK keeps it).
    if (io_springs) {
        for (const auto& lo_spring : io_springs->NewEnum()) {
            lo_spring->uf_setK(id_k);
        }
    }
    ib_saved = false;
}

void w_main::scroll_amp_ValueChanged() {
    id_amp = scroll_amp->Value() / 1000.0;
    Label_amp->setText(uf_caption(id_amp));
    ib_saved = false;
}

void w_main::m_gravityactsdown_Click() {
    m_gravityactsdown->setChecked(!m_gravityactsdown->isChecked());
    ii_gravity = m_gravityactsdown->isChecked() ? 1 : -1;
    ib_saved = false;
}

void w_main::m_autoreverse_Click() {
    m_autoreverse->setChecked(!m_autoreverse->isChecked());
    ib_autoreverse = m_autoreverse->isChecked();
    ib_saved = false;
}

void w_main::m_maximize_Click() { setWindowState(Qt::WindowMaximized); }

void w_main::m_normal_Click() { setWindowState(Qt::WindowNoState); }

void w_main::m_minimize_Click() { setWindowState(Qt::WindowMinimized); }

void w_main::m_contents_Click() { showhelp(this); }

void w_main::m_about_Click() {
    frmAbout lo_about(this);
    uf_ask().uf_exec(&lo_about);
}

void w_main::cb_close_Click() { close(); }

void w_main::setworldhasmasses(bool ab_any) {
    if (ab_any && ib_running) {
        return;
    }
    m_save->setEnabled(ab_any);
    m_play->setEnabled(ab_any);
    cb_animate->setEnabled(ab_any);
}

void w_main::setloopcontrols(bool ab_running) {
    m_file->setEnabled(!ab_running);
    m_file->menuAction()->setEnabled(!ab_running);
    cb_animate->setEnabled(!ab_running);
    cb_close->setEnabled(!ab_running);
    cb_cancel->setEnabled(ab_running);
    // Masses added or removed during the run: Save and Play follow what
    // the World holds now.
    if (!ab_running && !ib_running) {
        setworldhasmasses(io_masses && io_masses->Count() > 0);
    }
    // The end of a run is a moment worth an autosave.
    if (!ab_running) {
        autosavenow();
    }
    // Undo, Redo, Reset and Step wait for the run to end.
    updatehistory();
}

bool w_main::uf_pressescape() {
    if (!cb_cancel->isEnabled() || !cb_cancel->isVisibleTo(this)) {
        return false;
    }
    cb_cancel->click();
    return true;
}

void w_main::keyPressEvent(QKeyEvent* ao_event) {
    if (ao_event->key() == Qt::Key_Escape && ao_event->modifiers() == Qt::NoModifier &&
        uf_pressescape()) {
        ao_event->accept();
        return;
    }
    QMainWindow::keyPressEvent(ao_event);
}

void w_main::updateescape() {
    io_escape->setEnabled(cb_cancel->isEnabled() && !cb_cancel->isHidden());
}

bool w_main::eventFilter(QObject* ao_watched, QEvent* ao_event) {
    if (ao_watched == cb_cancel) {
        switch (ao_event->type()) {
        case QEvent::EnabledChange:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            updateescape();
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(ao_watched, ao_event);
}

} // namespace flumo
