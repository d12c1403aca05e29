// Code page 932 <-> UTF-8. The engine works on code page 932 bytes; everything
// the user sees or the disk holds may be either.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvoro {

// Utf16Le and Utf16Be are only ever read, and only with their byte-order mark
// (a spreadsheet's "Unicode text" export); nothing is written in them.
enum class TTextEncoding { Auto, Cp932, Utf8, Utf16Le, Utf16Be };

// Lead bytes of code page 932: a lead byte and the byte after it form one character.
constexpr bool IsCp932LeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Bytes without a character of their own decode to U+F700 + byte, and encode
// back to that byte, so text that passes through Unicode keeps its exact bytes.
constexpr char32_t kStandInBase = 0xF700;
// What a character without a code page 932 form becomes: a byte that separates items.
constexpr char kUnmappable = '?';

std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);
// The same from UTF-16 (a Qt string's storage), optionally writing every LF as
// CR LF; a lone surrogate is unmappable.
std::string Utf16ToCp932(std::u16string_view utf16, bool lfToCrLf = false);
// A line as the user wrote it (UTF-8) beside its code page 932 form
// (Utf8ToCp932), which holds kUnmappable for what has no form there (¥,
// U+00A5): Written gives the characters as written that bytes [begin, end)
// of that form stand for. It walks on from the last one asked, so that spans
// asked in order cost the line once.
class TWrittenLine {
public:
    explicit TWrittenLine(std::string_view utf8) : FUtf8(utf8) {}
    std::string Written(std::size_t begin, std::size_t end);

private:
    std::size_t Seek(std::size_t cp932);  // where that byte's character starts in the UTF-8 line
    std::string_view FUtf8;
    std::size_t FAt = 0, FCp932At = 0;
};

// True when every character of the UTF-8 text has a code page 932 form.
bool IsCp932Representable(std::string_view utf8);

// Strict UTF-8 check: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// How a text without a byte-order mark reads as UTF-8, weighed a piece at a
// time (pieces cut after line breaks, which end every character in both
// encodings), for Auto's choice.
struct TUtf8Weighing {
    std::uint64_t bytes = 0;
    std::uint64_t bad = 0;        // bytes that are no part of a UTF-8 character: each becomes U+FFFD
    std::uint64_t multiByte = 0;  // UTF-8 characters beyond ASCII
    bool cp932 = true;            // every byte a part of a code page 932 character
    void Add(std::string_view piece);
    // Valid UTF-8 with a character beyond ASCII; or nearly so: a few bad
    // bytes (at most 4, plus 1 per 1,000 bytes), fewer than its characters
    // beyond ASCII, and not a valid code page 932 text, which a stray byte
    // in a real UTF-8 text never leaves it.
    bool ReadsAsUtf8() const
    {
        return multiByte > 0 && (bad == 0 || (bad <= 4 + bytes / 1000 && bad < multiByte && !cp932));
    }
};

// Outside bytes to UTF-8. Auto takes UTF-16 when the bytes start with its
// byte-order mark, UTF-8 when they start with its byte-order mark or read as
// UTF-8 by TUtf8Weighing's rule, code page 932 otherwise. A byte-order mark
// is dropped; invalid UTF-8 or UTF-16 becomes U+FFFD, one for each bad byte
// or unit.
std::string DecodeText(std::string_view bytes, TTextEncoding mode);
// Which encoding Auto picks for these bytes (never Auto).
TTextEncoding DetectEncoding(std::string_view bytes);

// What a file holds, by the one rule the window and the report tool follow:
// its text ends at its first zero character (a zero byte, or in UTF-16 a
// zero unit), and its encoding is detected from that text alone.
struct TFileText {
    std::string_view bytes;      // the file's bytes up to the zero character
    TTextEncoding encoding;      // as given, or detected when given Auto
    bool cut = false;            // a zero character ended it before the file's end
    std::uint64_t replaced = 0;  // read as UTF-8: its bytes that are not, each read as U+FFFD
};
TFileText FileText(std::string_view fileBytes, TTextEncoding mode = TTextEncoding::Auto);

}  // namespace kelvoro
