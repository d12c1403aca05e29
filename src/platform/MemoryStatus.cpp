/*
 * Gathers memory figures from two sources: the kernel's text for the whole system and the
 * allocator's count for this process. Reading the text and parsing it are separate steps, so a
 * file that cannot be opened becomes an empty text, from which every figure comes out as 0.
 */
#include "MemoryStatus.h"

#include <malloc.h>

#include <cstdio>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "platform/FileUtils.h"

namespace kelvoro {

TMemoryStatus ParseMemInfo(std::string_view text)
{
    std::uint64_t available = 0, total = 0, commitLimit = 0, committed = 0;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, colon);
        std::uint64_t kb = 0;
        // In `MemTotal:   16384 kB` the spaces are passed over and the k ends the number, giving
        // 16384 and then 16777216 bytes.
        for (char c : line.substr(colon + 1))
            if (c >= '0' && c <= '9')
                kb = kb * 10 + static_cast<unsigned>(c - '0');
            else if (c != ' ' && kb != 0)
                break;
        const std::uint64_t bytes = kb * 1024;
        if (key == "MemAvailable")
            available = bytes;
        else if (key == "MemTotal")
            total = bytes;
        else if (key == "CommitLimit")
            commitLimit = bytes;
        else if (key == "Committed_AS")
            committed = bytes;
    }
    TMemoryStatus s;
    s.AvailPhys = available;
    s.TotalPhys = total;
    // Linux can commit more than the limit when overcommitting; the unsigned difference would then
    // wrap to a huge number, so it is held at 0.
    s.AvailPageFile = commitLimit > committed ? commitLimit - committed : 0;
    s.TotalPageFile = commitLimit;
    return s;
}

TMemoryStatus GlobalMemoryStatus()
{
    // /proc files report a size of 0, so they are read as a stream.
    std::string text;
    if (FILE* f = std::fopen("/proc/meminfo", "re")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    return ParseMemInfo(text);
}

std::uint64_t HeapBytesInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build replaces the allocator, and its count with it.
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    // Large blocks that malloc maps on their own are counted in hblkhd and not in uordblks, so
    // both are needed.
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace kelvoro
