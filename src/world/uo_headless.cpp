#include "world/uo_headless.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iomanip>
#include <new>
#include <ostream>
#include <sstream>

#include "world/uo_world.h"
#include "worldfile/uo_regularfile.h"
#include "worldfile/uo_worlddata.h"

namespace flumo {

namespace {

std::string uf_syserror(int ai_errno) { return std::strerror(ai_errno); }

// Closes a descriptor when it goes out of scope.
class uo_fd {
public:
    explicit uo_fd(int ai_fd) : ii_fd(ai_fd) {}
    ~uo_fd() {
        if (ii_fd >= 0) {
            ::close(ii_fd);
        }
    }
    uo_fd(const uo_fd&) = delete;
    uo_fd& operator=(const uo_fd&) = delete;
    int uf_get() const { return ii_fd; }
    // Closes now; false (errno set) when the close reports an error.
    bool uf_close() {
        const int li_fd = ii_fd;
        ii_fd = -1;
        return ::close(li_fd) == 0;
    }

private:
    int ii_fd;
};

bool uf_writeall(int ai_fd, const std::string& as_bytes) {
    std::size_t li_done = 0;
    while (li_done < as_bytes.size()) {
        const ssize_t li_n = ::write(ai_fd, as_bytes.data() + li_done, as_bytes.size() - li_done);
        if (li_n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        li_done += static_cast<std::size_t>(li_n);
    }
    return true;
}

std::string uf_folder(const std::string& as_path) {
    const auto li_slash = as_path.find_last_of('/');
    if (li_slash == std::string::npos) {
        return ".";
    }
    return li_slash == 0 ? "/" : as_path.substr(0, li_slash);
}

// Why a read World is not one the run takes, or empty when it is.
std::string uf_malformed(bool ab_empty, const uo_worldread& ao_read,
                         const uo_built& ao_built) {
    if (ab_empty) {
        return "the file is empty";
    }
    switch (ao_read.ie_end) {
    case ge_readend::invalid:
        return "invalid file format: \"" + ao_read.is_keyword + "\" where a record is due";
    case ge_readend::stopped:
        return "invalid file format: the World stops after " +
               std::to_string(ao_read.io_records.size()) +
               " records, before its end marker (a record cut short, a mass name used twice "
               "or a spring naming a mass not before it)";
    case ge_readend::complete:
        break;
    }
    if (!ao_built.ib_complete) {
        return "invalid file format: record " + std::to_string(ao_built.uf_records() + 1) +
               " names a mass that is not in the World or reuses a name";
    }
    return {};
}

} // namespace

namespace {

bool uf_replacewith(const std::string& as_path, const std::string* ao_pieces,
                    std::size_t ai_pieces, std::string& as_error) {
    struct stat lo_target {};
    const bool lb_exists = ::stat(as_path.c_str(), &lo_target) == 0;
    if (lb_exists && !S_ISREG(lo_target.st_mode)) {
        as_error = "is not a regular file";
        return false;
    }

    // A fresh name beside the target, so the rename stays on one file system.
    std::string ls_temp;
    int li_fd = -1;
    for (int li_try = 0; li_try < 100 && li_fd < 0; ++li_try) {
        ls_temp = as_path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(li_try);
        li_fd = ::open(ls_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (li_fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (li_fd < 0) {
        as_error = uf_syserror(errno);
        return false;
    }
    uo_fd lo_fd(li_fd);
    const auto lf_fail = [&ls_temp, &as_error](int ai_errno) {
        as_error = uf_syserror(ai_errno);
        ::unlink(ls_temp.c_str());
        return false;
    };
    // A replaced file keeps its permissions; a new one gets the umask's.
    if (lb_exists && ::fchmod(lo_fd.uf_get(), lo_target.st_mode & 07777) != 0) {
        return lf_fail(errno);
    }
    for (std::size_t li = 0; li < ai_pieces; ++li) {
        if (!uf_writeall(lo_fd.uf_get(), ao_pieces[li])) {
            return lf_fail(errno);
        }
    }
    if (::fsync(lo_fd.uf_get()) != 0) {
        return lf_fail(errno);
    }
    if (!lo_fd.uf_close()) {
        return lf_fail(errno);
    }
    if (::rename(ls_temp.c_str(), as_path.c_str()) != 0) {
        return lf_fail(errno);
    }
    // The new name itself reaches the disk with its folder.
    uo_fd lo_folder(::open(uf_folder(as_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (lo_folder.uf_get() >= 0) {
        (void)::fsync(lo_folder.uf_get());
    }
    return true;
}

} // namespace

bool uf_replacefile(const std::string& as_path, const std::string& as_bytes,
                    std::string& as_error) {
    return uf_replacewith(as_path, &as_bytes, 1, as_error);
}

bool uf_replacefile(const std::string& as_path, const std::vector<std::string>& ao_pieces,
                    std::string& as_error) {
    return uf_replacewith(as_path, ao_pieces.data(), ao_pieces.size(), as_error);
}

int uf_runheadless(const uo_headlessrun& ao_run, std::ostream& ao_out, std::ostream& ao_err) {
    const auto lf_error = [&ao_err](const std::string& as_path, const std::string& as_why) {
        ao_err << "flumo: " << as_path << ": " << as_why << '\n';
    };

    uo_world lo_world;
    // The same numbers on any number of threads.
    const int li_threads = ao_run.ii_threads > 0 ? ao_run.ii_threads : uf_machinethreads();
    lo_world.setthreads(li_threads);
    std::string ls_error;
    try {
        // The file's bytes are let go once read into records, the records
        // once the World is built from them.
        bool lb_empty = false;
        uo_worldread lo_read;
        {
            std::string ls_bytes;
            if (!uf_readregularfile(ao_run.is_input, ls_bytes, ls_error)) {
                lf_error(ao_run.is_input, ls_error);
                return gi_headlessbadinput;
            }
            lb_empty = ls_bytes.empty();
            // Data ending where a keyword is due reads as complete, so a
            // World without its end marker needs nothing more here.
            lo_read = uf_readworld(ls_bytes, lo_world.uf_settings(), li_threads);
        }
        const uo_built lo_built = lo_world.uf_build(lo_read);
        ls_error = uf_malformed(lb_empty, lo_read, lo_built);
        if (!ls_error.empty()) {
            lf_error(ao_run.is_input, ls_error);
            return gi_headlessbadinput;
        }
    } catch (const std::bad_alloc&) {
        lf_error(ao_run.is_input, "the World is too large for the memory there is");
        return gi_headlessbadinput;
    }
    // The walls stand where a canvas of this size has them.
    lo_world.io_canvas.setsize(static_cast<float>(ao_run.id_width),
                               static_cast<float>(ao_run.id_height));

    // One run of Play: the wall code starts at 0 and is carried from step
    // to step; the canvas objects are not moved, which changes no number.
    const auto lo_start = std::chrono::steady_clock::now();
    std::int16_t li_code = 0;
    for (std::int64_t li_step = 0; li_step < ao_run.ii_steps; ++li_step) {
        lo_world.step(li_code);
    }
    const std::chrono::duration<double> lo_seconds = std::chrono::steady_clock::now() - lo_start;

    // The text is made in pieces on the World's threads and stored in order.
    std::vector<std::string> la_text;
    if (!lo_world.uf_writepieces(la_text, ls_error)) {
        lf_error(ao_run.is_output.empty() ? std::string("standard output") : ao_run.is_output,
                 "the World cannot be written: " + ls_error);
        return gi_headlessbadoutput;
    }
    if (ao_run.is_output.empty()) {
        for (const std::string& ls_piece : la_text) {
            ao_out.write(ls_piece.data(), static_cast<std::streamsize>(ls_piece.size()));
        }
        ao_out.flush();
        if (!ao_out) {
            lf_error("standard output", "the World could not be written");
            return gi_headlessbadoutput;
        }
    } else if (!uf_replacefile(ao_run.is_output, la_text, ls_error)) {
        lf_error(ao_run.is_output, ls_error);
        return gi_headlessbadoutput;
    }

    std::ostringstream lo_line;
    lo_line << "steps=" << ao_run.ii_steps << " masses=" << lo_world.io_masses->Count()
            << " springs=" << lo_world.io_springs->Count() << " seconds=" << std::fixed
            << std::setprecision(6) << lo_seconds.count() << '\n';
    ao_err << lo_line.str();
    return gi_headlessdone;
}

} // namespace flumo
