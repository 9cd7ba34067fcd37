#include "platform/numformat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace flumo {
namespace {

struct uo_pattern {
    int ii_mindigits = 1; // zeros before the point
    int ii_decimals = 0;  // zeros after it
};

uo_pattern parsepattern(std::string_view as_pattern) {
    uo_pattern lo_p;
    lo_p.ii_mindigits = 0;
    const auto li_point = as_pattern.find('.');
    const std::string_view ls_int = as_pattern.substr(0, li_point);
    for (char lc : ls_int) {
        if (lc == '0') {
            ++lo_p.ii_mindigits;
        }
    }
    if (li_point != std::string_view::npos) {
        for (char lc : as_pattern.substr(li_point + 1)) {
            if (lc == '0' || lc == '#') {
                ++lo_p.ii_decimals;
            }
        }
    }
    return lo_p;
}

} // namespace

std::string uf_format(double ad_value, std::string_view as_pattern) {
    const uo_pattern lo_p = parsepattern(as_pattern);
    if (!std::isfinite(ad_value)) {
        return std::isnan(ad_value) ? "NaN" : (ad_value > 0 ? "Inf" : "-Inf");
    }
    const bool lb_negative = std::signbit(ad_value) && ad_value != 0.0;
    // The value's decimal form to 15 significant digits: d.dddddddddddddde±x.
    // to_chars, unlike the printf family, never looks at the C locale, whose
    // decimal point a desktop session sets to ',' or to a character of
    // several bytes.
    char la_buf[40];
    const auto lo_end = std::to_chars(la_buf, la_buf + sizeof la_buf - 1, std::fabs(ad_value),
                                      std::chars_format::scientific, 14);
    *lo_end.ptr = '\0';
    std::string ls_digits;
    for (const char* lp = la_buf; *lp && *lp != 'e'; ++lp) {
        if (*lp != '.') {
            ls_digits += *lp;
        }
    }
    const int li_exp = std::atoi(std::strchr(la_buf, 'e') + 1);
    // Digits as an integer count of 10^-(ii_decimals) units, rounded half
    // away from zero. The digit string stands for 0.ddd... x 10^(li_exp + 1).
    const int li_keep = li_exp + 1 + lo_p.ii_decimals; // digits that survive
    std::string ls_units;
    bool lb_roundup = false;
    if (li_keep <= 0) {
        ls_units = "0";
        lb_roundup = li_keep == 0 && ls_digits[0] >= '5';
    } else {
        ls_units = ls_digits.substr(0, std::min<std::size_t>(li_keep, ls_digits.size()));
        while (static_cast<int>(ls_units.size()) < li_keep) {
            ls_units += '0';
        }
        lb_roundup =
            li_keep < static_cast<int>(ls_digits.size()) && ls_digits[li_keep] >= '5';
    }
    if (lb_roundup) {
        int li = static_cast<int>(ls_units.size()) - 1;
        while (li >= 0 && ls_units[li] == '9') {
            ls_units[li] = '0';
            --li;
        }
        if (li < 0) {
            ls_units.insert(ls_units.begin(), '1');
        } else {
            ++ls_units[li];
        }
    }
    // Pad so that there are the decimals and at least the wanted integer digits.
    const int li_want = lo_p.ii_decimals + std::max(lo_p.ii_mindigits, 1);
    while (static_cast<int>(ls_units.size()) < li_want) {
        ls_units.insert(ls_units.begin(), '0');
    }
    std::string ls_int = ls_units.substr(0, ls_units.size() - lo_p.ii_decimals);
    const std::string ls_dec = ls_units.substr(ls_units.size() - lo_p.ii_decimals);
    // Leading zeros beyond the pattern's minimum go.
    while (static_cast<int>(ls_int.size()) > lo_p.ii_mindigits && ls_int.size() > 1 &&
           ls_int[0] == '0') {
        ls_int.erase(ls_int.begin());
    }
    if (lo_p.ii_mindigits == 0 && ls_int == "0") {
        ls_int.clear();
    }
    std::string ls_out = ls_int;
    if (lo_p.ii_decimals > 0) {
        ls_out += '.';
        ls_out += ls_dec;
    }
    const bool lb_allzero = ls_units.find_first_not_of('0') == std::string::npos;
    if (lb_negative && !lb_allzero) {
        ls_out.insert(ls_out.begin(), '-');
    }
    return ls_out;
}

} // namespace flumo
