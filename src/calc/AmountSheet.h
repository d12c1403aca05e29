// The amount reading (Amounts.h) of a text that changes, as the window reads
// it: the text is read in blocks of lines, each kept with what the lines
// above carried into it, so that an edit reads again the block it touched
// and the blocks after it only until the reading carries on as it did.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calc/Amounts.h"

namespace kelvoro {

class TAmountSheet {
public:
    // Lines [first, first + count) of the text in code page 932, each but the last ended by '\n'.
    using TLineReader = std::function<std::string(std::size_t first, std::size_t count)>;
    explicit TAmountSheet(TLineReader read);
    ~TAmountSheet();
    TAmountSheet(const TAmountSheet&) = delete;
    TAmountSheet& operator=(const TAmountSheet&) = delete;
    TAmountSheet(TAmountSheet&&) noexcept;
    TAmountSheet& operator=(TAmountSheet&&) noexcept;

    std::size_t LineCount() const;
    // Lines [first, first + removed) became `added` new ones.
    void ReplaceLines(std::size_t first, std::size_t removed, std::size_t added);
    // The corrections to follow; a changed correction reads its lines again.
    void SetCorrections(TCorrectionsOf corrections);
    void Reread(std::size_t line);
    void RereadAll();
    // How many lines the changes since the last Finish ask to read.
    std::size_t UnreadLines() const;
    // Reads what the changes since the last call ask for; when `halt` turns
    // true meanwhile (another thread's wish), it ends early, leaving the sheet as it was.
    void Finish(const std::atomic<bool>* halt = nullptr);
    // Takes over the reading `other` made of the same text, keeping this one's reader.
    void TakeOver(TAmountSheet&& other);

    const TAmountTotals& Totals() const { return FTotals; }
    // How many numbers the reading counts.
    std::size_t CountedCount() const { return FCounted; }

    // A number as the input marks it: its columns in its line (characters as
    // the report counts them) and how it was read. A few bytes a number.
    struct TMark {
        std::uint32_t column = 0;
        std::uint16_t length = 0;  // characters, at most 65535
        TReading reading = TReading::Amount;
        bool hand : 1 = false;   // counted or left out by the user's correction
        bool check : 1 = false;  // a number to check (ToCheck)
    };
    std::vector<TMark> MarksOf(std::size_t line) const;
    // The first number after column `column` of line `line` (forward) or the
    // last before it that `pick` takes, going round the text's end.
    struct TPlacedMark {
        std::size_t line;
        TMark mark;
    };
    std::optional<TPlacedMark> NextMark(std::size_t line, std::size_t column, bool forward,
                                        const std::function<bool(const TMark&)>& pick) const;
    // The numbers of lines [first, last] as the reading gave them, read again.
    std::vector<TAmountNumber> NumbersOf(std::size_t first, std::size_t last) const;
    // The total of the counted numbers from (line, column) up to (toLine,
    // toColumn), a number counting when it lies wholly inside.
    TDecimal SumWithin(std::size_t line, std::size_t column, std::size_t toLine, std::size_t toColumn) const;

private:
    struct TBlock;
    const std::vector<std::size_t>& Starts() const;
    std::size_t BlockOf(std::size_t line) const;
    std::size_t StartOf(std::size_t block) const;
    void Add();

    TLineReader FRead;
    TCorrectionsOf FCorrections;
    std::vector<TBlock> FBlocks;
    mutable std::vector<std::size_t> FStarts;  // each block's first line, and the line count; empty when unknown
    TAmountTotals FTotals;
    std::size_t FCounted = 0;
};

}  // namespace kelvoro
