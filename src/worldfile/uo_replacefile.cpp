#include "worldfile/uo_replacefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

} // namespace

bool uf_writeall(int ai_fd, std::string_view as_bytes) {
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

namespace {

// The pieces one after another; false (errno set) on a failed write.
bool uf_writeeach(int ai_fd, std::span<const std::string> ao_pieces) {
    for (const std::string& as_bytes : ao_pieces) {
        if (!uf_writeall(ai_fd, as_bytes)) {
            return false;
        }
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

// The file a path names once every symbolic link in its last part is
// followed: the path itself when that is no link, also when nothing is
// there yet; a link's target when the target does not exist yet (the file
// to make). Empty, with as_error, for a loop or a chain too long to follow.
std::string uf_throughlinks(const std::string& as_path, std::string& as_error) {
    std::string ls_path = as_path;
    // As many links as the system itself follows before it gives up.
    for (int li_hop = 0; li_hop < 40; ++li_hop) {
        struct stat lo_stat {};
        if (::lstat(ls_path.c_str(), &lo_stat) != 0 || !S_ISLNK(lo_stat.st_mode)) {
            return ls_path;
        }
        std::string ls_target(4096, '\0');
        const ssize_t li_n = ::readlink(ls_path.c_str(), ls_target.data(), ls_target.size());
        if (li_n <= 0 || static_cast<std::size_t>(li_n) >= ls_target.size()) {
            as_error = uf_syserror(li_n < 0 ? errno : li_n == 0 ? ENOENT : ENAMETOOLONG);
            return {};
        }
        ls_target.resize(static_cast<std::size_t>(li_n));
        ls_path = ls_target.front() == '/' ? ls_target : uf_folder(ls_path) + "/" + ls_target;
    }
    as_error = uf_syserror(ELOOP);
    return {};
}

// as_bytes written over the file as_path names, in place: truncated, written,
// flushed. The file must exist; nothing is created.
bool uf_writeinplace(const std::string& as_path, std::span<const std::string> ao_pieces,
                     std::string& as_error) {
    uo_fd lo_fd(::open(as_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
    if (lo_fd.uf_get() < 0 || !uf_writeeach(lo_fd.uf_get(), ao_pieces) ||
        ::fsync(lo_fd.uf_get()) != 0 || !lo_fd.uf_close()) {
        as_error = uf_syserror(errno);
        return false;
    }
    return true;
}

} // namespace

bool uf_replacefile(const std::string& as_linkpath, const std::string& as_bytes,
                    std::string& as_error, bool ab_inplace) {
    return uf_replacefile(as_linkpath, std::span<const std::string>(&as_bytes, 1), as_error,
                          ab_inplace);
}

namespace {

// What is written: as a whole (the pieces) or as it is made (ao_make).
struct uo_content {
    std::span<const std::string> io_pieces;
    const uo_piecemaker* io_make = nullptr;
};

bool uf_replace(const std::string& as_linkpath, const uo_content& ao_content, std::string& as_error,
                bool ab_inplace) {
    const std::span<const std::string> ao_pieces = ao_content.io_pieces;
    // A link is written through to the file it names, as editors do, so
    // the link stays a link.
    const std::string as_path = uf_throughlinks(as_linkpath, as_error);
    if (as_path.empty()) {
        return false;
    }
    struct stat lo_target {};
    const bool lb_exists = ::stat(as_path.c_str(), &lo_target) == 0;
    if (!lb_exists && errno != ENOENT) {
        as_error = uf_syserror(errno);
        return false;
    }
    if (lb_exists && !S_ISREG(lo_target.st_mode)) {
        as_error = "is not a regular file";
        return false;
    }

    // A fresh name beside the target, so the rename stays on one file
    // system, and a short one, so it fits wherever the target's name fits.
    const std::string ls_folder = uf_folder(as_path);
    std::string ls_temp;
    int li_fd = -1;
    for (int li_try = 0; li_try < 100 && li_fd < 0; ++li_try) {
        ls_temp = ls_folder + "/.flumo-" + std::to_string(::getpid()) + "-" + std::to_string(li_try);
        li_fd = ::open(ls_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (li_fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (li_fd < 0) {
        if (ab_inplace && lb_exists && (errno == EACCES || errno == EPERM)) {
            return uf_writeinplace(as_path, ao_pieces, as_error);
        }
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
    if (ao_content.io_make) {
        // A write that fails stops the making; its errno is what is told.
        int li_writeerrno = 0;
        const uo_piecestore lf_store = [&](std::string_view as_piece) {
            if (!uf_writeall(lo_fd.uf_get(), as_piece)) {
                li_writeerrno = errno;
                return false;
            }
            return true;
        };
        std::string ls_why;
        if (!(*ao_content.io_make)(lf_store, ls_why)) {
            if (li_writeerrno != 0) {
                return lf_fail(li_writeerrno);
            }
            ::unlink(ls_temp.c_str());
            as_error = ls_why;
            return false;
        }
    } else if (!uf_writeeach(lo_fd.uf_get(), ao_pieces)) {
        return lf_fail(errno);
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

bool uf_replacefile(const std::string& as_linkpath, std::span<const std::string> ao_pieces,
                    std::string& as_error, bool ab_inplace) {
    return uf_replace(as_linkpath, {ao_pieces, nullptr}, as_error, ab_inplace);
}

bool uf_replacefile(const std::string& as_linkpath, const uo_piecemaker& ao_make,
                    std::string& as_error) {
    return uf_replace(as_linkpath, {{}, &ao_make}, as_error, false);
}

} // namespace flumo
