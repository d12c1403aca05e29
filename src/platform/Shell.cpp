#include "Shell.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/AppPaths.h"
#include "rtl/SysUtils.h"

extern char** environ;

namespace kelvoro {

bool IsFolder(const std::string& path)
{
    struct stat st {};
    if (!path.empty() && stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    throw Exception("is not path");
}

bool ShellOpen(const std::string& target)
{
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    const std::string folder = ExeFolder();
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::string program = "xdg-open";
    std::string argument = target;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // The C library reports a program it cannot start (not found, not
    // executable) here, before the call returns.
    const int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    // The opener may run for seconds (or for as long as the program it opens):
    // reap it on a thread of its own, so the window never waits and no zombie stays.
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the opener runs all the same and is reaped at exit.
    }
    return true;
}

}  // namespace kelvoro
