// The items of an input line as the input pane shows it: their places in the
// line's characters, for marking them, their tips and selecting them.
#pragma once

#include <QString>
#include <string_view>
#include <vector>

#include "calc/LineReport.h"

namespace kelvoro {

// A text's UTF-16 units, as the code page 932 conversions take them.
inline std::u16string_view Utf16Of(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// A character of the input's document as the line report reads it: a no-break
// space is a blank, as the document's plain text has it, and so is any break
// or frame mark inside a line, which separates items as a blank does.
inline char16_t AsRead(char16_t c)
{
    switch (c) {
    case 0xFDD0:  // a frame's start and end
    case 0xFDD1:
    case QChar::LineSeparator:
    case QChar::ParagraphSeparator:
    case QChar::Nbsp:
        return u' ';
    default:
        return c;
    }
}

// The items of the line, in order, as the line report counts them; their columns
// are UTF-16 positions in the line.
std::vector<TLineItem> ShownItems(const QString& line);

}  // namespace kelvoro
