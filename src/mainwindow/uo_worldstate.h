#pragma once
// Plain records of parts of the World, taken so that an undo command, Reset
// or a drag can put them back bit for bit. They name elements by their place
// in the walk order (uf_place): a place stays the element's for its life,
// and one that was deleted and put back gets its old place again, as
// another object, so no record holds on to an object.

#include <cstdint>
#include <string>
#include <vector>

namespace flumo {

// What is selected: the kind ("mass", "spring" or empty) and the key.
struct uo_selection {
    std::string is_seltype;
    std::string is_selname;
};

// Where a mass is and how it moves: centre, centre at the start of its
// latest step, velocity (twips, twips per step), and where its circle
// stands (the circle moves only when the centre enters another pixel, so it
// may lag the centre by less than a pixel).
struct uo_motion {
    std::uint32_t ii_place = 0;
    float id_left = 0, id_top = 0;
    double id_x = 0, id_y = 0;
    double id_oldx = 0, id_oldy = 0;
    double id_velX = 0, id_velY = 0;
};

// Where a spring's line stands, twips; like a circle it may lag its masses.
struct uo_lineends {
    std::uint32_t ii_place = 0;
    float id_x1 = 0, id_y1 = 0, id_x2 = 0, id_y2 = 0;
};

// A spring's lengths (twips): the rest length the force law uses and the
// base length a muscle swings about; and its line.
struct uo_lengths {
    uo_lineends io_line;
    double id_freelength = 0;
    double id_startlength = 0;
};

// Everything a spring is besides its line object: key, ends, constant,
// lengths, muscle, and where the line stood.
struct uo_springstate {
    std::string is_name;
    std::string is_mass1, is_mass2;
    double id_K = 0;
    bool ib_fixedK = false;
    bool ib_muscle = false;
    double id_phase = 0; // the muscle's own phase, radians
    uo_lengths io_lengths;
};

// Everything a mass is besides its circle object.
struct uo_massstate {
    std::string is_name;
    bool ib_fixed = false;
    uo_motion io_motion;
};

// The World's motion at one moment: every mass, every muscle's rest length
// (it swings during a run), every line, and the loop's phase, direction and
// last reversing wall: 64 bytes per mass, 20 per spring and 40 more per
// muscle.
struct uo_worldmotion {
    std::vector<uo_motion> io_masses;   // in walk order
    std::vector<uo_lengths> io_muscles; // in walk order
    std::vector<uo_lineends> io_lines;  // every spring, in walk order
    double id_phase = 0;
    std::int16_t ii_direction = 1;
    std::int16_t ii_lastwall = 0;
};

// A drag: the dragged mass and the springs ending at it.
struct uo_dragstart {
    uo_motion io_mass;
    std::vector<uo_lengths> io_springs;
};

} // namespace flumo
