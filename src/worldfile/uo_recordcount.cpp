/*
 * Tells how many mass and spring records a World file's bytes hold by comparing whole lines with
 * the two quoted keywords. Both uf_countrecords overloads feed a counter through take, one in a
 * single call, the other once per piece, then ask it for uf_count, which closes the last line
 * before giving the totals.
 */
#include "worldfile/uo_recordcount.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace flumo {

namespace {

// Counts keyword lines in bytes given piece by piece; a line's first bytes
// are kept across pieces, enough to tell a keyword line.
class uo_recordcounter {
  public:
    void take(std::string_view as_bytes) {
        for (std::size_t li_at = 0; li_at < as_bytes.size();) {
            const std::size_t li_end = as_bytes.find('\n', li_at);
            const std::string_view ls_part =
                as_bytes.substr(li_at, li_end == std::string_view::npos ? li_end : li_end - li_at);
            if (ii_line <= gi_longest) {
                // One byte beyond gi_longest is kept, so a longer line fills all 10 bytes and
                // cannot match: "spring" in quotes is 8 bytes, 9 with its CR.
                const std::size_t li_keep = std::min(ls_part.size(), gi_longest + 1 - ii_line);
                std::memcpy(ic_line + ii_line, ls_part.data(), li_keep);
                ii_line += li_keep;
            }
            if (li_end == std::string_view::npos) {
                return;
            }
            endline();
            li_at = li_end + 1;
        }
    }
    uo_recordcount uf_count() {
        // The last line may lack a line end; after a final line end the kept line is empty and
        // adds nothing.
        endline();
        return io_count;
    }

  private:
    static constexpr std::size_t gi_longest = 9; // "spring" in quotes and a CR
    void endline() {
        std::string_view ls_line(ic_line, ii_line);
        if (ls_line.ends_with('\r')) {
            ls_line.remove_suffix(1);
        }
        io_count.ii_masses += ls_line == "\"mass\"" ? 1 : 0;
        io_count.ii_springs += ls_line == "\"spring\"" ? 1 : 0;
        ii_line = 0;
    }
    char ic_line[gi_longest + 1] = {};
    std::size_t ii_line = 0;
    uo_recordcount io_count;
};

} // namespace

uo_recordcount uf_countrecords(std::string_view as_bytes) {
    uo_recordcounter lo_counter;
    lo_counter.take(as_bytes);
    return lo_counter.uf_count();
}

uo_recordcount uf_countrecords(const uo_bytesource& ao_source) {
    uo_recordcounter lo_counter;
    std::vector<char> la_buffer(std::size_t{1} << 20);
    for (std::size_t li_got = 0; (li_got = ao_source(la_buffer.data(), la_buffer.size())) > 0;) {
        lo_counter.take(std::string_view(la_buffer.data(), li_got));
    }
    return lo_counter.uf_count();
}

} // namespace flumo
