// Inside the engine: one character's width normalisation, inline, for the
// whole-text conversion (jstrm.cpp) and the calculation's scan (iCalc.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "rtl/Codec.h"

namespace kelvoro {

// What one character that starts with a byte from 0x80 up becomes: `consumed`
// input bytes give the `count` bytes of `bytes`. ASCII bytes always stay as
// they are. Shared by the whole-text conversion and the line report,
// which converts as it scans.
struct TWidthStep {
    unsigned char bytes[2];
    unsigned char count;
    unsigned char consumed;
};
inline TWidthStep NormalizeNonAscii(const unsigned char* p, std::size_t remaining) noexcept;

namespace width_detail {

// Full-width counterparts of the half-width bytes 0xA1..0xDD, alone, with the
// voiced mark 0xDE and with the semi-voiced mark 0xDF after them.
extern const std::uint16_t kKanaPlain[61];
extern const std::uint16_t kKanaVoiced[61];
extern const std::uint16_t kKanaSemiVoiced[61];
// Two-byte codes of lead byte 0x81 that become one ASCII byte; 0 = unchanged.
extern const std::array<unsigned char, 256> kRow81;

// Lead byte 0x82: full-width digits and Latin letters.
constexpr unsigned char Row82(unsigned char trail)
{
    if (trail >= 0x4F && trail <= 0x58)
        return static_cast<unsigned char>(trail - 0x1F);
    if (trail >= 0x60 && trail <= 0x79)
        return static_cast<unsigned char>(trail - 0x1F);
    if (trail >= 0x81 && trail <= 0x9A)
        return static_cast<unsigned char>(trail - 0x20);
    return 0;
}

inline TWidthStep Code(std::uint16_t code, unsigned char consumed)
{
    return {{static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF)}, 2, consumed};
}

}  // namespace width_detail

inline TWidthStep NormalizeNonAscii(const unsigned char* p, std::size_t remaining) noexcept
{
    using namespace width_detail;
    const unsigned char b = p[0];
    if (IsCp932LeadByte(b)) {
        if (remaining == 1)
            return {{b, 0}, 1, 1};
        // The next byte is the partner, whatever it is.
        const unsigned char trail = p[1];
        const unsigned char ascii = b == 0x81 ? kRow81[trail] : b == 0x82 ? Row82(trail) : 0;
        if (ascii != 0)
            return {{ascii, 0}, 1, 2};
        return {{b, trail}, 2, 2};
    }
    if (b >= 0xA1 && b <= 0xDD) {
        const std::size_t k = b - 0xA1u;
        const int mark = remaining > 1 ? p[1] : -1;
        if (mark == 0xDE)
            return Code(kKanaVoiced[k], 2);
        if (mark == 0xDF)
            return Code(kKanaSemiVoiced[k], 2);
        return Code(kKanaPlain[k], 1);
    }
    return {{b, 0}, 1, 1};
}

}  // namespace kelvoro
