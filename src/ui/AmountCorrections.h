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
    // Written whole or not at all, as the saved input is: through a symbolic
    // link into the file it points to, the link staying. With nothing to keep
    // a file is removed, and a link's file left holding none.
    bool Save(const std::string& path) const;
    // What Load found.
    enum class TFound { Read, None, Unreadable };
    // The largest file read; the read itself stops there, whatever size the file gives.
    static constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;
    // No file is no corrections; anything that cannot be read as them (not
    // a regular file, over kMaxFileBytes, not their JSON) leaves none too,
    // and is Unreadable. A FIFO or a device is never waited on.
    TFound Load(const std::string& path);

private:
    using TLines = std::map<std::string, TLineCorrection, std::less<>>;
    // Copied on change: a snapshot handed out stays as it was.
    std::shared_ptr<const TLines> FLines = std::make_shared<const TLines>();
    TLineCorrection& Edit(const std::string& line);
};

}  // namespace kelvoro
