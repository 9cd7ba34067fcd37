#pragma once
// The undoable editing commands of the main window, kept on its QUndoStack.
//
// Each command remembers only what it changed (a mass and its springs, one
// spring, a mass's motion, or the whole World's motion for Reset), by key,
// never by object: an element taken out and put back is a new object under
// the old key, at its old place in the walk order, with every field as it
// was. undo() gives the World exactly as the command found it, redo()
// exactly as the command left it, provided every change in between went
// through the stack too (runs excepted: a run moves masses but adds or
// removes nothing, and the stack is cleared whenever a World is replaced).
// What a run moved stays where the run left it: a spring put back (with a
// mass, alone, or by undoing a drag) is drawn between its masses' present
// centres, not where its line stood when the record was taken.
//
// Selection: the commands that add or remove an element put back the
// selection they found (undo) or left (redo), highlight included; the
// commands that change an element in place (Spring Properties, a drag,
// Reset) leave the selection as it is.
//
// Every command marks the World changed (ib_saved false) when it changes
// what a save would write.

#include <QString>
#include <QUndoCommand>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/uo_worldstate.h"

namespace flumo {

class uo_mass;
class uo_spring;
class w_main;

// ---- records and putting them back ---------------------------------------------

uo_selection uf_selection(const w_main& ao_main);
// Takes the highlight off what is selected, then selects ao_sel, drawn
// highlighted; an element that is not there leaves nothing selected.
void setselection(w_main& ao_main, const uo_selection& ao_sel);

uo_motion uf_motion(const w_main& ao_main, const uo_mass& ao_mass);
// Sets the mass's centre, old centre and velocity as recorded, without the
// wall rule, and puts its circle where it stood.
void setmotion(w_main& ao_main, uo_mass& ao_mass, const uo_motion& ao_motion);

uo_lineends uf_lineends(const w_main& ao_main, const uo_spring& ao_spring);
void setlineends(w_main& ao_main, const uo_spring& ao_spring, const uo_lineends& ao_line);

// Puts the spring's line between its two masses' present centres, as a
// spring made now would be drawn.
void drawfromends(w_main& ao_main, const uo_spring& ao_spring);

// Lengths (and line), and putting them back; the line only with ab_line.
uo_lengths uf_lengths(const w_main& ao_main, const uo_spring& ao_spring);
void setlengths(w_main& ao_main, uo_spring& ao_spring, const uo_lengths& ao_lengths,
                bool ab_line);

uo_springstate uf_springstate(const w_main& ao_main, const uo_spring& ao_spring);

// The motion of every mass and muscle and the loop's phase state.
uo_worldmotion uf_worldmotion(const w_main& ao_main);
// Puts it back: masses, muscles and lines found by place (one that is gone
// is passed over).
void setworldmotion(w_main& ao_main, const uo_worldmotion& ao_motion);

// The dragged mass and the springs ending at it.
uo_dragstart uf_dragstate(const w_main& ao_main, const uo_mass& ao_mass);
void setdragstate(w_main& ao_main, const uo_dragstart& ao_state);

// ---- the commands ------------------------------------------------------------------

class uo_worldcommand : public QUndoCommand {
protected:
    uo_worldcommand(w_main& ao_main, const QString& as_text);
    // Puts ao_sel back and marks the World changed: how an undo or a
    // repeated redo ends.
    void settle(const uo_selection& ao_sel);
    // A removal's redo, once its element is known to be there. The first
    // run keeps the selection, lets af_record keep the element, removes it
    // (af_remove) and leaves nothing selected; a later run removes it again
    // and puts that selection back.
    void redoremoval(const std::function<void()>& af_record,
                     const std::function<void()>& af_remove);
    w_main& io_main;
    uo_selection io_selbefore, io_selafter;
    bool ib_done = false; // redo() has run once
};

// "Add Mass" and "Add Fixed Mass" at a canvas point: AddMass, which selects there.
class uo_addmasscommand : public uo_worldcommand {
public:
    uo_addmasscommand(w_main& ao_main, double ad_x, double ad_y, bool ab_fixed);
    void redo() override;
    void undo() override;

private:
    double id_x, id_y;
    bool ib_fixed;
    uo_massstate io_mass; // as it was made
};

// "Remove Mass": the mass and every spring ending at it; nothing is
// selected afterwards.
class uo_removemasscommand : public uo_worldcommand {
public:
    uo_removemasscommand(w_main& ao_main, const std::string& as_name);
    void redo() override;
    void undo() override;

private:
    std::string is_name;
    uo_massstate io_mass;
    std::vector<uo_springstate> io_springs; // in walk order
};

// "Add Spring" between two masses, first end first.
class uo_addspringcommand : public uo_worldcommand {
public:
    uo_addspringcommand(w_main& ao_main, const std::string& as_mass1, const std::string& as_mass2);
    void redo() override;
    void undo() override;

private:
    std::string is_mass1, is_mass2;
    uo_springstate io_spring; // as it was made
};

// "Remove Spring"; nothing is selected afterwards.
class uo_removespringcommand : public uo_worldcommand {
public:
    uo_removespringcommand(w_main& ao_main, const std::string& as_name);
    void redo() override;
    void undo() override;

private:
    std::string is_name;
    uo_springstate io_spring;
};

// What OK in Spring Properties changed: muscle flag, phase, own K. Made
// after the fact; its first redo() does nothing.
class uo_springpropertiescommand : public uo_worldcommand {
public:
    uo_springpropertiescommand(w_main& ao_main, const uo_springstate& ao_before,
                               const uo_springstate& ao_after);
    void redo() override;
    void undo() override;
    // The dialog changed something.
    bool uf_changed() const;

private:
    void apply(const uo_springstate& ao_state);
    uo_springstate io_before, io_after;
};

// A drag that moved a mass while the World was paused: the mass's motion
// and the lengths its springs took. Made after the fact.
class uo_dragcommand : public uo_worldcommand {
public:
    uo_dragcommand(w_main& ao_main, uo_dragstart ao_before, uo_dragstart ao_after);
    void redo() override;
    void undo() override;

private:
    uo_dragstart io_before, io_after;
};

// "Reset": the World's motion back to what the last Play found.
class uo_resetcommand : public uo_worldcommand {
public:
    // ao_start is shared with the window, which keeps it for the next Reset.
    uo_resetcommand(w_main& ao_main, std::shared_ptr<const uo_worldmotion> ao_start);
    void redo() override;
    void undo() override;

private:
    std::shared_ptr<const uo_worldmotion> io_start;
    uo_worldmotion io_end;
};

} // namespace flumo
