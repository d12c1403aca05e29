/*
 * Two independent wrappers over Linux calls, one for memory advice and one for the monotonic
 * clock, sharing no state.
 */
#include "SysUtils.h"

#include <sys/mman.h>

#include <ctime>

namespace kelvoro {

void AdviseHugePages(void* buffer, std::size_t bytes)
{
    constexpr std::uintptr_t kHuge = 2u << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer);
    // Rounds inward to whole 2 MiB pages: 3 MiB starting at address 1 MiB gives 2 to 4 MiB.
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHuge - 1);
    // A buffer holding no whole huge page is skipped, so the unsigned length cannot wrap.
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // NOLINT(performance-no-int-to-ptr)
}

std::uint32_t GetTickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

}  // namespace kelvoro
