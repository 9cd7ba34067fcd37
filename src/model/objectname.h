#pragma once
// The name of a mass's circle or a spring's line on the canvas: a letter
// ('m' or 's') and the element's key without the blanks around it, so the
// key " 12" gives m12 and s12.

#include <string>

namespace flumo {

inline std::string uf_objectname(char ac_prefix, const std::string& as_key) {
    std::string ls_name(1, ac_prefix);
    const auto li_first = as_key.find_first_not_of(' ');
    if (li_first != std::string::npos) {
        const auto li_last = as_key.find_last_not_of(' ');
        ls_name.append(as_key, li_first, li_last - li_first + 1);
    }
    return ls_name;
}

} // namespace flumo
