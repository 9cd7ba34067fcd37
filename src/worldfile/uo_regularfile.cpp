/*
 * Opens a path for reading, accepts it only when it is a regular file, and reads its bytes into a
 * string. The constructor settles the state once, uf_read gives bytes only in the opened state and
 * until a first failure, and the destructor closes the descriptor whatever the state.
 * uf_readregularfile runs these steps in turn and words each refusal as an error text.
 */
#include "worldfile/uo_regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace flumo {

uo_regularfile::uo_regularfile(const std::string& as_path) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before fstat could
    // tell what it is.
    ii_fd = ::open(as_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (ii_fd < 0) {
        ii_errno = errno;
        ie_state = ge_fileopen::missing;
        return;
    }
    struct stat lo_stat {};
    if (::fstat(ii_fd, &lo_stat) != 0) {
        ii_errno = errno;
        ie_state = ge_fileopen::unstated;
        return;
    }
    if (!S_ISREG(lo_stat.st_mode)) {
        ie_state = S_ISDIR(lo_stat.st_mode) ? ge_fileopen::folder : ge_fileopen::notregular;
        return;
    }
    ::fcntl(ii_fd, F_SETFL, ::fcntl(ii_fd, F_GETFL) & ~O_NONBLOCK);
    ii_size = static_cast<std::size_t>(lo_stat.st_size);
    ie_state = ge_fileopen::opened;
}

uo_regularfile::~uo_regularfile() {
    if (ii_fd >= 0) {
        ::close(ii_fd);
    }
}

// Gives 0 at the end of the file and on failure alike, so a caller asks uf_failed afterwards.
std::size_t uo_regularfile::uf_read(char* aa_buffer, std::size_t ai_size) {
    if (ie_state != ge_fileopen::opened || ib_failed) {
        return 0;
    }
    for (;;) {
        const ssize_t li_got = ::read(ii_fd, aa_buffer, ai_size);
        if (li_got >= 0) {
            return static_cast<std::size_t>(li_got);
        }
        if (errno != EINTR) {
            ii_errno = errno;
            ib_failed = true;
            return 0;
        }
    }
}

bool uf_readregularfile(const std::string& as_path, std::string& as_bytes, std::string& as_error) {
    as_bytes.clear();
    uo_regularfile lo_file(as_path);
    switch (lo_file.uf_state()) {
    case ge_fileopen::opened:
        break;
    case ge_fileopen::missing:
    case ge_fileopen::unstated:
        as_error = std::strerror(lo_file.uf_errno());
        return false;
    case ge_fileopen::folder:
        as_error = "is a folder, not a World file";
        return false;
    case ge_fileopen::notregular:
        as_error = "is not a regular file";
        return false;
    }
    // One allocation of the size the file had when opened; a file that grows
    // while it is read is read only that far.
    std::string ls_bytes;
    ls_bytes.resize(lo_file.uf_size());
    std::size_t li_done = 0;
    // One read may give less than asked, so reading goes on until the size is reached or 0 comes:
    // with a size of 100 and reads of 60 and 0, 60 bytes are kept.
    while (li_done < ls_bytes.size()) {
        const std::size_t li_n = lo_file.uf_read(ls_bytes.data() + li_done, ls_bytes.size() - li_done);
        if (li_n == 0) {
            break; // shrank meanwhile, or the read failed
        }
        li_done += li_n;
    }
    if (lo_file.uf_failed()) {
        as_error = std::strerror(lo_file.uf_errno());
        return false;
    }
    ls_bytes.resize(li_done);
    as_bytes = std::move(ls_bytes);
    return true;
}

} // namespace flumo
