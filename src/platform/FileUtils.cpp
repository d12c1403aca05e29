#include "FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "AppPaths.h"
#include "UniqueFd.h"

namespace kelvoro {

namespace {

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// What follows a file's name in the name of its replacement while that is
// being written; an interrupted save leaves such a file behind.
constexpr std::string_view kTempMark = ".kelvoro-save.";
constexpr std::size_t kTempRandom = 6;  // the XXXXXX of mkostemp

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

namespace {

// Removes this program's temporary files in `folder` whose name starts with
// `prefix` (any of them when it is empty): only regular files of this user.
void RemoveTemporaries(const std::string& folder, const std::string& prefix)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        const std::size_t mark = name.find(kTempMark);
        if (mark == std::string_view::npos || name.size() != mark + kTempMark.size() + kTempRandom ||
            !name.starts_with(prefix) || (!prefix.empty() && mark + kTempMark.size() != prefix.size()))
            continue;
        bool random = true;
        for (char c : name.substr(mark + kTempMark.size()))
            random = random && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
        const std::string full = folder + "/" + std::string(name);
        struct stat st {};
        if (random && lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid())
            unlink(full.c_str());
    }
    closedir(dir);
}

}  // namespace

void RemoveLeftoverTemporaries(const std::string& file)
{
    RemoveTemporaries(FolderOf(file), ExtractFileName(file) + std::string(kTempMark));
}

void RemoveLeftoverTemporariesIn(const std::string& folder) { RemoveTemporaries(folder, std::string()); }

std::optional<std::string> MoveAside(const std::string& path, std::string_view mark)
{
    for (int count = 1; count <= 100; ++count) {
        std::string aside = path + std::string(mark);
        if (count > 1)
            aside += "-" + std::to_string(count);
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EINVAL) {  // a file system that cannot refuse to replace: looked at first
            struct stat st {};
            if (lstat(aside.c_str(), &st) == 0)
                continue;
            return rename(path.c_str(), aside.c_str()) == 0 ? std::optional(aside) : std::nullopt;
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

bool ReadAllFrom(int fd, std::string& bytes, std::size_t limit)
{
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (bytes.size() + static_cast<std::size_t>(n) > limit) {
            errno = EFBIG;
            return false;
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
}

bool WriteAllTo(int fd, std::string_view bytes) { return WriteAll(fd, bytes); }

bool ReadSomeFrom(int fd, std::string& bytes, std::size_t want)
{
    const std::size_t start = bytes.size();
    bytes.resize(start + want);
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = read(fd, bytes.data() + start + got, want - got);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            bytes.resize(start);
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(start + got);
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::size_t limit)
{
    bytes.clear();
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const TUniqueFd f(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!f.Valid())
        return false;
    struct stat st {};
    if (fstat(f.Get(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (static_cast<std::size_t>(st.st_size) > limit) {
        errno = EFBIG;
        return false;
    }
    // Others may read the file meanwhile but not write it: the program's own
    // writers replace files whole, and a shared lock keeps out cooperating ones.
    flock(f.Get(), LOCK_SH | LOCK_NB);
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    // The size only says what the file held when asked: it may grow, and some
    // (in /proc) say 0 and never end.
    return ReadAllFrom(f.Get(), bytes, limit);
}

namespace {

// Whether the file `path` (not a link) may be replaced, and with what mode;
// false, errno set, for anything but a regular file this user may write.
bool MayReplace(const std::string& path, const struct stat& st, mode_t& mode)
{
    // A file the user may not write is not replaced behind their back.
    if (!S_ISREG(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (access(path.c_str(), W_OK) != 0)
        return false;
    if ((st.st_mode & 0222) == 0) {  // read-only holds for root as well
        errno = EACCES;
        return false;
    }
    mode = st.st_mode & 07777;
    return true;
}

// Writes the new file beside `path` and renames it over the entry `path`,
// whatever that entry is: a link there is replaced, not followed.
bool WriteAndRename(const std::string& path, std::string_view bytes, mode_t mode)
{
    std::string temp = path + std::string(kTempMark) + std::string(kTempRandom, 'X');
    TUniqueFd f(mkostemp(temp.data(), O_CLOEXEC));
    if (!f.Valid())
        return false;
    const bool ok = WriteAll(f.Get(), bytes) && fchmod(f.Get(), mode) == 0 && fsync(f.Get()) == 0;
    const int err = errno;
    const bool closed = f.Close() == 0;  // closed whether the write went well or not
    if (!ok || !closed) {
        unlink(temp.c_str());
        errno = ok ? EIO : err;
        return false;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        const int renameErr = errno;
        unlink(temp.c_str());
        errno = renameErr;
        return false;
    }
    // Make the rename itself durable.
    const TUniqueFd d(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.Valid())
        fsync(d.Get());
    return true;
}

}  // namespace

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes)
{
    mode_t mode = 0644;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode) && !MayReplace(path, st, mode))
            return false;
    } else if (errno != ENOENT) {
        return false;
    }
    return WriteAndRename(path, bytes, mode);
}

}  // namespace kelvoro
