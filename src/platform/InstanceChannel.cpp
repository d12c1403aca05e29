#include "InstanceChannel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "UniqueFd.h"

namespace kelvoro {

namespace {

// More than any command line a desktop passes; a longer message is cut here.
constexpr std::size_t kMaxMessage = 1 << 20;

bool Address(sockaddr_un& address)
{
    const std::string path = InstanceSocketPath();
    if (path.empty())
        return false;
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
    std::string path = folder + "/" + kInstanceGuid + ".socket";
    return path.size() < sizeof(sockaddr_un::sun_path) ? path : "";
}

int ListenForOtherCopies()
{
    sockaddr_un address;
    if (!Address(address))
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
    if (!Address(address))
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

TGuardResult HandOverOrTakeOver(const std::vector<std::string>& paths, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (SendToRunningCopy(paths))
            return TGuardResult::AnotherCopyRuns;
        const TGuardResult guard = AcquireInstanceGuard();
        if (guard != TGuardResult::AnotherCopyRuns)
            return guard;
        if (std::chrono::steady_clock::now() >= deadline)
            return TGuardResult::AnotherCopyRuns;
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
