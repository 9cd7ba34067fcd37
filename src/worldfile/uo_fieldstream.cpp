#include "worldfile/uo_fieldstream.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace flumo {

namespace {

bool uf_isblank(char ac_char) {
    return ac_char == ' ' || ac_char == '\t';
}
bool uf_isdigit(char ac_char) {
    return ac_char >= '0' && ac_char <= '9';
}
bool uf_isbreak(char ac_char) {
    return ac_char == ',' || ac_char == '\r' || ac_char == '\n';
}

std::string_view uf_trim(std::string_view as_text) {
    while (!as_text.empty() && uf_isblank(as_text.front())) {
        as_text.remove_prefix(1);
    }
    while (!as_text.empty() && uf_isblank(as_text.back())) {
        as_text.remove_suffix(1);
    }
    return as_text;
}

bool uf_sameletters(std::string_view as_text, std::string_view as_lower) {
    if (as_text.size() != as_lower.size()) {
        return false;
    }
    for (std::size_t li_at = 0; li_at < as_text.size(); ++li_at) {
        char lc_char = as_text[li_at];
        if (lc_char >= 'A' && lc_char <= 'Z') {
            lc_char = static_cast<char>(lc_char - 'A' + 'a');
        }
        if (lc_char != as_lower[li_at]) {
            return false;
        }
    }
    return true;
}

// The spellings other programs use for infinities and NaNs. They are not
// numbers of the grammar, but they mean a value that must not enter a World,
// so they are told apart from plain text (which reads as 0).
bool uf_isnonfinitespelling(std::string_view as_text) {
    for (std::string_view ls_word :
         {"inf", "infinity", "nan", "1.#inf", "1.#ind", "1.#qnan", "1.#snan"}) {
        if (uf_sameletters(as_text, ls_word)) {
            return true;
        }
    }
    return false;
}

} // namespace

namespace {

// uf_formatreal into ac_out, which holds 32 bytes at least; gives the
// length.
std::size_t uf_formatinto(double ad_value, char* ac_out) {
    if (ad_value == 0) {
        ac_out[0] = '0';
        return 1;
    }
    // A whole number below 1E+15 has at most 15 digits: it is its digits.
    if (std::fabs(ad_value) < 1e15 && ad_value == std::trunc(ad_value)) {
        const auto lo_result =
            std::to_chars(ac_out, ac_out + 32, static_cast<std::int64_t>(ad_value));
        return static_cast<std::size_t>(lo_result.ptr - ac_out);
    }
    // 15 significant digits, correctly rounded: "-d.dddddddddddddde+XXX".
    char lc_sci[48];
    const auto lo_result =
        std::to_chars(lc_sci, lc_sci + sizeof lc_sci, ad_value, std::chars_format::scientific, 14);
    const std::string_view ls_sci(lc_sci, static_cast<std::size_t>(lo_result.ptr - lc_sci));

    const bool lb_negative = ls_sci.front() == '-';
    const std::size_t li_epos = ls_sci.find('e');
    char lc_digits[20];
    int li_digits = 0;
    for (char lc_char : ls_sci.substr(0, li_epos)) {
        if (uf_isdigit(lc_char)) {
            lc_digits[li_digits++] = lc_char;
        }
    }
    while (li_digits > 1 && lc_digits[li_digits - 1] == '0') {
        --li_digits;
    }
    int li_exponent = 0;
    std::from_chars(ls_sci.data() + li_epos + 1 + (ls_sci[li_epos + 1] == '+' ? 1 : 0),
                    ls_sci.data() + ls_sci.size(), li_exponent);

    char* lp_out = ac_out;
    if (lb_negative) {
        *lp_out++ = '-';
    }
    const auto lf_digits = [&](int ai_from, int ai_to) {
        for (int li = ai_from; li < ai_to; ++li) {
            *lp_out++ = lc_digits[li];
        }
    };
    if (li_exponent >= 15 || li_exponent < -5) {
        *lp_out++ = lc_digits[0];
        if (li_digits > 1) {
            *lp_out++ = '.';
            lf_digits(1, li_digits);
        }
        *lp_out++ = 'E';
        *lp_out++ = li_exponent < 0 ? '-' : '+';
        const int li_magnitude = li_exponent < 0 ? -li_exponent : li_exponent;
        if (li_magnitude < 10) {
            *lp_out++ = '0';
        }
        lp_out = std::to_chars(lp_out, ac_out + 32, li_magnitude).ptr;
    } else if (li_exponent >= 0) {
        const int li_whole = li_exponent + 1;
        if (li_digits <= li_whole) {
            lf_digits(0, li_digits);
            for (int li = li_digits; li < li_whole; ++li) {
                *lp_out++ = '0';
            }
        } else {
            lf_digits(0, li_whole);
            *lp_out++ = '.';
            lf_digits(li_whole, li_digits);
        }
    } else {
        *lp_out++ = '.';
        for (int li = 0; li < -li_exponent - 1; ++li) {
            *lp_out++ = '0';
        }
        lf_digits(0, li_digits);
    }
    return static_cast<std::size_t>(lp_out - ac_out);
}

} // namespace

std::string uf_formatreal(double ad_value) {
    char lc_out[32];
    return std::string(lc_out, uf_formatinto(ad_value, lc_out));
}

ge_number uf_readnumber(std::string_view as_text, double& ad_value) {
    ad_value = 0;
    const std::string_view ls_text = uf_trim(as_text);
    std::size_t li_at = 0;
    bool lb_negative = false;
    if (li_at < ls_text.size() && (ls_text[li_at] == '+' || ls_text[li_at] == '-')) {
        lb_negative = ls_text[li_at] == '-';
        ++li_at;
    }
    const std::string_view ls_unsigned = ls_text.substr(li_at);

    // Mantissa: digits, optional point, digits; at least one digit. The
    // decimal exponent of its leading nonzero digit tells an overflow from an
    // underflow when the conversion is out of range.
    std::int64_t li_leadexp = 0;
    bool lb_anydigit = false, lb_nonzero = false, lb_point = false;
    std::int64_t li_intdigits = 0, li_zerosafterpoint = 0;
    while (li_at < ls_text.size() && (uf_isdigit(ls_text[li_at]) || ls_text[li_at] == '.')) {
        const char lc_char = ls_text[li_at];
        if (lc_char == '.') {
            if (lb_point) {
                break;
            }
            lb_point = true;
        } else {
            lb_anydigit = true;
            if (!lb_nonzero && lc_char != '0') {
                lb_nonzero = true;
                li_leadexp = lb_point ? -(li_zerosafterpoint + 1) : 0;
            }
            if (!lb_point && lb_nonzero) {
                ++li_intdigits;
            }
            if (lb_point && !lb_nonzero) {
                ++li_zerosafterpoint;
            }
        }
        ++li_at;
    }
    if (lb_nonzero && li_intdigits > 0) {
        li_leadexp = li_intdigits - 1;
    }
    std::int64_t li_exponent = 0;
    if (lb_anydigit && li_at < ls_text.size() && (ls_text[li_at] == 'e' || ls_text[li_at] == 'E')) {
        std::size_t li_exp = li_at + 1;
        bool lb_expnegative = false;
        if (li_exp < ls_text.size() && (ls_text[li_exp] == '+' || ls_text[li_exp] == '-')) {
            lb_expnegative = ls_text[li_exp] == '-';
            ++li_exp;
        }
        const std::size_t li_expdigits = li_exp;
        while (li_exp < ls_text.size() && uf_isdigit(ls_text[li_exp])) {
            if (li_exponent < 1000000) { // saturate: any more is out of range anyway
                li_exponent = li_exponent * 10 + (ls_text[li_exp] - '0');
            }
            ++li_exp;
        }
        if (li_exp > li_expdigits) {
            li_at = li_exp;
            if (lb_expnegative) {
                li_exponent = -li_exponent;
            }
        }
    }
    if (!lb_anydigit || li_at != ls_text.size()) {
        return uf_isnonfinitespelling(ls_unsigned) ? ge_number::nonfinite : ge_number::notnumber;
    }
    if (!lb_nonzero) {
        return ge_number::number; // all zeros, whatever the exponent
    }

    double ld_value = 0;
    const auto lo_result =
        std::from_chars(ls_unsigned.data(), ls_unsigned.data() + ls_unsigned.size(), ld_value,
                        std::chars_format::general);
    if (lo_result.ec == std::errc::result_out_of_range) {
        if (li_leadexp + li_exponent > 0) {
            return ge_number::nonfinite;
        }
        ld_value = 0; // too small for a double
    } else if (lo_result.ec != std::errc() ||
               lo_result.ptr != ls_unsigned.data() + ls_unsigned.size()) {
        return ge_number::notnumber;
    }
    if (!std::isfinite(ld_value)) {
        return ge_number::nonfinite;
    }
    ad_value = lb_negative ? -ld_value : ld_value;
    return ge_number::number;
}

// ---- writer -----------------------------------------------------------------

void uo_fieldwriter::separate() {
    if (ib_linestarted) {
        is_text += ',';
    }
    ib_linestarted = true;
}

void uo_fieldwriter::fail(const std::string& as_why) {
    if (is_error.empty()) {
        is_error = as_why;
    }
}

void uo_fieldwriter::writestring(std::string_view as_value) {
    separate();
    if (as_value.find('"') == std::string_view::npos) {
        is_text += '"';
        is_text += as_value;
        is_text += '"';
        return;
    }
    // A quoted field cannot hold a double quote. Such a string can only have
    // been read from a bare field, so it goes back bare: the reader then
    // gives it back unchanged, as long as it neither opens with a quote or a
    // blank, nor ends with a blank, nor holds a comma or a line end.
    const bool lb_bare = !uf_isblank(as_value.front()) && as_value.front() != '"' &&
                         !uf_isblank(as_value.back()) &&
                         as_value.find_first_of(",\r\n") == std::string_view::npos;
    if (!lb_bare) {
        fail("a name holds a double quote together with a comma, a line end or blanks at "
             "its ends, which the file cannot hold");
    }
    is_text += as_value;
}

void uo_fieldwriter::writereal(double ad_value) {
    separate();
    if (!std::isfinite(ad_value)) {
        fail("the World holds a number that is not finite");
        is_text += '0';
        return;
    }
    char lc_out[32];
    is_text.append(lc_out, uf_formatinto(ad_value, lc_out));
}

void uo_fieldwriter::writeint(std::int16_t ai_value) {
    separate();
    char lc_out[8];
    is_text.append(lc_out,
                   static_cast<std::size_t>(
                       std::to_chars(lc_out, lc_out + sizeof lc_out, ai_value).ptr - lc_out));
}

void uo_fieldwriter::writebool(bool ab_value) {
    separate();
    is_text += ab_value ? "#TRUE#" : "#FALSE#";
}

void uo_fieldwriter::endline() {
    is_text += "\r\n";
    ib_linestarted = false;
}

// ---- reader -----------------------------------------------------------------

bool uo_fieldreader::refill() {
    if (!io_source) {
        return false;
    }
    constexpr std::size_t li_piece = 65536;
    is_piece.resize(li_piece);
    const std::size_t li_got = io_source(is_piece.data(), li_piece);
    is_piece.resize(li_got <= li_piece ? li_got : 0);
    is_bytes = is_piece;
    ii_at = 0;
    if (is_piece.empty()) {
        io_source = nullptr; // ended: never asked again
        return false;
    }
    return true;
}

void uo_fieldreader::keep(std::string& as_field, char ac_char) {
    if (as_field.size() < gi_maxfield) {
        as_field += ac_char;
        return;
    }
    // No World file holds such a field, so what follows is not read: a huge
    // file that is no World file costs no time either.
    ib_overlong = true;
    is_bytes = {};
    ii_at = 0;
    io_source = nullptr;
}

bool uo_fieldreader::uf_takefield(bool ab_quoted, std::string& as_field) {
    const char* const lp_begin = is_bytes.data() + ii_at;
    const char* const lp_end = is_bytes.data() + is_bytes.size();
    // Past the field's last byte only the end of all the data ends it.
    const bool lb_last = !io_source;
    const char* lp_at = lp_begin;
    const char* lp_first = lp_begin;
    const char* lp_stop = nullptr; // one past the field's text
    if (ab_quoted) {
        lp_first = lp_begin + 1;
        const void* lp_quote =
            std::memchr(lp_first, '"', static_cast<std::size_t>(lp_end - lp_first));
        if (!lp_quote) {
            if (!lb_last) {
                return false;
            }
            lp_stop = lp_end;
            lp_at = lp_end;
        } else {
            lp_stop = static_cast<const char*>(lp_quote);
            lp_at = lp_stop + 1;
            while (lp_at < lp_end && !uf_isbreak(*lp_at)) {
                ++lp_at;
            }
            if (lp_at == lp_end && !lb_last) {
                return false;
            }
        }
    } else {
        while (lp_at < lp_end && !uf_isbreak(*lp_at)) {
            ++lp_at;
        }
        if (lp_at == lp_end && !lb_last) {
            return false;
        }
        // The blanks a bare field ends with count toward the longest
        // field, as they are gathered before they are dropped.
        if (static_cast<std::size_t>(lp_at - lp_first) > gi_maxfield) {
            return false;
        }
        lp_stop = lp_at;
        while (lp_stop > lp_first && uf_isblank(lp_stop[-1])) {
            --lp_stop;
        }
    }
    if (static_cast<std::size_t>(lp_stop - lp_first) > gi_maxfield) {
        return false;
    }
    as_field.assign(lp_first, static_cast<std::size_t>(lp_stop - lp_first));
    ii_at += static_cast<std::size_t>(lp_at - lp_begin);
    return true;
}

bool uo_fieldreader::uf_readfield(std::string& as_field) {
    int li_char = uf_peek();
    if (li_char < 0) {
        return false;
    }
    while (li_char >= 0 && uf_isblank(static_cast<char>(li_char))) {
        ++ii_at;
        li_char = uf_peek();
    }
    // A field that ends within the bytes at hand is taken in one go; one
    // that runs on into the next piece, or is longer than gi_maxfield, is
    // gathered byte by byte below.
    if (uf_takefield(li_char == '"', as_field)) {
        li_char = uf_peek();
        if (li_char >= 0) {
            ++ii_at; // the comma or line end
            if (li_char == '\r' && uf_peek() == '\n') {
                ++ii_at;
            }
        }
        return true;
    }
    std::string ls_field;
    if (li_char == '"') {
        ++ii_at;
        while ((li_char = uf_peek()) >= 0 && li_char != '"') {
            keep(ls_field, static_cast<char>(li_char));
            ++ii_at;
        }
        if (li_char == '"') {
            ++ii_at;
        }
        while ((li_char = uf_peek()) >= 0 && !uf_isbreak(static_cast<char>(li_char))) {
            ++ii_at;
        }
    } else {
        while (li_char >= 0 && !uf_isbreak(static_cast<char>(li_char))) {
            keep(ls_field, static_cast<char>(li_char));
            ++ii_at;
            li_char = uf_peek();
        }
        while (!ls_field.empty() && uf_isblank(ls_field.back())) {
            ls_field.pop_back();
        }
    }
    if (li_char >= 0) {
        ++ii_at; // the comma or line end
        if (li_char == '\r' && uf_peek() == '\n') {
            ++ii_at;
        }
    }
    as_field = std::move(ls_field);
    return true;
}

bool uo_fieldreader::uf_readstring(std::string& as_value) {
    return uf_readfield(as_value);
}

bool uo_fieldreader::uf_readreal(double& ad_value) {
    std::string ls_field;
    if (!uf_readfield(ls_field)) {
        return false;
    }
    double ld_value = 0;
    if (uf_readnumber(ls_field, ld_value) == ge_number::nonfinite) {
        return false;
    }
    ad_value = ld_value;
    return true;
}

bool uo_fieldreader::uf_readint(std::int16_t& ai_value) {
    double ld_value = 0;
    if (!uf_readreal(ld_value)) {
        return false;
    }
    const double ld_whole = std::nearbyint(ld_value); // default rounding: halves to even
    if (ld_whole < -32768.0 || ld_whole > 32767.0) {
        return false;
    }
    ai_value = static_cast<std::int16_t>(ld_whole);
    return true;
}

bool uo_fieldreader::uf_readbool(bool& ab_value) {
    std::string ls_field;
    if (!uf_readfield(ls_field)) {
        return false;
    }
    if (ls_field == "#TRUE#") {
        ab_value = true;
    } else if (ls_field == "#FALSE#") {
        ab_value = false;
    } else {
        double ld_value = 0;
        ab_value = uf_readnumber(ls_field, ld_value) == ge_number::number && ld_value != 0;
    }
    return true;
}

} // namespace flumo
