#pragma once
// The two number patterns of the panel and the dialogs. Every number the
// program shows goes through uf_format (a spin box, which formats its own
// number, is given QLocale::c()), so it reads the same in every locale:
// ASCII digits and a period, as in the World file and the help. The user's
// locale never changes a number's form.

#include <string>
#include <string_view>

namespace flumo {

// Formats ad_value by a pattern of the form "#0.00" or "0.000": the zeros
// before the point give the least number of integer digits, those after it
// the exact number of decimals; a '#' only allows further digits. The last
// decimal is rounded half away from zero on the value's decimal form to
// 15 significant digits, so 0.125 gives "0.13" and -0.125 gives "-0.13".
std::string uf_format(double ad_value, std::string_view as_pattern);

} // namespace flumo
