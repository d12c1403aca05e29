/*
 * Moves texts between files and memory, where they are UTF-8. Loading passes the file's bytes
 * through FileText, DecodeText and NormalizeLineBreaks in turn; saving goes through
 * EncodeForSaving to an atomic replacement. Line breaks are changed on loading, while saving keeps
 * the ones the text has.
 */
#include "TextFile.h"

#include "platform/FileUtils.h"
#include "rtl/Codec.h"

namespace kelvoro {

std::string NormalizeLineBreaks(std::string_view text, std::string_view lineBreak)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        // Runs without a break are copied whole: most of a text is such runs.
        const char* run = p;
        while (p < end && *p != '\r' && *p != '\n')
            ++p;
        out.append(run, static_cast<std::size_t>(p - run));
        if (p == end)
            break;
        out += lineBreak;
        // The CR of a pair is skipped here and its LF below, so CR LF gives one break, while LF CR
        // gives two.
        if (*p == '\r' && p + 1 < end && p[1] == '\n')
            ++p;
        ++p;
    }
    return out;
}

std::string LoadTextFile(const std::string& path, std::string_view lineBreak, bool* cut, std::uint64_t* replaced)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        throw Exception(CannotOpenMessage(path));
    // text.bytes is a view into `bytes`, which has to live until DecodeText has read it.
    const TFileText text = FileText(bytes);
    if (cut != nullptr)
        *cut = text.cut;
    if (replaced != nullptr)
        *replaced = text.replaced;
    return NormalizeLineBreaks(DecodeText(text.bytes, text.encoding), lineBreak);
}

std::string CannotOpenMessage(const std::string& path) { return "ファイル " + path + " は開けません"; }

std::string CutAtZeroMessage(const std::string& path)
{
    return "ファイル " + path + " にはゼロのバイトがあり、その後のテキストは読み込んでいません";
}

std::string ReplacedBytesMessage(const std::string& path, std::uint64_t replaced)
{
    return "ファイル " + path + " は UTF-8 として読みました。UTF-8 でない " + std::to_string(replaced) +
           " バイトは U+FFFD（�）に置き換えています";
}

std::string EncodeForSaving(std::string_view text)
{
    if (IsCp932Representable(text)) {
        // Only when the bytes read back as this very text: not as UTF-8, and not
        // with a stray byte joining the character after it.
        std::string cp932 = Utf8ToCp932(text);
        // The half-width kana ﾃｱ, for one, are the bytes C3 B1, which alone read as the UTF-8
        // character ñ, so they are saved as UTF-8 with the mark.
        if (DetectEncoding(cp932) == TTextEncoding::Cp932 && Cp932ToUtf8(cp932) == text)
            return cp932;
    }
    std::string utf8 = "\xEF\xBB\xBF";
    utf8 += text;
    return utf8;
}

void SaveTextFile(const std::string& path, std::string_view text)
{
    if (!ReplaceFileAtomically(path, EncodeForSaving(text)))
        throw Exception("ファイル " + path + " を作成できません");
}

}  // namespace kelvoro
