// The user's corrections of the amount reading: a number counted or left
// out, a line left out, a table's column summed. Each is kept with the line
// it was made on: its place, which follows the edits above it, and its text,
// which must still be the line's for the correction to hold. A line edited
// in place keeps its corrections, idle until its text is theirs again (an
// undo); an edit that makes new lines gives them to the new line of their
// text, if any. The text itself, the
// report and the saved input never change. A file of an earlier version,
// which kept corrections by a line's text alone, is still read so: those
// hold on every line of their text.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calc/Amounts.h"

namespace kelvoro {

class TAmountCorrections {
public:
    bool Empty() const { return FLines->empty() && FByText->empty(); }
    // The corrections as the reading asks for them, by a line's number and
    // its text in code page 932: a snapshot, safe to read on another thread.
    TCorrectionsOf Reader() const;
    const TLineCorrection* Of(std::size_t line, std::string_view text) const;
    // How many corrections hold on the text whose lines `textOf` gives (a
    // number, a line, a column each; one kept by text alone counts once),
    // those put to sleep by an edit of their line left out.
    std::size_t Count(const std::function<std::string(std::size_t line)>& textOf) const;

    // The number at `column` of line `line`, whose text is `text`, counted or left out.
    void SetNumber(std::size_t line, const std::string& text, std::size_t column, bool count);
    void LeaveLine(std::size_t line, const std::string& text);
    // The column of field `field` under the table header at line `line` summed.
    void SumColumn(std::size_t line, const std::string& header, std::size_t field);
    void Clear();
    // Adds `other`'s, which win over these where both correct a line.
    void Merge(const TAmountCorrections& other);
    // Lines [first, first + removed) of the text became `added` new ones,
    // whose texts `textOf` gives: a correction of a line among them goes to
    // the new line of its text (a line split), else stays on a line edited
    // in place, else goes.
    void ReplaceLines(std::size_t first, std::size_t removed, std::size_t added,
                      const std::function<std::string(std::size_t line)>& textOf);
    // Keeps only those that hold on `lines`, the text's lines in code page 932.
    void Keep(const std::vector<std::string>& lines);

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
    struct TPlaced {
        std::string text;
        TLineCorrection fix;
    };
    using TLines = std::map<std::size_t, TPlaced>;
    using TByText = std::map<std::string, TLineCorrection, std::less<>>;
    // Copied on change: a snapshot handed out stays as it was.
    std::shared_ptr<const TLines> FLines = std::make_shared<const TLines>();
    std::shared_ptr<const TByText> FByText = std::make_shared<const TByText>();
    TLineCorrection& Edit(std::size_t line, const std::string& text);
};

}  // namespace kelvoro
