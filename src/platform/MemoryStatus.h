// Memory figures for the About box.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelvoro {

struct TMemoryStatus {
    std::uint64_t AvailPhys = 0, TotalPhys = 0;          // MemAvailable, MemTotal
    std::uint64_t AvailPageFile = 0, TotalPageFile = 0;  // CommitLimit - Committed_AS, CommitLimit
};

// From /proc/meminfo; zeros where it cannot be read.
TMemoryStatus GlobalMemoryStatus();
// The same from a text in the form of /proc/meminfo.
TMemoryStatus ParseMemInfo(std::string_view text);

// Bytes the program holds on its heap, by the allocator's own count.
std::uint64_t HeapBytesInUse();

}  // namespace kelvoro
