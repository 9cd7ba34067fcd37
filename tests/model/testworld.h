#pragma once
// A small World for the model tests: a canvas of a given outer size in
// twips, with its masses and springs.

#include <memory>
#include <string>

#include "model/masses.h"
#include "model/springs.h"

namespace flumo {

struct uo_testworld {
    uo_canvas io_canvas;
    masses io_masses;
    springs io_springs;

    uo_testworld(float ad_width, float ad_height) { io_canvas.setsize(ad_width, ad_height); }

    std::shared_ptr<uo_mass> add(double ad_x, double ad_y, bool ab_fixed = false,
                                 const std::string& as_key = {}) {
        return io_masses.Add(&io_canvas, ad_x, ad_y, ab_fixed, as_key);
    }
    // Two new free masses and a spring between them.
    std::shared_ptr<uo_spring> join(double ad_x1, double ad_y1, double ad_x2, double ad_y2,
                                    double ad_k = 0.2) {
        auto lo_first = add(ad_x1, ad_y1); // first, so it gets the lower key
        auto lo_second = add(ad_x2, ad_y2);
        return io_springs.Add(&io_canvas, lo_first, lo_second, ad_k);
    }
    const uo_circle& circle(const uo_mass& ao_mass) const {
        return io_canvas.uf_circle(ao_mass.uf_shape());
    }
    const uo_line& line(const uo_spring& ao_spring) const {
        return io_canvas.uf_line(ao_spring.uf_line());
    }
};

} // namespace flumo
