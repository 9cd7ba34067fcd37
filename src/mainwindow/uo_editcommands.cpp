/*
 * Carries out the many-element edits in two ways. Adding and removing work on the live World once,
 * in the first redo(), and record every element touched; from then on putback() and takeout()
 * replay those records, so keys and places stay the same however often the step is repeated.
 * Reshaping is recorded by its maker before and after the change, and setshape() writes one record
 * or the other over elements that stay in place. Selections are put back last, once the elements
 * they refer to are there again or gone.
 */
#include "mainwindow/uo_editcommands.h"

#include <algorithm>
#include <utility>

#include "controls/uc_scroll.h"
#include "mainwindow/uo_commands.h"
#include "mainwindow/w_main.h"
#include "platform/twips.h"

namespace flumo {

// The canvas is given the circle's corner, not its centre: a mass of size 225 at x 1000 is placed
// at 1000 - 112.5 = 887.5. A mass without a shape has nothing to place.
void placecircle(w_main& ao_main, const uo_mass& ao_mass) {
    if (ao_mass.uf_shape() == uo_canvas::gi_none) {
        return;
    }
    const double ld_half = ao_mass.Size() / 2.0;
    ao_main.io_canvas.setcirclepos(ao_mass.uf_shape(), uf_single(ao_mass.id_x - ld_half),
                                   uf_single(ao_mass.id_y - ld_half));
}

// Reads the centres as they are now, so the masses must be moved before this is called. A spring
// with no line, or with either mass gone, is left alone.
void placeline(w_main& ao_main, const uo_spring& ao_spring) {
    const auto lo_m1 = ao_spring.uf_mass1();
    const auto lo_m2 = ao_spring.uf_mass2();
    if (ao_spring.uf_line() == uo_canvas::gi_none || !lo_m1 || !lo_m2) {
        return;
    }
    ao_main.io_canvas.setlineends(ao_spring.uf_line(), uf_single(lo_m1->id_x),
                                  uf_single(lo_m1->id_y), uf_single(lo_m2->id_x),
                                  uf_single(lo_m2->id_y));
}

// Reads live elements, so a caller wanting both sides of a change calls it once before and once
// after. The pointers are followed without a test and must not be null.
uo_shape uf_shape(const w_main& ao_main, const std::vector<std::shared_ptr<uo_mass>>& ao_masses,
                  const std::vector<std::shared_ptr<uo_spring>>& ao_springs) {
    uo_shape lo_shape;
    lo_shape.io_masses.reserve(ao_masses.size());
    for (const auto& lo_mass : ao_masses) {
        lo_shape.io_masses.push_back(uf_motion(ao_main, *lo_mass));
    }
    lo_shape.io_springs.reserve(ao_springs.size());
    for (const auto& lo_spring : ao_springs) {
        lo_shape.io_springs.push_back(uf_springstate(ao_main, *lo_spring));
    }
    return lo_shape;
}

namespace {

// Muscle flag, phase, own K and lengths from a record; a spring without its
// own K follows the World's K.
void setspring(w_main& ao_main, uo_spring& ao_spring, const uo_springstate& ao_state) {
    // The own-K flag is down while K is written and takes its recorded value only afterwards.
    // Without an own K the recorded number is ignored in favour of the scroll bar as it stands
    // now: a value of 20 gives 20 / 1000 = 0.02.
    ao_spring.uf_setphase(ao_state.id_phase, ao_state.ib_muscle);
    ao_spring.uf_setfixedK(false);
    ao_spring.uf_setK(ao_state.ib_fixedK ? ao_state.id_K : ao_main.scroll_k->Value() / 1000.0);
    ao_spring.uf_setfixedK(ao_state.ib_fixedK);
    ao_spring.uf_setfreelength(ao_state.io_lengths.id_freelength);
    ao_spring.uf_setstartlength(ao_state.io_lengths.id_startlength);
}

// Unlike setmotion(), which puts the circle where it stood, this draws it from the centre, so the
// coordinates have to be set before placecircle() reads them.
void setmassmotion(w_main& ao_main, uo_mass& ao_mass, const uo_motion& ao_motion) {
    ao_mass.id_x = ao_motion.id_x;
    ao_mass.id_y = ao_motion.id_y;
    ao_mass.uf_setold(ao_motion.id_oldx, ao_motion.id_oldy);
    ao_mass.id_velX = ao_motion.id_velX;
    ao_mass.id_velY = ao_motion.id_velY;
    placecircle(ao_main, ao_mass);
}

// The motion carries the walk place too, so this record is all putback() needs to make the mass
// again.
uo_massstate uf_massrecord(const w_main& ao_main, const uo_mass& ao_mass) {
    return {ao_mass.Name(), ao_mass.uf_isfixed(), uf_motion(ao_main, ao_mass)};
}

// Puts masses back under their keys at their places, then springs; the
// records are in walk order.
void putback(w_main& ao_main, const std::vector<uo_massstate>& ao_masses,
             const std::vector<uo_springstate>& ao_springs) {
    // Masses come before springs because each spring looks up its two ends by key; with the order
    // turned round, both ends could be missing and the spring would be skipped.
    for (const uo_massstate& lo_state : ao_masses) {
        const uo_motion& lo_motion = lo_state.io_motion;
        const auto lo_mass =
            ao_main.io_masses->Add(&ao_main.io_canvas, lo_motion.id_x, lo_motion.id_y,
                                   lo_state.ib_fixed, lo_state.is_name, lo_motion.ii_place);
        if (lo_mass) {
            setmassmotion(ao_main, *lo_mass, lo_motion);
        }
    }
    // Emptying the World cleared this flag in takeout(), so masses coming back must set it again.
    // During a run it is left as it is.
    if (!ao_masses.empty() && ao_main.io_masses->Count() > 0 && !ao_main.ib_running) {
        ao_main.setworldhasmasses(true);
    }
    for (const uo_springstate& lo_state : ao_springs) {
        auto lo_m1 = ao_main.io_masses->Item(lo_state.is_mass1);
        auto lo_m2 = ao_main.io_masses->Item(lo_state.is_mass2);
        if (!lo_m1 || !lo_m2) {
            continue;
        }
        // The recorded K only gets the spring made; setspring() then replaces it with the World's
        // present K if the spring had none of its own.
        const auto lo_spring = ao_main.io_springs->Add(
            &ao_main.io_canvas, std::move(lo_m1), std::move(lo_m2), lo_state.id_K,
            lo_state.is_name, lo_state.io_lengths.io_line.ii_place);
        if (lo_spring) {
            setspring(ao_main, *lo_spring, lo_state);
            placeline(ao_main, *lo_spring);
        }
    }
}

// Takes springs, then masses, out by key; a mass's springs go with it.
void takeout(w_main& ao_main, const std::vector<std::string>& as_masses,
             const std::vector<std::string>& as_springs) {
    // Springs go first, while both their masses are still there. In a removal the list already
    // names the springs of the masses, so RemoveMass() has none of the recorded ones left to take.
    for (const std::string& ls_key : as_springs) {
        ao_main.RemoveSpring(ls_key);
    }
    for (const std::string& ls_key : as_masses) {
        ao_main.RemoveMass(ls_key);
    }
    // Tested after both loops, since only the final count tells whether the World is empty.
    if (ao_main.io_masses->Count() == 0) {
        ao_main.setworldhasmasses(false);
    }
}

} // namespace

// Elements are found by place, not key, which works because reshaping adds and removes nothing and
// the stack undoes later steps first. Only recorded springs are redrawn: a spring ending at a
// moved mass must be in the record, or its line stays behind.
void setshape(w_main& ao_main, const uo_shape& ao_shape) {
    for (const uo_motion& lo_motion : ao_shape.io_masses) {
        if (const auto lo_mass = ao_main.io_masses->uf_at(lo_motion.ii_place)) {
            setmassmotion(ao_main, *lo_mass, lo_motion);
        }
    }
    for (const uo_springstate& lo_state : ao_shape.io_springs) {
        if (const auto lo_spring = ao_main.io_springs->uf_at(lo_state.io_lengths.io_line.ii_place)) {
            setspring(ao_main, *lo_spring, lo_state);
            placeline(ao_main, *lo_spring);
        }
    }
}

uo_bothselections uf_bothselections(const w_main& ao_main) {
    return {uf_selection(ao_main), ao_main.io_picked.uf_record()};
}

// Call this after elements have been put back or taken out: setselection() can select only what is
// there, and prune() compares the restored picks with the collections as they are at that moment.
void setbothselections(w_main& ao_main, const uo_bothselections& ao_sel) {
    setselection(ao_main, ao_sel.io_single);
    ao_main.io_picked.restore(ao_sel.io_many);
    ao_main.io_picked.prune(*ao_main.io_masses, *ao_main.io_springs);
}

// ---- Paste, Duplicate ------------------------------------------------------------

uo_addfragmentcommand::uo_addfragmentcommand(w_main& ao_main, const QString& as_text,
                                             uo_fragment ao_fragment, double ad_dx, double ad_dy)
    : QUndoCommand(as_text), io_main(ao_main), io_fragment(std::move(ao_fragment)), id_dx(ad_dx),
      id_dy(ad_dy) {}

void uo_addfragmentcommand::redo() {
    // A repeat goes by the records instead of adding the fragment again. That would hand out fresh
    // keys, and later commands on the stack that name these elements by their first keys would no
    // longer find them.
    if (ib_done) {
        putback(io_main, io_masses, io_springs);
        setbothselections(io_main, io_after);
        io_main.ib_saved = false;
        return;
    }
    io_before = uf_bothselections(io_main);
    const uo_addedfragment lo_added =
        uf_addfragment(io_fragment, id_dx, id_dy, *io_main.io_masses, *io_main.io_springs,
                       &io_main.io_canvas, io_main.id_k);
    // Nothing was added, so the command is marked obsolete and QUndoStack drops it instead of
    // keeping an empty step. Returning here leaves the selection and the saved flag untouched.
    if (lo_added.io_masses.empty()) {
        setObsolete(true);
        return;
    }
    if (!io_main.ib_running) {
        io_main.setworldhasmasses(true);
    }
    // Both selections are emptied before the loops pick the new elements, so that io_after holds
    // the added elements and nothing picked earlier.
    io_main.clearselection();
    io_main.io_picked.clear();
    io_masses.reserve(lo_added.io_masses.size());
    for (const auto& lo_mass : lo_added.io_masses) {
        io_masses.push_back(uf_massrecord(io_main, *lo_mass));
        io_main.io_picked.setmass(lo_mass->uf_place(), true);
    }
    io_springs.reserve(lo_added.io_springs.size());
    for (const auto& lo_spring : lo_added.io_springs) {
        io_springs.push_back(uf_springstate(io_main, *lo_spring));
        io_main.io_picked.setspring(lo_spring->uf_place(), true);
    }
    io_after = uf_bothselections(io_main);
    io_fragment = {}; // the records made are what redo needs from now on
    ib_done = true;
    io_main.ib_saved = false;
}

void uo_addfragmentcommand::undo() {
    // The keys are listed backwards, so what was made last goes first: masses A, B, C are taken
    // out as C, B, A.
    std::vector<std::string> ls_masses, ls_springs;
    ls_masses.reserve(io_masses.size());
    for (auto lo_it = io_masses.rbegin(); lo_it != io_masses.rend(); ++lo_it) {
        ls_masses.push_back(lo_it->is_name);
    }
    ls_springs.reserve(io_springs.size());
    for (auto lo_it = io_springs.rbegin(); lo_it != io_springs.rend(); ++lo_it) {
        ls_springs.push_back(lo_it->is_name);
    }
    // If the fragment went into an empty World, takeout() also clears the has-masses flag again.
    takeout(io_main, ls_masses, ls_springs);
    setbothselections(io_main, io_before);
    io_main.ib_saved = false;
}

// ---- Delete, Cut -----------------------------------------------------------------

uo_removemanycommand::uo_removemanycommand(w_main& ao_main, const QString& as_text,
                                           std::vector<std::string> as_masses,
                                           std::vector<std::string> as_springs)
    : QUndoCommand(as_text), io_main(ao_main), is_masses(std::move(as_masses)),
      is_springs(std::move(as_springs)) {}

void uo_removemanycommand::redo() {
    if (ib_done) {
        takeout(io_main, is_masses, is_springs);
        setbothselections(io_main, io_after);
        io_main.ib_saved = false;
        return;
    }
    // Taken before anything is removed, since undo() needs the selection that still includes the
    // doomed elements.
    io_before = uf_bothselections(io_main);
    // Every spring that goes: the ones named and those of the masses, each
    // once, in walk order, so undo puts them back in that order.
    std::vector<std::shared_ptr<uo_spring>> lo_springs;
    // A key that no longer names a spring is passed over.
    for (const std::string& ls_key : is_springs) {
        if (auto lo_spring = io_main.io_springs->Item(ls_key)) {
            lo_springs.push_back(std::move(lo_spring));
        }
    }
    // Only springs are freed of duplicates further down, so the caller must name each mass once.
    for (const std::string& ls_key : is_masses) {
        if (const auto lo_mass = io_main.io_masses->Item(ls_key)) {
            io_masses.push_back(uf_massrecord(io_main, *lo_mass));
            for (auto& lo_spring : io_main.io_springs->uf_springsof(*lo_mass)) {
                lo_springs.push_back(std::move(lo_spring));
            }
        }
    }
    // No key matched, so there is nothing to undo; the stack discards the command and the World
    // keeps its saved state.
    if (io_masses.empty() && lo_springs.empty()) {
        setObsolete(true);
        return;
    }
    const auto lf_place = [](const auto& ao_a, const auto& ao_b) {
        return ao_a->uf_place() < ao_b->uf_place();
    };
    // A spring may be collected several times: if S joins A and B and all three are selected, S
    // comes in once by name and once for each mass. Sorting by place brings the three equal
    // pointers together and unique() keeps one.
    std::sort(lo_springs.begin(), lo_springs.end(), lf_place);
    lo_springs.erase(std::unique(lo_springs.begin(), lo_springs.end()), lo_springs.end());
    // The states are read from live springs, so this must come before takeout().
    for (const auto& lo_spring : lo_springs) {
        io_springs.push_back(uf_springstate(io_main, *lo_spring));
    }
    // The keys may come in any order; putback() expects walk order.
    std::sort(io_masses.begin(), io_masses.end(), [](const uo_massstate& ao_a, const uo_massstate& ao_b) {
        return ao_a.io_motion.ii_place < ao_b.io_motion.ii_place;
    });
    // From now on exactly what was recorded goes, and comes back.
    is_masses.clear();
    for (const uo_massstate& lo_mass : io_masses) {
        is_masses.push_back(lo_mass.is_name);
    }
    is_springs.clear();
    for (const uo_springstate& lo_spring : io_springs) {
        is_springs.push_back(lo_spring.is_name);
    }
    // The first run uses the same key lists as every repeat, so both remove the same elements.
    takeout(io_main, is_masses, is_springs);
    io_main.clearselection();
    io_main.io_picked.clear();
    io_after = uf_bothselections(io_main);
    ib_done = true;
    io_main.ib_saved = false;
}

void uo_removemanycommand::undo() {
    putback(io_main, io_masses, io_springs);
    setbothselections(io_main, io_before);
    io_main.ib_saved = false;
}

// ---- reshaping -------------------------------------------------------------------

uo_reshapecommand::uo_reshapecommand(w_main& ao_main, const QString& as_text, uo_shape ao_before,
                                     uo_shape ao_after)
    : QUndoCommand(as_text), io_main(ao_main), io_before(std::move(ao_before)),
      io_after(std::move(ao_after)) {}

void uo_reshapecommand::redo() {
    // Pushing a command on a QUndoStack calls redo() at once, when the elements already have their
    // new state. Only a redo that follows an undo has anything to write.
    if (!ib_done) {
        ib_done = true; // the change is made already
        io_main.ib_saved = false;
        return;
    }
    setshape(io_main, io_after);
    io_main.ib_saved = false;
}

void uo_reshapecommand::undo() {
    setshape(io_main, io_before);
    io_main.ib_saved = false;
}

// ---- a single command with a selection of many -------------------------------------

uo_withpickedcommand::uo_withpickedcommand(w_main& ao_main,
                                           std::unique_ptr<QUndoCommand> ao_command,
                                           std::function<void(w_main&)> af_after)
    : QUndoCommand(ao_command->text()), io_main(ao_main), io_command(std::move(ao_command)),
      if_after(std::move(af_after)) {}

void uo_withpickedcommand::redo() {
    // The picks must be read before the inner command runs, because it may change what they refer
    // to.
    if (!ib_done) {
        io_before = io_main.io_picked.uf_record();
    }
    io_command->redo();
    // The stack sees only this wrapper, so the inner command's obsolete mark has to be passed on
    // for the step to be dropped. The callback is then not run.
    if (io_command->isObsolete()) {
        setObsolete(true);
        return;
    }
    // The callback picks once, after the inner command has done its work; repeats restore the
    // picks it left instead of calling it again.
    if (!ib_done) {
        if_after(io_main);
        io_after = io_main.io_picked.uf_record();
        ib_done = true;
    } else {
        io_main.io_picked.restore(io_after);
    }
}

void uo_withpickedcommand::undo() {
    // The inner undo comes first, so that elements it brings back exist before the picks are
    // restored and pruned. It also sees to the single selection and the saved flag.
    io_command->undo();
    io_main.io_picked.restore(io_before);
    io_main.io_picked.prune(*io_main.io_masses, *io_main.io_springs);
}

} // namespace flumo
