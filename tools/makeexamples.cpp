// Builds the example Worlds shipped in examples/ and runs them without a
// window on screen, so their muscles, phases and settings can be tuned by
// measurement rather than by eye.
//
//   flumo_makeexamples write DIR          writes every example to DIR/<name>.flm
//   flumo_makeexamples run FILE [STEPS]   loads a World file and steps it,
//                                         printing its masses' spread every
//                                         300 steps (one second at Normal speed)
//
// Each World is built with the window's own AddMass and AddSpring and written
// by SaveWorld, so the files are exactly what the program itself writes. The
// window runs on the offscreen platform at 15 twips per pixel, as the tests
// run it, with the canvas of the window's designed size (9870 x 4575 twips
// there).

#include <QApplication>
#include <QDir>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "controls/uc_scroll.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_testask.h"
#include "platform/twips.h"

using namespace flumo;

namespace {

constexpr double gd_pi = std::numbers::pi;

// A design's tunable, overridden by the environment variable FLUMO_TUNE_<name>
// while trying values out with `write` and `run`.
double uf_tune(const char* as_name, double ad_default) {
    bool lb_ok = false;
    const double ld_value =
        qEnvironmentVariable((std::string("FLUMO_TUNE_") + as_name).c_str()).toDouble(&lb_ok);
    return lb_ok ? ld_value : ad_default;
}

// World settings an example is saved with; the defaults are the program's.
struct uo_settings {
    double id_k = 0.2;
    double id_gravity = 1.0;
    double id_drag = 0.1;
    double id_amp = 0.25;
    bool ib_gravitydown = true;
    bool ib_autoreverse = true;
};

// Thin helper over the window's editing calls.
class uo_builder {
  public:
    explicit uo_builder(w_main& ao_window) : io_window(ao_window) {}

    std::shared_ptr<uo_mass> mass(double ad_x, double ad_y, bool ab_fixed = false) {
        return io_window.AddMass(ad_x, ad_y, ab_fixed, {});
    }
    std::shared_ptr<uo_spring> spring(const std::shared_ptr<uo_mass>& ao_a,
                                      const std::shared_ptr<uo_mass>& ao_b) {
        return io_window.AddSpring(ao_a, ao_b);
    }
    // A muscle: its rest length swings around the present length, ad_phase
    // radians ahead of the World's phase.
    std::shared_ptr<uo_spring> muscle(const std::shared_ptr<uo_mass>& ao_a,
                                      const std::shared_ptr<uo_mass>& ao_b, double ad_phase) {
        auto lo_spring = spring(ao_a, ao_b);
        // Kept between 0 and 2 pi.
        double ld_phase = std::fmod(ad_phase, 2 * gd_pi);
        if (ld_phase < 0) {
            ld_phase += 2 * gd_pi;
        }
        lo_spring->uf_setphase(ld_phase, true);
        return lo_spring;
    }

  private:
    w_main& io_window;
};

// ---- the examples ------------------------------------------------------------
// The canvas is 4575 twips high; a mass's centre rests on the floor at y = 4475.
constexpr double gd_floor = 4475;

// A braced body on four legs. Each foot hangs from two hips by a pair of
// muscles a quarter turn apart in phase, so it runs round an ellipse: pushing
// back while down, swinging forward while up. The feet of a pair are half
// a turn apart, the front pair a quarter turn from the rear one.
uo_settings walker(uo_builder& ao_b) {
    const double ld_x = 1500, ld_hip = gd_floor - uf_tune("walkerleg", 600);
    const double ld_half = uf_tune("walkerhalf", 250);
    const double ld_shift = uf_tune("walkershift", -0.5) * gd_pi;
    const double ld_front = uf_tune("walkerfront", 0.5) * gd_pi;
    std::vector<std::shared_ptr<uo_mass>> lo_hips, lo_back;
    for (int li = 0; li < 4; ++li) {
        const double ld_hx = ld_x + (li - 1.5) * 2 * ld_half;
        lo_hips.push_back(ao_b.mass(ld_hx, ld_hip));
        lo_back.push_back(ao_b.mass(ld_hx, ld_hip - 300));
    }
    for (int li = 0; li < 4; ++li) {
        ao_b.spring(lo_hips[li], lo_back[li]);
        if (li < 3) {
            ao_b.spring(lo_hips[li], lo_hips[li + 1]);
            ao_b.spring(lo_back[li], lo_back[li + 1]);
            ao_b.spring(lo_hips[li], lo_back[li + 1]);
            ao_b.spring(lo_back[li], lo_hips[li + 1]);
        }
    }
    for (int li_pair = 0; li_pair < 2; ++li_pair) {
        const auto& lo_h1 = lo_hips[2 * li_pair];
        const auto& lo_h2 = lo_hips[2 * li_pair + 1];
        const double ld_fx = (lo_h1->id_x + lo_h2->id_x) / 2;
        const double ld_phase = li_pair * ld_front;
        for (int li_foot = 0; li_foot < 2; ++li_foot) {
            auto lo_foot = ao_b.mass(ld_fx, gd_floor);
            ao_b.muscle(lo_h1, lo_foot, ld_phase + li_foot * gd_pi);
            ao_b.muscle(lo_h2, lo_foot, ld_phase + li_foot * gd_pi + ld_shift);
        }
    }
    uo_settings lo_set;
    lo_set.id_amp = uf_tune("walkeramp", 0.25);
    lo_set.id_k = uf_tune("walkerk", 0.5);
    return lo_set;
}

// A ladder of braced cells lying on the floor; the muscles along its belly
// contract one after another from head to tail, so a hump runs backwards
// along the body and the body creeps forwards.
uo_settings inchworm(uo_builder& ao_b) {
    constexpr int li_cells = 7;
    const double ld_x = 800, ld_w = 350, ld_h = 250;
    std::vector<std::shared_ptr<uo_mass>> lo_top, lo_bottom;
    for (int li = 0; li <= li_cells; ++li) {
        lo_bottom.push_back(ao_b.mass(ld_x + li * ld_w, gd_floor));
        lo_top.push_back(ao_b.mass(ld_x + li * ld_w, gd_floor - ld_h));
    }
    for (int li = 0; li <= li_cells; ++li) {
        ao_b.spring(lo_bottom[li], lo_top[li]);
        if (li < li_cells) {
            ao_b.spring(lo_top[li], lo_top[li + 1]);
            ao_b.muscle(lo_bottom[li], lo_bottom[li + 1], -li * gd_pi / 3);
            ao_b.spring(lo_bottom[li], lo_top[li + 1]);
            ao_b.spring(lo_top[li], lo_bottom[li + 1]);
        }
    }
    uo_settings lo_set;
    lo_set.id_amp = 0.5;
    return lo_set;
}

// A rim of masses round a hub, every spoke a muscle whose phase is twice its
// angle: two bulges run round the wheel, slower than the muscles swing, and
// the wheel, pushed off them against the floor, rolls.
uo_settings wheel(uo_builder& ao_b) {
    constexpr int li_rim = 12;
    const double ld_r = 700, ld_cx = 1500, ld_cy = gd_floor - ld_r;
    auto lo_hub = ao_b.mass(ld_cx, ld_cy);
    std::vector<std::shared_ptr<uo_mass>> lo_rim;
    for (int li = 0; li < li_rim; ++li) {
        const double ld_a = 2 * gd_pi * li / li_rim;
        lo_rim.push_back(ao_b.mass(ld_cx + ld_r * std::cos(ld_a), ld_cy + ld_r * std::sin(ld_a)));
    }
    for (int li = 0; li < li_rim; ++li) {
        ao_b.spring(lo_rim[li], lo_rim[(li + 1) % li_rim]);
        ao_b.muscle(lo_hub, lo_rim[li], uf_tune("wheelwaves", 2) * 2 * gd_pi * li / li_rim);
    }
    uo_settings lo_set;
    lo_set.id_amp = uf_tune("wheelamp", 0.5);
    lo_set.id_k = uf_tune("wheelk", 0.2);
    return lo_set;
}

// A deck hung from a cable between two pylons; everything starts straight
// and level, so it drops into its sag and swings there.
uo_settings bridge(uo_builder& ao_b) {
    constexpr int li_spans = 14;
    const double ld_left = 1200, ld_right = 8600, ld_deck = 2600, ld_cable = 1500;
    const double ld_step = (ld_right - ld_left) / li_spans;
    std::vector<std::shared_ptr<uo_mass>> lo_deck, lo_cable;
    for (int li = 0; li <= li_spans; ++li) {
        const bool lb_end = li == 0 || li == li_spans;
        lo_deck.push_back(ao_b.mass(ld_left + li * ld_step, ld_deck, lb_end));
        lo_cable.push_back(ao_b.mass(ld_left + li * ld_step, ld_cable, lb_end));
    }
    for (int li = 0; li <= li_spans; ++li) {
        if (li > 0 && li < li_spans) {
            ao_b.spring(lo_cable[li], lo_deck[li]);
        }
        if (li < li_spans) {
            ao_b.spring(lo_deck[li], lo_deck[li + 1]);
            ao_b.spring(lo_cable[li], lo_cable[li + 1]);
        }
    }
    uo_settings lo_set;
    lo_set.id_k = uf_tune("bridgek", 0.2);
    lo_set.id_drag = uf_tune("bridgedrag", 0.003);
    return lo_set;
}

// A square net pinned at its two top corners and at its middle: it drapes
// into folds and swings.
uo_settings cloth(uo_builder& ao_b) {
    constexpr int li_cols = 11, li_rows = 8;
    const double ld_left = 2400, ld_top = 500, ld_step = 380;
    std::vector<std::vector<std::shared_ptr<uo_mass>>> lo_grid(li_rows);
    for (int li_r = 0; li_r < li_rows; ++li_r) {
        for (int li_c = 0; li_c < li_cols; ++li_c) {
            const bool lb_pin =
                li_r == 0 && (li_c == 0 || li_c == li_cols - 1 || li_c == li_cols / 2);
            // The lower rows start pushed aside, so the net swings as it drapes.
            const double ld_shift = li_r * li_r * 12.0;
            lo_grid[li_r].push_back(
                ao_b.mass(ld_left + li_c * ld_step + ld_shift, ld_top + li_r * ld_step, lb_pin));
        }
    }
    for (int li_r = 0; li_r < li_rows; ++li_r) {
        for (int li_c = 0; li_c < li_cols; ++li_c) {
            if (li_c + 1 < li_cols) {
                ao_b.spring(lo_grid[li_r][li_c], lo_grid[li_r][li_c + 1]);
            }
            if (li_r + 1 < li_rows) {
                ao_b.spring(lo_grid[li_r][li_c], lo_grid[li_r + 1][li_c]);
            }
        }
    }
    uo_settings lo_set;
    lo_set.id_drag = uf_tune("clothdrag", 0.003);
    return lo_set;
}

// A round blob of masses, each joined to its neighbours, thrown up and
// sideways: it flies, lands, squashes and wobbles.
uo_settings jelly(uo_builder& ao_b) {
    const double ld_cx = 2000, ld_cy = 1800, ld_step = 260;
    std::vector<std::shared_ptr<uo_mass>> lo_masses;
    std::vector<std::pair<double, double>> lo_at;
    // A hexagon of side 3 on a triangular grid.
    for (int li_q = -3; li_q <= 3; ++li_q) {
        for (int li_r = -3; li_r <= 3; ++li_r) {
            if (std::abs(li_q + li_r) > 3) {
                continue;
            }
            const double ld_x = ld_cx + ld_step * (li_q + li_r / 2.0);
            const double ld_y = ld_cy + ld_step * li_r * std::sqrt(3.0) / 2;
            lo_masses.push_back(ao_b.mass(ld_x, ld_y));
            lo_at.emplace_back(ld_x, ld_y);
        }
    }
    for (std::size_t li = 0; li < lo_masses.size(); ++li) {
        for (std::size_t lj = li + 1; lj < lo_masses.size(); ++lj) {
            const double ld_d =
                std::hypot(lo_at[li].first - lo_at[lj].first, lo_at[li].second - lo_at[lj].second);
            if (ld_d < ld_step * 1.1) {
                ao_b.spring(lo_masses[li], lo_masses[lj]);
            }
        }
    }
    for (const auto& lo_mass : lo_masses) {
        lo_mass->id_velX = uf_tune("jellyvx", 5);
        lo_mass->id_velY = uf_tune("jellyvy", 0);
    }
    uo_settings lo_set;
    lo_set.id_k = uf_tune("jellyk", 0.5);
    lo_set.id_drag = uf_tune("jellydrag", 0.02);
    return lo_set;
}

// A chain of masses from one pin, let go from level: it whips down and
// swings for a long while.
uo_settings pendulum(uo_builder& ao_b) {
    constexpr int li_links = 7;
    const double ld_x = 4900, ld_y = 400, ld_step = 450;
    auto lo_last = ao_b.mass(ld_x, ld_y, true);
    for (int li = 1; li <= li_links; ++li) {
        auto lo_next = ao_b.mass(ld_x + li * ld_step, ld_y);
        ao_b.spring(lo_last, lo_next);
        lo_last = lo_next;
    }
    uo_settings lo_set;
    lo_set.id_drag = 0.001;
    return lo_set;
}

// A cross-braced tower on the floor whose lowest storeys have muscles for
// diagonals, working against each other: the tower rocks from side to side.
uo_settings tower(uo_builder& ao_b) {
    const int li_storeys = static_cast<int>(uf_tune("towerstoreys", 8));
    const double ld_w = uf_tune("towerwidth", 700), ld_x = 4900 - ld_w / 2, ld_h = 450;
    const int li_driven = static_cast<int>(uf_tune("towerdriven", 2));
    std::shared_ptr<uo_mass> lo_l = ao_b.mass(ld_x, gd_floor);
    std::shared_ptr<uo_mass> lo_r = ao_b.mass(ld_x + ld_w, gd_floor);
    ao_b.spring(lo_l, lo_r);
    for (int li = 1; li <= li_storeys; ++li) {
        const double ld_y = gd_floor - li * ld_h;
        auto lo_nl = ao_b.mass(ld_x, ld_y);
        auto lo_nr = ao_b.mass(ld_x + ld_w, ld_y);
        ao_b.spring(lo_nl, lo_nr);
        ao_b.spring(lo_l, lo_nl);
        ao_b.spring(lo_r, lo_nr);
        if (li <= li_driven) {
            ao_b.muscle(lo_l, lo_nr, 0);
            ao_b.muscle(lo_r, lo_nl, gd_pi);
        } else {
            ao_b.spring(lo_l, lo_nr);
            ao_b.spring(lo_r, lo_nl);
        }
        lo_l = lo_nl;
        lo_r = lo_nr;
    }
    uo_settings lo_set;
    lo_set.id_k = uf_tune("towerk", 0.5);
    lo_set.id_drag = uf_tune("towerdrag", 0.002);
    return lo_set;
}

// A braced paddle on a pin, in a World whose gravity acts up: it swings
// over the pin to the top; gravity turned down again swings it back.
uo_settings flipper(uo_builder& ao_b) {
    const double ld_px = 4900, ld_py = 2300, ld_len = 1800, ld_w = 260;
    auto lo_pin = ao_b.mass(ld_px, ld_py, true);
    // Hanging down and a little to the right of the pin, so it turns one way.
    const double ld_a = gd_pi / 2 - 0.25;
    const double ld_ux = std::cos(ld_a), ld_uy = std::sin(ld_a);
    const double ld_nx = -ld_uy, ld_ny = ld_ux;
    constexpr int li_cells = 5;
    std::shared_ptr<uo_mass> lo_a = lo_pin;
    std::shared_ptr<uo_mass> lo_b = ao_b.mass(ld_px + ld_nx * ld_w, ld_py + ld_ny * ld_w);
    ao_b.spring(lo_a, lo_b);
    for (int li = 1; li <= li_cells; ++li) {
        const double ld_d = ld_len * li / li_cells;
        auto lo_na = ao_b.mass(ld_px + ld_ux * ld_d, ld_py + ld_uy * ld_d);
        auto lo_nb =
            ao_b.mass(ld_px + ld_ux * ld_d + ld_nx * ld_w, ld_py + ld_uy * ld_d + ld_ny * ld_w);
        ao_b.spring(lo_na, lo_nb);
        ao_b.spring(lo_a, lo_na);
        ao_b.spring(lo_b, lo_nb);
        ao_b.spring(lo_a, lo_nb);
        lo_a = lo_na;
        lo_b = lo_nb;
    }
    uo_settings lo_set;
    lo_set.id_k = 0.5;
    lo_set.id_drag = 0.01;
    lo_set.ib_gravitydown = false;
    return lo_set;
}

struct uo_design {
    const char* is_name;
    uo_settings (*io_build)(uo_builder&);
};

// Nobody is there to answer a message box: every question gets the answer
// of a closed box, and write reports the messages it met.
uo_testask go_ask;

const std::vector<uo_design> go_designs = {
    {"walker", walker},     {"inchworm", inchworm}, {"wheel", wheel},
    {"bridge", bridge},     {"cloth", cloth},       {"jelly", jelly},
    {"pendulum", pendulum}, {"tower", tower},       {"flipper", flipper},
};

std::unique_ptr<w_main> uf_window(QApplication& ao_app) {
    auto lo_window = std::make_unique<w_main>();
    lo_window->show();
    for (int li = 0; li < 20; ++li) {
        ao_app.processEvents();
    }
    return lo_window;
}

void applysettings(w_main& ao_window, const uo_settings& ao_set) {
    ao_window.scroll_k->Value(ao_set.id_k * 1000.0);
    ao_window.scroll_gravity->Value(ao_set.id_gravity * 1000.0);
    ao_window.scroll_amp->Value(ao_set.id_amp * 1000.0);
    ao_window.scroll_drag->Value(ao_set.id_drag * 1000.0);
    if (!ao_set.ib_gravitydown) {
        ao_window.m_gravityactsdown_Click();
    }
    if (!ao_set.ib_autoreverse) {
        ao_window.m_autoreverse_Click();
    }
}

int write(QApplication& ao_app, const std::string& as_dir) {
    QDir().mkpath(QString::fromStdString(as_dir));
    for (const uo_design& lo_design : go_designs) {
        auto lo_window = uf_window(ao_app);
        uo_builder lo_builder(*lo_window);
        // The K slider hands its value to every spring, so settings may
        // follow the building.
        applysettings(*lo_window, lo_design.io_build(lo_builder));
        const std::string ls_path = as_dir + "/" + lo_design.is_name + ".flm";
        if (!lo_window->uf_saveworld(ls_path)) {
            std::fprintf(stderr, "could not write %s\n", ls_path.c_str());
            for (const auto& lo_message : go_ask.io_messages) {
                std::fprintf(stderr, "%s\n", qPrintable(lo_message.is_text));
            }
            return 1;
        }
        std::printf("%s: %d masses, %d springs\n", ls_path.c_str(),
                    static_cast<int>(lo_window->io_masses->Count()),
                    static_cast<int>(lo_window->io_springs->Count()));
    }
    return 0;
}

int run(QApplication& ao_app, const std::string& as_path, int ai_steps) {
    auto lo_window = uf_window(ao_app);
    lo_window->LoadWorld(as_path);
    if (lo_window->io_masses->Count() == 0) {
        std::fprintf(stderr, "%s holds no mass\n", as_path.c_str());
        return 1;
    }
    const float ld_w = lo_window->io_canvas.Width();
    const float ld_h = lo_window->io_canvas.Height();
    std::printf("canvas %.0f x %.0f, %d masses\n", ld_w, ld_h,
                static_cast<int>(lo_window->io_masses->Count()));
    std::int16_t li_code = 0;
    double ld_x0 = 0;
    for (int li_step = 0; li_step <= ai_steps; ++li_step) {
        if (li_step % 300 == 0) {
            double ld_sx = 0, ld_sy = 0;
            double ld_minx = 1e300, ld_maxx = -1e300, ld_miny = 1e300, ld_maxy = -1e300;
            bool lb_finite = true;
            int li_n = 0;
            for (const auto& lo_mass : lo_window->io_masses->NewEnum()) {
                lb_finite = lb_finite && std::isfinite(lo_mass->id_x) &&
                            std::isfinite(lo_mass->id_y) && std::isfinite(lo_mass->id_velX) &&
                            std::isfinite(lo_mass->id_velY);
                ld_sx += lo_mass->id_x;
                ld_sy += lo_mass->id_y;
                ld_minx = std::min(ld_minx, lo_mass->id_x);
                ld_maxx = std::max(ld_maxx, lo_mass->id_x);
                ld_miny = std::min(ld_miny, lo_mass->id_y);
                ld_maxy = std::max(ld_maxy, lo_mass->id_y);
                ++li_n;
            }
            if (li_step == 0) {
                ld_x0 = ld_sx / li_n;
            }
            // The tilt of the line from the first mass to the second one
            // made after it, degrees: a body that stays upright keeps it.
            double ld_tilt = 0;
            const auto lo_a = lo_window->io_masses->Item(" 0");
            const auto lo_b = lo_window->io_masses->Item(" 2");
            if (lo_a && lo_b) {
                ld_tilt =
                    std::atan2(lo_b->id_y - lo_a->id_y, lo_b->id_x - lo_a->id_x) * 180 / gd_pi;
            }
            std::printf("%5d  mean %7.0f %6.0f  moved %+6.0f  x %5.0f..%5.0f  y %5.0f..%5.0f  tilt "
                        "%+4.0f%s\n",
                        li_step, ld_sx / li_n, ld_sy / li_n, ld_sx / li_n - ld_x0, ld_minx, ld_maxx,
                        ld_miny, ld_maxy, ld_tilt, lb_finite ? "" : "  NON-FINITE");
        }
        lo_window->StepWorld(li_code);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication lo_app(argc, argv);
    settwipsperpixel(15, 15);
    setask(&go_ask);
    const QStringList lo_args = lo_app.arguments();
    int li_result = 2;
    if (lo_args.size() >= 3 && lo_args[1] == "write") {
        li_result = write(lo_app, lo_args[2].toStdString());
    } else if (lo_args.size() >= 3 && lo_args[1] == "run") {
        li_result =
            run(lo_app, lo_args[2].toStdString(), lo_args.size() >= 4 ? lo_args[3].toInt() : 3000);
    } else {
        std::fprintf(stderr, "usage: flumo_makeexamples write DIR | run FILE [STEPS]\n");
    }
    setask(nullptr);
    return li_result;
}
