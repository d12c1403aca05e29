/*
 * Finds the items of an input line in its code page 932 bytes and gives their places back as
 * UTF-16 positions, through a table built during the conversion that leads from each byte to its
 * character. The wording of an evaluation error comes from here too.
 */
#include "ui/ItemMarks.h"

#include "rtl/Codec.h"

namespace kelvoro {

namespace {

// The line in code page 932 as the sheet reads it and, for each of its
// bytes, where its character starts.
std::string Encode(const QString& line, std::vector<int>& charOf)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(line.size()));
    const auto* units = reinterpret_cast<const char16_t*>(line.utf16());
    for (int i = 0; i < line.size();) {
        int n = 1;
        // A surrogate pair is converted whole; a lone half goes through as a single unit.
        if (QChar::isHighSurrogate(units[i]) && i + 1 < line.size() && QChar::isLowSurrogate(units[i + 1]))
            n = 2;
        const std::size_t before = out.size();
        if (units[i] < 0x80) {
            out += static_cast<char>(units[i]);
        } else {
            const char16_t one = AsRead(units[i]);
            out += Utf16ToCp932(n == 2 ? std::u16string_view(units + i, 2) : std::u16string_view(&one, 1));
        }
        // One entry per byte written: "1あ2" takes four bytes and gives 0, 1, 1, 2.
        charOf.insert(charOf.end(), out.size() - before, i);
        i += n;
    }
    return out;
}

}  // namespace

std::vector<TShownItem> ShownItems(const QString& line)
{
    std::vector<int> charOf;
    const std::string cp932 = Encode(line, charOf);
    std::vector<TShownItem> shown;
    for (const TItemMark& mark : ItemMarks(cp932)) {
        TShownItem item;
        item.from = charOf[mark.begin];
        // The end is exclusive, so an item reaching the last byte has no entry to look up and ends
        // at the line's length.
        item.to = mark.end < charOf.size() ? charOf[mark.end] : static_cast<int>(line.size());
        item.error = mark.error;
        item.commaSplit = mark.commaSplit;
        shown.push_back(item);
    }
    return shown;
}

QString ErrorMessage(TEvalError error)
{
    // The message is read from the exception itself; if none is raised, the result is an empty
    // string.
    try {
        RaiseEvalError(error);
    } catch (const Exception& e) {
        return QString::fromStdString(e.Message());
    }
    return {};
}

}  // namespace kelvoro
