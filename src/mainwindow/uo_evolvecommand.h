#pragma once
// "Evolve Muscles": the phases a search found, given to the muscles it
// searched, as one step of the window's history. Muscles are found by key;
// one that is gone or no longer a muscle is passed over.

#include <string>
#include <vector>

#include "mainwindow/uo_commands.h"

namespace flumo {

class uo_evolvecommand : public uo_worldcommand {
  public:
    struct uo_phase {
        std::string is_key;   // the spring's key
        double id_before = 0; // its phase offset before, radians
        double id_after = 0;  // the search's, as the World file holds it
    };
    uo_evolvecommand(w_main& ao_main, std::vector<uo_phase> aa_phases);
    void redo() override;
    void undo() override;

  private:
    void apply(bool ab_after);
    std::vector<uo_phase> ia_phases;
};

} // namespace flumo
