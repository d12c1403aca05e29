// The items of an input line as the input pane shows it: their places in the
// line's characters, for marking them, their tips and selecting them.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/HintTips.h"
#include "calc/LineReport.h"
#include "ui/Cp932Text.h"

namespace kelvoro {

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
    case QChar::Nbsp: return u' ';
    default: return c;
    }
}

// An input line in code page 932 as the line report and the amount reading read it.
std::string LineAsRead(const QString& line);

// A line's UTF-16 position as the reading counts characters (a pair of
// surrogates is one), and back.
std::size_t ReadColumn(const QString& line, int unit);
int UnitOfReadColumn(const QString& line, std::size_t column);

// The items of the line, in order, as the line report counts them; their columns
// are UTF-16 positions in the line.
std::vector<TLineItem> ShownItems(const QString& line);

// What the tip of item `ordinal` of the line says beside its report line:
// why it failed, and, with `hints`, what the text around it suggests.
QString ItemNotesOf(const QString& line, std::size_t ordinal, bool hints);

// A quick fix's change to a line: its UTF-16 units [begin, end) become `text`.
struct TLineFix {
    qsizetype begin = 0, end = 0;
    QString text;
};
// The changes that fix hints of `kind` in the line, for item `ordinal` or for
// every item when none is given, in the order that applies them (last first).
std::vector<TLineFix> LineFixes(const QString& line, std::optional<std::size_t> ordinal, THintKind kind);

}  // namespace kelvoro
