/*
 * Carries positions between a Qt line, counted in UTF-16 units, and the code page 932 bytes in
 * which items are found. Encode builds the bytes together with a byte-to-unit table; the item,
 * note and fix functions run the line report's functions on those bytes, and the item and fix
 * functions turn byte offsets back into units through the table. The column functions work on the
 * line directly and differ from unit counts only at surrogate pairs.
 */
#include "ui/InputLineItems.h"

#include <algorithm>

#include "rtl/Codec.h"

namespace kelvoro {

namespace {

// The line in code page 932 as the line report reads it and, for each of its
// bytes, where its character starts.
std::string Encode(const QString& line, std::vector<std::size_t>& charOf)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(line.size()));
    const std::u16string_view units = Utf16Of(line);
    // One character at a time, so that its bytes can be traced back: "あ1" gives two bytes and one,
    // and charOf becomes {0, 0, 1}. A surrogate pair is converted whole, both units together.
    for (std::size_t i = 0; i < units.size();) {
        std::size_t n = 1;
        if (QChar::isHighSurrogate(units[i]) && i + 1 < units.size() && QChar::isLowSurrogate(units[i + 1]))
            n = 2;
        const std::size_t before = out.size();
        if (units[i] < 0x80) {
            out += static_cast<char>(units[i]);
        } else {
            const char16_t one = AsRead(units[i]);
            out += Utf16ToCp932(n == 2 ? units.substr(i, 2) : std::u16string_view(&one, 1));
        }
        // Adds exactly as many entries as the conversion wrote bytes, which keeps charOf the same
        // length as the result.
        charOf.insert(charOf.end(), out.size() - before, i);
        i += n;
    }
    return out;
}

}  // namespace

QString ItemNotesOf(const QString& line, std::size_t ordinal, bool hints)
{
    std::vector<std::size_t> charOf;
    const std::string cp932 = Encode(line, charOf);
    std::vector<TLineItem> items = LineItems(cp932);
    // Only the hint bits are cleared; an item's error stays, so the reason for a failure is still
    // told.
    if (!hints)
        for (TLineItem& item : items)
            item.hints = 0;
    const QByteArray utf8 = line.toUtf8();
    TWrittenLine written(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    return QString::fromStdString(ItemNotes(
        cp932, items, ordinal, [&](std::size_t begin, std::size_t end) { return written.Written(begin, end); }));
}

std::vector<TLineFix> LineFixes(const QString& line, std::optional<std::size_t> ordinal, THintKind kind)
{
    std::vector<std::size_t> charOf;
    const std::string cp932 = Encode(line, charOf);
    const std::vector<TLineItem> items = LineItems(cp932);
    // An offset at the end of the bytes has no entry in charOf and stands for the end of the line.
    const auto unit = [&](std::size_t byte) {
        return static_cast<qsizetype>(byte < charOf.size() ? charOf[byte] : static_cast<std::size_t>(line.size()));
    };
    std::vector<TLineFix> fixes;
    for (std::size_t k = ordinal.value_or(0); k < (ordinal ? *ordinal + 1 : items.size()); ++k) {
        for (const TTextFix& fix : HintFixes(cp932, items, k, kind)) {
            TLineFix change{unit(fix.begin), unit(fix.end), QString::fromStdString(fix.replacement)};
            // Two items may ask for the same change: the comma between them.
            const auto same = [&](const TLineFix& f) {
                return f.begin == change.begin && f.end == change.end && f.text == change.text;
            };
            if (std::none_of(fixes.begin(), fixes.end(), same))
                fixes.push_back(change);
        }
    }
    // Applying from the back keeps the remaining offsets valid: a change at unit 7 does not move
    // one at unit 2.
    std::sort(fixes.begin(), fixes.end(), [](const TLineFix& a, const TLineFix& b) { return a.begin > b.begin; });
    return fixes;
}

std::string LineAsRead(const QString& line)
{
    QString read = line;
    for (QChar& c : read)
        c = QChar(AsRead(c.unicode()));
    return Utf16ToCp932(Utf16Of(read));
}

std::size_t ReadColumn(const QString& line, int unit)
{
    std::size_t column = 0;
    // The second half of a pair adds nothing, so after one emoji unit 2 is column 1. A unit beyond
    // the line counts as its end.
    for (int i = 0; i < unit && i < line.size(); ++i)
        column += line[i].isLowSurrogate() && i > 0 && line[i - 1].isHighSurrogate() ? 0 : 1;
    return column;
}

int UnitOfReadColumn(const QString& line, std::size_t column)
{
    int i = 0;
    // Steps over a pair as one column, and stops at the line's length when the column lies beyond
    // it.
    for (std::size_t c = 0; c < column && i < line.size(); ++c)
        i += line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate() ? 2 : 1;
    return i;
}

std::vector<TLineItem> ShownItems(const QString& line)
{
    std::vector<std::size_t> charOf;
    const std::string cp932 = Encode(line, charOf);
    std::vector<TLineItem> items = LineItems(cp932);
    for (TLineItem& item : items) {
        // Begin is looked up unchecked, so an item must start on a byte of the line, while its end
        // may equal the byte count. In "あ 12", bytes [3, 5) become units [2, 4).
        item.begin = charOf[item.begin];
        item.end = item.end < charOf.size() ? charOf[item.end] : static_cast<std::size_t>(line.size());
    }
    return items;
}

}  // namespace kelvoro
