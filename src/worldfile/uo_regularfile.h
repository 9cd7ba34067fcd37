#pragma once
// A World file opened for reading. Only a regular file is taken: a folder,
// a device that never ends or a pipe that would block is refused before a
// byte is read. POSIX only; no Qt.

#include <cstddef>
#include <string>

namespace flumo {

// What opening a path gave.
enum class ge_fileopen {
    opened,
    missing,   // the path cannot be opened (uf_errno says why)
    unstated,  // opened, but the system would not say what it is (uf_errno)
    folder,
    notregular // a device, a pipe, a socket
};

class uo_regularfile {
public:
    // Opened without waiting, so that a pipe with no writer cannot hold the
    // caller; what was opened is then looked at before anything is read.
    explicit uo_regularfile(const std::string& as_path);
    ~uo_regularfile();
    uo_regularfile(const uo_regularfile&) = delete;
    uo_regularfile& operator=(const uo_regularfile&) = delete;

    ge_fileopen uf_state() const { return ie_state; }
    // The errno of the failed open, file status or read; 0 when none failed.
    int uf_errno() const { return ii_errno; }
    // Bytes in the file when it was opened.
    std::size_t uf_size() const { return ii_size; }

    // The next bytes, up to ai_size; 0 at the end, after a failed read
    // (uf_failed) or when the file was not opened.
    std::size_t uf_read(char* aa_buffer, std::size_t ai_size);
    bool uf_failed() const { return ib_failed; }

private:
    int ii_fd = -1;
    ge_fileopen ie_state = ge_fileopen::missing;
    int ii_errno = 0;
    std::size_t ii_size = 0;
    bool ib_failed = false;
};

// The whole of a regular file, read with one allocation of its size. False,
// with as_error, for a file that cannot be opened or read, or is not a
// regular file (a folder, a pipe, a device); as_bytes is then empty.
bool uf_readregularfile(const std::string& as_path, std::string& as_bytes, std::string& as_error);

} // namespace flumo
