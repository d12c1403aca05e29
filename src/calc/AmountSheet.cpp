/*
 * Keeps the reading of a changing text in blocks, each with its own totals, its marks and the
 * state carried into its first line. Edits merge the blocks they touch and mark them dirty; Finish
 * then runs one reader from the first dirty block, building new blocks aside, until it meets an
 * old clean block that starts from the same carry. The new blocks are swapped in and summed only
 * at the end, so a halted run changes nothing. Marks and totals are answered from the blocks as
 * the last Finish left them, while whole numbers are read from the text again.
 */
#include "calc/AmountSheet.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "rtl/Codec.h"

namespace kelvoro {

namespace {

// Lines a block holds once read: a key reads one block again, mostly.
constexpr std::size_t kSheetLines = 256;

// Counts characters by walking from the front, since a trail byte can look like a single-byte
// character. "12円" is 4 bytes and gives 3; a lead byte that ends the text counts as one.
std::size_t CharCount(std::string_view cp932)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < cp932.size(); ++n)
        i += IsCp932LeadByte(static_cast<unsigned char>(cp932[i])) && i + 1 < cp932.size() ? 2 : 1;
    return n;
}

// Holds a value at the type's maximum instead of letting it wrap: as 16 bits, 70000 becomes 65535,
// not 4464.
template <typename T>
T Clamped(std::size_t v)
{
    return static_cast<T>(std::min<std::size_t>(v, std::numeric_limits<T>::max()));
}

}  // namespace

struct TAmountSheet::TBlock {
    explicit TBlock(std::size_t n, std::shared_ptr<const TAmountCarry> from = nullptr, bool unread = true)
        : lines(n), carry(std::move(from)), dirty(unread)
    {
    }
    // ReplaceLines keeps this right even while the block is dirty, so line numbers hold before the
    // next Finish.
    std::size_t lines = 0;
    // What the lines above carried into it; none for the first block, read from nothing.
    std::shared_ptr<const TAmountCarry> carry;
    bool dirty = true;
    TDecimal total;
    std::optional<TDecimal> paidIn, stated;
    TStatedCheck check;
    bool overflow = false;
    std::size_t counted = 0, toCheck = 0;
    // Lines are relative to the block, so an edit further up moves the block without touching its
    // marks.
    struct TPlaced {
        std::uint32_t line;  // from the block's start
        TMark mark;
    };
    std::vector<TPlaced> marks;
};

TAmountSheet::TAmountSheet(TLineReader read) : FRead(std::move(read)) { FBlocks.push_back(TBlock(1)); }
// These are defaulted here because TBlock is incomplete in the header, and destroying or moving
// the vector of blocks needs the whole type.
TAmountSheet::~TAmountSheet() = default;
TAmountSheet::TAmountSheet(TAmountSheet&&) noexcept = default;
TAmountSheet& TAmountSheet::operator=(TAmountSheet&&) noexcept = default;

// Where each block starts, worked out again after the blocks change: a paint
// asks for the marks of every line in sight.
const std::vector<std::size_t>& TAmountSheet::Starts() const
{
    // The size check notices only a changed number of blocks. Code that changes a block's line
    // count must clear FStarts itself. The cache is filled inside const calls, so even lookups
    // must not run on two threads at once.
    if (FStarts.size() != FBlocks.size() + 1) {
        FStarts.assign(1, 0);
        for (const TBlock& b : FBlocks)
            FStarts.push_back(FStarts.back() + b.lines);
    }
    return FStarts;
}

std::size_t TAmountSheet::LineCount() const { return Starts().back(); }

std::size_t TAmountSheet::BlockOf(std::size_t line) const
{
    const std::vector<std::size_t>& starts = Starts();
    // The last block starting at or before the line; empty blocks are skipped over.
    const auto after = std::upper_bound(starts.begin(), starts.end() - 1, line);
    return std::min(static_cast<std::size_t>(after - starts.begin()), FBlocks.size()) - 1;
}

std::size_t TAmountSheet::StartOf(std::size_t block) const { return Starts()[block]; }

void TAmountSheet::ReplaceLines(std::size_t first, std::size_t removed, std::size_t added)
{
    const std::size_t lines = LineCount();
    first = std::min(first, lines);
    removed = std::min(removed, lines - first);
    // The blocks the edit touches become one, to be read again.
    const std::size_t from = BlockOf(first);
    // With blocks of 300, 260 and 40 lines, replacing 20 lines at 290 by 5 touches the first two:
    // 560 - 20 + 5 leaves one dirty block of 545. A pure insertion touches one block.
    const std::size_t to = removed > 0 ? BlockOf(first + removed - 1) : from;
    std::size_t merged = 0;
    for (std::size_t b = from; b <= to; ++b)
        merged += FBlocks[b].lines;
    FBlocks[from].lines = merged - removed + added;
    FBlocks[from].dirty = true;
    FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(from) + 1,
                  FBlocks.begin() + static_cast<std::ptrdiff_t>(to) + 1);
    if (FBlocks[from].lines == 0) {
        // Its lines are gone: the next block is read from what the one before carries.
        FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(from));
        if (from < FBlocks.size())
            FBlocks[from].dirty = true;
        if (FBlocks.empty())
            FBlocks.push_back(TBlock(0));
    }
    if (from == 0)
        FBlocks.front().carry.reset();
    // Needed even when the number of blocks stayed the same, as Starts would then take the old
    // line numbers for good.
    FStarts.clear();
}

// Marks nothing dirty: readings made under the old corrections stay until Reread or RereadAll and
// the next Finish.
void TAmountSheet::SetCorrections(TCorrectionsOf corrections) { FCorrections = std::move(corrections); }

void TAmountSheet::Reread(std::size_t line) { FBlocks[BlockOf(line)].dirty = true; }

void TAmountSheet::RereadAll()
{
    for (TBlock& b : FBlocks)
        b.dirty = true;
}

// A lower bound for the work ahead, as Finish also reads clean blocks between dirty ones and may
// go on past the last.
std::size_t TAmountSheet::UnreadLines() const
{
    std::size_t n = 0;
    for (const TBlock& b : FBlocks)
        n += b.dirty ? b.lines : 0;
    return n;
}

void TAmountSheet::Finish(const std::atomic<bool>* halt)
{
    const auto dirty = [](const TBlock& b) { return b.dirty; };
    const auto firstDirty = std::find_if(FBlocks.begin(), FBlocks.end(), dirty);
    if (firstDirty == FBlocks.end())
        return;
    const auto first = static_cast<std::size_t>(firstDirty - FBlocks.begin());
    const std::size_t lastDirty =
        FBlocks.size() - 1 -
        static_cast<std::size_t>(std::find_if(FBlocks.rbegin(), FBlocks.rend(), dirty) - FBlocks.rbegin());

    const std::size_t lines = LineCount();
    std::size_t line = StartOf(first);
    std::vector<TBlock> fresh;
    TBlock block(0, first == 0 ? nullptr : FBlocks[first].carry, false);
    std::size_t blockFrom = line;
    // Places each number against blockFrom, so a list's numbers must arrive before close moves
    // blockFrom on.
    TAmountReader reader([&](const TAmountNumber& n) {
        block.marks.push_back(
            {static_cast<std::uint32_t>(n.line - blockFrom),
             {Clamped<std::uint32_t>(n.column), Clamped<std::uint16_t>(CharCount(n.text)), n.reading,
              n.rule == TAmountRule::HandCount || n.rule == TAmountRule::HandLeave, ToCheck(n.reading, n.rule)}});
        block.counted += IsCounted(n.reading) ? 1 : 0;
    });
    reader.SetCorrections(FCorrections);
    reader.SetHalt(halt);
    if (block.carry)
        reader.Resume(*block.carry, line);
    // Moves the finished block out and starts the next from the reader's present carry. The totals
    // are taken out of the reader here, so each block holds just its own share.
    const auto close = [&] {
        const TAmountTotals totals = reader.TakeTotals();
        block.lines = line - blockFrom;
        block.total = totals.total;
        block.paidIn = totals.paidIn;
        block.stated = totals.stated;
        block.check = totals.check;
        block.overflow = totals.overflow;
        block.toCheck = totals.toCheck;
        fresh.push_back(std::move(block));
        block = TBlock(0, reader.Carry(), false);
        blockFrom = line;
    };
    // Blocks end where lists end, so that the reading is the whole text's
    // whatever the blocks; past the edits, an old block whose start the
    // reading reaches carrying what it did reads as it did.
    std::size_t old = first + 1, keepFrom = FBlocks.size();
    while (line < lines && keepFrom == FBlocks.size()) {
        // Relaxed order is enough, as the flag stands for nothing but itself.
        if (halt != nullptr && halt->load(std::memory_order_relaxed))
            return;
        const std::size_t n = std::min(kSheetLines, lines - line);
        // The reader must return all n lines: the last may lack its '\n', but a further missing
        // line would put start past the text and make substr throw.
        const std::string text = FRead(line, n);
        std::size_t start = 0;
        for (std::size_t k = 0; k < n && keepFrom == FBlocks.size(); ++k) {
            const std::size_t stop = std::min(text.find('\n', start), text.size());
            reader.AddLine(std::string_view(text).substr(start, stop - start));
            if (halt != nullptr && halt->load(std::memory_order_relaxed))
                return;  // maybe inside a long line
            start = stop + 1;
            ++line;
            // Inside a list no block may end, so one long list can make a block far over
            // kSheetLines. The text's last line is left to the EndBlock after the loop.
            if (!reader.AtListEnd() || line == lines)
                continue;
            while (old < FBlocks.size() && StartOf(old) < line)
                ++old;
            const bool meets = old < FBlocks.size() && StartOf(old) == line;
            // An old block is kept only beyond the last dirty one, since everything from keepFrom
            // on is kept unread. If it starts here but the carry differs, the new block still
            // closes, at the old boundary.
            if (meets && old > lastDirty && FBlocks[old].carry && SameCarry(*reader.Carry(), *FBlocks[old].carry)) {
                close();
                keepFrom = old;
            } else if (line - blockFrom >= kSheetLines || meets) {
                close();
            }
        }
    }
    // The text's end was reached without meeting an old block, so the last list is settled before
    // its totals are taken.
    if (keepFrom == FBlocks.size()) {
        reader.EndBlock();
        close();
    }
    // The first change to the sheet itself; until here StartOf still gave the old blocks' places,
    // which the loop compares with.
    FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(first),
                  FBlocks.begin() + static_cast<std::ptrdiff_t>(keepFrom));
    FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(first), std::make_move_iterator(fresh.begin()),
                   std::make_move_iterator(fresh.end()));
    FStarts.clear();
    Add();
}

void TAmountSheet::Add()
{
    FTotals = {};
    FCounted = 0;
    for (const TBlock& b : FBlocks) {
        // Add stands first so that it runs for every block; behind a set overflow flag it would be
        // skipped.
        FTotals.overflow = !FTotals.total.Add(b.total) || b.overflow || FTotals.overflow;
        if (b.paidIn) {
            if (!FTotals.paidIn)
                FTotals.paidIn = TDecimal();
            FTotals.paidIn->Add(*b.paidIn);
        }
        FTotals.check.Add(b.check);
        FTotals.toCheck += b.toCheck;
        FCounted += b.counted;
    }
    // Only the last block's stated total counts, even when it has none and an earlier block does.
    FTotals.stated = FBlocks.back().stated;
}

// The blocks come with their dirty marks and replace this sheet's own, while its reader and
// corrections stay. The other sheet is left with one unread line.
void TAmountSheet::TakeOver(TAmountSheet&& other)
{
    FBlocks = std::move(other.FBlocks);
    FTotals = other.FTotals;
    FCounted = other.FCounted;
    other.FBlocks.assign(1, TBlock(1));
    FStarts.clear();
    other.FStarts.clear();
}

std::vector<TAmountSheet::TMark> TAmountSheet::MarksOf(std::size_t line) const
{
    std::vector<TMark> marks;
    const std::size_t b = BlockOf(line);
    const TBlock& block = FBlocks[b];
    // A dirty block's marks belong to its lines before the change, so none are given.
    if (block.dirty)
        return marks;
    const auto at = static_cast<std::uint32_t>(line - StartOf(b));
    // The binary search relies on marks being stored in line order, as the reader gave them.
    const auto first = std::lower_bound(block.marks.begin(), block.marks.end(), at,
                                        [](const TBlock::TPlaced& p, std::uint32_t l) { return p.line < l; });
    for (auto it = first; it != block.marks.end() && it->line == at; ++it)
        marks.push_back(it->mark);
    return marks;
}

std::optional<TAmountSheet::TPlacedMark> TAmountSheet::NextMark(std::size_t line, std::size_t column, bool forward,
                                                                const std::function<bool(const TMark&)>& pick) const
{
    // Every number read, in text order, once round: those past the place
    // first, then those before it.
    std::optional<TPlacedMark> before, after;
    std::size_t start = 0;
    for (const TBlock& b : FBlocks) {
        for (const TBlock::TPlaced& p : b.marks) {
            if (b.dirty || !pick(p.mark))
                continue;
            const TPlacedMark m{start + p.line, p.mark};
            // A number starting exactly at the column counts as past it. With numbers at columns 2
            // and 8, going back from 5 gives 2, and going back from 2 wraps round to 8.
            const bool past = m.line > line || (m.line == line && m.mark.column >= column);
            if (forward && past && !after)
                return m;
            if (forward && !past && !before)
                before = m;  // the first, where the walk goes round
            if (!forward && !past)
                before = m;  // the last before the place
            if (!forward && past)
                after = m;  // the last of all, where the walk goes round
        }
        start += b.lines;
    }
    return forward ? before : (before ? before : after);
}

std::vector<TAmountNumber> TAmountSheet::NumbersOf(std::size_t first, std::size_t last) const
{
    std::vector<TAmountNumber> numbers;
    const std::size_t b0 = BlockOf(first), b1 = BlockOf(last);
    std::size_t line = StartOf(b0);
    // The blocks are read whole, as they were: a number's reading may depend on the lines below it.
    TAmountReader reader([&](const TAmountNumber& n) {
        if (n.line >= first && n.line <= last)
            numbers.push_back(n);
    });
    reader.SetCorrections(FCorrections);
    if (FBlocks[b0].carry)
        reader.Resume(*FBlocks[b0].carry, line);
    for (std::size_t b = b0; b <= b1; ++b) {
        const std::size_t n = FBlocks[b].lines;
        const std::string text = n > 0 ? FRead(line, n) : std::string();
        std::size_t start = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t stop = std::min(text.find('\n', start), text.size());
            reader.AddLine(std::string_view(text).substr(start, stop - start));
            start = stop + 1;
        }
        reader.EndBlock();
        line += n;
    }
    return numbers;
}

TDecimal TAmountSheet::SumWithin(std::size_t line, std::size_t column, std::size_t toLine, std::size_t toColumn) const
{
    TDecimal sum;
    if (toLine < line || (toLine == line && toColumn <= column))
        return sum;
    const std::size_t b0 = BlockOf(line), b1 = BlockOf(toLine);
    // Reads an edge block again and adds its counted numbers that lie wholly inside. A number at
    // column 4 with 3 characters ends at 7, so a toColumn of 7 takes it and 6 does not.
    const auto addEdge = [&](std::size_t b) {
        const std::size_t start = StartOf(b);
        for (const TAmountNumber& n : NumbersOf(start, start + FBlocks[b].lines - 1)) {
            const std::size_t end = n.column + CharCount(n.text);
            const bool after = n.line > line || (n.line == line && n.column >= column);
            const bool before = n.line < toLine || (n.line == toLine && end <= toColumn);
            if (after && before && IsCounted(n.reading))
                sum.Add(n.amount);
        }
    };
    addEdge(b0);
    // Blocks strictly between the edges lie wholly inside, so their kept totals serve without
    // reading.
    for (std::size_t b = b0 + 1; b < b1; ++b)
        sum.Add(FBlocks[b].total);
    // When both ends share a block, a second pass would add its numbers twice.
    if (b1 != b0)
        addEdge(b1);
    return sum;
}

}  // namespace kelvoro
