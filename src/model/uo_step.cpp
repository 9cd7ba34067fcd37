#include "model/uo_step.h"

namespace flumo {

void uf_step(masses& ao_masses, springs& ao_springs, const uo_stepsettings& ao_set,
             uo_stepstate& ao_state, const uo_mass* ao_held, double ad_heldx, double ad_heldy) {
    ao_state.id_phase = ao_state.id_phase + gd_phasestep * ao_state.ii_direction;
    if (ao_state.id_phase > gd_phaseperiod) {
        ao_state.id_phase = ao_state.id_phase - gd_phaseperiod;
    }
    if (ao_state.id_phase < 0) {
        ao_state.id_phase = ao_state.id_phase + gd_phaseperiod;
    }

    // All impulses come from the positions at the start of the step.
    const double ld_magnitude = ao_set.id_amp / 2;
    for (const auto& lo_spring : ao_springs.NewEnum()) {
        lo_spring->uf_tense(ao_state.id_phase, ld_magnitude);
        lo_spring->doforces(ao_set.io_in);
    }

    for (const auto& lo_mass : ao_masses.NewEnum()) {
        if (lo_mass.get() == ao_held) {
            lo_mass->uf_setpos(ad_heldx, ad_heldy);
        } else {
            ao_state.ii_code = lo_mass->MoveMass(ao_set.io_in);
        }
        if (ao_set.ib_autoreverse && ao_state.ii_code != gi_nowall &&
            ao_state.ii_code != ao_state.ii_lastwall) {
            ao_state.ii_lastwall = ao_state.ii_code;
            ao_state.ii_direction = static_cast<std::int16_t>(-ao_state.ii_direction);
        }
    }
}

void uf_redraw(masses& ao_masses, springs& ao_springs) {
    for (const auto& lo_spring : ao_springs.NewEnum()) {
        lo_spring->drawspring();
    }
    for (const auto& lo_mass : ao_masses.NewEnum()) {
        lo_mass->drawmass();
    }
}

} // namespace flumo
