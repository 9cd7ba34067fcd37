#pragma once
// Writing a file whole, the counterpart of uo_regularfile: the new bytes
// never stand half-written under the file's name. Paths are the system's
// bytes, whatever they hold. POSIX only; no Qt.

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace flumo {

// Writes every byte to the open file descriptor ai_fd, going on after an
// interrupted or short write; false (errno set) when a write fails.
bool uf_writeall(int ai_fd, std::string_view as_bytes);

// Replaces as_path with as_bytes through a new file in the same folder,
// flushed to the disk and renamed over as_path. The new file's name is
// short (".flumo-PID-N"), so it fits wherever as_path's name fits. A
// symbolic link as as_path is written through to the file it names, which
// may be new; a loop of links is an error. False, with as_error, on any
// failure; as_path is then untouched and no temporary file is left.
//
// ab_inplace: where the folder takes no new file but as_path exists and may
// be written, as_path is truncated and written in place instead. That is not
// atomic (a failure midway leaves part of the file), but it still reports
// every failure, and a file the user may change stays savable.
bool uf_replacefile(const std::string& as_path, const std::string& as_bytes,
                    std::string& as_error, bool ab_inplace = false);
// The same with the bytes in pieces, written one after another.
bool uf_replacefile(const std::string& as_path, std::span<const std::string> ao_pieces,
                    std::string& as_error, bool ab_inplace = false);

// Stores one piece of the bytes after those before it; false when the
// write failed.
using uo_piecestore = std::function<bool(std::string_view as_piece)>;
// Makes the bytes and hands them, piece by piece and in order, to the store
// it is given, so that pieces go to the file while later ones are made;
// false when it could not make them all (as_error says why) or a store
// failed (then it stops at once).
using uo_piecemaker = std::function<bool(const uo_piecestore& ao_store, std::string& as_error)>;
// Replaces as_path as above with the bytes ao_make makes, written as they
// come and flushed once at the end. Nothing of them reaches as_path unless
// ao_make made them all; then as_error is ao_make's. Never in place: a
// failure midway must leave as_path untouched.
bool uf_replacefile(const std::string& as_path, const uo_piecemaker& ao_make,
                    std::string& as_error);

} // namespace flumo
