#include "InstanceGuard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kelvoro {

std::string InstanceGuardFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
        return runtime;
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    std::string folder = base + "/kelvoro-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return "";
    // Someone else may have made the folder first: use it only when it is
    // really ours and closed to others.
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 0077) != 0)
        return "";
    return folder;
}

TGuardResult AcquireInstanceGuard()
{
    const std::string folder = InstanceGuardFolder();
    if (folder.empty())
        return TGuardResult::Unguarded;
    const std::string path = folder + "/" + kInstanceGuid + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return TGuardResult::Unguarded;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        close(fd);
        return err == EWOULDBLOCK ? TGuardResult::AnotherCopyRuns : TGuardResult::Unguarded;
    }
    // The descriptor stays open, and so the lock held, until the process ends.
    return TGuardResult::Guarded;
}

}  // namespace kelvoro
