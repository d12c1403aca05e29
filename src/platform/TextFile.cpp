#include "TextFile.h"

#include "platform/FileUtils.h"
#include "rtl/Codec.h"

namespace kelvoro {

std::string NormalizeLineBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string LoadTextFile(const std::string& path)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        throw Exception("ファイル " + path + " は開けません");
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    return NormalizeLineBreaks(DecodeText(bytes, TTextEncoding::Auto));
}

std::string EncodeForSaving(std::string_view text)
{
    if (IsCp932Representable(text)) {
        // Only when the bytes read back as this very text: not as UTF-8, and not
        // with a stray byte joining the character after it.
        std::string cp932 = Utf8ToCp932(text);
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
