/*
 * Writes samples as CSV rows to a temporary file beside the target, renames it over the target
 * once the data is synced, and drives a headless run that supplies one row per state. A successful
 * uf_open comes first, then uf_add for each row, and uf_commit or giveup ends the file. Rows pass
 * through is_buffer on their way to ii_fd. An ii_fd of 0 or more means a descriptor to close, and
 * a non-empty is_temp means a temporary name to remove, which is how giveup knows what is left to
 * do.
 */
#include "analysis/uo_quantityfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "world/uo_world.h"
#include "worldfile/uo_replacefile.h"

namespace flumo {

namespace {

// Rows are gathered and written in pieces of about this many bytes.
constexpr std::size_t gi_piece = 1 << 16;

// "runs/q.csv" gives "runs", "q.csv" gives "." and "/q.csv" gives "/"; the last needs its own case
// because the text before the slash is empty.
std::string uf_folder(const std::string& as_path) {
    const auto li_slash = as_path.find_last_of('/');
    if (li_slash == std::string::npos) {
        return ".";
    }
    return li_slash == 0 ? "/" : as_path.substr(0, li_slash);
}

} // namespace

uo_quantityfile::~uo_quantityfile() {
    giveup();
}

bool uo_quantityfile::uf_open(const std::string& as_path, std::string& as_error) {
    giveup();
    struct stat lo_target {};
    // A failing stat is let through, since a target that does not exist yet is the ordinary case.
    if (::stat(as_path.c_str(), &lo_target) == 0 && !S_ISREG(lo_target.st_mode)) {
        as_error = "is not a regular file";
        return false;
    }
    // O_EXCL refuses a name already in use, and only that error (EEXIST) is worth another number:
    // process 41 tries q.csv.tmp41-0, then q.csv.tmp41-1. Any other error ends the loop.
    for (int li_try = 0; li_try < 100 && ii_fd < 0; ++li_try) {
        is_temp = as_path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(li_try);
        ii_fd = ::open(is_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (ii_fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (ii_fd < 0) {
        as_error = std::strerror(errno);
        // The last name tried was not created here, so it is forgotten before giveup could unlink
        // it.
        is_temp.clear();
        return false;
    }
    is_path = as_path;
    // The header only enters the buffer here; it reaches the file with the first flush.
    is_buffer = uf_csvheader();
    return true;
}

bool uo_quantityfile::uf_flush(std::string& as_error) {
    if (!uf_writeall(ii_fd, is_buffer)) {
        as_error = std::strerror(errno);
        return false;
    }
    is_buffer.clear();
    return true;
}

bool uo_quantityfile::uf_add(const uo_sample& ao_sample, std::string& as_error) {
    if (ii_fd < 0) {
        as_error = "the file is not open";
        return false;
    }
    is_buffer += uf_csvrow(ao_sample);
    // Below 65536 bytes the row just stays in memory, so a full disk may show only many rows
    // later, or in uf_commit.
    return is_buffer.size() < gi_piece || uf_flush(as_error);
}

bool uo_quantityfile::uf_commit(std::string& as_error) {
    if (ii_fd < 0) {
        as_error = "the file is not open";
        return false;
    }
    // The data is synced before the rename, so that the target's name does not come to stand for
    // rows still unwritten after a crash.
    bool lb_ok = uf_flush(as_error);
    if (lb_ok && ::fsync(ii_fd) != 0) {
        as_error = std::strerror(errno);
        lb_ok = false;
    }
    const int li_fd = ii_fd;
    // Cleared before close, whatever close returns, so that giveup cannot close the same number
    // again.
    ii_fd = -1;
    if (::close(li_fd) != 0 && lb_ok) {
        as_error = std::strerror(errno);
        lb_ok = false;
    }
    if (lb_ok && ::rename(is_temp.c_str(), is_path.c_str()) != 0) {
        as_error = std::strerror(errno);
        lb_ok = false;
    }
    if (!lb_ok) {
        ::unlink(is_temp.c_str());
        is_temp.clear();
        return false;
    }
    is_temp.clear();
    // The new name reaches the disk with its folder.
    const int li_folder = ::open(uf_folder(is_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename is already done, so a folder that cannot be opened or synced does not turn the
    // commit into a failure.
    if (li_folder >= 0) {
        (void)::fsync(li_folder);
        ::close(li_folder);
    }
    return true;
}

void uo_quantityfile::giveup() {
    if (ii_fd >= 0) {
        ::close(ii_fd);
        ii_fd = -1;
    }
    if (!is_temp.empty()) {
        ::unlink(is_temp.c_str());
        is_temp.clear();
    }
    is_buffer.clear();
}

int uf_runwithquantities(uo_headlessrun ao_run, const std::string& as_csv, std::ostream& ao_out,
                         std::ostream& ao_err) {
    if (as_csv.empty()) {
        return uf_runheadless(ao_run, ao_out, ao_err);
    }
    std::string ls_error;
    uo_quantityfile lo_file;
    if (!lo_file.uf_open(as_csv, ls_error)) {
        ao_err << "flumo: " << as_csv << ": " << ls_error << '\n';
        return gi_headlessbadoutput;
    }
    // Exactly the states the run goes through: the World as read, then the
    // World after every step, with the settings the run steps with. Step
    // n + 1 works out the spring energy of the state after step n in its
    // own spring pass, so a row waits for the next step but for the last,
    // which is measured whole.
    uo_analysis lo_analysis;
    uo_sample lo_waiting;
    bool lb_waiting = false;
    ao_run.ib_stepenergy = true;
    // With N = 2, call 0 holds back row 0, call 1 completes it and holds row 1, and call 2
    // completes row 1 and writes row 2 whole. With N = 0 the only call writes the only row.
    ao_run.io_onstep = [&](const uo_world& ao_world, std::int64_t ai_step) {
        if (ai_step == 0) {
            lo_analysis.start(*ao_world.io_masses);
        } else {
            lo_analysis.stepped();
        }
        // This comes before lo_waiting is filled again below, because the energy belongs to the
        // state before this step.
        if (lb_waiting) {
            uf_setspringenergy(lo_waiting, uf_steppedspringenergy(*ao_world.io_springs));
            lb_waiting = false;
            if (!lo_file.uf_add(lo_waiting, ls_error)) {
                return false;
            }
        }
        if (ai_step == ao_run.ii_steps) {
            return lo_file.uf_add(lo_analysis.uf_sample(*ao_world.io_masses, *ao_world.io_springs,
                                                        ao_world.uf_stepinputs(),
                                                        ao_world.io_canvas.Height(),
                                                        ao_world.uf_pool()),
                                  ls_error);
        }
        lo_waiting = lo_analysis.uf_samplemasses(*ao_world.io_masses, ao_world.uf_stepinputs(),
                                                 ao_world.io_canvas.Height(), ao_world.uf_pool());
        lb_waiting = true;
        return true;
    };
    const int li_code = uf_runheadless(ao_run, ao_out, ao_err);
    if (li_code == gi_headlessdone && !lo_file.uf_commit(ls_error)) {
        ao_err << "flumo: " << as_csv << ": " << ls_error << '\n';
        return gi_headlessbadoutput;
    }
    // ls_error has text here only if a row failed; a run that ended for another reason adds no CSV
    // message. The destructor removes the temporary file.
    if (li_code != gi_headlessdone && !ls_error.empty()) {
        ao_err << "flumo: " << as_csv << ": " << ls_error << '\n';
    }
    return li_code;
}

} // namespace flumo
