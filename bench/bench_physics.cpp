// One whole physics step on a square cloth of masses, against the same
// arithmetic over plain arrays of doubles (the limit for this step).
//
// A step: every spring's uf_tense and doforces, every mass's MoveMass, then
// drawspring and drawmass. The cloth hangs from its top row of fixed masses
// and has structural and diagonal springs, about four per mass.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "model/masses.h"
#include "model/springs.h"
#include "platform/twips.h"

using namespace flumo;

namespace {

constexpr double gd_pitch = 150; // twips between neighbours

struct cloth {
    uo_canvas io_canvas;
    masses io_masses;
    springs io_springs;
    explicit cloth(int ai_side) {
        io_canvas.setsize(float(ai_side * gd_pitch + 2000), float(ai_side * gd_pitch + 4000));
        std::vector<std::shared_ptr<uo_mass>> lo_grid;
        for (int li_row = 0; li_row < ai_side; ++li_row) {
            for (int li_col = 0; li_col < ai_side; ++li_col) {
                lo_grid.push_back(io_masses.Add(&io_canvas, 1000 + li_col * gd_pitch,
                                                1000 + li_row * gd_pitch, li_row == 0));
            }
        }
        auto at = [&](int r, int c) { return lo_grid[r * ai_side + c]; };
        for (int r = 0; r < ai_side; ++r) {
            for (int c = 0; c < ai_side; ++c) {
                if (c + 1 < ai_side) io_springs.Add(&io_canvas, at(r, c), at(r, c + 1), 0.2);
                if (r + 1 < ai_side) io_springs.Add(&io_canvas, at(r, c), at(r + 1, c), 0.2);
                if (r + 1 < ai_side && c + 1 < ai_side) io_springs.Add(&io_canvas, at(r, c), at(r + 1, c + 1), 0.2);
                if (r + 1 < ai_side && c > 0) io_springs.Add(&io_canvas, at(r, c), at(r + 1, c - 1), 0.2);
            }
        }
        // Every fourth spring a muscle, so uf_tense does real work.
        int li = 0;
        for (const auto& lo_s : io_springs.NewEnum()) {
            lo_s->uf_setphase(li * 0.1, li % 4 == 0);
            ++li;
        }
    }
    void step(double ad_phase, const uo_stepinputs& ao_in) {
        for (const auto& lo_s : io_springs.NewEnum()) {
            lo_s->uf_tense(ad_phase, 0.125);
            lo_s->doforces(ao_in);
        }
        for (const auto& lo_m : io_masses.NewEnum()) {
            lo_m->MoveMass(ao_in);
        }
        for (const auto& lo_s : io_springs.NewEnum()) {
            lo_s->drawspring();
        }
        for (const auto& lo_m : io_masses.NewEnum()) {
            lo_m->drawmass();
        }
        io_canvas.uf_takechanged();
    }
};

// The same World and the same arithmetic over structure-of-arrays doubles:
// no collections, no canvas objects, no pointers.
struct plaincloth {
    std::vector<double> x, y, ox, oy, vx, vy;
    std::vector<char> fixed;
    std::vector<int> a, b;
    std::vector<double> rest, base, phase, k, lx1, ly1, lx2, ly2;
    std::vector<char> muscle;
    std::vector<float> circles; // left, top per mass
    std::vector<float> lines;   // four ends per spring
    double w, h;
    explicit plaincloth(cloth& ao_model) {
        std::map<const uo_mass*, int> lo_index;
        for (const auto& lo_m : ao_model.io_masses.NewEnum()) {
            lo_index[lo_m.get()] = int(x.size());
            x.push_back(lo_m->id_x);
            y.push_back(lo_m->id_y);
            ox.push_back(0);
            oy.push_back(0);
            vx.push_back(0);
            vy.push_back(0);
            fixed.push_back(lo_m->uf_isfixed());
        }
        for (const auto& lo_s : ao_model.io_springs.NewEnum()) {
            a.push_back(lo_index[lo_s->uf_mass1().get()]);
            b.push_back(lo_index[lo_s->uf_mass2().get()]);
            rest.push_back(lo_s->uf_getfreelength());
            base.push_back(lo_s->id_startlength);
            phase.push_back(lo_s->uf_getphase());
            muscle.push_back(lo_s->uf_ismuscle());
            k.push_back(0.2);
            lx1.push_back(0);
            ly1.push_back(0);
            lx2.push_back(0);
            ly2.push_back(0);
        }
        circles.resize(x.size() * 2);
        lines.resize(a.size() * 4);
        w = ao_model.io_canvas.Width();
        h = ao_model.io_canvas.Height();
    }
    void step(double ad_phase, const uo_stepinputs& ao_in) {
        const std::size_t n = a.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (muscle[i]) rest[i] = base[i] + std::sin(phase[i] + ad_phase) * base[i] * 0.125;
            const int ia = a[i], ib = b[i];
            lx1[i] = x[ia]; ly1[i] = y[ia]; lx2[i] = x[ib]; ly2[i] = y[ib];
            const double dx = x[ib] - x[ia], dy = y[ib] - y[ia];
            const double l = std::sqrt(dx * dx + dy * dy);
            if (!(l > 0)) continue;
            k[i] = ao_in.id_k;
            const double f = ((l - rest[i]) * k[i]) / l;
            const double ix = (x[ia] - x[ib]) * f, iy = (y[ia] - y[ib]) * f;
            vx[ia] -= ix; vy[ia] -= iy; vx[ib] += ix; vy[ib] += iy;
        }
        const std::size_t m = x.size();
        for (std::size_t i = 0; i < m; ++i) {
            ox[i] = x[i]; oy[i] = y[i];
            if (!fixed[i]) {
                vy[i] = vy[i] + ao_in.ii_gravity * ao_in.id_gravity;
                const double s = std::sqrt(vx[i] * vx[i] + vy[i] * vy[i]);
                const double c = (s >= 200 ? 200 / s : 1.0) * (1 - ao_in.id_drag);
                vx[i] *= c; vy[i] *= c; x[i] += vx[i]; y[i] += vy[i];
            }
            bool vert = false;
            if (float(y[i]) > float(h) - 100.0f) { y[i] = float(h) - 100.0f; vert = true; }
            else if (y[i] < 50) { y[i] = 50; vert = true; }
            if (vert) { vy[i] *= -0.75; vx[i] *= 0.1; }
            if (x[i] < 50) { x[i] = 50; vx[i] *= -0.75; vy[i] *= 0.1; }
            else if (float(x[i]) > float(w) - 100.0f) { x[i] = float(w) - 100.0f; vx[i] *= -0.75; vy[i] *= 0.1; }
        }
        const double t = 15;
        for (std::size_t i = 0; i < n; ++i) {
            const int ia = a[i], ib = b[i];
            if (uf_round(lx1[i] / t) != uf_round(x[ia] / t) || uf_round(lx2[i] / t) != uf_round(x[ib] / t) ||
                uf_round(ly1[i] / t) != uf_round(y[ia] / t) || uf_round(ly2[i] / t) != uf_round(y[ib] / t)) {
                lines[4 * i] = float(x[ia]); lines[4 * i + 1] = float(y[ia]);
                lines[4 * i + 2] = float(x[ib]); lines[4 * i + 3] = float(y[ib]);
            }
        }
        for (std::size_t i = 0; i < m; ++i) {
            if (uf_round(ox[i] / t) != uf_round(x[i] / t) || uf_round(oy[i] / t) != uf_round(y[i] / t)) {
                circles[2 * i] = float(x[i] - 50); circles[2 * i + 1] = float(y[i] - 50);
            }
        }
    }
};

const uo_stepinputs go_inputs{1.0, 1, 0.1, 0.2};
std::map<int, double> go_model_ns, go_plain_ns;

template <class T> void run(benchmark::State& ao_state, T& ao_world, int ai_side,
                            std::map<int, double>& ao_record) {
    double ld_phase = 0;
    for (auto _ : ao_state) {
        ld_phase += 0.05;
        ao_world.step(ld_phase, go_inputs);
        benchmark::ClobberMemory();
    }
    const double ld_masses = double(ai_side) * ai_side;
    const double ld_springs = 4.0 * ai_side * ai_side - 6.0 * ai_side + 2;
    ao_state.counters["masses"] = ld_masses;
    ao_state.counters["springs"] = ld_springs;
    ao_state.counters["ns_per_spring_and_mass"] = benchmark::Counter(
        double(ao_state.iterations()) * (ld_masses + ld_springs),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ao_state.counters["ns_per_spring_and_mass"] = ao_state.counters["ns_per_spring_and_mass"] * 1e9;
    (void)ao_record;
}

void model_step(benchmark::State& ao_state) {
    settwipsperpixel(15, 15);
    const int li_side = int(ao_state.range(0));
    cloth lo_cloth(li_side);
    run(ao_state, lo_cloth, li_side, go_model_ns);
}

void plain_step(benchmark::State& ao_state) {
    settwipsperpixel(15, 15);
    const int li_side = int(ao_state.range(0));
    cloth lo_cloth(li_side);
    plaincloth lo_plain(lo_cloth);
    run(ao_state, lo_plain, li_side, go_plain_ns);
}

BENCHMARK(model_step)->Arg(10)->Arg(32)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(plain_step)->Arg(10)->Arg(32)->Arg(100)->Unit(benchmark::kMicrosecond);

// Collects each run's time per step so the ratios can be printed at the end.
class ratioreporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& ao_runs) override {
        for (const Run& lo_run : ao_runs) {
            if (lo_run.run_type != Run::RT_Iteration || lo_run.iterations == 0) {
                continue;
            }
            const std::string ls_name = lo_run.benchmark_name();
            const int li_side = std::stoi(ls_name.substr(ls_name.find('/') + 1));
            const double ld_ns = lo_run.GetAdjustedRealTime(); // in the run's unit (us)
            (ls_name.rfind("model", 0) == 0 ? io_model : io_plain)[li_side] = ld_ns;
        }
        ConsoleReporter::ReportRuns(ao_runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nmodel / plain arrays, one whole step:\n");
        for (const auto& [li_side, ld_model] : io_model) {
            if (io_plain.contains(li_side)) {
                std::printf("  %6d masses: model %9.1f us, plain %9.1f us, ratio %.2f\n",
                            li_side * li_side, ld_model, io_plain[li_side],
                            ld_model / io_plain[li_side]);
            }
        }
    }

private:
    std::map<int, double> io_model, io_plain;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ratioreporter lo_reporter;
    benchmark::RunSpecifiedBenchmarks(&lo_reporter);
    benchmark::Shutdown();
    return 0;
}
