/*
 * Keeps the corrections in two maps, one by line number with the text expected there, one by text
 * alone, and answers the reading's lookups from them. Both maps are shared and constant: a change
 * builds a new map and swaps it in, so a reader handed out earlier goes on with the old one. The
 * setters all go through Edit, while edits of the text reach the line map through ReplaceLines.
 * Saving and loading turn both maps into one JSON list and back.
 */
#include "ui/AmountCorrections.h"

#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>

#include "platform/FileUtils.h"
#include "rtl/Codec.h"

namespace kelvoro {

TCorrectionsOf TAmountCorrections::Reader() const
{
    if (Empty())
        return {};  // most texts: the reading asks nothing of any line
    // The lambda holds both maps by shared pointer, so the pointers it returns last as long as the
    // reader does, whatever is changed here meanwhile.
    return [lines = FLines, byText = FByText](std::size_t line, std::string_view text) -> const TLineCorrection* {
        const auto at = lines->find(line);
        if (at != lines->end() && at->second.text == text)
            return &at->second.fix;
        // Also reached when the line has a correction made on another text: that one is idle and
        // must not hide one kept by text.
        const auto it = byText->find(text);
        return it == byText->end() ? nullptr : &it->second;
    };
}

const TLineCorrection* TAmountCorrections::Of(std::size_t line, std::string_view text) const
{
    // The reader is a temporary, but the members still hold its maps: the pointer is good until
    // the next change.
    return Empty() ? nullptr : Reader()(line, text);
}

std::size_t TAmountCorrections::Count(const std::function<std::string(std::size_t line)>& textOf) const
{
    // A fix with two numbers and its line left out counts 3; an empty fix counts 0.
    const auto size = [](const TLineCorrection& fix) {
        return fix.numbers.size() + (fix.leaveLine ? 1 : 0) + (fix.sumField ? 1 : 0);
    };
    std::size_t n = 0;
    for (const auto& [line, placed] : *FLines)
        n += textOf(line) == placed.text ? size(placed.fix) : 0;
    for (const auto& [text, fix] : *FByText)
        n += size(fix);
    return n;
}

// The reference points into the map just put in place, so the caller must finish writing through
// it before a reader is handed out or another change is made.
TLineCorrection& TAmountCorrections::Edit(std::size_t line, const std::string& text)
{
    auto copy = std::make_shared<TLines>(*FLines);
    TPlaced& placed = (*copy)[line];
    if (placed.text != text) {
        // What was kept for another text there goes; one its text had from
        // an older file is where the line's own starts.
        const auto old = FByText->find(text);
        // Copied, since the line's own entry now hides the one by text, which stays for other
        // lines of that text.
        placed = TPlaced{text, old == FByText->end() ? TLineCorrection{} : old->second};
    }
    FLines = copy;
    return placed.fix;
}

void TAmountCorrections::SetNumber(std::size_t line, const std::string& text, std::size_t column, bool count)
{
    TLineCorrection& fix = Edit(line, text);
    // One entry a column: column 12 left out and then counted leaves only (12, true).
    std::erase_if(fix.numbers, [&](const auto& n) { return n.first == column; });
    fix.numbers.emplace_back(column, count);
}

void TAmountCorrections::LeaveLine(std::size_t line, const std::string& text) { Edit(line, text).leaveLine = true; }

void TAmountCorrections::SumColumn(std::size_t line, const std::string& header, std::size_t field)
{
    Edit(line, header).sumField = field;
}

void TAmountCorrections::Clear()
{
    FLines = std::make_shared<const TLines>();
    FByText = std::make_shared<const TByText>();
}

void TAmountCorrections::Merge(const TAmountCorrections& other)
{
    auto merged = std::make_shared<TLines>(*FLines);
    for (const auto& [line, placed] : *other.FLines)
        (*merged)[line] = placed;
    FLines = merged;
    auto byText = std::make_shared<TByText>(*FByText);
    for (const auto& [text, fix] : *other.FByText)
        (*byText)[text] = fix;
    FByText = byText;
}

void TAmountCorrections::ReplaceLines(std::size_t first, std::size_t removed, std::size_t added,
                                      const std::function<std::string(std::size_t line)>& textOf)
{
    if (FLines->lower_bound(first) == FLines->end())
        return;  // an edit below every correction: nothing moves
    auto moved = std::make_shared<TLines>();
    std::vector<std::string> texts;  // of the new lines, read once a correction asks
    for (const auto& [line, placed] : *FLines) {
        if (line < first) {
            moved->emplace(line, placed);
        } else if (line >= first + removed) {
            moved->emplace(line - removed + added, placed);
        } else {
            for (std::size_t k = texts.size(); k < added; ++k)
                texts.push_back(textOf(first + k));
            const auto same = std::find(texts.begin(), texts.end(), placed.text);
            const std::size_t to = same != texts.end()          ? first + static_cast<std::size_t>(same - texts.begin())
                                   : removed == 1 && added == 1 ? first
                                                                : SIZE_MAX;
            // When two old lines lead to the same new line, emplace keeps the correction of the
            // upper one.
            if (to != SIZE_MAX)
                moved->emplace(to, placed);
        }
    }
    FLines = moved;
}

void TAmountCorrections::Keep(const std::vector<std::string>& lines)
{
    auto kept = std::make_shared<TLines>(*FLines);
    std::erase_if(*kept, [&](const auto& entry) {
        // The range is tested first, as a correction may lie past the last line.
        return entry.first >= lines.size() || lines[entry.first] != entry.second.text;
    });
    FLines = kept;
    auto byText = std::make_shared<TByText>(*FByText);
    std::erase_if(*byText,
                  [&](const auto& entry) { return std::find(lines.begin(), lines.end(), entry.first) == lines.end(); });
    FByText = byText;
}

namespace {

QJsonObject FixToJson(const std::string& text, const TLineCorrection& fix)
{
    // The texts are held in code page 932, and JSON needs Unicode.
    QJsonObject line{{"text", QString::fromStdString(Cp932ToUtf8(text))}};
    QJsonArray count, leave;
    for (const auto& [column, counted] : fix.numbers)
        (counted ? count : leave).append(static_cast<qint64>(column));
    if (!count.isEmpty())
        line["count"] = count;
    if (!leave.isEmpty())
        line["leave"] = leave;
    if (fix.leaveLine)
        line["leaveLine"] = true;
    if (fix.sumField)
        line["sumColumn"] = static_cast<qint64>(*fix.sumField);
    return line;
}

// Anything but a whole number reads as 0, and so does a negative one, which would otherwise wrap
// to a huge index.
std::size_t ColumnOf(const QJsonValue& v) { return static_cast<std::size_t>(std::max<qint64>(0, v.toInteger())); }

TLineCorrection FixFromJson(const QJsonObject& line)
{
    TLineCorrection fix;
    for (const auto& c : line["count"].toArray())
        fix.numbers.emplace_back(ColumnOf(c), true);
    for (const auto& c : line["leave"].toArray())
        fix.numbers.emplace_back(ColumnOf(c), false);
    fix.leaveLine = line["leaveLine"].toBool();
    // Field 0 is a valid column, so the value's type, not its size, tells whether one was given.
    if (line["sumColumn"].isDouble())
        fix.sumField = ColumnOf(line["sumColumn"]);
    return fix;
}

}  // namespace

QByteArray TAmountCorrections::ToBytes() const
{
    QJsonArray lines;
    for (const auto& [number, placed] : *FLines) {
        QJsonObject line = FixToJson(placed.text, placed.fix);
        // Counted from 0. This key alone tells FromBytes that the entry belongs to a line and not
        // to a text.
        line["line"] = static_cast<qint64>(number);
        lines.append(line);
    }
    for (const auto& [text, fix] : *FByText)
        lines.append(FixToJson(text, fix));
    return QJsonDocument(QJsonObject{{"corrections", lines}}).toJson(QJsonDocument::Indented);
}

bool TAmountCorrections::FromBytes(const QByteArray& bytes)
{
    Clear();
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject() || !doc.object()["corrections"].isArray())
        return false;
    auto lines = std::make_shared<TLines>();
    auto byText = std::make_shared<TByText>();
    for (const auto& value : doc.object()["corrections"].toArray()) {
        // An entry that is no object becomes an empty one and is skipped below for its lack of a
        // text; the rest still load.
        const QJsonObject line = value.toObject();
        if (!line["text"].isString())
            continue;
        // Back to code page 932, the form in which lines are compared.
        std::string text = Utf8ToCp932(line["text"].toString().toStdString());
        if (line["line"].isDouble())
            (*lines)[ColumnOf(line["line"])] = TPlaced{std::move(text), FixFromJson(line)};
        else
            (*byText)[std::move(text)] = FixFromJson(line);
    }
    FLines = lines;
    FByText = byText;
    return true;
}

bool TAmountCorrections::Save(const std::string& path) const
{
    // A file already absent is the result wanted, so ENOENT counts as success.
    if (Empty())
        return unlink(path.c_str()) == 0 || errno == ENOENT;
    return ReplaceFileAtomically(path, ToBytes().toStdString());
}

TAmountCorrections::TFound TAmountCorrections::Load(const std::string& path)
{
    Clear();
    std::string bytes;
    // errno is read straight after the failed read, before another call can change it.
    if (!ReadWholeFile(path, bytes, kMaxFileBytes))
        return errno == ENOENT ? TFound::None : TFound::Unreadable;
    return FromBytes(QByteArray::fromStdString(bytes)) ? TFound::Read : TFound::Unreadable;
}

}  // namespace kelvoro
