/*
 * Converts text between code page 932, UTF-8 and UTF-16, and judges which of them a file's bytes
 * are in. GetUtf8 reads UTF-8 for the converters, checks and weighing alike: a length of 0 marks a
 * bad byte, after which they step one byte and try again. Code page 932 forms come from the cp932
 * tables; kEncode covers the BMP alone, so a larger code point has to be turned away before the
 * lookup. For a file, FileText settles the bytes and the encoding that DecodeText then takes.
 */
#include "Codec.h"

#include <algorithm>

#include "rtl/Cp932Tables.h"

namespace kelvoro {

namespace {

using cp932::IsTrailByte;
using cp932::kNone;
using cp932::kRawByte;

// Checks nothing: a surrogate would be written as it is, so DecodeUtf16 swaps it for U+FFFD first.
// U+3042, for one, takes the three-byte form and becomes E3 81 82.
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
    // The lead ranges leave out 80 to BF, which only continue a character, C0 and C1, which could
    // only start overlong forms of ASCII, and F5 up, which would pass U+10FFFF.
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
    // min catches a character written longer than it needs: E0 80 AF gathers to 0x2F, below 0x800.
    // The upper limit is still needed after the lead check, since F4 90 80 80 gathers to 0x110000.
    if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
        return 0;
    return len;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view in)
{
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
        if (IsCp932LeadByte(b) && i + 1 < in.size() && IsTrailByte(static_cast<unsigned char>(in[i + 1]))) {
            const auto trail = static_cast<unsigned char>(in[i + 1]);
            const char32_t u = cp932::kDouble[b * 256u + trail];
            if (u != 0) {
                PutUtf8(out, u);
            } else {
                PutUtf8(out, kStandInBase + b);
                PutUtf8(out, trail < 0x80 ? trail : kStandInBase + trail);
            }
            i += 2;
            continue;
        }
        // A lead byte gets here when no trail byte follows it, as at the end of the text. It alone
        // is used up, so the byte after it is read afresh.
        const char32_t u = IsCp932LeadByte(b) ? 0 : cp932::kSingle[b];
        PutUtf8(out, u != 0 ? u : kStandInBase + b);
        ++i;
    }
    return out;
}

namespace {

void PutCp932(std::string& out, std::uint16_t code)
{
    // A value of 0x82A0 goes out as the bytes 82 A0, and 0xFE85 as the raw byte 85. kNone needs
    // its own test before these, or it would be written as FF FF.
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
            // One kUnmappable for each bad byte, but one for a whole character without a form.
            // TWrittenLine::Seek counts by the same rule, so the two have to change together.
            out += kUnmappable;
            ++i;
            continue;
        }
        i += len;
        PutCp932(out, u < 0x10000 ? cp932::kEncode[u] : kNone);
    }
    return out;
}

std::string Utf16ToCp932(std::u16string_view in, bool lfToCrLf)
{
    std::string out;
    out.reserve(in.size() + in.size() / 2);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            // The unit before is not looked at, so lfToCrLf is for text whose breaks are lone LFs;
            // a CR LF would become CR CR LF.
            if (c == u'\n' && lfToCrLf)
                out += '\r';
            out += static_cast<char>(c);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Nothing beyond the BMP has a code page 932 form; a pair is one character.
            if (c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF)
                ++i;
            out += kUnmappable;
        } else {
            PutCp932(out, cp932::kEncode[c]);
        }
    }
    return out;
}

// FAt and FCp932At advance together, a whole character at a time; an offset behind them restarts
// the walk at the line's beginning. For ¥あ1 the form is ?, 82 A0, 1: Seek(1) gives 2 and Seek(3)
// gives 5.
std::size_t TWrittenLine::Seek(std::size_t cp932)
{
    if (cp932 < FCp932At)
        FAt = FCp932At = 0;
    while (FCp932At < cp932 && FAt < FUtf8.size()) {
        char32_t u = 0;
        const std::size_t len = static_cast<unsigned char>(FUtf8[FAt]) < 0x80 ? 1 : GetUtf8(FUtf8, FAt, u);
        std::string form;
        if (len > 1)
            PutCp932(form, u < 0x10000 ? cp932::kEncode[u] : kNone);
        FCp932At += len > 1 ? form.size() : 1;  // a byte that is no UTF-8 is one kUnmappable
        FAt += std::max<std::size_t>(len, 1);
    }
    return FAt;
}

std::string TWrittenLine::Written(std::size_t begin, std::size_t end)
{
    // begin has to be sought before end, so that the second walk goes on from the first. end must
    // not be below begin: the unsigned difference would wrap and take the rest of the line.
    const std::size_t from = Seek(begin);
    return std::string(FUtf8.substr(from, Seek(end) - from));
}

bool IsCp932Representable(std::string_view in)
{
    for (size_t i = 0; i < in.size();) {
        if (static_cast<unsigned char>(in[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t u;
        const size_t len = GetUtf8(in, i, u);
        if (len == 0 || u >= 0x10000 || cp932::kEncode[u] == kNone)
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

namespace {

bool HasUtf16Bom(std::string_view bytes, TTextEncoding& which)
{
    if (bytes.substr(0, 2) == "\xFF\xFE")
        which = TTextEncoding::Utf16Le;
    else if (bytes.substr(0, 2) == "\xFE\xFF")
        which = TTextEncoding::Utf16Be;
    else
        return false;
    return true;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    // Only the mark that agrees with the byte order asked for is skipped.
    std::size_t i = bytes.substr(0, 2) == (bigEndian ? "\xFE\xFF" : "\xFF\xFE") ? 2 : 0;
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600. The extra
                // step of 2 passes over the low half.
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // What is still a surrogate here had no partner. Only that unit is replaced, and the next
        // is read on its own.
        PutUtf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
    }
    if (i < bytes.size())  // half a unit at the end
        PutUtf8(out, 0xFFFD);
    return out;
}

}  // namespace

// Counts the piece as UTF-8 first, then tests it as code page 932; once cp932 is false it stays so
// for later pieces. A character cut between two pieces would count as bad bytes, which is why the
// cuts have to follow line breaks.
void TUtf8Weighing::Add(std::string_view piece)
{
    bytes += piece.size();
    const std::uint64_t before = bad + multiByte;
    for (size_t i = 0; i < piece.size();) {
        if (static_cast<unsigned char>(piece[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t u;
        const size_t len = GetUtf8(piece, i, u);
        if (len == 0) {
            ++bad;
            ++i;
        } else {
            ++multiByte;
            i += len;
        }
    }
    if (!cp932 || bad + multiByte == before)
        return;  // settled already, or ASCII
    for (size_t i = 0; i < piece.size() && cp932;) {
        const auto b = static_cast<unsigned char>(piece[i]);
        if (b < 0x80) {
            ++i;
        } else if (IsCp932LeadByte(b)) {
            cp932 = i + 1 < piece.size() && IsTrailByte(static_cast<unsigned char>(piece[i + 1])) &&
                    cp932::kDouble[b * 256u + static_cast<unsigned char>(piece[i + 1])] != 0;
            // This can step past the end only after a lead byte in last place, and that has just
            // made cp932 false, which ends the loop.
            i += 2;
        } else {
            cp932 = cp932::kSingle[b] != 0;
            ++i;
        }
    }
}

TTextEncoding DetectEncoding(std::string_view bytes)
{
    if (TTextEncoding utf16; HasUtf16Bom(bytes, utf16))
        return utf16;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return TTextEncoding::Utf8;
    // ASCII alone has no multiByte and so comes out as Cp932, which decodes it unchanged. In 2,000
    // bytes up to 6 bad ones are let through, if the rule's other conditions hold.
    TUtf8Weighing weighing;
    weighing.Add(bytes);
    return weighing.ReadsAsUtf8() ? TTextEncoding::Utf8 : TTextEncoding::Cp932;
}

std::string DecodeText(std::string_view bytes, TTextEncoding mode)
{
    if (mode == TTextEncoding::Auto)
        mode = DetectEncoding(bytes);
    if (mode == TTextEncoding::Cp932)
        return Cp932ToUtf8(bytes);
    if (mode == TTextEncoding::Utf16Le || mode == TTextEncoding::Utf16Be)
        return DecodeUtf16(bytes, mode == TTextEncoding::Utf16Be);
    // The mark is dropped when the caller named Utf8 as well as when Auto found it.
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

TFileText FileText(std::string_view fileBytes, TTextEncoding mode)
{
    TTextEncoding utf16 = mode;
    if (mode == TTextEncoding::Utf16Le || mode == TTextEncoding::Utf16Be ||
        (mode == TTextEncoding::Auto && HasUtf16Bom(fileBytes, utf16))) {
        std::size_t end = 0;
        // Goes by whole units, because a single zero byte is ordinary in UTF-16: the letter A is
        // 41 00 in little-endian order.
        while (end + 1 < fileBytes.size() && (fileBytes[end] != 0 || fileBytes[end + 1] != 0))
            end += 2;
        // No zero unit was found, so everything is kept, even an odd last byte, which DecodeUtf16
        // turns into U+FFFD.
        if (end + 1 >= fileBytes.size())
            return {fileBytes, utf16, false};
        return {fileBytes.substr(0, end), utf16, true};
    }
    const std::size_t zero = fileBytes.find('\0');
    // Without a zero byte, zero is npos and substr takes the whole file.
    const std::string_view text = fileBytes.substr(0, zero);
    TFileText file{text, mode == TTextEncoding::Auto ? DetectEncoding(text) : mode, zero != std::string_view::npos};
    if (file.encoding == TTextEncoding::Utf8) {
        TUtf8Weighing weighing;
        // Steps over bad bytes just as DecodeText does, so bad equals the number of U+FFFD it puts
        // in. A byte-order mark is a valid character and adds nothing to it.
        weighing.Add(text);
        file.replaced = weighing.bad;
    }
    return file;
}

}  // namespace kelvoro
