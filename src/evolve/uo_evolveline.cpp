/*
 * Turns the arguments of a search into checked settings, or into one message saying what is wrong.
 * Each argument is an option with a value or a file name, and the first bad one ends the parse.
 * Rules that involve several arguments, such as one budget and one input file, wait until all have
 * been read, so the order on the command line does not matter for them. Callers must look at ib_ok
 * before using anything else in the result.
 */
#include "evolve/uo_evolveline.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace flumo {

namespace {

// A whole number from digits alone (no sign, blank or exponent) within
// [ai_min, ai_max].
bool uf_whole(const std::string& as_text, std::int64_t ai_min, std::int64_t ai_max,
              std::int64_t& ai_value) {
    // Eighteen digits at most keep the number below 10^18, which fits in 64 bits, so std::stoll
    // cannot throw for overflow. Leading zeros count towards the 18.
    if (as_text.empty() || as_text.size() > 18 ||
        !std::all_of(as_text.begin(), as_text.end(),
                     [](char ac) { return ac >= '0' && ac <= '9'; })) {
        return false;
    }
    ai_value = std::stoll(as_text);
    // ai_value is already overwritten when the range test fails, so it means something only when
    // the result is true.
    return ai_value >= ai_min && ai_value <= ai_max;
}

// A positive finite real, the whole text.
bool uf_positive(const std::string& as_text, double& ad_value) {
    if (as_text.empty()) {
        return false;
    }
    char* lp_end = nullptr;
    // strtod sets errno on a range error but never clears it, so an old value would spoil the test
    // below.
    errno = 0;
    ad_value = std::strtod(as_text.c_str(), &lp_end);
    // The end pointer refuses trailing text such as \"60s\", errno refuses \"1e999\", and isfinite
    // refuses \"inf\" and \"nan\", which strtod accepts. Exponents pass, unlike in uf_whole:
    // \"1e2\" is 100.
    return errno == 0 && lp_end == as_text.c_str() + as_text.size() && std::isfinite(ad_value) &&
           ad_value > 0;
}

// Starts from a fresh line whose ib_ok is false, so settings parsed before the error are dropped
// with it.
uo_evolveline uf_error(std::string as_message) {
    uo_evolveline lo_line;
    lo_line.is_message = std::move(as_message);
    return lo_line;
}

} // namespace

bool uf_wantsevolve(const std::vector<std::string>& aa_arguments) {
    // The search skips the program's name; with no arguments at all, stepping past begin() would
    // be undefined, hence the 0.
    return std::find(aa_arguments.begin() + (aa_arguments.empty() ? 0 : 1), aa_arguments.end(),
                     "--evolve") != aa_arguments.end();
}

uo_evolveline uf_parseevolve(const std::vector<std::string>& aa_arguments) {
    uo_evolveline lo_line;
    uo_evolvesettings& lo_set = lo_line.io_settings;
    // Whether a budget was given is kept apart from its value, so that the checks after the loop
    // can tell a given one from a default.
    bool lb_budget = false, lb_evaluations = false;
    std::vector<std::string> la_files;
    for (std::size_t li = 1; li < aa_arguments.size(); ++li) {
        std::string ls_option = aa_arguments[li];
        if (ls_option == "--evolve") {
            continue;
        }
        // Only names starting with two dashes are options: a bare \"--\" and a single-dash word
        // such as \"-x\" count as files.
        if (ls_option.rfind("--", 0) != 0 || ls_option == "--") {
            la_files.push_back(ls_option);
            continue;
        }
        std::string ls_value;
        const auto li_equals = ls_option.find('=');
        // Only the first equals sign splits: \"--output=a=b.flm\" gives the option --output and
        // the value a=b.flm.
        const bool lb_inline = li_equals != std::string::npos;
        if (lb_inline) {
            ls_value = ls_option.substr(li_equals + 1);
            ls_option.resize(li_equals);
        }
        // Every option listed takes a value. A name added here needs a branch of its own below,
        // since the last else treats whatever is left as --algorithm.
        static const std::vector<std::string> la_valued = {
            "--trial-steps", "--budget", "--evaluations", "--direction", "--threads",
            "--seed",        "--output", "--canvas",      "--algorithm"};
        if (std::find(la_valued.begin(), la_valued.end(), ls_option) == la_valued.end()) {
            return uf_error("unknown option " + ls_option + " for --evolve");
        }
        if (!lb_inline) {
            if (li + 1 >= aa_arguments.size()) {
                return uf_error(ls_option + " needs a value");
            }
            // Moves the loop past the value, so it is not read again as a file or an option. It is
            // taken as it stands, even when it begins with dashes.
            ls_value = aa_arguments[++li];
        }

        std::int64_t li_whole = 0;
        if (ls_option == "--trial-steps") {
            if (!uf_whole(ls_value, 1, 1'000'000'000, li_whole)) {
                return uf_error(
                    "--trial-steps needs a whole number of steps from 1 to 1000000000, not \"" +
                    ls_value + "\"");
            }
            lo_set.ii_steps = li_whole;
        } else if (ls_option == "--budget") {
            if (!uf_positive(ls_value, lo_set.id_seconds)) {
                return uf_error("--budget needs a number of seconds above 0, not \"" + ls_value +
                                "\"");
            }
            lb_budget = true;
        } else if (ls_option == "--evaluations") {
            if (!uf_whole(ls_value, 1, 1'000'000'000'000, li_whole)) {
                return uf_error("--evaluations needs a whole number of trials, 1 or more, not \"" +
                                ls_value + "\"");
            }
            lo_set.ii_evaluations = li_whole;
            lb_evaluations = true;
        } else if (ls_option == "--direction") {
            if (ls_value == "right") {
                lo_set.ie_direction = ge_direction::right;
            } else if (ls_value == "left") {
                lo_set.ie_direction = ge_direction::left;
            } else if (ls_value == "either") {
                lo_set.ie_direction = ge_direction::either;
            } else {
                return uf_error("--direction needs right, left or either, not \"" + ls_value +
                                "\"");
            }
        } else if (ls_option == "--threads") {
            if (!uf_whole(ls_value, 1, 4096, li_whole)) {
                return uf_error("--threads needs a whole number from 1 to 4096, not \"" + ls_value +
                                "\"");
            }
            lo_set.ii_threads = static_cast<int>(li_whole);
        } else if (ls_option == "--seed") {
            // The upper limit is 2^32 - 1, the largest value the 32-bit seed holds, so the cast
            // below loses nothing.
            if (!uf_whole(ls_value, 0, 4294967295LL, li_whole)) {
                return uf_error("--seed needs a whole number from 0 to 4294967295, not \"" +
                                ls_value + "\"");
            }
            lo_set.ii_seed = static_cast<std::uint32_t>(li_whole);
        } else if (ls_option == "--output") {
            if (ls_value.empty()) {
                return uf_error("--output needs a file name");
            }
            lo_line.is_output = ls_value;
        } else if (ls_option == "--canvas") {
            lo_line.ib_canvas = true;
            const auto li_x = ls_value.find('x');
            // For \"9855x4575\" the first x is at index 4, leaving 9855 for the width and 4575 for
            // the height; a missing side is empty text, which uf_positive refuses.
            if (li_x == std::string::npos ||
                !uf_positive(ls_value.substr(0, li_x), lo_line.id_width) ||
                !uf_positive(ls_value.substr(li_x + 1), lo_line.id_height)) {
                return uf_error(
                    "--canvas needs WIDTHxHEIGHT in twips, two positive numbers such as "
                    "9855x4575, not \"" +
                    ls_value + "\"");
            }
        } else {
            // Names are checked against uf_algorithms, but this message and the help text spell
            // them out, so a new algorithm has to be added to both by hand.
            const std::vector<std::string> la_names = uf_algorithms();
            if (std::find(la_names.begin(), la_names.end(), ls_value) == la_names.end()) {
                return uf_error("--algorithm needs one of cmaes, xnes, de, sade or pso, not \"" +
                                ls_value + "\"");
            }
            lo_set.is_algorithm = ls_value;
        }
    }
    if (lb_budget && lb_evaluations) {
        return uf_error("--budget and --evaluations are two budgets: give one of them");
    }
    if (!lb_budget && !lb_evaluations) {
        // Applies only when neither budget was given; the searches let a number of trials above 0
        // take precedence over seconds.
        lo_set.id_seconds = gd_defaultbudget;
    }
    if (la_files.size() != 1) {
        return uf_error(la_files.empty() ? "--evolve needs the World file to evolve: "
                                           "flumo --evolve --output OUT.flm IN.flm"
                                         : "--evolve takes one World file, not " +
                                               std::to_string(la_files.size()));
    }
    if (lo_line.is_output.empty()) {
        return uf_error("--evolve needs --output OUT.flm, the file the best World goes to");
    }
    lo_line.is_input = la_files.front();
    // The one place ib_ok becomes true, reached only after every check has passed.
    lo_line.ib_ok = true;
    return lo_line;
}

std::string uf_evolvehelp() {
    // The defaults are written out as plain text here, so a change to gd_defaultbudget or to the
    // canvas size in uo_evolveline must be repeated in these lines.
    return "Searching the muscles' phases for the gait that goes farthest:\n"
           "  flumo --evolve [OPTIONS] --output OUT.flm IN.flm\n"
           "  --trial-steps N         steps per trial (3000: 10 s at Normal speed)\n"
           "  --budget SECONDS        how long to search (60 unless --evaluations)\n"
           "  --evaluations E         how many trials to run instead\n"
           "  --direction D           right (default), left or either\n"
           "  --threads T             islands side by side (one per core)\n"
           "  --seed S                seed of the search (1)\n"
           "  --algorithm A           sade (default), cmaes, xnes, de or pso\n"
           "  --canvas WxH            canvas of the trials in twips (the World's own\n"
           "                          size if its file stores one, else 9855x4575)\n";
}

} // namespace flumo
