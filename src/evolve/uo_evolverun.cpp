/*
 * Carries a search from parsed settings to written file: load the base, score the World's own
 * phases, search, then save the best phases found. The caller may supply the search itself;
 * otherwise uf_evolve runs. With ab_report false the search still runs, but nothing is printed or
 * saved.
 */
#include "evolve/uo_evolverun.h"

#include <iomanip>
#include <limits>
#include <ostream>
#include <sstream>

#include "evolve/uo_evolvefile.h"

namespace flumo {

std::string uf_progressline(const uo_evolveprogress& ao_step) {
    std::ostringstream lo_line;
    // A stream of its own keeps the fixed, three-digit format from leaking into the caller's
    // stream.
    lo_line << std::fixed << std::setprecision(3) << "generation=" << ao_step.ii_generation
            << " best=" << ao_step.id_best << " mean=" << ao_step.id_mean
            << " evaluations=" << ao_step.ii_evaluations << " seconds=" << ao_step.id_seconds
            << '\n';
    return lo_line.str();
}

int uf_runevolve(const uo_evolveline& ao_line, std::ostream& ao_out, std::ostream& ao_err,
                 const uo_searcher& ao_search, bool ab_report) {
    // Shared with the search, and still needed here afterwards to save the phases.
    auto lo_base = std::make_shared<uo_trialbase>();
    std::string ls_error;
    if (!uf_loadbase(ao_line.is_input, static_cast<float>(ao_line.id_width),
                     static_cast<float>(ao_line.id_height), *lo_base, ls_error,
                     ao_line.ib_canvas)) {
        if (ab_report) {
            ao_err << "flumo: " << ao_line.is_input << ": " << ls_error << '\n';
        }
        return gi_evolvebadinput;
    }
    const uo_evolvesettings& lo_set = ao_line.io_settings;
    const int li_islands = lo_set.ii_threads > 0 ? lo_set.ii_threads : uf_cores();

    // A line for the first generation, then at most one a second, and the last.
    double ld_printed = -1;
    uo_evolveprogress lo_last;
    bool lb_pending = false;
    const auto lf_progress = [&](const uo_evolveprogress& ao_step) {
        if (!ab_report) {
            return;
        }
        lo_last = ao_step;
        lb_pending = true;
        // After a line at 0.2 seconds, a step at 1.1 is held back as pending and one at 1.3 is
        // printed.
        if (ld_printed < 0 || ao_step.id_seconds - ld_printed >= 1.0) {
            ao_out << uf_progressline(ao_step) << std::flush;
            ld_printed = ao_step.id_seconds;
            lb_pending = false;
        }
    };
    // The World's own phases first, as the file holds them: what the search
    // has to beat.
    std::vector<double> la_start = uf_phases(*lo_base);
    for (double& ld_phase : la_start) {
        ld_phase = uf_wrapphase(ld_phase);
    }
    if (ab_report) {
        ao_out << std::fixed << std::setprecision(3) << "start="
               << uf_score(uf_trialdx(*lo_base, la_start, lo_set.ii_steps), lo_set.ie_direction)
               << " muscles=" << lo_base->ia_muscles.size() << " islands=" << li_islands << '\n'
               << std::flush;
    }
    // Called whether or not this process reports, because a search spread over ranks needs all of
    // them to take part.
    const uo_evolveresult lo_result = ao_search ? ao_search(lo_base, lo_set, lf_progress)
                                                : uf_evolve(lo_base, lo_set, lf_progress);
    if (!ab_report) {
        return gi_evolvedone;
    }
    // Prints the final generation if the once-a-second limit held it back.
    if (lb_pending) {
        ao_out << uf_progressline(lo_last);
    }

    if (!uf_savephases(*lo_base, lo_result.ia_phases, ao_line.is_output, ls_error)) {
        ao_err << "flumo: " << ao_line.is_output << ": " << ls_error << '\n';
        return gi_evolvebadoutput;
    }
    // Undoes the fixed format set for the start line; max_digits10 gives enough digits for the
    // score to read back as the same double.
    ao_out << std::setprecision(std::numeric_limits<double>::max_digits10) << std::defaultfloat
           << "best=" << lo_result.id_best << '\n'
           << std::flush;
    return gi_evolvedone;
}

} // namespace flumo
