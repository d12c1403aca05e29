#include "iUtils.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <ctime>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/AppPaths.h"
#include "rtl/SysUtils.h"

extern char** environ;

namespace kelvoro {

void AppendAlignText(std::string& out, std::string_view prefix, std::string_view value, int width,
                     int align)
{
    const auto len = static_cast<std::int64_t>(prefix.size() + value.size());
    if (width <= len) {
        out += prefix;
        out += value;
        return;
    }
    const auto fill = static_cast<size_t>(width - len);
    const size_t smaller = fill / 2;
    const size_t larger = fill - smaller;
    switch (align) {
    case paLeft:
        out += prefix;
        out += value;
        out.append(fill, ' ');
        break;
    case paCenter:
        out += prefix;
        out.append(smaller, ' ');
        out += value;
        out.append(larger, ' ');
        break;
    case paCenterRight:
        out += prefix;
        out.append(larger, ' ');
        out += value;
        out.append(smaller, ' ');
        break;
    case paRight:
        out += prefix;
        out.append(fill, ' ');
        out += value;
        break;
    default:
        break;
    }
}

void AlignRightInPlace(std::string& out, size_t start, int width)
{
    const size_t len = out.size() - start;
    if (width > 0 && len < static_cast<size_t>(width))
        out.insert(start, static_cast<size_t>(width) - len, ' ');
}

std::string AlignText(std::string_view prefix, std::string_view value, int width, int align)
{
    std::string out;
    AppendAlignText(out, prefix, value, width, align);
    return out;
}

std::string AlignInt(std::string_view prefix, std::int64_t number, int width, int align)
{
    return AlignText(prefix, std::to_string(number), width, align);
}

std::string ClockText(int hour, int minute, int second, const TFormatSettings& settings)
{
    char hh[4], nn[4], ss[4];
    std::snprintf(hh, sizeof hh, "%02d", hour);
    std::snprintf(nn, sizeof nn, "%02d", minute);
    std::snprintf(ss, sizeof ss, "%02d", second);
    std::string text = hh;
    text += settings.TimeSeparator;
    text += nn;
    text += settings.TimeSeparator;
    text += ss;
    return text;
}

std::string NowText(const TFormatSettings& settings)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return ClockText(local.tm_hour, local.tm_min, local.tm_sec, settings);
}

std::string NowText()
{
    return NowText(LocaleFormatSettings());
}

std::string ByteSizeText(std::uint64_t count, const TFormatSettings& settings)
{
    constexpr std::uint64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
    std::string text;
    const char* unit;
    std::uint64_t scale;
    if (count > kGB) {
        scale = kGB;
        unit = "GB";
    } else if (count > kMB) {
        scale = kMB;
        unit = "MB";
    } else {
        scale = kKB;
        unit = "KB";
    }
    AppendFixed(text, static_cast<Number>(count) / static_cast<Number>(scale), 1,
                settings.DecimalSeparator);
    text += unit;
    return text;
}

std::string ByteSizeText(std::uint64_t count)
{
    return ByteSizeText(count, LocaleFormatSettings());
}

bool IsFolder(const std::string& path)
{
    struct stat st{};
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
