// Writes the code page 932 tables (Cp932Tables.h) as C++ source to standard
// output, asking the C library's converter about every code. Run by the build.
#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include "rtl/Codec.h"
#include "rtl/Cp932Tables.h"

namespace kelvoro {
namespace {

using cp932::IsTrailByte;
using cp932::kNone;
using cp932::kRawByte;

// Code page 932 forms of JIS-style look-alikes that input methods and files
// produce but the converter may not know.
constexpr std::pair<char32_t, std::uint16_t> kLookAlikes[] = {
    {0x301C, 0x8160}, {0x2016, 0x8161}, {0x2212, 0x817C}, {0x00A2, 0x8191},
    {0x00A3, 0x8192}, {0x00AC, 0x81CA}, {0x2014, 0x815C},
};

// Both directions, asked of the converter code by code.
struct Tables {
    std::array<char32_t, 256> single{};  // 0 = no character (except byte 0)
    std::vector<char32_t> dbcs;          // [lead][trail] -> code point, 0 = none
    std::vector<std::uint16_t> encode;   // BMP code point -> cp932 code, kNone = none

    static size_t Index(unsigned char lead, unsigned char trail) { return lead * 256u + trail; }

    Tables() : dbcs(std::size_t{256} * 256, 0), encode(0x10000, kNone)
    {
        iconv_t cd = iconv_open("UTF-32LE", "CP932");
        if (cd == reinterpret_cast<iconv_t>(-1))  // NOLINT(performance-no-int-to-ptr): iconv's failure value
            throw std::runtime_error("the C library has no CP932 converter");
        auto decode = [&](const char* in, size_t inLen) -> char32_t {
            char32_t out[4] = {};
            char* ip = const_cast<char*>(in);
            char* op = reinterpret_cast<char*>(out);
            size_t il = inLen, ol = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 || ol != sizeof out - 4)
                return 0;
            return out[0];
        };
        for (int b = 0; b < 256; ++b) {
            if (IsCp932LeadByte(static_cast<unsigned char>(b)))
                continue;
            const char c = static_cast<char>(b);
            single[static_cast<size_t>(b)] = b == 0 ? 0 : decode(&c, 1);
        }
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsCp932LeadByte(static_cast<unsigned char>(lead)))
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (!IsTrailByte(static_cast<unsigned char>(trail)))
                    continue;
                const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                dbcs[Index(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail))] = decode(in, 2);
            }
        }
        iconv_close(cd);

        // Encoding: ask the converter for each character it decodes to, so that
        // characters with two codes (NEC and IBM rows) get the converter's choice.
        iconv_t ce = iconv_open("CP932", "UTF-32LE");
        if (ce == reinterpret_cast<iconv_t>(-1))  // NOLINT(performance-no-int-to-ptr): iconv's failure value
            throw std::runtime_error("the C library has no CP932 converter");
        auto learn = [&](char32_t u) {
            if (u == 0 || u >= 0x10000 || encode[u] != kNone)
                return;
            char32_t in[1] = {u};
            unsigned char out[4] = {};
            char* ip = reinterpret_cast<char*>(in);
            char* op = reinterpret_cast<char*>(out);
            size_t il = sizeof in, ol = sizeof out;
            iconv(ce, nullptr, nullptr, nullptr, nullptr);
            if (iconv(ce, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0)
                return;
            const size_t n = sizeof out - ol;
            if (n == 1)
                encode[u] = out[0];
            else if (n == 2)
                encode[u] = static_cast<std::uint16_t>(out[0] << 8 | out[1]);
        };
        encode[0] = 0;
        for (char32_t u : single)
            learn(u);
        for (char32_t u : dbcs)
            learn(u);
        iconv_close(ce);
        for (auto [u, code] : kLookAlikes)
            if (encode[u] == kNone)
                encode[u] = code;
        for (unsigned b = 0x80; b < 256; ++b)
            encode[kStandInBase + b] = static_cast<std::uint16_t>(kRawByte | b);
    }
};

template <typename T>
void PrintArray(const char* declaration, const T* values, std::size_t count)
{
    std::printf("%s = {\n", declaration);
    for (std::size_t i = 0; i < count; ++i)
        std::printf("0x%X,%s", static_cast<unsigned>(values[i]), i % 16 == 15 ? "\n" : "");
    std::printf("};\n");
}

}  // namespace
}  // namespace kelvoro

int main()
{
    using namespace kelvoro;
    try {
        const Tables t;
        std::printf(
            "// Made by the build from the C library's CP932 converter; not to be edited.\n"
            "#include \"rtl/Cp932Tables.h\"\n\nnamespace kelvoro::cp932 {\n\n");
        PrintArray("const char32_t kSingle[256]", t.single.data(), t.single.size());
        PrintArray("const char32_t kDouble[0x10000]", t.dbcs.data(), t.dbcs.size());
        PrintArray("const std::uint16_t kEncode[0x10000]", t.encode.data(), t.encode.size());
        std::printf("\n}  // namespace kelvoro::cp932\n");
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Cp932TablesGen: %s\n", e.what());
        return 1;
    }
}
