// Any text the input memo can hold: loading what was saved gives it back.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "FuzzCommon.h"
#include "platform/TextFile.h"
#include "rtl/Codec.h"

using namespace kelvoro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = TempFolder() + "/kelvoro-fuzz-dat-" + std::to_string(getpid()) + ".dat";
    // A memo's text: characters (outside bytes decoded), no zero, CR LF breaks.
    std::string text = DecodeText(std::string_view(reinterpret_cast<const char*>(data), size),
                                  size > 0 && data[0] & 1 ? TTextEncoding::Cp932 : TTextEncoding::Utf8);
    std::erase(text, '\0');
    text = NormalizeLineBreaks(text);
    SaveTextFile(path, text);
    FUZZ_CHECK(LoadTextFile(path) == text, "load(save(text)) differs");
    unlink(path.c_str());
    return 0;
}
