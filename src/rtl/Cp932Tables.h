// Code page 932 in both directions as flat tables. They are made at build time
// from the C library's converter (Cp932TablesGen.cpp), so the program starts
// without building them.
#pragma once

#include <cstdint>

namespace kelvoro::cp932 {

// kEncode's value for a character without a code page 932 form.
constexpr std::uint16_t kNone = 0xFFFF;
// Marks a stand-in's encoding as a single raw byte; no lead byte reaches 0xFE.
constexpr std::uint16_t kRawByte = 0xFE00;

// Bytes that can follow a lead byte.
constexpr bool IsTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Byte -> code point; 0 = no character (except byte 0), and 0 for lead bytes.
extern const char32_t kSingle[256];
// Lead byte * 256 + trail byte -> code point; 0 = no character.
extern const char32_t kDouble[0x10000];
// BMP code point -> code: one byte below 0x100, lead and trail byte above,
// kRawByte | byte for a stand-in, kNone for none.
extern const std::uint16_t kEncode[0x10000];

}  // namespace kelvoro::cp932
