#include "Codec.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kelvoro {

namespace {

constexpr std::uint16_t kNone = 0xFFFF;
// Marks a stand-in's encoding as a single raw byte; no lead byte reaches 0xFE.
constexpr std::uint16_t kRawByte = 0xFE00;

bool IsTrailByte(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Code page 932 forms of JIS-style look-alikes that input methods and files
// produce but the converter may not know.
constexpr std::pair<char32_t, std::uint16_t> kLookAlikes[] = {
    {0x301C, 0x8160}, {0x2016, 0x8161}, {0x2212, 0x817C}, {0x00A2, 0x8191},
    {0x00A3, 0x8192}, {0x00AC, 0x81CA}, {0x2014, 0x815C},
};

// Both directions as flat tables, built once from the C library's converter.
struct Tables {
    std::array<char32_t, 256> single{};           // 0 = no character (except byte 0)
    std::vector<char32_t> dbcs;                   // [lead][trail] -> code point, 0 = none
    std::vector<std::uint16_t> encode;            // BMP code point -> cp932 code, kNone = none

    static size_t Index(unsigned char lead, unsigned char trail) { return lead * 256u + trail; }

    Tables() : dbcs(256 * 256, 0), encode(0x10000, kNone)
    {
        iconv_t cd = iconv_open("UTF-32LE", "CP932");
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("the C library has no CP932 converter");
        auto decode = [&](const char* in, size_t inLen) -> char32_t {
            char32_t out[4] = {};
            char* ip = const_cast<char*>(in);
            char* op = reinterpret_cast<char*>(out);
            size_t il = inLen, ol = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 ||
                ol != sizeof out - 4)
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
                dbcs[Index(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail))] =
                    decode(in, 2);
            }
        }
        iconv_close(cd);

        // Encoding: ask the converter for each character it decodes to, so that
        // characters with two codes (NEC and IBM rows) get the converter's choice.
        iconv_t ce = iconv_open("CP932", "UTF-32LE");
        if (ce == reinterpret_cast<iconv_t>(-1))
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

const Tables& T()
{
    static const Tables tables;
    return tables;
}

void PutUtf8(std::string& out, char32_t u)
{
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// Reads one UTF-8 character at s[i]; returns its length, 0 when the bytes there are invalid.
size_t GetUtf8(std::string_view s, size_t i, char32_t& u)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        u = b0;
        return 1;
    }
    size_t len;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        u = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        u = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        u = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        u = (u << 6) | (b & 0x3F);
    }
    if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
        return 0;
    return len;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view in)
{
    const Tables& t = T();
    std::string out;
    out.reserve(in.size() + in.size() / 2);
    for (size_t i = 0; i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            size_t j = i + 1;
            while (j < in.size() && static_cast<unsigned char>(in[j]) < 0x80)
                ++j;
            out.append(in.data() + i, j - i);
            i = j;
            continue;
        }
        if (IsCp932LeadByte(b) && i + 1 < in.size() &&
            IsTrailByte(static_cast<unsigned char>(in[i + 1]))) {
            const auto trail = static_cast<unsigned char>(in[i + 1]);
            const char32_t u = t.dbcs[Tables::Index(b, trail)];
            if (u != 0) {
                PutUtf8(out, u);
            } else {
                PutUtf8(out, kStandInBase + b);
                PutUtf8(out, trail < 0x80 ? trail : kStandInBase + trail);
            }
            i += 2;
            continue;
        }
        const char32_t u = IsCp932LeadByte(b) ? 0 : t.single[b];
        PutUtf8(out, u != 0 ? u : kStandInBase + b);
        ++i;
    }
    return out;
}

namespace {

void PutCp932(std::string& out, std::uint16_t code)
{
    if (code == kNone)
        out += kUnmappable;
    else if ((code & 0xFF00) == kRawByte || code < 0x100)
        out += static_cast<char>(code & 0xFF);
    else {
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
    }
}

}  // namespace

std::string Utf8ToCp932(std::string_view in)
{
    const Tables& t = T();
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        char32_t u;
        const size_t len = GetUtf8(in, i, u);
        if (len == 0) {
            out += kUnmappable;
            ++i;
            continue;
        }
        i += len;
        PutCp932(out, u < 0x10000 ? t.encode[u] : kNone);
    }
    return out;
}

std::string Utf16ToCp932(std::u16string_view in, bool lfToCrLf)
{
    const Tables& t = T();
    std::string out;
    out.reserve(in.size() + in.size() / 2);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            if (c == u'\n' && lfToCrLf)
                out += '\r';
            out += static_cast<char>(c);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Nothing beyond the BMP has a code page 932 form; a pair is one character.
            if (c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF)
                ++i;
            out += kUnmappable;
        } else {
            PutCp932(out, t.encode[c]);
        }
    }
    return out;
}

bool IsCp932Representable(std::string_view in)
{
    const Tables& t = T();
    for (size_t i = 0; i < in.size();) {
        if (static_cast<unsigned char>(in[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t u;
        const size_t len = GetUtf8(in, i, u);
        if (len == 0 || u >= 0x10000 || t.encode[u] == kNone)
            return false;
        i += len;
    }
    return true;
}

bool IsValidUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t u;
        const size_t len = GetUtf8(s, i, u);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

TTextEncoding DetectEncoding(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return TTextEncoding::Utf8;
    bool nonAscii = false;
    for (unsigned char c : bytes)
        if (c >= 0x80) {
            nonAscii = true;
            break;
        }
    return nonAscii && IsValidUtf8(bytes) ? TTextEncoding::Utf8 : TTextEncoding::Cp932;
}

std::string DecodeText(std::string_view bytes, TTextEncoding mode)
{
    if (mode == TTextEncoding::Auto)
        mode = DetectEncoding(bytes);
    if (mode == TTextEncoding::Cp932)
        return Cp932ToUtf8(bytes);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t u;
        const size_t len = GetUtf8(bytes, i, u);
        if (len == 0) {
            PutUtf8(out, 0xFFFD);
            ++i;
        } else {
            out.append(bytes.substr(i, len));
            i += len;
        }
    }
    return out;
}

}  // namespace kelvoro
