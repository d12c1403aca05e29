/*
 * Rewrites a code page 932 byte string in one pass from left to right, so that full-width signs
 * and half-width kana each end in a single form. The loop in NormalizeWidth decides by the current
 * byte: ASCII runs are copied, a lead byte takes its trail byte along and is looked up through
 * kRow81 or Row82, and a half-width kana byte picks one of three parallel tables by the mark after
 * it. Whatever has no counterpart is copied as it stands. The tables are constants, so calls share
 * no changing state.
 */
#include "jstrm.h"

#include <array>
#include <cstdint>

#include "rtl/Codec.h"

namespace kelvoro {

namespace {

// Full-width counterparts of the half-width bytes 0xA1..0xDD, alone, with the
// voiced mark 0xDE and with the semi-voiced mark 0xDF after them.
constexpr std::uint16_t kKanaPlain[61] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342,
    0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362, 0x815B,
    0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E,
    0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E,
    0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C,
    0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D, 0x837E,
    0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A,
    0x838B, 0x838C, 0x838D, 0x838F, 0x8393,
};

// Indexed like kKanaPlain by the byte minus 0xA1, so the three tables must stay aligned. Only
// 0xB3, 0xB6..0xC4 and 0xCA..0xCE differ from the plain table; the others repeat the plain code.
// For example, 0xB6 0xDE has index 21 and gives 0x834B, where 0xB6 alone gives 0x834A.
constexpr std::uint16_t kKanaVoiced[61] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342,
    0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362, 0x815B,
    0x8341, 0x8343, 0x8394, 0x8347, 0x8349, 0x834B, 0x834D, 0x834F,
    0x8351, 0x8353, 0x8355, 0x8357, 0x8359, 0x835B, 0x835D, 0x835F,
    0x8361, 0x8364, 0x8366, 0x8368, 0x8369, 0x836A, 0x836B, 0x836C,
    0x836D, 0x836F, 0x8372, 0x8375, 0x8378, 0x837B, 0x837D, 0x837E,
    0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A,
    0x838B, 0x838C, 0x838D, 0x838F, 0x8393,
};

// Differs from kKanaPlain only at indexes 41..45, the bytes 0xCA..0xCE: 0xCA 0xDF gives 0x8370
// instead of 0x836E.
constexpr std::uint16_t kKanaSemiVoiced[61] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342,
    0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362, 0x815B,
    0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E,
    0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E,
    0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C,
    0x836D, 0x8370, 0x8373, 0x8376, 0x8379, 0x837C, 0x837D, 0x837E,
    0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A,
    0x838B, 0x838C, 0x838D, 0x838F, 0x8393,
};

// Two-byte codes of lead byte 0x81 that become one ASCII byte; 0 = unchanged.
constexpr std::array<unsigned char, 256> MakeRow81()
{
    // Several codes may share one result, as trails 0x65, 0x66 and 0x8C all become an apostrophe,
    // so the folding cannot be undone.
    std::array<unsigned char, 256> t{};
    t[0x40] = ' ';  t[0x43] = ',';  t[0x44] = '.';  t[0x46] = ':';  t[0x47] = ';';
    t[0x48] = '?';  t[0x49] = '!';  t[0x4F] = '^';  t[0x5E] = '/';  t[0x60] = '~';
    t[0x62] = '|';  t[0x65] = '\''; t[0x66] = '\''; t[0x67] = '"';  t[0x68] = '"';
    t[0x69] = '(';  t[0x6A] = ')';  t[0x6D] = '[';  t[0x6E] = ']';  t[0x6F] = '{';
    t[0x70] = '}';  t[0x7B] = '+';  t[0x7C] = '-';  t[0x81] = '=';  t[0x83] = '<';
    t[0x84] = '>';  t[0x8C] = '\''; t[0x8D] = '"';  t[0x8F] = '\\'; t[0x90] = '$';
    t[0x93] = '%';  t[0x94] = '#';  t[0x95] = '&';  t[0x96] = '*';  t[0x97] = '@';
    t[0xAC] = '=';
    return t;
}
constexpr auto kRow81 = MakeRow81();

// Lead byte 0x82: full-width digits and Latin letters.
constexpr unsigned char Row82(unsigned char trail)
{
    // 0x4F - 0x1F = 0x30, the digit 0; the same distance fits the capitals, where 0x60 gives 0x41.
    if (trail >= 0x4F && trail <= 0x58)
        return static_cast<unsigned char>(trail - 0x1F);
    if (trail >= 0x60 && trail <= 0x79)
        return static_cast<unsigned char>(trail - 0x1F);
    // The small letters lie one place further on: 0x81 - 0x20 = 0x61, while 0x1F would turn "a"
    // into "b".
    if (trail >= 0x81 && trail <= 0x9A)
        return static_cast<unsigned char>(trail - 0x20);
    return 0;
}

void PutCode(std::string& out, std::uint16_t code)
{
    out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
}

}  // namespace

std::string NormalizeWidth(std::string_view text)
{
    std::string out;
    // Only a starting size: each half-width kana without a mark grows from one byte to two, so
    // text full of them makes the string grow further.
    out.reserve(text.size() + text.size() / 8);
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            // Plain ASCII runs are the common case: copy them whole.
            size_t j = i + 1;
            while (j < n && static_cast<unsigned char>(text[j]) < 0x80)
                ++j;
            out.append(text.data() + i, j - i);
            i = j;
            continue;
        }
        // The pair is taken whole because a trail byte may lie in the ASCII range: 0x5C read alone
        // would pass for a backslash.
        if (IsCp932LeadByte(b)) {
            // A lead byte cut off by the end of the text has no trail to look up and is kept.
            if (i + 1 == n) {
                out += static_cast<char>(b);
                break;
            }
            const auto trail = static_cast<unsigned char>(text[i + 1]);
            unsigned char ascii = 0;
            if (b == 0x81)
                ascii = kRow81[trail];
            else if (b == 0x82)
                ascii = Row82(trail);
            if (ascii != 0) {
                out += static_cast<char>(ascii);
            } else {
                out += static_cast<char>(b);
                out += static_cast<char>(trail);
            }
            i += 2;
            continue;
        }
        if (b >= 0xA1 && b <= 0xDD) {
            const size_t k = b - 0xA1u;
            // -1 equals no byte value, so a kana that ends the text takes the plain table.
            const int mark = i + 1 < n ? static_cast<unsigned char>(text[i + 1]) : -1;
            if (mark == 0xDE) {
                PutCode(out, kKanaVoiced[k]);
                i += 2;
            } else if (mark == 0xDF) {
                PutCode(out, kKanaSemiVoiced[k]);
                i += 2;
            } else {
                PutCode(out, kKanaPlain[k]);
                ++i;
            }
            continue;
        }
        // A mark with no kana before it, 0xDE or 0xDF, ends up here and is kept.
        out += static_cast<char>(b);
        ++i;
    }
    return out;
}

}  // namespace kelvoro
