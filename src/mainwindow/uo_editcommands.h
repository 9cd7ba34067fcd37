#pragma once
// The undoable commands that act on many elements at once: adding a World
// fragment (Paste, Duplicate), removing a selection (Delete, Cut), and
// reshaping one in place (moving a selection, Mirror, Make Muscles, Make
// Springs, Set Phase). They live on the window's QUndoStack beside the
// commands of uo_commands.h and follow their rules: elements are remembered
// by key and walk place, never by object, and an element put back is a new
// object under its old key at its old place.
//
// Elements put back, moved back or reshaped are drawn from the masses'
// centres as they stand then: a circle at its mass's centre, a line between
// its two masses' centres, whatever the canvas showed before.
//
// Selection: adding and removing commands put back both the single
// selection and the selection of many as they found them (undo) or left them
// (redo); reshaping commands leave the selection alone. Every command marks
// the World changed.

#include <QString>
#include <QUndoCommand>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editing/uo_fragment.h"
#include "editing/uo_multiselection.h"
#include "mainwindow/uo_worldstate.h"

namespace flumo {

class uo_mass;
class uo_spring;
class w_main;

// Draws a mass's circle at its centre, and a spring's line between its
// masses' centres.
void placecircle(w_main& ao_main, const uo_mass& ao_mass);
void placeline(w_main& ao_main, const uo_spring& ao_spring);

// Masses' motions and springs' whole states, by place: what a reshaping
// command puts back.
struct uo_shape {
    std::vector<uo_motion> io_masses;
    std::vector<uo_springstate> io_springs;
};
uo_shape uf_shape(const w_main& ao_main, const std::vector<std::shared_ptr<uo_mass>>& ao_masses,
                  const std::vector<std::shared_ptr<uo_spring>>& ao_springs);
// Puts the recorded state back: masses first (circles drawn at their
// centres), then springs (properties, lengths, lines between their masses).
void setshape(w_main& ao_main, const uo_shape& ao_shape);

// Both selections at once.
struct uo_bothselections {
    uo_selection io_single;
    uo_pickrecord io_many;
};
uo_bothselections uf_bothselections(const w_main& ao_main);
void setbothselections(w_main& ao_main, const uo_bothselections& ao_sel);

// "Paste" and "Duplicate": the fragment shifted by (ad_dx, ad_dy) under
// fresh keys; afterwards the new elements are the selection of many and
// nothing is selected singly.
class uo_addfragmentcommand : public QUndoCommand {
public:
    uo_addfragmentcommand(w_main& ao_main, const QString& as_text, uo_fragment ao_fragment,
                          double ad_dx, double ad_dy);
    void redo() override;
    void undo() override;

private:
    w_main& io_main;
    uo_fragment io_fragment;
    double id_dx, id_dy;
    bool ib_done = false;
    uo_bothselections io_before, io_after;
    std::vector<uo_massstate> io_masses;     // as made, in walk order
    std::vector<uo_springstate> io_springs;  // as made, in walk order
};

// "Delete" and "Cut": the masses with every spring ending at them, and the
// springs; nothing is selected afterwards.
class uo_removemanycommand : public QUndoCommand {
public:
    uo_removemanycommand(w_main& ao_main, const QString& as_text,
                         std::vector<std::string> as_masses, std::vector<std::string> as_springs);
    void redo() override;
    void undo() override;

private:
    w_main& io_main;
    std::vector<std::string> is_masses, is_springs;
    bool ib_done = false;
    uo_bothselections io_before, io_after;
    std::vector<uo_massstate> io_masses;     // in walk order
    std::vector<uo_springstate> io_springs;  // every spring removed, in walk order
};

// A change made in place (a selection moved, mirrored, made muscles or
// springs, given a phase), made after the fact: its first redo() does
// nothing.
class uo_reshapecommand : public QUndoCommand {
public:
    uo_reshapecommand(w_main& ao_main, const QString& as_text, uo_shape ao_before,
                      uo_shape ao_after);
    void redo() override;
    void undo() override;

private:
    w_main& io_main;
    uo_shape io_before, io_after;
    bool ib_done = false;
};

// A command of uo_commands.h that also leaves a selection of many: what
// af_after picks once the command has run, the one it found again on undo.
class uo_withpickedcommand : public QUndoCommand {
public:
    uo_withpickedcommand(w_main& ao_main, std::unique_ptr<QUndoCommand> ao_command,
                         std::function<void(w_main&)> af_after);
    void redo() override;
    void undo() override;

private:
    w_main& io_main;
    std::unique_ptr<QUndoCommand> io_command;
    std::function<void(w_main&)> if_after;
    uo_pickrecord io_before, io_after;
    bool ib_done = false;
};

} // namespace flumo
