// Any settings file: read, write a key, read back. The key holds the new value
// and the rest of the file is unchanged: the write is one contiguous change.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzCommon.h"
#include "platform/IniFile.h"

using namespace kelvoro;

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = TempFolder() + "/kelvoro-fuzz-ini-" + std::to_string(getpid()) + ".ini";
    const std::string before(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
    TIniFile ini(path);
    (void)ini.ReadInteger("TMainForm", "Width", 1);
    const std::int32_t value = static_cast<std::int32_t>(size * 7919 % 100000) - 50000;
    FUZZ_CHECK(ini.WriteInteger("TMainForm", "Width", value), "write failed");
    FUZZ_CHECK(ini.ReadInteger("TMainForm", "Width", value + 1) == value, "value not read back");
    const std::string after = Slurp(path);
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    // What is left of the old file between the common ends was the old value, if anything.
    FUZZ_CHECK(before.size() - prefix - suffix <= 2047 + 2, "more than the value changed");
    unlink(path.c_str());
    return 0;
}
