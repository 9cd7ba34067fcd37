#pragma once
// What one physics step reads from the World's settings panel. The loop
// fills it once per step from the sliders (value / 1000) and the gravity
// sign, so the model never sees a widget and every mass and spring of a step
// sees the same values.

#include <cstdint>

namespace flumo {

struct uo_stepinputs {
    double id_gravity = 1.0;      // G, twips per step per step, 0 to 4
    std::int16_t ii_gravity = 1;  // 1 pulls toward larger y (down), -1 up
    double id_drag = 0.1;         // fraction of the velocity lost per step, 0 to 1
    double id_k = 0.2;            // common spring constant, 0 to 0.5
};

// Speed cap of MoveMass, twips per step.
inline constexpr double gd_speedcap = 200.0;

} // namespace flumo
