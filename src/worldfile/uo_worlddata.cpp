#include "worldfile/uo_worlddata.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <unordered_set>

#include "worldfile/uo_fieldstream.h"

namespace flumo {

std::int32_t uf_storedside(std::int32_t ai_twips) {
    if (ai_twips <= 0) {
        return 0;
    }
    if (ai_twips <= 32767) {
        return ai_twips;
    }
    return std::min(gi_largestworld, (ai_twips + 50) / 100 * 100);
}

namespace {

// A World side from its settings field, as the writer stores it.
std::int32_t uf_sidefrom(std::int16_t ai_field) {
    return ai_field >= 0 ? ai_field : -static_cast<std::int32_t>(ai_field) * 100;
}

// The head's read steps: each takes its fields in turn and stops at the
// first that fails; the fields after it keep their earlier values.
void readsettings(uo_fieldreader& ao_in, uo_worldsettings& ao_set) {
    std::int16_t li_width = 0, li_height = 0;
    (void)(ao_in.uf_readreal(ao_set.id_k) && ao_in.uf_readreal(ao_set.id_gravity) &&
           ao_in.uf_readreal(ao_set.id_phase) && ao_in.uf_readreal(ao_set.id_amp) &&
           ao_in.uf_readreal(ao_set.id_drag) && ao_in.uf_readint(ao_set.ii_direction) &&
           ao_in.uf_readint(ao_set.ii_gravity) && ao_in.uf_readint(li_width) &&
           ao_in.uf_readint(li_height));
    // A size needs both sides; anything else leaves the walls to the window.
    const std::int32_t li_w = uf_sidefrom(li_width), li_h = uf_sidefrom(li_height);
    ao_set.ii_worldwidth = li_w > 0 && li_h > 0 ? li_w : 0;
    ao_set.ii_worldheight = li_w > 0 && li_h > 0 ? li_h : 0;
}

void readflags(uo_fieldreader& ao_in, uo_worldsettings& ao_set) {
    bool lb_gravity = false;
    bool lb_reserved = false;
    (void)(ao_in.uf_readbool(ao_set.ib_autoreverse) && ao_in.uf_readbool(lb_gravity) &&
           ao_in.uf_readbool(lb_reserved));
    ao_set.ib_gravityactsdown = lb_gravity;
}

// How one record's read went.
enum class ge_field { read, ended, refused };

// One real of a record. Refused when it is not finite or larger than any
// World holds (af_sized says).
ge_field uf_recordreal(uo_fieldreader& ao_in, double& ad_value, bool (*af_sized)(double)) {
    std::string ls_field;
    if (!ao_in.uf_readfield(ls_field)) {
        return ge_field::ended;
    }
    double ld_value = 0;
    if (uf_readnumber(ls_field, ld_value) == ge_number::nonfinite || !af_sized(ld_value)) {
        return ge_field::refused;
    }
    ad_value = ld_value;
    return ge_field::read;
}

// Reads the fields in turn while each is read; gives how the first that was
// not ended the record.
class uo_recordfields {
  public:
    explicit uo_recordfields(uo_fieldreader& ao_in) : io_in(ao_in) {}
    uo_recordfields& string(std::string& as_value) {
        if (ie_state == ge_field::read && !io_in.uf_readstring(as_value)) {
            ie_state = ge_field::ended;
        }
        return *this;
    }
    uo_recordfields& real(double& ad_value, bool (*af_sized)(double) = uf_worldsized) {
        if (ie_state == ge_field::read) {
            ie_state = uf_recordreal(io_in, ad_value, af_sized);
        }
        return *this;
    }
    uo_recordfields& boolean(bool& ab_value) {
        if (ie_state == ge_field::read && !io_in.uf_readbool(ab_value)) {
            ie_state = ge_field::ended;
        }
        return *this;
    }
    ge_field uf_state() const { return ie_state; }

  private:
    uo_fieldreader& io_in;
    ge_field ie_state = ge_field::read;
};

ge_field uf_readmass(uo_fieldreader& ao_in, uo_massrecord& ao_mass) {
    return uo_recordfields(ao_in)
        .string(ao_mass.is_name)
        .real(ao_mass.id_x)
        .real(ao_mass.id_y)
        .real(ao_mass.id_velX, uf_velocitysized)
        .real(ao_mass.id_velY, uf_velocitysized)
        .boolean(ao_mass.ib_fixed)
        .uf_state();
}

ge_field uf_readspring(uo_fieldreader& ao_in, uo_springrecord& ao_spring) {
    return uo_recordfields(ao_in)
        .string(ao_spring.is_name)
        .string(ao_spring.is_mass1)
        .string(ao_spring.is_mass2)
        .real(ao_spring.id_startlength)
        .boolean(ao_spring.ib_muscle)
        .real(ao_spring.id_phase)
        .uf_state();
}

std::string uf_quoted(const std::string& as_name) {
    return "\"" + as_name + "\"";
}

// Records parsed ahead from byte ii_start, a record keyword, on: every
// whole mass and spring record up to the first one that starts at or after
// the next part's start (or is not one), whose keyword starts at ii_stop.
struct uo_parsedpart {
    std::size_t ii_start = 0;
    std::size_t ii_end = 0; // the next part's start
    std::size_t ii_stop = 0;
    std::vector<uo_worldrecord> io_records;
};

void parsepart(std::string_view as_bytes, uo_parsedpart& ao_part) {
    uo_fieldreader lo_in(as_bytes, ao_part.ii_start);
    std::string ls_keyword;
    for (;;) {
        ao_part.ii_stop = lo_in.uf_offset();
        if (ao_part.ii_stop >= ao_part.ii_end || !lo_in.uf_readstring(ls_keyword) ||
            lo_in.uf_overlong()) {
            return;
        }
        if (ls_keyword == "mass") {
            uo_massrecord lo_mass;
            if (uf_readmass(lo_in, lo_mass) != ge_field::read || lo_in.uf_overlong()) {
                return;
            }
            ao_part.io_records.emplace_back(std::move(lo_mass));
        } else if (ls_keyword == "spring") {
            uo_springrecord lo_spring;
            if (uf_readspring(lo_in, lo_spring) != ge_field::read || lo_in.uf_overlong()) {
                return;
            }
            ao_part.io_records.emplace_back(std::move(lo_spring));
        } else {
            return;
        }
    }
}

// Parts of the bytes parsed on threads of their own, in order, while the
// reading takes them in order: at most one part per thread, and two more,
// are parsed ahead of the one the reading is at, so that the records at
// hand stay a few megabytes whatever the file's size (the reading, which
// builds the World, is what the threads wait on).
class uo_partqueue {
  public:
    uo_partqueue(std::string_view as_bytes, std::vector<uo_parsedpart> ao_parts, int ai_threads)
        : is_bytes(as_bytes), ia_parts(std::move(ao_parts)), ia_ready(ia_parts.size(), 0),
          ii_ahead(static_cast<std::size_t>(ai_threads) + 2) {
        for (int li = 0; li < ai_threads; ++li) {
            ia_threads.emplace_back([this] { work(); });
        }
    }
    ~uo_partqueue() {
        {
            std::lock_guard<std::mutex> lo_lock(io_mutex);
            ib_stop = true;
        }
        io_changed.notify_all();
        for (std::thread& lo_thread : ia_threads) {
            lo_thread.join();
        }
    }
    uo_partqueue(const uo_partqueue&) = delete;
    uo_partqueue& operator=(const uo_partqueue&) = delete;

    std::size_t uf_size() const { return ia_parts.size(); }
    std::size_t uf_start(std::size_t ai_part) const { return ia_parts[ai_part].ii_start; }
    // The part once parsed. Parts before it are done with.
    uo_parsedpart& uf_part(std::size_t ai_part) {
        std::unique_lock<std::mutex> lo_lock(io_mutex);
        ii_taken = ai_part;
        io_changed.notify_all();
        io_changed.wait(lo_lock, [&] { return ia_ready[ai_part] != 0; });
        return ia_parts[ai_part];
    }
    // Drops a part's records, parsed or not.
    void release(std::size_t ai_part) {
        std::unique_lock<std::mutex> lo_lock(io_mutex);
        io_changed.wait(lo_lock, [&] { return ia_ready[ai_part] != 0; });
        std::vector<uo_worldrecord>().swap(ia_parts[ai_part].io_records);
        ii_taken = ai_part + 1;
        io_changed.notify_all();
    }

  private:
    void work() {
        for (;;) {
            std::size_t li_part = 0;
            {
                std::unique_lock<std::mutex> lo_lock(io_mutex);
                io_changed.wait(lo_lock, [&] {
                    return ib_stop || ii_next >= ia_parts.size() || ii_next < ii_taken + ii_ahead;
                });
                if (ib_stop || ii_next >= ia_parts.size()) {
                    return;
                }
                li_part = ii_next++;
            }
            parsepart(is_bytes, ia_parts[li_part]);
            {
                std::lock_guard<std::mutex> lo_lock(io_mutex);
                ia_ready[li_part] = 1;
            }
            io_changed.notify_all();
        }
    }

    std::string_view is_bytes;
    std::vector<uo_parsedpart> ia_parts;
    std::vector<std::uint8_t> ia_ready; // guarded by io_mutex, as the counts below
    std::size_t ii_ahead;
    std::size_t ii_next = 0;  // the next part to parse
    std::size_t ii_taken = 0; // the part the reading is at
    bool ib_stop = false;
    std::mutex io_mutex;
    std::condition_variable io_changed;
    std::vector<std::thread> ia_threads;
};

// Reads the World; each record read goes to ao_sink, or into io_records
// without one. A sink that refuses a record gets no more of them, and the
// reading goes on to find how the data ends.
uo_worldread uf_readfrom(uo_fieldreader& ao_in, const uo_worldsettings& ao_before,
                         uo_partqueue* ao_parts = nullptr, uo_recordsink* ao_sink = nullptr,
                         const uo_donebelow& ao_donebelow = {}) {
    uo_worldread lo_read;
    lo_read.io_settings = ao_before;

    const auto lf_invalid = [&](std::string as_keyword) {
        lo_read.ie_end = ge_readend::invalid;
        lo_read.is_keyword = std::move(as_keyword);
        return std::move(lo_read);
    };
    const auto lf_stopped = [&](std::string as_why) {
        lo_read.ie_end = ge_readend::stopped;
        lo_read.is_why = std::move(as_why);
        return std::move(lo_read);
    };

    std::string ls_title;
    (void)ao_in.uf_readstring(ls_title);
    readsettings(ao_in, lo_read.io_settings);
    readflags(ao_in, lo_read.io_settings);
    // A phase no World can have would turn every muscle's length into NaN
    // at the first step.
    if (!uf_worldsized(lo_read.io_settings.id_phase)) {
        return lf_invalid({});
    }

    std::string ls_keyword;
    std::size_t li_keywordat = ao_in.uf_offset(); // where the keyword at hand starts
    // Whether the keyword that ends the records was in the data, not the
    // data's end standing in for it.
    bool lb_marked = ao_in.uf_readstring(ls_keyword);
    if (!lb_marked) {
        ls_keyword = ls_title;
    }
    if (ao_in.uf_overlong()) {
        return lf_invalid({});
    }

    // Names of the masses read so far: what a spring may refer to and what a
    // later mass may not reuse. A mass with an empty name gets a fresh key
    // from the collection as it is added, which only the World knows; once
    // one has been read, whether a spring's masses exist and whether a later
    // name meets a fresh key is the World's to find out.
    std::unordered_set<std::string> lo_names;
    bool lb_freshkeys = false;
    if (ao_sink) {
        ao_sink->settings(lo_read.io_settings);
    }
    // A sink keeps the names itself. While it takes every record and no
    // mass came without a name, its masses' keys are exactly the names read
    // so far, so it tells a name read twice and a spring's missing mass as
    // the check below would, and the reader keeps no names of its own; from
    // then on (lb_ownnames) the reader checks them itself as without a sink.
    bool lb_ownnames = !ao_sink;
    bool lb_taking = true; // the sink takes records
    const auto lf_ownnames = [&](const std::string* as_also) {
        if (!lb_ownnames) {
            lb_ownnames = true;
            ao_sink->names(lo_names);
            if (as_also) {
                lo_names.insert(*as_also);
            }
        }
    };
    // A record's names against the records before it: empty when it may be
    // taken, else why the reading stops.
    const auto lf_massname = [&](const uo_massrecord& ao_mass) {
        if (!ao_mass.is_name.empty() && !lo_names.insert(ao_mass.is_name).second) {
            return "the name " + uf_quoted(ao_mass.is_name) + " is given to two masses";
        }
        lb_freshkeys = lb_freshkeys || ao_mass.is_name.empty();
        return std::string();
    };
    const auto lf_missing = [](const std::string& as_mass) {
        return "a spring is joined to the mass " + uf_quoted(as_mass) +
               ", which is not in the World";
    };
    const auto lf_springends = [&](const uo_springrecord& ao_spring) {
        if (!lb_freshkeys) {
            for (const std::string* ls_end : {&ao_spring.is_mass1, &ao_spring.is_mass2}) {
                if (!lo_names.count(*ls_end)) {
                    return lf_missing(*ls_end);
                }
            }
        }
        return std::string();
    };
    // Checks a record and keeps it: empty when it was kept, else why the
    // reading stops.
    const auto lf_take = [&](auto& ao_record) {
        using uo_type = std::decay_t<decltype(ao_record)>;
        constexpr bool lb_mass = std::is_same_v<uo_type, uo_massrecord>;
        if constexpr (lb_mass) {
            if (ao_record.is_name.empty()) {
                lf_ownnames(nullptr);
            }
        }
        if (lb_ownnames) {
            std::string ls_why;
            if constexpr (lb_mass) {
                ls_why = lf_massname(ao_record);
            } else {
                ls_why = lf_springends(ao_record);
            }
            if (ls_why.empty()) {
                ++lo_read.ii_records;
                if (!ao_sink) {
                    lo_read.io_records.emplace_back(std::move(ao_record));
                } else if (lb_taking) {
                    lb_taking = ao_sink->uf_take(ao_record) == ge_take::taken;
                }
            }
            return ls_why;
        }
        const ge_take le_take = ao_sink->uf_take(ao_record);
        switch (le_take) {
        case ge_take::taken:
            ++lo_read.ii_records;
            return std::string();
        case ge_take::samename:
            return "the name " + uf_quoted(ao_record.is_name) + " is given to two masses";
        case ge_take::nomass1:
        case ge_take::nomass2:
            if constexpr (!lb_mass) {
                return lf_missing(le_take == ge_take::nomass1 ? ao_record.is_mass1
                                                              : ao_record.is_mass2);
            }
            [[fallthrough]];
        case ge_take::refused:
            break;
        }
        ++lo_read.ii_records;
        lb_taking = false;
        if constexpr (lb_mass) {
            lf_ownnames(&ao_record.is_name);
        } else {
            lf_ownnames(nullptr);
        }
        return std::string();
    };
    std::size_t li_part = 0;
    while (!ls_keyword.empty() && ls_keyword != "...") {
        // A part parsed ahead from this very keyword on: its records are
        // what reading on from here gives, up to where it stopped.
        while (ao_parts && li_part < ao_parts->uf_size() &&
               ao_parts->uf_start(li_part) < li_keywordat) {
            ao_parts->release(li_part);
            ++li_part;
        }
        // The reading goes on from here, and the parts not yet let go are
        // parsed from their starts on.
        if (ao_donebelow) {
            ao_donebelow(ao_parts && li_part < ao_parts->uf_size()
                             ? std::min(li_keywordat, ao_parts->uf_start(li_part))
                             : li_keywordat);
        }
        if (ao_parts && li_part < ao_parts->uf_size() &&
            ao_parts->uf_start(li_part) == li_keywordat &&
            !ao_parts->uf_part(li_part).io_records.empty()) {
            uo_parsedpart& lo_part = ao_parts->uf_part(li_part);
            for (uo_worldrecord& lo_record : lo_part.io_records) {
                const std::string ls_why = std::visit(lf_take, lo_record);
                if (!ls_why.empty()) {
                    return lf_stopped(ls_why);
                }
            }
            ao_in.seek(lo_part.ii_stop);
            ao_parts->release(li_part);
            ++li_part;
            li_keywordat = ao_in.uf_offset();
            if (!ao_in.uf_readstring(ls_keyword)) {
                lb_marked = false;
                break;
            }
            if (ao_in.uf_overlong()) {
                return lf_invalid({});
            }
            continue;
        }
        if (ls_keyword == "mass") {
            uo_massrecord lo_mass;
            const ge_field le_field = uf_readmass(ao_in, lo_mass);
            if (le_field == ge_field::refused || ao_in.uf_overlong()) {
                return lf_invalid({});
            }
            if (le_field == ge_field::ended) {
                return lf_stopped("the file ends inside a mass");
            }
            const std::string ls_why = lf_take(lo_mass);
            if (!ls_why.empty()) {
                return lf_stopped(ls_why);
            }
        } else if (ls_keyword == "spring") {
            uo_springrecord lo_spring;
            const ge_field le_field = uf_readspring(ao_in, lo_spring);
            if (le_field == ge_field::refused || ao_in.uf_overlong()) {
                return lf_invalid({});
            }
            if (le_field == ge_field::ended) {
                return lf_stopped("the file ends inside a spring");
            }
            const std::string ls_why = lf_take(lo_spring);
            if (!ls_why.empty()) {
                return lf_stopped(ls_why);
            }
        } else {
            return lf_invalid(ls_keyword);
        }
        li_keywordat = ao_in.uf_offset();
        if (!ao_in.uf_readstring(ls_keyword)) {
            // The data ends where the next keyword is due: every record was
            // read whole.
            lb_marked = false;
            break;
        }
        if (ao_in.uf_overlong()) {
            return lf_invalid({});
        }
    }
    lo_read.ie_end = ge_readend::complete;
    lo_read.ib_endline = lb_marked;
    return lo_read;
}

} // namespace

uo_worldread uf_readworld(std::string_view as_bytes, const uo_worldsettings& ao_before) {
    uo_fieldreader lo_in(as_bytes);
    return uf_readfrom(lo_in, ao_before);
}

namespace {

uo_worldread uf_readparts(std::string_view as_bytes, const uo_worldsettings& ao_before,
                          int ai_threads, std::size_t ai_least, uo_recordsink* ao_sink,
                          const uo_donebelow& ao_donebelow) {
    uo_fieldreader lo_in(as_bytes);
    // Below a few megabytes the threads cost more than they save.
    if (ai_threads <= 1 || as_bytes.size() < ai_least) {
        return uf_readfrom(lo_in, ao_before, nullptr, ao_sink, ao_donebelow);
    }
    // Parts of about a megabyte, and at least a few per thread, each from
    // the first record keyword line after its share of the bytes.
    const auto lf_keywordafter = [as_bytes](std::size_t ai_from) {
        for (std::size_t li_at = as_bytes.find('\n', ai_from); li_at != std::string_view::npos;
             li_at = as_bytes.find('\n', li_at + 1)) {
            const std::string_view ls_line = as_bytes.substr(li_at + 1, 10);
            if (ls_line.starts_with("\"mass\"\r\n") || ls_line.starts_with("\"spring\"\r\n")) {
                return li_at + 1;
            }
        }
        return as_bytes.size();
    };
    const std::size_t li_parts =
        std::max<std::size_t>(static_cast<std::size_t>(ai_threads) * 4, as_bytes.size() >> 20);
    std::vector<uo_parsedpart> la_parts(li_parts);
    for (std::size_t li = 0; li < li_parts; ++li) {
        la_parts[li].ii_start = lf_keywordafter(as_bytes.size() / li_parts * li);
    }
    for (std::size_t li = 0; li < li_parts; ++li) {
        la_parts[li].ii_end = li + 1 < li_parts ? la_parts[li + 1].ii_start : as_bytes.size();
    }
    uo_partqueue lo_parts(as_bytes, std::move(la_parts), ai_threads);
    return uf_readfrom(lo_in, ao_before, &lo_parts, ao_sink, ao_donebelow);
}

} // namespace

uo_worldread uf_readworld(std::string_view as_bytes, const uo_worldsettings& ao_before,
                          int ai_threads, std::size_t ai_least, const uo_donebelow& ao_donebelow) {
    return uf_readparts(as_bytes, ao_before, ai_threads, ai_least, nullptr, ao_donebelow);
}

uo_worldread uf_readworld(std::string_view as_bytes, const uo_worldsettings& ao_before,
                          int ai_threads, uo_recordsink& ao_sink, std::size_t ai_least,
                          const uo_donebelow& ao_donebelow) {
    return uf_readparts(as_bytes, ao_before, ai_threads, ai_least, &ao_sink, ao_donebelow);
}

uo_worldread uf_readworld(uo_bytesource ao_source, const uo_worldsettings& ao_before) {
    uo_fieldreader lo_in(std::move(ao_source));
    return uf_readfrom(lo_in, ao_before);
}

uo_worldread uf_readworld(uo_bytesource ao_source, const uo_worldsettings& ao_before,
                          uo_recordsink& ao_sink) {
    uo_fieldreader lo_in(std::move(ao_source));
    return uf_readfrom(lo_in, ao_before, nullptr, &ao_sink);
}

} // namespace flumo
