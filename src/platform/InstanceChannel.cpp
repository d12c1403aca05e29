#include "InstanceChannel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "UniqueFd.h"

namespace kelvoro {

namespace {

// More than any command line a desktop passes; a longer message is cut here.
constexpr std::size_t kMaxMessage = 1 << 20;

// A socket's address holds about 100 bytes of path. A longer one is reached
// through the folder's descriptor, whose /proc name is short whatever the
// folder's length; `folder` keeps that descriptor open while the address is used.
bool Address(sockaddr_un& address, TUniqueFd& folder)
{
    std::string path = InstanceSocketPath();
    if (path.empty())
        return false;
    if (path.size() >= sizeof address.sun_path) {
        folder.Reset(open(InstanceGuardFolder().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder.Valid())
            return false;
        path = "/proc/self/fd/" + std::to_string(folder.Get()) + "/" + kInstanceGuid + ".socket";
        if (path.size() >= sizeof address.sun_path)
            return false;
    }
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

std::string Absolute(const std::string& path)
{
    if (path.empty() || path.front() == '/')
        return path;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr)
        return path;
    return std::string(cwd) + "/" + path;
}

}  // namespace

std::string InstanceSocketPath()
{
    const std::string folder = InstanceGuardFolder();
    if (folder.empty())
        return "";
    return folder + "/" + kInstanceGuid + ".socket";
}

int ListenForOtherCopies()
{
    sockaddr_un address;
    TUniqueFd folder;
    if (!Address(address, folder))
        return -1;
    TUniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.Valid())
        return -1;
    // Holding the guard, this copy is the only one: a socket there is a dead copy's.
    unlink(address.sun_path);
    const mode_t mask = umask(0077);
    const int bound = bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    umask(mask);
    if (bound != 0 || listen(fd.Get(), 16) != 0)
        return -1;
    return fd.Release();
}

bool SendToRunningCopy(const std::vector<std::string>& paths)
{
    sockaddr_un address;
    TUniqueFd folder;
    if (!Address(address, folder))
        return false;
    std::string message;
    for (const std::string& path : paths) {
        message += Absolute(path);
        message += '\0';
    }
    TUniqueFd fd;
    // The running copy may hold the guard but not listen yet: it is starting.
    for (int attempt = 0;; ++attempt) {
        fd.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd.Valid())
            return false;
        if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            break;
        if ((errno != ENOENT && errno != ECONNREFUSED) || attempt == 20)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const timeval timeout{1, 0};
    setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    std::string_view rest = message;
    while (!rest.empty()) {
        const ssize_t n = send(fd.Get(), rest.data(), rest.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void StopListening(int listenFd)
{
    if (listenFd < 0)
        return;
    close(listenFd);
    const std::string path = InstanceSocketPath();
    if (!path.empty())
        unlink(path.c_str());
}

THandOver HandOverOrTakeOver(const std::vector<std::string>& paths, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool told = false;
    for (;;) {
        // Each round waits: a copy that cannot be reached is never asked in a loop at full speed.
        const auto round = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        if (SendToRunningCopy(paths))
            return THandOver::Handed;
        const TGuardResult guard = AcquireInstanceGuard();
        if (guard == TGuardResult::Guarded)
            return THandOver::TookOver;
        if (guard == TGuardResult::Unguarded)
            return THandOver::Unguarded;
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "kelvoro: the running Kelvoro did not answer; %s\n",
                         paths.empty() ? "giving up" : "the files named were not opened");
            return THandOver::GaveUp;
        }
        if (!told) {
            // Said at once, for the wait may be long: a copy that is ending saves first.
            std::fprintf(stderr, "kelvoro: the running Kelvoro does not answer; waiting up to %lld s for it to end\n",
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(patience).count()));
            told = true;
        }
        std::this_thread::sleep_until(std::min(round, deadline));
    }
}

std::optional<std::vector<std::string>> ReceiveFromOtherCopy(int listenFd)
{
    const TUniqueFd fd(accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC));
    if (!fd.Valid())
        return std::nullopt;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid())
        return std::nullopt;
    // The sender writes its few bytes and closes; one that stalls is given up on.
    const timeval timeout{1, 0};
    setsockopt(fd.Get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string message;
    char buf[4096];
    for (;;) {
        const ssize_t n = recv(fd.Get(), buf, sizeof buf, 0);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        message.append(buf, static_cast<std::size_t>(n));
        if (message.size() > kMaxMessage)
            return std::nullopt;
    }
    std::vector<std::string> paths;
    std::size_t start = 0;
    for (std::size_t end; (end = message.find('\0', start)) != std::string::npos; start = end + 1)
        paths.push_back(message.substr(start, end - start));
    return paths;
}

}  // namespace kelvoro
