/*
 * Reads and writes single values of an INI text while leaving the rest of it alone. Each call
 * loads the whole file, cuts it into lines that carry byte offsets, and searches those for the
 * first matching section and the key in it. Reading copies the value out at its offsets; writing
 * replaces or inserts bytes there and then puts the changed text in the file's place. The lines
 * hold views and offsets into the loaded text, so they are of use only until that text changes.
 */
#include "IniFile.h"

#include <cerrno>
#include <limits>
#include <vector>

#include "platform/FileUtils.h"
#include "rtl/Codec.h"

namespace kelvoro {

namespace {

constexpr std::size_t kMaxValue = 2047;

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the same bytes, even when nothing is left of it, so ParseLines can
// turn its position back into offsets. A CR is taken off at the end only, which makes CR LF and
// bare LF lines come out alike.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && (IsSpace(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII letters match without regard to case; two-byte characters match exactly
// (their second byte may look like an ASCII letter).
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // A pair is compared as a whole and both its bytes are stepped over: 83 41 and 83 61 are
        // different characters, though 41 and 61 alone are A and a. A lead byte that ends the name
        // has no partner and is compared by itself.
        if (IsCp932LeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// One line of the file: where it lies, and what it is.
struct Line {
    std::size_t begin = 0, end = 0;  // the line's bytes, without its line feed
    std::size_t next = 0;            // where the next line begins
    enum Kind { Other, Section, Key } kind = Other;
    std::string_view name;                     // section or key name
    std::size_t valueBegin = 0, valueEnd = 0;  // the value's bytes, spaces excluded
};

std::vector<Line> ParseLines(std::string_view text)
{
    std::vector<Line> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t lf = text.find('\n', pos);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        Line line;
        line.begin = pos;
        line.end = end;
        // Equals `end` only when the last line has no line feed; WriteString tells that case by
        // it.
        line.next = lf == std::string_view::npos ? text.size() : lf + 1;
        const std::string_view body = Trim(text.substr(pos, end - pos));
        if (!body.empty() && body.front() == '[') {
            const std::size_t close = body.find(']');
            line.kind = Line::Section;
            // Without a closing bracket the name runs to the end of the line; text after the
            // bracket is ignored.
            line.name = Trim(body.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        } else if (!body.empty() && body.front() != ';') {
            const std::size_t eq = body.find('=');
            if (eq != std::string_view::npos) {
                line.kind = Line::Key;
                line.name = Trim(body.substr(0, eq));
                const std::string_view value = Trim(body.substr(eq + 1));
                // Offsets count from the start of the whole text. For the text `a= 7` they are 3
                // and 4; for `a=` both are 2, an empty value that can still be replaced where it
                // stands.
                line.valueBegin = static_cast<std::size_t>(value.data() - text.data());
                line.valueEnd = line.valueBegin + value.size();
            }
        }
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

// Index of the section's header line and of the key's line (or -1 each).
struct Found {
    // lastInSection is the line a new key is inserted after. It starts at the header, so a section
    // without entries gets its first key right below it.
    long section = -1, key = -1, lastInSection = -1;
};

Found Find(const std::vector<Line>& lines, std::string_view text, std::string_view section, std::string_view key)
{
    Found f;
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (l.kind == Line::Section) {
            if (inside)
                break;  // the section ended
            inside = SameName(l.name, section);
            if (inside) {
                f.section = static_cast<long>(i);
                f.lastInSection = static_cast<long>(i);
            }
            continue;
        }
        if (!inside)
            continue;
        // New keys go after the section's last entry; blank lines and comments
        // after it stay with whatever follows.
        const std::string_view body = Trim(text.substr(l.begin, l.end - l.begin));
        if (!body.empty() && body.front() != ';')
            f.lastInSection = static_cast<long>(i);
        // The first of several equal keys wins. The loop still runs on, because lastInSection
        // depends on the rest of the section.
        if (l.kind == Line::Key && f.key < 0 && SameName(l.name, key))
            f.key = static_cast<long>(i);
    }
    return f;
}

}  // namespace

std::optional<std::int32_t> ParseIniInteger(std::string_view s)
{
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    } else if (!s.empty() && s[0] == '$') {
        base = 16;
        s.remove_prefix(1);
    }
    // A sign or a prefix alone, such as `-` or `0x`, is not a number.
    if (s.empty())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Tested after each digit, so the next step starts from at most 0xFFFFFFFF and cannot
        // overflow 64 bits, however long the text is.
        if (magnitude > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (base == 16) {  // all 32 bits, as two's complement
        // The subtraction wraps in 64 bits and the cast keeps the low 32, so `$FFFFFFFF` and `-$1`
        // both give -1.
        const auto bits = static_cast<std::uint32_t>(negative ? 0u - magnitude : magnitude);
        return static_cast<std::int32_t>(bits);
    }
    const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    // Tested with the sign applied: -2147483648 passes, 2147483648 does not.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::string> TIniFile::ReadString(std::string_view section, std::string_view key) const
{
    std::string text;
    if (!ReadWholeFile(FPath, text))
        return std::nullopt;
    const std::vector<Line> lines = ParseLines(text);
    const Found f = Find(lines, text, section, key);
    if (f.key < 0)
        return std::nullopt;
    const Line& l = lines[static_cast<std::size_t>(f.key)];
    std::string_view value(text.data() + l.valueBegin, l.valueEnd - l.valueBegin);
    // At least two bytes are needed, or a lone quote mark would count as both the opening and the
    // closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    if (value.size() > kMaxValue)
        return std::nullopt;
    return std::string(value);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const
{
    const std::optional<std::string> text = ReadString(section, key);
    if (!text)
        return def;
    return ParseIniInteger(*text).value_or(def);
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    std::string text;
    // A missing file counts as empty text and is created below. Any other read failure must stop
    // here, since the file is replaced as a whole and its unread contents would be lost. The test
    // needs errno as the failed read left it.
    if (!ReadWholeFile(FPath, text) && errno != ENOENT)
        return false;
    const std::vector<Line> lines = ParseLines(text);
    const Found f = Find(lines, text, section, key);
    if (f.key >= 0) {
        const Line& l = lines[static_cast<std::size_t>(f.key)];
        // The range takes in enclosing quotes but neither the spaces around the value nor the CR,
        // so old quotes go and the line's spacing and ending stay.
        text.replace(l.valueBegin, l.valueEnd - l.valueBegin, value);
    } else {
        std::string entry(key);
        entry += '=';
        entry += value;
        entry += "\r\n";
        if (f.section >= 0) {
            const Line& last = lines[static_cast<std::size_t>(f.lastInSection)];
            // After `[a]` and an unended `x=1`, adding y must first end the x line, or the result
            // would be `x=1y=2`.
            if (last.next == last.end)  // the file ends without a line break
                entry.insert(0, "\r\n");
            text.insert(last.next, entry);
        } else {
            if (!text.empty() && text.back() != '\n')
                text += "\r\n";
            text += '[';
            text += section;
            text += "]\r\n";
            text += entry;
        }
    }
    return ReplaceFileAtomically(FPath, text);
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    return WriteString(section, key, std::to_string(value));
}

}  // namespace kelvoro
