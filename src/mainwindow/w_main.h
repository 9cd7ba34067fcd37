#pragma once
// The program's one top-level window and the owner of the World: the two
// keyed collections, the World settings, the selection, the settings panel
// below the canvas, the menus and the canvas's pop-up menu.
//
// The class is split by aspect over several files:
//   w_main.cpp            construction, controls, menus, InitWorld, ClearWorld,
//                         slider handlers, World-menu toggles, window states
//   w_main_layout.cpp     panel layout record, Resize layout, full screen
//   w_main_mouse.cpp      mouse editing on the canvas, SelectAt
//   w_main_edit.cpp       AddMass, RemoveMass, AddSpring, pop-up commands
//   w_main_animate.cpp    the simulation loop
//   w_main_file.cpp       Load and Save commands, World file reader and writer
//   w_main_lifecycle.cpp  New, Exit, closing the window
//   w_main_examples.cpp   File > Examples, the canvas's empty hint
//   w_main_desktop.cpp    opening by name, Open Recent, drops, kept settings
//   w_main_history.cpp    the Edit menu (undo, redo), Remove Spring, Reset, Step
//   w_main_gestures.cpp   rubber-band springs, selections of many, moving them
//   w_main_editing.cpp    cut, copy, paste, duplicate, mirror, make muscles, set phase
//   w_main_editview.cpp   View: the grid, Show Muscles
//   w_main_toolbar.cpp    the toolbar, slow motion's menu items, showing the bars
//   w_main_status.cpp     the status bar: simulated time, rates, distance
//   w_main_graphs.cpp     samples for the graph dock and the trails, Export CSV
//
// and so is its declaration, where an aspect's share is long: the class
// body includes w_main_recovery.inc, w_main_building.inc,
// w_main_physicsview.inc and w_main_view.inc in place, each one aspect's
// fields and functions as they stood here.
//
// Everything is public: the program's classes and its tests read each
// other's fields directly. Positions and sizes are twips unless a name says
// otherwise.

#include <QList>
#include <QMainWindow>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QUndoStack>

#include <cstdint>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "model/masses.h"
#include "model/springs.h"
#include "editing/uo_grid.h"
#include "editing/uo_multiselection.h"
#include "mainwindow/uo_worldstate.h"
#include "analysis/uo_quantities.h"
#include "platform/uo_canvas.h"
#include "world/uo_world.h"

class QAction;
class QCloseEvent;
class QComboBox;
class QDockWidget;
class QStatusBar;
class QToolBar;
class QDragEnterEvent;
class QDropEvent;
class QEvent;
class QIODevice;
class QKeyEvent;
class QLabel;
class QMenu;
class QMimeData;
class QPainter;
class QPushButton;
class QResizeEvent;
class QShortcut;
class QTimer;
class QUndoCommand;
class QWidget;

namespace flumo {

class uc_scroll;
class uo_canvaswidget;
class uo_recovery;
class uo_pacer;
struct uo_fragment;
struct uo_shape;
class uo_graphdock;
class uo_trails;
struct uo_trialbase;
class w_evolveprogress;

class w_main : public QMainWindow {
    Q_OBJECT

public:
    explicit w_main(QWidget* apb_parent = nullptr);
    ~w_main() override;

    // ---- the World ----------------------------------------------------------
    // The window shows and edits this one World; the names below are the
    // World's own fields under the window's names.
    uo_world io_world;

    // Always valid collections: ClearWorld releases them and InitWorld (or,
    // when the window unloads, ClearWorld itself) puts fresh empty ones back.
    std::unique_ptr<springs>& io_springs = io_world.io_springs;
    std::unique_ptr<masses>& io_masses = io_world.io_masses;

    // World settings. id_gravity, id_drag, id_k and id_amp are the slider
    // values / 1000 as shown on the panel and stored in the file.
    double& id_gravity = io_world.id_gravity;         // 0 to 4
    std::int16_t& ii_gravity = io_world.ii_gravity;   // 1 gravity acts down, -1 up; read by every step
    double& id_drag = io_world.id_drag;               // 0 to 1
    double& id_k = io_world.id_k;                     // 0 to 0.5; the K every new spring gets
    double& id_amp = io_world.id_amp;                 // muscle drive, 0 to 1
    double& id_phase = io_world.id_phase;             // radians, 0 to 6.2831854
    std::int16_t& ii_direction = io_world.ii_direction; // +1 or -1: the way the phase advances
    bool& ib_autoreverse = io_world.ib_autoreverse;
    std::int16_t& ii_lastwall = io_world.ii_lastwall; // wall code of the last reversal; not reset by InitWorld

    // Loop and editing state.
    bool ib_stop = false;             // asks the loop to stop after its current step
    bool ib_running = false;          // the loop runs
    bool ib_dragging = false;         // a mass is held at the pointer
    bool ib_saved = false;            // World unchanged since it was last written
    std::string is_filename;          // path of the World last opened; empty for none

    // Selection: the kind ("mass", "spring" or empty) and key of what is
    // selected, the mass remembered at the last right-button release, and
    // the pointer's last position on the canvas.
    std::string is_seltype;
    std::string is_selname;
    std::string is_selname2;
    double id_mousex = 0;
    double id_mousey = 0;

    // ---- the canvas and the panel -------------------------------------------
    uo_canvas& io_canvas = io_world.io_canvas; // what pb_main shows; masses and springs draw on it
    uo_canvaswidget* pb_main = nullptr;

    QLabel* Label1 = nullptr;         // "Gravity (G)"
    QLabel* Label2 = nullptr;         // "Drag"
    QLabel* Label3 = nullptr;         // "Spring K"
    QLabel* Label4 = nullptr;         // "Muscle Drive"
    uc_scroll* scroll_gravity = nullptr;
    uc_scroll* scroll_drag = nullptr;
    uc_scroll* scroll_k = nullptr;
    uc_scroll* scroll_amp = nullptr;
    QLabel* label_gravity = nullptr;  // value labels, "#0.00"
    QLabel* Label_drag = nullptr;
    QLabel* Label_k = nullptr;
    QLabel* Label_amp = nullptr;
    QPushButton* cb_animate = nullptr; // "P&lay"
    QPushButton* cb_cancel = nullptr;  // "&Pause"; Esc presses it while enabled and shown
    QPushButton* cb_close = nullptr;   // "Close"

    // ---- menus ---------------------------------------------------------------
    QMenu* m_file = nullptr;
    QAction* m_new = nullptr;
    QAction* m_load = nullptr;
    QAction* m_save = nullptr;
    QAction* m_play = nullptr;
    QAction* m_pause = nullptr;        // never enabled
    QAction* m_exit = nullptr;
    QMenu* m_world = nullptr;
    QAction* m_fullscreen = nullptr;
    QAction* m_maximize = nullptr;
    QAction* m_normal = nullptr;
    QAction* m_minimize = nullptr;
    QAction* m_gravityactsdown = nullptr; // checkable
    QAction* m_autoreverse = nullptr;     // checkable
    QMenu* m_action = nullptr;         // the canvas's pop-up menu; never on the menu bar
    QAction* m_addmass = nullptr;
    QAction* m_addfixedmass = nullptr;
    QAction* m_removemass = nullptr;
    QAction* m_addspring = nullptr;
    QAction* m_springproperties = nullptr;
    QMenu* m_view = nullptr;           // "&View", between World and Help
    QMenu* m_help = nullptr;
    QAction* m_contents = nullptr;
    QAction* m_about = nullptr;

    // ---- World settings and window commands (w_main.cpp) ----------------------
    // A fresh empty World with default settings; records the panel layout.
    void InitWorld();
    // Deletes every spring, then every mass (their pictures leave the
    // canvas), clears the selection and file name, disables Save and Play,
    // zeroes the phase; then InitWorld unless ab_unload (the window is
    // closing already).
    void ClearWorld(bool ab_unload);

    void scroll_gravity_ValueChanged();
    void scroll_drag_ValueChanged();
    void scroll_k_ValueChanged();      // also pushes id_k into every spring
    void scroll_amp_ValueChanged();

    void m_gravityactsdown_Click();
    void m_autoreverse_Click();
    void m_maximize_Click();
    void m_normal_Click();
    void m_minimize_Click();
    void m_contents_Click();           // the help; its key is F1
    void m_about_Click();
    void cb_close_Click();             // asks the window to close; closeEvent decides

    // Enabled states. The World gained its first mass (ab_any true: Save,
    // Play and "P&lay" on, unless the loop runs) or lost its last one
    // (ab_any false: the three off).
    void setworldhasmasses(bool ab_any);
    // The loop starts (File menu, "P&lay" and "Close" off, "&Pause" on) or
    // has stopped (the reverse).
    void setloopcontrols(bool ab_running);

    // ---- layout and full screen (w_main_layout.cpp) ---------------------------
    // Panel layout record, twips; measured from the controls by RecordPanelLayout.
    float id_refx = 0, id_refy = 0;   // Label1's left and top
    float ia_panel[15][2] = {};       // each panel control's (left, top) minus the reference
    float id_panelright = 0;          // Label4's right edge
    float id_panelbottom = 0;         // cb_close's bottom edge
    float id_gap = 0;                 // between the canvas's bottom and Label1's top
    float id_bottommargin = 0;        // outer height minus id_panelbottom
    float id_minheight = 0;           // smallest outer height
    float id_minwidth = 0;            // smallest outer width = the panel's width
    bool ib_layoutrecorded = false;   // Resize leaves the designed positions until then

    // Full screen: the canvas rectangle recorded on entering it, and the
    // window's own state and normal rectangle (pixels) to return to.
    bool ib_fullscreen = false;
    float id_savedleft = 0, id_savedtop = 0, id_savedwidth = 0;
    std::int32_t ii_savedheight = 0;  // whole twips; 32 bits so any screen fits
    bool ib_savedmaximized = false;
    QRect io_savedgeometry;

    void RecordPanelLayout();
    // The Resize layout: keeps the minimum size, centres the panel, gives the
    // canvas the rest.
    void LayoutWindow();
    void EnterFullScreen();            // World > "&Full Screen"
    // Back from full screen to the normal window and the canvas rectangle it
    // had. pb_main_DblClick and pb_main_KeyPress (27) call it when
    // ib_fullscreen is true.
    void LeaveFullScreen();
    void m_fullscreen_Click();         // EnterFullScreen

    // The panel's 15 controls in the order of ia_panel.
    QWidget* uf_panelcontrol(int ai_index) const;

    // The window's outer size, twips: its own size with the menu bar (the
    // toolbar, the status bar and docked docks left out: the window grows by
    // them), plus across the two side borders of a sizable window (none in
    // full screen).
    // The window manager's caption and frame are left out because Qt learns
    // them only once the window is shown, and the layout must measure the
    // same way at load as at every later resize.
    double uf_outerwidth() const;
    double uf_outerheight() const;
    void setouterwidth(double ad_width);
    void setouterheight(double ad_height);

    // A child control's rectangle in the client area, twips (pixels times
    // twips per pixel), and placing it from twips (rounded to pixels).
    static double uf_left(const QWidget* ao_control);
    static double uf_top(const QWidget* ao_control);
    static double uf_width(const QWidget* ao_control);
    static double uf_height(const QWidget* ao_control);
    static void place(QWidget* ao_control, double ad_left, double ad_top, double ad_width,
                      double ad_height);
    static void placeat(QWidget* ao_control, double ad_left, double ad_top);

    // ---- mouse editing, editing commands, the simulation loop --------------
    // (w_main_mouse.cpp, w_main_edit.cpp, w_main_animate.cpp)
    void pb_main_MouseDown(int ai_button, int ai_shift, double ad_x, double ad_y);
    void pb_main_MouseMove(int ai_button, int ai_shift, double ad_x, double ad_y);
    void pb_main_MouseUp(int ai_button, int ai_shift, double ad_x, double ad_y);
    void pb_main_DblClick();           // LeaveFullScreen when ib_fullscreen
    void pb_main_KeyPress(int ai_keyascii); // 27 and ib_fullscreen: LeaveFullScreen
    void m_addmass_Click();
    void m_addfixedmass_Click();
    void m_removemass_Click();
    void m_addspring_Click();
    void m_springproperties_Click();
    void cb_animate_Click();
    void m_play_Click();
    void cb_cancel_Click();
    // Called once by the constructor with the World menu after its last
    // item; adds the pacing submenu.
    void addspeedmenu(QMenu* ao_world);

    // Hit test at a canvas point (twips): masses first, in collection order,
    // then springs; the first hit becomes the selection and is drawn
    // highlighted, the old selection plain. Nothing hit: nothing selected.
    void SelectAt(float ad_x, float ad_y);
    // SelectAt's walk, over every mass but only the first ai_springs springs
    // (every spring when ai_springs is negative); gives the hit tests made.
    std::int64_t uf_selectwalk(float ad_x, float ad_y, std::int32_t ai_springs);
    // Draws the selected element plain again (if it still exists) and
    // selects nothing.
    void clearselection();

    // A new mass centred at (ad_x, ad_y), fixed or free, under as_name or
    // under a made key when as_name is empty; then selects at that point.
    // Gives null, changing nothing, when the key or its canvas name is taken.
    std::shared_ptr<uo_mass> AddMass(double ad_x, double ad_y, bool ab_fixed,
                                     const std::string& as_name);
    // Deletes every spring ending at the mass, then the mass. The selection
    // is the caller's business.
    void RemoveMass(const std::string& as_name);
    // A new relaxed spring between the two masses with the World's K, drawn.
    std::shared_ptr<uo_spring> AddSpring(std::shared_ptr<uo_mass> auo_mass1,
                                         std::shared_ptr<uo_mass> auo_mass2);
    // 1 with auo_spring set to the selected spring; -1 (auo_spring left as
    // it was) when no spring is selected.
    std::int16_t uf_GetSpring(std::shared_ptr<uo_spring>& auo_spring);

    // The simulation loop: steps, redraws and dispatches events until
    // ib_stop; every other handler runs between two steps.
    void Animate();
    // What a step reads from the panel: the sliders' values / 1000 and the
    // gravity sign, read once per step.
    uo_stepinputs uf_stepinputs() const;
    // One physics step of the World: phase, springs, masses, auto-reverse.
    // ai_code is the loop's wall code, carried from step to step of a run.
    void StepWorld(std::int16_t& ai_code);
    // Moves every spring's line, then every mass's circle, whose pixel changed.
    void DrawWorld();
    // Steps the loop has taken since the window was made (benchmarks, tests).
    std::int64_t ii_steps = 0;
    // One step of a run (Play or a recording): StepWorld, DrawWorld, then the
    // dispatch ao_pacer allows at ii_stepspersecond as read before the step.
    void steprun(uo_pacer& ao_pacer, std::int16_t& ai_code);

    // Pacing of the loop, the program's choice (not part of a World): steps
    // per second, or gi_fullspeed for no waiting at all.
    static constexpr std::int32_t gi_fullspeed = 0;
    static constexpr std::int32_t gi_slow = 60;
    static constexpr std::int32_t gi_normalspeed = 300;
    static constexpr std::int32_t gi_fast = 1200;
    std::int32_t ii_stepspersecond = gi_normalspeed;
    QMenu* m_speed = nullptr;          // World > "Spee&d"
    QAction* m_speedslow = nullptr;    // "&Slow", radio items
    QAction* m_speednormal = nullptr;  // "&Normal"
    QAction* m_speedfast = nullptr;    // "&Fast"
    QAction* m_speedfull = nullptr;    // "F&ull speed"
    // Chooses the pacing and checks its menu item.
    void setspeed(std::int32_t ai_stepspersecond);

    // ---- files and the World's lifecycle (w_main_file.cpp, w_main_lifecycle.cpp)
    void m_new_Click();                // save question, then an empty World
    void m_load_Click();               // save question, open chooser, LoadWorld
    void m_save_Click();               // save chooser, SaveWorld
    void m_exit_Click();               // stop request, then close
    // The window's Unload, whatever asked for it (Exit, "Close", the window
    // manager, Alt+F4): refused with a beep and a stop request while the
    // loop runs; otherwise the save question (Yes, No), then ClearWorld(true).
    // Backing out of the question, or a Yes that saved nothing (chooser
    // cancelled, save failed), keeps the window open.
    void closeEvent(QCloseEvent* ao_event) override;

    // How the Save command ended.
    enum class ge_save { saved, cancelled, failed };
    // The Save command: the save chooser, starting with is_filename, then
    // SaveWorld with the chosen path. The chooser adds ".flm" to a name
    // without an extension and confirms replacing an existing file itself.
    ge_save uf_savecommand();
    // The save question of New, Open (ab_cancel: Yes, No, Cancel) and
    // closing (Yes, No), asked only when the World holds a mass and is not
    // saved. Yes runs the Save command. The caller goes on unless the result
    // is stop: Cancel, backing out of the box (Esc, its close button), or
    // Yes without the World being saved (chooser cancelled, save failed): a
    // World is never thrown away unless the user said No.
    enum class ge_asked { notasked, yes, no, stop };
    ge_asked uf_savequestion(bool ab_cancel);

    // Writes the World to as_path through a temporary file beside it, which
    // replaces the file only once everything was written and flushed (in a
    // folder that takes no new file, straight into a file that may be
    // written). Any failure leaves ib_saved unchanged and shows why in a
    // message box. Sets ib_saved when written.
    void SaveWorld(const std::string& as_path);
    // SaveWorld, telling whether the World was written.
    bool uf_saveworld(const std::string& as_path);
    // The World's file bytes onto an open device; false, with as_error, when
    // the World cannot be written as a file or the device refused a byte.
    bool uf_writeworldto(QIODevice& ao_device, QString& as_error) const;
    // Reads the file into the World, which the caller has cleared. A file
    // that cannot be opened reads as an empty one; a path that is no regular
    // file is refused with a message. A record keyword that is not one, or a
    // number no World can have, shows "Invalid file format!" and clears the
    // World; any other failing record ends the load, keeping what came
    // before it, says so and forgets the file name. Memory follows the
    // World read, not the file's size.
    void LoadWorld(const std::string& as_path);
    // The message for a path that is a folder, a device or a pipe.
    void refusenotfile(const QString& as_path);
    // "The World could not be saved to "path": why." and the like, as_what
    // naming what was to be saved ("World", "picture").
    void tellnotsaved(const QString& as_what, const QString& as_path, const QString& as_error);
    // The title of the program's error messages.
    static QString uf_errortitle();
    // The selection step of the last mass a load added, taken once after the
    // load: (ad_x, ad_y) the point that mass was asked for, ai_springs the
    // springs there were then (the first ones in collection order).
    void selectloaded(float ad_x, float ad_y, std::int32_t ai_springs);
    // Hit tests made by selectloaded since the window was made (tests).
    std::int64_t ii_loadhittests = 0;

#include "mainwindow/w_main_recovery.inc"

    // ---- picture and animation export (w_main_export.cpp) ---------------------
    QAction* m_exportpicture = nullptr;   // File > "&Export Picture..."
    QAction* m_recordanimation = nullptr; // File > "Recor&d Animation..."
    void m_exportpicture_Click();
    void m_recordanimation_Click();
    // What the canvas shows (its objects on white, no overlay) at the
    // canvas's size, as PNG, or as SVG when as_path ends in ".svg". False,
    // with as_error, when the file could not be written.
    bool uf_exportpicture(const QString& as_path, QString& as_error);
    // Animation frames: one every gi_stepsperframe steps, each shown for
    // 1/gi_framespersecond s, so 300 steps make one second of the GIF.
    static constexpr int gi_framespersecond = 25;
    static constexpr int gi_stepsperframe = 12;
    static constexpr double gd_defaultrecording = 5; // seconds of simulated time
    enum class ge_record { recorded, cancelled, failed };
    // Runs the World as Play does for ad_seconds of simulated time and
    // writes the canvas as an animated GIF at as_path; a progress dialog
    // offers Cancel. A cancelled or failed recording leaves no file.
    ge_record uf_recordanimation(const QString& as_path, double ad_seconds, QString& as_error);
    // ---- example Worlds (w_main_examples.cpp) ---------------------------------
    // One example World built into the program under ":/examples/".
    struct uo_example {
        const char* is_file;   // "walker.flm"
        const char* is_title;  // its File > Examples item
        const char* is_shows;  // what to watch for
        bool ib_moves;         // moves by itself, on its muscles
    };
    // Every example, in the order of the menu.
    static const std::vector<uo_example>& uf_examples();
    QMenu* m_examples = nullptr;       // File > "Exa&mples", right after "&Load..."
    // Called once by the constructor: the Examples submenu and the canvas's
    // hint while the World holds no mass.
    void addexamples();
    // The save question as Open asks it, then the example as the World. The
    // World has no file name afterwards, so Save asks where to put it.
    void openexample(const QString& as_file);
    // How long the way out of full screen is shown on entering it, ms.
    int ii_fullscreenhintms = 3000;
    // ---- desktop habits (w_main_desktop.cpp) -----------------------------------
    // File > Open Recent, drag and drop of World files, and the
    // settings kept between runs. Made by the constructor; the stored
    // settings are read only by loadsettings, so a window made by a test
    // starts as designed.
    void createdesktop();
    // The stored pacing and recent list (main calls it once).
    void loadsettings();
    // What File > Open does once its chooser has given a name: a name that
    // does not exist as given gets the default extension, then ClearWorld,
    // is_filename and LoadWorld, with their messages. The save question is
    // the caller's. True when the World was read whole from a regular file,
    // which then goes onto the recent list.
    bool uf_openpath(const QString& as_path);
    // The World named on the command line, opened once the window shows and
    // any recovery has been offered: a restored World is changed, so the
    // save question comes first, as for a drop.
    void opencommandline(const QString& as_path);
    // A World file was opened or saved under as_path: it goes to the front
    // of the recent list.
    void noterecent(const QString& as_path);
    // An item of the recent list chosen: a file that is gone leaves the list
    // with a message; otherwise the save question, then uf_openpath.
    void m_recent_Click(const QString& as_path);
    void m_clearrecent_Click();
    // Full screen on or off: World > "&Full Screen" and its key F11.
    void togglefullscreen();
    // The local .flm file of a drag, in as_path; false for anything else.
    static bool uf_droppedworld(const QMimeData* ao_data, QString& as_path);
    QMenu* m_recent = nullptr;         // File > "Open &Recent", after the open commands
    QAction* m_clearrecent = nullptr;  // its last item, "&Clear List"
    void fillrecent(const QStringList& ao_list);

    // ---- undo and redo, Remove Spring, Reset and Step (w_main_history.cpp) ----
    // Editing commands go through io_history (mainwindow/uo_commands.h); the
    // sliders and World-menu settings do not. The stack's clean state marks
    // the World as the last Play (or the first Step after an edit) found it:
    // Reset is offered exactly while the World stands there after a run.
    // Not a child object: it goes before the menus its signals update.
    std::unique_ptr<QUndoStack> io_history;
    QMenu* m_edit = nullptr;           // "&Edit", between File and World
    QAction* m_undo = nullptr;         // "&Undo", named after the command; Ctrl+Z
    QAction* m_redo = nullptr;         // "&Redo"; Ctrl+Shift+Z and Ctrl+Y
    QAction* m_removespring = nullptr; // pop-up "Remove Sprin&g", after "&Remove Mass"
    QAction* m_reset = nullptr;        // World > "&Reset", Ctrl+R
    QAction* m_step = nullptr;         // World > "S&tep", the period key
    QAction* m_delete = nullptr;       // Delete on the canvas: removes the selection
    // The World's motion as the last run began; null when there is none.
    std::shared_ptr<const uo_worldmotion> io_runstart;
    std::optional<uo_dragstart> io_dragrecord; // a paused drag's start, while it is kept

    // Called once by the constructor after the menus exist.
    void createhistory();
    // Forgets every command and the start of the last run (a World is replaced).
    void clearhistory();
    // Runs ao_command (QUndoStack::push) and keeps it for undo.
    void docommand(QUndoCommand* ao_command);
    // Enabled states and texts of Undo, Redo, Reset and Step.
    void updatehistory();
    // Called as Play starts a run: the World's motion for Reset.
    void historyplay();
    void m_undo_Click();
    void m_redo_Click();
    void m_reset_Click();
    void m_step_Click();
    void m_removespring_Click();       // pop-up "Remove Sprin&g"
    void deleteselection();            // Delete: the selected mass or spring
    // Deletes the spring; the selection is the caller's business.
    void RemoveSpring(const std::string& as_name);
    // A left press that started a drag while paused records the mass and its
    // springs; the release that ends it makes one command of it if it moved.
    void dragstarts();
    void dragends();

    // ---- the pop-up menu from the keyboard (w_main_mouse.cpp) ------------------
    // Shift+F10 and the Menu key open the Action menu as a right-button
    // release at uf_popuppoint would, so its commands act there.
    QAction* io_popupkey = nullptr;
    void createpopupkey();             // called once by createmenus
    void popupfromkeyboard();
    // Where the keyboard's pop-up opens, canvas twips: at the pointer when it
    // is over the canvas, else at the selected mass's centre (the selected
    // spring's middle), else at the canvas's centre.
    QPointF uf_popuppoint() const;

#include "mainwindow/w_main_building.inc"

#include "mainwindow/w_main_physicsview.inc"

    // ---- evolving the muscles' phases (w_main_evolve.cpp) ----------------------
    // World > "E&volve Muscles...": enabled while the World holds a muscle,
    // does not run and no search of it is under way; brought up to date as
    // the World menu opens, a run starts or stops and the history moves. The search's window
    // (w_evolveprogress) works on a copy of the World; its Apply comes back
    // through applyevolve as the command "Evolve Muscles".
    QAction* m_evolve = nullptr;
    QPointer<w_evolveprogress> io_evolve; // the search's window while it is open
    void createevolve();
    void updateevolve();
    bool uf_hasmuscle() const;
    void m_evolve_Click();
    // The muscles of ao_base (found by key in the World) get aa_phases.
    void applyevolve(const uo_trialbase& ao_base, const std::vector<double>& aa_phases);

#include "mainwindow/w_main_view.inc"

    // Alt+F4 asks the window to close also where no window manager does it.
    QObject* io_closekey = uf_closekey();
    QObject* uf_closekey();

protected:
    void resizeEvent(QResizeEvent* ao_event) override;
    void changeEvent(QEvent* ao_event) override;
    // Keeps Esc bound to "&Pause" exactly while that button is enabled and shown.
    bool eventFilter(QObject* ao_watched, QEvent* ao_event) override;
    // Esc that reaches the window itself (sent to it while another window is
    // active, or left over by a child) presses "&Pause" as the shortcut does.
    void keyPressEvent(QKeyEvent* ao_event) override;
    // A World file dragged onto the window opens as File > Open would.
    void dragEnterEvent(QDragEnterEvent* ao_event) override;
    void dropEvent(QDropEvent* ao_event) override;

private:
    void createcontrols();
    void createmenus();
    void updateescape();
    // Presses "&Pause" if it is enabled and shown; false when it is not.
    bool uf_pressescape();

    QShortcut* io_escape = nullptr;    // the window's cancel key, "&Pause"
};

} // namespace flumo
