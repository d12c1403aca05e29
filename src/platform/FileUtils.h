// Whole-file reading and atomic replacement for the program's own files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvoro {

// The largest file read whole; anything larger is refused rather than
// exhausting memory.
constexpr std::size_t kMaxReadBytes = std::size_t{1} << 30;

// Reads from `fd` to its end, appending to `bytes`; false (errno set, EFBIG
// past `limit`) on failure.
bool ReadAllFrom(int fd, std::string& bytes, std::size_t limit);

// Reads from `fd` until `bytes` holds `want` more bytes or the input ends
// (nothing appended then); false, errno set, on failure.
bool ReadSomeFrom(int fd, std::string& bytes, std::size_t want);

// Writes all of `bytes` to `fd`; false, errno set, on failure.
bool WriteAllTo(int fd, std::string_view bytes);

// Reads a regular file whole. False, with errno set, for anything else: a
// missing or unreadable file, a folder, a FIFO or device (never waited on),
// more than `limit` bytes (EFBIG, also for a file whose size says less).
bool ReadWholeFile(const std::string& path, std::string& bytes, std::size_t limit = kMaxReadBytes);

// Replaces `path` with `bytes` so that a reader or a crash sees either the old
// file or the new one, whole. The new file keeps the old one's permissions.
// The folder is the program's own, so a symbolic link at `path` is itself
// replaced: what it points to, perhaps outside the folder, is never written.
// Fails (false, errno set) when the folder cannot take a new file or when an
// existing file may not be written by this user.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes);

// Renames the entry `path` (a symbolic link itself, not the file it points
// to) to `path` + `mark`, or, when that is taken, + `mark` + "-2", "-3" ...,
// never replacing anything; returns the new name, or none when it cannot.
std::optional<std::string> MoveAside(const std::string& path, std::string_view mark);

// Removes what interrupted replacements of `file` left beside it: only this
// program's temporary names, only regular files of this user.
void RemoveLeftoverTemporaries(const std::string& file);
// The same for every file of a folder.
void RemoveLeftoverTemporariesIn(const std::string& folder);

}  // namespace kelvoro
