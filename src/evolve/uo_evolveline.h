#pragma once
// The command line of a search, for flumo and flumo-mpi alike:
//
//   --evolve [--trial-steps N] [--budget SECONDS | --evaluations E]
//            [--direction right|left|either] [--threads T] [--seed S]
//            [--algorithm NAME] [--canvas WxH] --output OUT.flm IN.flm
//
// Standard library only: flumo-mpi reads it without Qt.

#include <cstdint>
#include <string>
#include <vector>

#include "evolve/uo_evolvesearch.h"

namespace flumo {

struct uo_evolveline {
    bool ib_ok = false;
    std::string is_message; // when not ok: one line saying what is wrong
    std::string is_input;   // IN.flm
    std::string is_output;  // OUT.flm
    uo_evolvesettings io_settings;
    // The trials' canvas, twips; a World whose file stores a size of its
    // own keeps it unless --canvas was given (ib_canvas).
    double id_width = 9855, id_height = 4575;
    bool ib_canvas = false;
};

// Seconds a search runs when neither a time nor a number of trials is given.
inline constexpr double gd_defaultbudget = 60;

// True when the arguments ask for a search (--evolve among them).
bool uf_wantsevolve(const std::vector<std::string>& aa_arguments);

// aa_arguments as main received them, the program's name first. The
// input file is not looked at here.
uo_evolveline uf_parseevolve(const std::vector<std::string>& aa_arguments);

// The options' lines for --help.
std::string uf_evolvehelp();

} // namespace flumo
