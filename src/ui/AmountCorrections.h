// The user's corrections of the amount reading: a number counted or left
// out, a line left out, a table's column summed. Each is kept by the text of
// the line it was made on, so it stays with its number through edits
// elsewhere, undo and redo, and holds no more once that line's text is
// edited; the text itself, the report and the saved input never change.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "calc/Amounts.h"

namespace kelvoro {

class TAmountCorrections {
public:
    bool Empty() const { return FLines->empty(); }
    // The corrections as the reading asks for them, by a line's text in code
    // page 932: a snapshot, safe to read on another thread.
    TCorrectionsOf Reader() const;
    const TLineCorrection* Of(std::string_view line) const;

    // The number at `column` of `line` counted, or left out.
    void SetNumber(const std::string& line, std::size_t column, bool count);
    void LeaveLine(const std::string& line);
    // The column of field `field` under the table header `header` summed.
    void SumColumn(const std::string& header, std::size_t field);
    void Clear();
    // Adds `other`'s, which win over these where both correct a line.
    void Merge(const TAmountCorrections& other);
    // Keeps only the lines `holds` says the text still has.
    void Keep(const std::function<bool(const std::string& line)>& holds);

    // The corrections as a file holds them (JSON, UTF-8), and back; false
    // for what is no such file, which leaves none.
    QByteArray ToBytes() const;
    bool FromBytes(const QByteArray& bytes);
    // Written whole or not at all; a file is removed when there is nothing to keep.
    bool Save(const QString& path) const;
    // No file is no corrections.
    void Load(const QString& path);

private:
    using TLines = std::map<std::string, TLineCorrection, std::less<>>;
    // Copied on change: a snapshot handed out stays as it was.
    std::shared_ptr<const TLines> FLines = std::make_shared<const TLines>();
    TLineCorrection& Edit(const std::string& line);
};

}  // namespace kelvoro
