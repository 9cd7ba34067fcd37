/*
 * Records the state of masses, springs, the selection and the whole World's motion, writes such
 * records back, and builds the main window's undoable edits on these pairs. A command's first redo
 * makes the edit, or accepts one already made, and raises ib_done; later redos and undos work from
 * what was recorded. Adding and removing find elements by name, while motion records find them by
 * their place in the walk order. The commands hold a reference to the window, so it must outlive
 * them, and undo counts on redo having run first.
 */
#include "mainwindow/uo_commands.h"

#include <QAction>

#include <utility>

#include "controls/uc_scroll.h"
#include "mainwindow/w_main.h"
#include "platform/twips.h"

namespace flumo {

// ---- records ---------------------------------------------------------------------

uo_selection uf_selection(const w_main& ao_main) {
    return {ao_main.is_seltype, ao_main.is_selname};
}

// Drops the present selection before writing the new type and name, then has the named element
// select itself. The record may be older than the World, so the element is looked up by name each
// time.
void setselection(w_main& ao_main, const uo_selection& ao_sel) {
    ao_main.clearselection();
    ao_main.is_seltype = ao_sel.is_seltype;
    ao_main.is_selname = ao_sel.is_selname;
    if (ao_sel.is_seltype == "mass") {
        if (const auto lo_mass = ao_main.io_masses->Item(ao_sel.is_selname)) {
            lo_mass->uf_select();
            return;
        }
    } else if (ao_sel.is_seltype == "spring") {
        if (const auto lo_spring = ao_main.io_springs->Item(ao_sel.is_selname)) {
            lo_spring->uf_select();
            return;
        }
    } else {
        // A type other than mass or spring, such as the cleared one a removal leaves, stays as
        // recorded, with no element selected.
        return;
    }
    // The named element no longer exists. Clearing the type leaves nothing selected; the name
    // stays behind, so the type has to be tested before the name is used.
    ao_main.is_seltype.clear();
}

// Takes the mass's place, centre, old centre and velocity, together with the corner of its circle
// on the canvas. The corner is copied, not worked out from the centre, so setmotion can put the
// drawing back just as it stood.
uo_motion uf_motion(const w_main& ao_main, const uo_mass& ao_mass) {
    uo_motion lo_motion;
    lo_motion.ii_place = ao_mass.uf_place();
    // Without a shape the corner keeps the defaults of uo_motion, and setmotion makes the same
    // test before it uses them.
    if (ao_mass.uf_shape() != uo_canvas::gi_none) {
        const uo_circle& lo_circle = ao_main.io_canvas.uf_circle(ao_mass.uf_shape());
        lo_motion.id_left = lo_circle.id_left;
        lo_motion.id_top = lo_circle.id_top;
    }
    lo_motion.id_x = ao_mass.id_x;
    lo_motion.id_y = ao_mass.id_y;
    lo_motion.id_oldx = ao_mass.id_oldx;
    lo_motion.id_oldy = ao_mass.id_oldy;
    lo_motion.id_velX = ao_mass.id_velX;
    lo_motion.id_velY = ao_mass.id_velY;
    return lo_motion;
}

// The counterpart of uf_motion. The caller has to find the right mass, since ii_place is not
// checked against ao_mass here.
void setmotion(w_main& ao_main, uo_mass& ao_mass, const uo_motion& ao_motion) {
    ao_mass.id_x = ao_motion.id_x;
    ao_mass.id_y = ao_motion.id_y;
    ao_mass.uf_setold(ao_motion.id_oldx, ao_motion.id_oldy);
    ao_mass.id_velX = ao_motion.id_velX;
    ao_mass.id_velY = ao_motion.id_velY;
    if (ao_mass.uf_shape() != uo_canvas::gi_none) {
        ao_main.io_canvas.setcirclepos(ao_mass.uf_shape(), ao_motion.id_left, ao_motion.id_top);
    }
}

// The place is recorded even when the spring has no line, because setworldmotion and setdragstate
// find the spring by it.
uo_lineends uf_lineends(const w_main& ao_main, const uo_spring& ao_spring) {
    uo_lineends lo_ends;
    lo_ends.ii_place = ao_spring.uf_place();
    if (ao_spring.uf_line() != uo_canvas::gi_none) {
        const uo_line& lo_line = ao_main.io_canvas.uf_line(ao_spring.uf_line());
        lo_ends.id_x1 = lo_line.id_x1;
        lo_ends.id_y1 = lo_line.id_y1;
        lo_ends.id_x2 = lo_line.id_x2;
        lo_ends.id_y2 = lo_line.id_y2;
    }
    return lo_ends;
}

void setlineends(w_main& ao_main, const uo_spring& ao_spring, const uo_lineends& ao_line) {
    if (ao_spring.uf_line() != uo_canvas::gi_none) {
        ao_main.io_canvas.setlineends(ao_spring.uf_line(), ao_line.id_x1, ao_line.id_y1,
                                      ao_line.id_x2, ao_line.id_y2);
    }
}

// The line comes along even for callers that want only the lengths, since io_line also carries the
// spring's place.
uo_lengths uf_lengths(const w_main& ao_main, const uo_spring& ao_spring) {
    return {uf_lineends(ao_main, ao_spring), ao_spring.uf_getfreelength(),
            ao_spring.uf_getstartlength()};
}

// Lays the line between the centres of the two masses as they are now, for cases where recorded
// ends could be out of date. If either mass or the line is missing, nothing is drawn.
void drawfromends(w_main& ao_main, const uo_spring& ao_spring) {
    std::string ls_mass1, ls_mass2;
    ao_spring.uf_getmasses(ls_mass1, ls_mass2);
    const auto lo_mass1 = ao_main.io_masses->Item(ls_mass1);
    const auto lo_mass2 = ao_main.io_masses->Item(ls_mass2);
    if (lo_mass1 && lo_mass2 && ao_spring.uf_line() != uo_canvas::gi_none) {
        ao_main.io_canvas.setlineends(ao_spring.uf_line(), uf_single(lo_mass1->id_x),
                                      uf_single(lo_mass1->id_y), uf_single(lo_mass2->id_x),
                                      uf_single(lo_mass2->id_y));
    }
}

// With ab_line false only the free and start lengths are written, and the caller sees to the line:
// by drawfromends, or by a pass of its own as in setworldmotion.
void setlengths(w_main& ao_main, uo_spring& ao_spring, const uo_lengths& ao_lengths,
                bool ab_line) {
    ao_spring.uf_setfreelength(ao_lengths.id_freelength);
    ao_spring.uf_setstartlength(ao_lengths.id_startlength);
    if (ab_line) {
        setlineends(ao_main, ao_spring, ao_lengths.io_line);
    }
}

// Holds what restorespring needs to build the spring again. The masses are kept by name, so the
// record stays usable after they are removed and put back under their old keys.
uo_springstate uf_springstate(const w_main& ao_main, const uo_spring& ao_spring) {
    uo_springstate lo_state;
    lo_state.is_name = ao_spring.Name();
    ao_spring.uf_getmasses(lo_state.is_mass1, lo_state.is_mass2);
    lo_state.id_K = ao_spring.uf_getK();
    lo_state.ib_fixedK = ao_spring.uf_getfixedK();
    lo_state.ib_muscle = ao_spring.uf_ismuscle();
    lo_state.id_phase = ao_spring.uf_getphase();
    lo_state.io_lengths = uf_lengths(ao_main, ao_spring);
    return lo_state;
}

// Every spring gives its line ends, and a muscle its lengths as well. With three springs of which
// one is a muscle, io_lines gets three entries and io_muscles one. Phase, direction and last wall
// complete the state.
uo_worldmotion uf_worldmotion(const w_main& ao_main) {
    uo_worldmotion lo_motion;
    lo_motion.io_masses.reserve(static_cast<std::size_t>(ao_main.io_masses->Count()));
    for (const auto& lo_mass : ao_main.io_masses->NewEnum()) {
        lo_motion.io_masses.push_back(uf_motion(ao_main, *lo_mass));
    }
    lo_motion.io_lines.reserve(static_cast<std::size_t>(ao_main.io_springs->Count()));
    for (const auto& lo_spring : ao_main.io_springs->NewEnum()) {
        lo_motion.io_lines.push_back(uf_lineends(ao_main, *lo_spring));
        if (lo_spring->uf_ismuscle()) {
            lo_motion.io_muscles.push_back(uf_lengths(ao_main, *lo_spring));
        }
    }
    lo_motion.id_phase = ao_main.id_phase;
    lo_motion.ii_direction = ao_main.ii_direction;
    lo_motion.ii_lastwall = ao_main.ii_lastwall;
    return lo_motion;
}

// Writes to the elements found at the recorded places and skips places that hold none. It neither
// adds nor removes elements, so the World should have the same elements at the same places as when
// the record was taken.
void setworldmotion(w_main& ao_main, const uo_worldmotion& ao_motion) {
    for (const uo_motion& lo_motion : ao_motion.io_masses) {
        if (const auto lo_mass = ao_main.io_masses->uf_at(lo_motion.ii_place)) {
            setmotion(ao_main, *lo_mass, lo_motion);
        }
    }
    for (const uo_lengths& lo_lengths : ao_motion.io_muscles) {
        if (const auto lo_spring = ao_main.io_springs->uf_at(lo_lengths.io_line.ii_place)) {
            // The line is left out here because io_lines holds the ends for muscles too, and the
            // next loop sets them.
            setlengths(ao_main, *lo_spring, lo_lengths, false);
        }
    }
    for (const uo_lineends& lo_line : ao_motion.io_lines) {
        if (const auto lo_spring = ao_main.io_springs->uf_at(lo_line.ii_place)) {
            setlineends(ao_main, *lo_spring, lo_line);
        }
    }
    ao_main.id_phase = ao_motion.id_phase;
    ao_main.ii_direction = ao_motion.ii_direction;
    ao_main.ii_lastwall = ao_motion.ii_lastwall;
}

// A drag moves one mass but changes each spring fastened to it, so their lengths are recorded with
// the mass.
uo_dragstart uf_dragstate(const w_main& ao_main, const uo_mass& ao_mass) {
    uo_dragstart lo_state;
    lo_state.io_mass = uf_motion(ao_main, ao_mass);
    for (const auto& lo_spring : ao_main.io_springs->uf_springsof(ao_mass)) {
        lo_state.io_springs.push_back(uf_lengths(ao_main, *lo_spring));
    }
    return lo_state;
}

// Puts the mass back first, because drawfromends below reads its centre to lay the lines.
void setdragstate(w_main& ao_main, const uo_dragstart& ao_state) {
    const auto lo_mass = ao_main.io_masses->uf_at(ao_state.io_mass.ii_place);
    if (!lo_mass) {
        return;
    }
    setmotion(ao_main, *lo_mass, ao_state.io_mass);
    // The other ends may have moved since (a run between the drag and its
    // undo): each line joins the masses where they are now.
    for (const uo_lengths& lo_lengths : ao_state.io_springs) {
        if (const auto lo_spring = ao_main.io_springs->uf_at(lo_lengths.io_line.ii_place)) {
            setlengths(ao_main, *lo_spring, lo_lengths, false);
            drawfromends(ao_main, *lo_spring);
        }
    }
}

namespace {

// A mass's record, and putting an element back from one: a new element
// under the old key at its old place in the walk order (a hole its removal
// left), then every field as it was.

uo_massstate uf_massstate(const w_main& ao_main, const uo_mass& ao_mass) {
    return {ao_mass.Name(), ao_mass.uf_isfixed(), uf_motion(ao_main, ao_mass)};
}

// Takes back the recorded motion after Add, which is given only the centre, the fixed flag, the
// name and the place. If Add returns nothing, the World is left as it is.
void restoremass(w_main& ao_main, const uo_massstate& ao_state) {
    const uo_motion& lo_motion = ao_state.io_motion;
    auto lo_mass = ao_main.io_masses->Add(&ao_main.io_canvas, lo_motion.id_x, lo_motion.id_y,
                                          ao_state.ib_fixed, ao_state.is_name, lo_motion.ii_place);
    if (!lo_mass) {
        return;
    }
    setmotion(ao_main, *lo_mass, lo_motion);
    // While the loop runs the File menu and "P&lay" are the loop's.
    if (!ao_main.ib_running) {
        ao_main.setworldhasmasses(true);
    }
}

// Muscle flag, phase and own K from a record. A spring without its own K
// follows the World's K.
void setspringproperties(const w_main& ao_main, uo_spring& ao_spring,
                         const uo_springstate& ao_state) {
    ao_spring.uf_setphase(ao_state.id_phase, ao_state.ib_muscle);
    // The own-K flag is down while K is written and gets its recorded value last; keep these three
    // calls in this order.
    ao_spring.uf_setfixedK(false);
    // The scroll bar counts thousandths: a value of 250 gives K = 0.25. It is read now, so a
    // spring without its own K takes the World's present K even if that changed after the record
    // was taken.
    ao_spring.uf_setK(ao_state.ib_fixedK ? ao_state.id_K : ao_main.scroll_k->Value() / 1000.0);
    ao_spring.uf_setfixedK(ao_state.ib_fixedK);
}

// Both masses must be back under their recorded names before this is called; otherwise no spring
// is made.
void restorespring(w_main& ao_main, const uo_springstate& ao_state) {
    auto lo_mass1 = ao_main.io_masses->Item(ao_state.is_mass1);
    auto lo_mass2 = ao_main.io_masses->Item(ao_state.is_mass2);
    if (!lo_mass1 || !lo_mass2) {
        return;
    }
    // The recorded K only serves to make the spring. setspringproperties sets it again, from the
    // record or from the World's K.
    auto lo_spring = ao_main.io_springs->Add(&ao_main.io_canvas, std::move(lo_mass1),
                                             std::move(lo_mass2), ao_state.id_K, ao_state.is_name,
                                             ao_state.io_lengths.io_line.ii_place);
    if (!lo_spring) {
        return;
    }
    setspringproperties(ao_main, *lo_spring, ao_state);
    // Its rest lengths as recorded, its line between its masses as they
    // stand now, which a run may have moved since the record was taken.
    setlengths(ao_main, *lo_spring, ao_state.io_lengths, false);
    drawfromends(ao_main, *lo_spring);
}

} // namespace

// ---- the commands ------------------------------------------------------------------

uo_worldcommand::uo_worldcommand(w_main& ao_main, const QString& as_text)
    : QUndoCommand(as_text), io_main(ao_main) {}

// The common end of an undo or repeated redo that adds or removes an element: the selection
// follows the edit, and the World counts as unsaved.
void uo_worldcommand::settle(const uo_selection& ao_sel) {
    setselection(io_main, ao_sel);
    io_main.ib_saved = false;
}

// Runs af_record only the first time, while the element still exists, and af_remove every time.
// Recording again on a later redo would append the same springs to io_springs twice: two springs
// would become four records.
void uo_worldcommand::redoremoval(const std::function<void()>& af_record,
                                  const std::function<void()>& af_remove) {
    // A repeated redo returns the selection that the first removal left.
    if (ib_done) {
        af_remove();
        settle(io_selafter);
        return;
    }
    io_selbefore = uf_selection(io_main);
    af_record();
    af_remove();
    // Only the type is cleared, before io_selafter is taken, so later redos also end with nothing
    // selected.
    io_main.is_seltype.clear();
    io_selafter = uf_selection(io_main);
    ib_done = true;
    io_main.ib_saved = false;
}

uo_addmasscommand::uo_addmasscommand(w_main& ao_main, double ad_x, double ad_y, bool ab_fixed)
    : uo_worldcommand(ao_main, ab_fixed ? QStringLiteral("Add Fixed Mass")
                                        : QStringLiteral("Add Mass")),
      id_x(ad_x), id_y(ad_y), ib_fixed(ab_fixed) {}

// The first run lets AddMass make the mass and then records what came out, its name included.
// Later runs restore it under that same name and place, so that commands further up the stack,
// which look it up by name, still find it.
void uo_addmasscommand::redo() {
    if (!ib_done) {
        io_selbefore = uf_selection(io_main);
        const auto lo_mass = io_main.AddMass(id_x, id_y, ib_fixed, {});
        if (!lo_mass) {
            // QUndoStack drops a command that is obsolete after its redo, so a failed edit leaves
            // no empty step to undo.
            setObsolete(true);
            return;
        }
        io_mass = uf_massstate(io_main, *lo_mass);
        io_selafter = uf_selection(io_main);
        ib_done = true;
        io_main.ib_saved = false;
    } else {
        restoremass(io_main, io_mass);
        settle(io_selafter);
    }
}

// The stack undoes in reverse order, so commands pushed after this one have been undone before the
// mass is removed.
void uo_addmasscommand::undo() {
    io_main.RemoveMass(io_mass.is_name);
    settle(io_selbefore);
}

uo_removemasscommand::uo_removemasscommand(w_main& ao_main, const std::string& as_name)
    : uo_worldcommand(ao_main, QStringLiteral("Remove Mass")), is_name(as_name) {}

// The mass is looked up by name on each run, since an undo in between has put a new element under
// that key.
void uo_removemasscommand::redo() {
    const auto lo_mass = io_main.io_masses->Item(is_name);
    if (!lo_mass) {
        setObsolete(true);
        return;
    }
    redoremoval(
        [&] {
            io_mass = uf_massstate(io_main, *lo_mass);
            // The springs on the mass are recorded too, before RemoveMass runs, so that undo can
            // bring them back.
            for (const auto& lo_spring : io_main.io_springs->uf_springsof(*lo_mass)) {
                io_springs.push_back(uf_springstate(io_main, *lo_spring));
            }
        },
        [this] { io_main.RemoveMass(is_name); });
}

// The mass has to come first: restorespring looks up both ends by name and would skip every spring
// of a mass not yet there.
void uo_removemasscommand::undo() {
    restoremass(io_main, io_mass);
    for (const uo_springstate& lo_spring : io_springs) {
        restorespring(io_main, lo_spring);
    }
    settle(io_selbefore);
}

uo_addspringcommand::uo_addspringcommand(w_main& ao_main, const std::string& as_mass1,
                                         const std::string& as_mass2)
    : uo_worldcommand(ao_main, QStringLiteral("Add Spring")), is_mass1(as_mass1),
      is_mass2(as_mass2) {}

// Checks the ends on every run, repeated ones too. A missing mass, or the same mass at both ends,
// makes the command obsolete and changes nothing.
void uo_addspringcommand::redo() {
    auto lo_mass1 = io_main.io_masses->Item(is_mass1);
    auto lo_mass2 = io_main.io_masses->Item(is_mass2);
    if (!lo_mass1 || !lo_mass2 || lo_mass1 == lo_mass2) {
        setObsolete(true);
        return;
    }
    if (ib_done) {
        restorespring(io_main, io_spring);
        settle(io_selafter);
        return;
    }
    io_selbefore = uf_selection(io_main);
    const auto lo_spring = io_main.AddSpring(std::move(lo_mass1), std::move(lo_mass2));
    if (!lo_spring) {
        setObsolete(true);
        return;
    }
    // Recorded after AddSpring, so the name, place and lengths the spring was given serve the
    // later redos and the undo.
    io_spring = uf_springstate(io_main, *lo_spring);
    io_selafter = uf_selection(io_main);
    ib_done = true;
    io_main.ib_saved = false;
}

void uo_addspringcommand::undo() {
    io_main.RemoveSpring(io_spring.is_name);
    settle(io_selbefore);
}

uo_removespringcommand::uo_removespringcommand(w_main& ao_main, const std::string& as_name)
    : uo_worldcommand(ao_main, QStringLiteral("Remove Spring")), is_name(as_name) {}

void uo_removespringcommand::redo() {
    const auto lo_spring = io_main.io_springs->Item(is_name);
    if (!lo_spring) {
        setObsolete(true);
        return;
    }
    redoremoval([&] { io_spring = uf_springstate(io_main, *lo_spring); },
                [this] { io_main.RemoveSpring(is_name); });
}

// The line is drawn between the masses where they stand now, so a run since the removal does not
// leave it detached.
void uo_removespringcommand::undo() {
    restorespring(io_main, io_spring);
    settle(io_selbefore);
}

uo_springpropertiescommand::uo_springpropertiescommand(w_main& ao_main,
                                                       const uo_springstate& ao_before,
                                                       const uo_springstate& ao_after)
    : uo_worldcommand(ao_main, QStringLiteral("Spring Properties")), io_before(ao_before),
      io_after(ao_after) {}

// Compares only the four values setspringproperties writes, and compares them exactly, so the
// smallest change of phase or K counts. Names and lengths play no part.
bool uo_springpropertiescommand::uf_changed() const {
    return io_before.ib_muscle != io_after.ib_muscle || io_before.id_phase != io_after.id_phase ||
           io_before.ib_fixedK != io_after.ib_fixedK || io_before.id_K != io_after.id_K;
}

// Serves both directions, so the test for unsaved changes compares the two records, not the
// spring's present state. If only K goes from 0.2 to 0.5, ib_saved stays as it was on undo and on
// redo alike. The selection is not touched.
void uo_springpropertiescommand::apply(const uo_springstate& ao_state) {
    const auto lo_spring = io_main.io_springs->Item(ao_state.is_name);
    if (!lo_spring) {
        return;
    }
    setspringproperties(io_main, *lo_spring, ao_state);
    // Own K and its flag are not kept in a World file; the muscle flag and
    // phase are.
    if (io_before.ib_muscle != io_after.ib_muscle || io_before.id_phase != io_after.id_phase) {
        io_main.ib_saved = false;
    }
}

// QUndoStack::push calls redo at once, so the first call must only note that the edit is in place.
void uo_springpropertiescommand::redo() {
    if (!ib_done) {
        ib_done = true; // OK has applied it already
        return;
    }
    apply(io_after);
}

void uo_springpropertiescommand::undo() { apply(io_before); }

uo_dragcommand::uo_dragcommand(w_main& ao_main, uo_dragstart ao_before, uo_dragstart ao_after)
    : uo_worldcommand(ao_main, QStringLiteral("Move Mass")), io_before(std::move(ao_before)),
      io_after(std::move(ao_after)) {}

// The first call, made by the push, neither moves the mass nor touches ib_saved; later ones put
// back the state at the end of the drag.
void uo_dragcommand::redo() {
    if (!ib_done) {
        ib_done = true; // the drag has moved it already
        return;
    }
    setdragstate(io_main, io_after);
    io_main.ib_saved = false;
}

// Returns the mass and the rest lengths of its springs to the start of the drag. The selection
// stays as it is.
void uo_dragcommand::undo() {
    setdragstate(io_main, io_before);
    io_main.ib_saved = false;
}

uo_resetcommand::uo_resetcommand(w_main& ao_main,
                                 std::shared_ptr<const uo_worldmotion> ao_start)
    : uo_worldcommand(ao_main, QStringLiteral("Reset")), io_start(std::move(ao_start)) {}

// The state before the reset is recorded on the first run only, so each undo returns to that same
// moment. The start state is shared and const; it is read here but not changed.
void uo_resetcommand::redo() {
    if (!ib_done) {
        // The same masses and muscles as at the start, as they stand now.
        io_end = uf_worldmotion(io_main);
        ib_done = true;
    }
    setworldmotion(io_main, *io_start);
    io_main.ib_saved = false;
}

// io_end is filled by the first redo, so undo needs that to have run. Positions, velocities,
// muscle lengths, phase, direction and last wall all go back together, so the motion can go on
// from where it was reset.
void uo_resetcommand::undo() {
    setworldmotion(io_main, io_end);
    io_main.ib_saved = false;
}

} // namespace flumo
