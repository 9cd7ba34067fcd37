#pragma once
// A spring between two masses, drawn as a line between their centres. It
// pulls or pushes its ends toward its rest length; as a muscle its rest
// length swings with the World's phase. It follows the common K unless it
// has its own.

#include <cstdint>
#include <memory>
#include <string>

#include "model/uo_mass.h"
#include "model/uo_stepinputs.h"
#include "platform/uo_canvas.h"

namespace flumo {

class uo_spring {
public:
    // Base length of a muscle's swing, twips.
    double id_startlength = 0;

    // Applies the spring's impulse to both ends, from their centres now;
    // records those centres for drawspring. A spring without its own K takes
    // ao_in.id_k first.
    void doforces(const uo_stepinputs& ao_in);

    // Moves the line's ends when an end changed pixel since the last doforces.
    void drawspring();

    bool uf_hasmass(const std::string& as_name) const;
    bool uf_ismuscle() const { return ib_muscle; }
    void uf_setK(double ad_K);
    void uf_select();
    void uf_unselect();

    // Within 75 twips of the segment, inside its box widened by half a mass.
    bool uf_within(double ad_x, double ad_y) const;

    // Builds the spring: a line named "s" + the key without surrounding
    // blanks, the two ends, the common K, relaxed at the present length.
    // Gives 1, or 0 when the line's name is taken (nothing was created).
    std::int16_t uf_create(uo_canvas* apb_parent, const std::string& as_name,
                           std::shared_ptr<uo_mass> auo_mass1, std::shared_ptr<uo_mass> auo_mass2,
                           double ad_K);

    // Present length; with the flag it becomes the rest and base length.
    double uf_calclen(bool ab_setfreelength);

    // Takes the line off the canvas and lets go of both ends.
    void uf_destroy();

    const std::string& Name() const { return is_name; }
    void Name(const std::string& as_name) { is_name = as_name; }

    // A muscle's rest length from the phase: L0 + sin(own + angle) L0 mag.
    void uf_tense(double ad_angle, double ad_magnitude);

    void uf_setphase(double ad_phaseangle, bool ab_muscle);
    double uf_getphase() const { return id_phaseangle; }
    void uf_setfixedK(bool ab_fixed) { ib_fixedK = ab_fixed; }
    bool uf_getfixedK() const { return ib_fixedK; }
    double uf_getK() const { return id_K; }
    std::int16_t uf_getmasses(std::string& as_m1, std::string& as_m2) const;

    // Rest length used by the force law.
    double uf_getfreelength() const { return id_freelength; }
    // The line's handle on the canvas (for tests and the painter).
    std::int32_t uf_line() const { return io_line; }
    const std::shared_ptr<uo_mass>& uf_mass1() const { return io_mass1; }
    const std::shared_ptr<uo_mass>& uf_mass2() const { return io_mass2; }

private:
    // Fields of the step first, the names last, so a step touches as few
    // cache lines as it can.
    std::shared_ptr<uo_mass> io_mass1;
    std::shared_ptr<uo_mass> io_mass2;
    double id_K = 0;
    double id_freelength = 0;
    double id_phaseangle = 0;
    double id_lastx1 = 0, id_lasty1 = 0, id_lastx2 = 0, id_lasty2 = 0;
    uo_canvas* io_canvas = nullptr;
    std::int32_t io_line = uo_canvas::gi_none;
    std::int16_t ii_tppx = 15, ii_tppy = 15;
    bool ib_fixedK = false;
    bool ib_muscle = false;
    std::string is_name;
    std::string is_objectname;
};

} // namespace flumo
