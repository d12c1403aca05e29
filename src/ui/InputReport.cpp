#include "ui/InputReport.h"

#include <QAbstractTextDocumentLayout>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "rtl/Codec.h"
#include "ui/InputLineItems.h"

namespace kelvoro {

// A text put in whole, with where each of its lines starts (a line feed
// ends every one but the last), and its report computed elsewhere.
struct TKnownText {
    QString text;
    std::vector<std::uint32_t> starts;
    std::string Lines(std::size_t first, std::size_t count) const;
};

namespace {

// How often the window looks whether the reading away is done.
constexpr int kAwayPollMs = 30;
// Long lines weigh as the lines of this many characters they hold: one line
// of megabytes is read away as many lines are.
constexpr std::size_t kAwayLineChars = 64;

// The fallback works, but a load then takes longer: worth a line for whoever looks.
void SayComputedAgain(const char* why)
{
    qWarning("kelvoro: the report of the text put in is computed again from the input (%s)", why);
}

TLineReport WholeReport(TLineReport::TLineReader read, std::size_t lines, const TFormatSettings& settings)
{
    TLineReport report(std::move(read), settings);
    report.ReplaceLines(0, report.LineCount(), lines);
    report.Finish(0);
    return report;
}

struct TComputed {
    TLineReport report;
    std::uint32_t ms;  // what computing it took
};

// None when the document would hold the text otherwise than given.
std::shared_ptr<const TKnownText> KnownText(const QString& text)
{
    if (text.size() >= qsizetype{UINT32_MAX})
        return nullptr;
    auto known = std::make_shared<TKnownText>(TKnownText{text, {0}});
    const std::u16string_view chars = Utf16Of(text);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char16_t c = chars[i];
        if (c >= 0x20 && c < 0xA0)  // the plain ASCII most of a text is
            continue;
        if (c == u'\n') {
            known->starts.push_back(static_cast<std::uint32_t>(i + 1));
            continue;
        }
        // What the document holds otherwise than it was given, breaks it
        // otherwise than at a line feed, or the line report reads as a blank.
        if (c == u'\0' || c == u'\r' || AsRead(c) != c)
            return nullptr;
    }
    return known;
}

}  // namespace

std::string TKnownText::Lines(std::size_t first, std::size_t count) const
{
    const std::size_t from = starts[first];
    const std::size_t to =
        first + count < starts.size() ? std::size_t{starts[first + count]} - 1 : static_cast<std::size_t>(text.size());
    return Utf16ToCp932(Utf16Of(text).substr(from, to - from));
}

// A reading on the second thread: what it will give, the thread (told to
// stop and waited for when the reading is no longer wanted, so that none
// outlives the program), the edits made since its copy was taken, to be made
// to what it gives, and the timer that looks for it.
struct TInputReport::TAway {
    std::future<TAmountSheet> reading;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    struct TReplaced {
        std::size_t first, removed, added;
    };
    std::vector<TReplaced> since;
    bool lost = false;       // the corrections changed, or the reading was replaced whole
    QTimer* poll = nullptr;  // the report's child: it may be in its own timeout here
    TAway() = default;
    TAway(const TAway&) = delete;
    TAway& operator=(const TAway&) = delete;
    TAway(TAway&&) = delete;
    TAway& operator=(TAway&&) = delete;
    ~TAway()
    {
        *stop = true;
        if (thread.joinable())
            thread.join();
        if (poll != nullptr) {
            poll->stop();
            poll->deleteLater();
        }
    }
};

struct TInputReport::TReadPlace {
    std::size_t line = SIZE_MAX;
    QTextBlock block;
};

TInputReport::TInputReport(QTextDocument* input)
    : FInput(input),
      FLineReport([this](std::size_t first, std::size_t count) { return InputLines(first, count); },
                  LocaleFormatSettings()),
      FAmounts([this](std::size_t first, std::size_t count) { return InputLines(first, count); }),
      FWholeReport(WholeReport),
      FRead(std::make_unique<TReadPlace>())
{
    // A document tells which characters changed only once it has a layout;
    // the input pane's has its own, a bare one gets the default.
    input->documentLayout();
    connect(input, &QObject::destroyed, this, [this] { FInput = nullptr; });
}

TInputReport::~TInputReport() = default;

void TInputReport::PutText(const QString& text, const std::function<void()>& put)
{
    const std::shared_ptr<const TKnownText> known = KnownText(text);
    std::future<TComputed> computed;
    if (known) {
        // The locale is read here: the C library's reading of it is not for two threads.
        std::packaged_task<TComputed()> task([known, whole = FWholeReport, settings = LocaleFormatSettings()] {
            const std::uint32_t start = GetTickCount();
            TLineReport report =
                whole([known](std::size_t first, std::size_t count) { return known->Lines(first, count); },
                      known->starts.size(), settings);
            return TComputed{std::move(report), GetTickCount() - start};
        });
        computed = task.get_future();
        // Detached, so that a report nobody adopts never holds up the window.
        try {
            std::thread(std::move(task)).detach();
        } catch (const std::system_error& e) {
            SayComputedAgain(e.what());
            computed = {};
        }
    }
    TakeFixes();  // the text is read whole with them
    // A large text's amount reading is made on a thread of its own, and comes when it comes.
    const bool away =
        known && std::max<std::size_t>(known->starts.size(),
                                       static_cast<std::size_t>(known->text.size()) / kAwayLineChars) > FAwayLines;
    if (away) {
        FAway.reset();
        ReadAway(known);
    }
    {
        FPutting = true;
        const auto done = qScopeGuard([this] { FPutting = false; });
        put();
    }
    const bool holds = known && FInput->characterCount() - 1 == known->text.size() &&
                       static_cast<std::size_t>(FInput->blockCount()) == known->starts.size();
    if (FAway && away && holds) {
        FAmounts.ReplaceLines(0, FAmounts.LineCount(), known->starts.size());  // what is read away
    } else {
        if (FAway)
            FAway->lost = true;
        // A new text whatever its line count: the report adopted meanwhile
        // leaves Calculate no sign that the reading's lines are all new.
        FAmounts.ReplaceLines(0, FAmounts.LineCount(), static_cast<std::size_t>(FInput->blockCount()));
    }
    // The report computed meanwhile is the input's if the document holds the
    // text as it was given; otherwise Calculate reads the document, as after any edit.
    if (holds && computed.valid()) {
        try {
            TComputed result = computed.get();
            FLineReport.TakeOver(std::move(result.report));
            FStale = false;
            FCalcStart = GetTickCount() - result.ms;  // the time line tells what the calculation took
        } catch (const std::exception& e) {
            SayComputedAgain(e.what());
        }
    }
    Calculate();
}

std::string TInputReport::InputLines(std::size_t first, std::size_t count)
{
    if (FInput == nullptr)
        return std::string(count - 1, '\n');
    const QTextDocument* doc = FInput;
    const QTextBlock block = FRead->line != SIZE_MAX && first == FRead->line + 1 && FRead->block.isValid()
                                 ? FRead->block.next()
                                 : doc->findBlockByNumber(static_cast<int>(first));
    QTextBlock last = block;
    QString text;
    if (count == 1) {
        text = block.text();
    } else {
        last = doc->findBlockByNumber(static_cast<int>(first + count - 1));
        QTextCursor range(block);
        range.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
        text = range.selectedText();
    }
    FRead->line = first + count - 1;
    FRead->block = last;
    // A selection's blocks end in paragraph separators.
    for (QChar& c : text)
        c = c == QChar::ParagraphSeparator ? QChar(u'\n') : QChar(AsRead(c.unicode()));
    return Utf16ToCp932(Utf16Of(text));
}

// The characters [position, position + added) are new; everything after them
// is as it was. So the lines from the one holding `position` to the one
// holding its end replace as many old lines as the count of lines says.
void TInputReport::Edited(int position, int added)
{
    if (!FCalcStart)
        FCalcStart = GetTickCount();
    FRead->line = SIZE_MAX;  // the block read last may be gone
    if (FPutting) {
        FStale = true;  // unless PutText adopts the report computed meanwhile
        FAllChanged = true;
        return;
    }
    const QTextDocument* doc = FInput;
    const auto lines = static_cast<long long>(doc->blockCount());
    const auto before = static_cast<long long>(FLineReport.LineCount());
    const int end = std::max(0, doc->characterCount() - 1);
    const long long first = doc->findBlock(std::clamp(position, 0, end)).blockNumber();
    const long long lastNew = doc->findBlock(std::clamp(position + std::max(added, 0), 0, end)).blockNumber();
    const long long lastOld = lastNew - (lines - before);
    const bool firstEdit = FChangedFrom == SIZE_MAX;  // since the last calculation
    FChangedFrom = std::min(FChangedFrom, static_cast<std::size_t>(std::max(0LL, first)));
    // Should reading or evaluating fail, the next calculation reads everything.
    const bool stale = std::exchange(FStale, true);
    if (stale || first < 0 || lastNew < first || lastOld < first - 1 || lastOld >= before ||
        FAmounts.LineCount() != static_cast<std::size_t>(before)) {
        FLineReport.ReplaceLines(0, FLineReport.LineCount(), static_cast<std::size_t>(lines));
        ReplaceAmountLines(0, FAmounts.LineCount(), static_cast<std::size_t>(lines));
        FAllChanged = true;
    } else {
        ReplaceAmountLines(static_cast<std::size_t>(first), static_cast<std::size_t>(lastOld + 1 - first),
                           static_cast<std::size_t>(lastNew + 1 - first));
        if (FFixes != nullptr && !FFixes->Empty())
            MoveFixes(static_cast<std::size_t>(first), static_cast<std::size_t>(lastOld + 1 - first),
                      static_cast<std::size_t>(lastNew + 1 - first));
        const auto from = static_cast<std::size_t>(first);
        const std::size_t item = FLineReport.FirstItemOf(from);
        const std::size_t oldEnd = FLineReport.FirstItemOf(static_cast<std::size_t>(lastOld + 1));
        FLineReport.ReplaceLines(from, static_cast<std::size_t>(lastOld + 1 - first),
                                 static_cast<std::size_t>(lastNew + 1 - first));
        const std::size_t newEnd = FLineReport.FirstItemOf(static_cast<std::size_t>(lastNew + 1));
        // One edit's items are a range of report lines; two or more, the report from the first on.
        FItemEdit = firstEdit ? std::optional<TItemEdit>({item, oldEnd - item, newEnd - item}) : std::nullopt;
    }
    FStale = false;
}

void TInputReport::Calculate()
{
    if (FPutting)
        return;  // PutText calculates once the text is in
    const std::uint32_t start = FCalcStart.value_or(GetTickCount());
    FCalcStart.reset();
    const auto lines = static_cast<std::size_t>(FInput->blockCount());
    if (FStale || FLineReport.LineCount() != lines || FAmounts.LineCount() != lines) {
        FRead->line = SIZE_MAX;
        FLineReport.ReplaceLines(0, FLineReport.LineCount(), lines);
        ReplaceAmountLines(0, FAmounts.LineCount(), lines);
        FStale = false;
        FAllChanged = true;
    }
    FLineReport.Finish(GetTickCount() - start);
    // While a reading is away, what is left is read once it comes back.
    if (!FAway) {
        if (ReadsAway())
            ReadAway();
        else
            FAmounts.Finish();
    }
    // The report lines of the items before the first input line changed are
    // as they were; the time line changes every time.
    TLinesChange change;
    if (!FAllChanged && FItemEdit) {
        change.first = TLineReport::kItemLinesStart + FItemEdit->first;
        change.removed = FItemEdit->removed;
        change.added = FItemEdit->added;
        change.also = {TLineReport::kTimeLine, FLineReport.TotalReportLine()};
    } else if (!FAllChanged && FChangedFrom < FLineReport.LineCount()) {
        change.first = TLineReport::kItemLinesStart + FLineReport.FirstItemOf(FChangedFrom);
        change.also = {TLineReport::kTimeLine};
    }
    FChangedFrom = SIZE_MAX;
    FAllChanged = false;
    FItemEdit.reset();
    emit ReportChanged(change);
    Reselect(true);
}

std::vector<TAmountNumber> TInputReport::NumbersOf(std::size_t line) const
{
    if (FCalcStart || FAway || line >= FAmounts.LineCount())
        return {};
    return FAmounts.NumbersOf(line, line);
}

std::optional<TAmountNumber> TInputReport::NumberAt(int position) const
{
    const QTextBlock block = FInput->findBlock(position);
    if (!block.isValid())
        return std::nullopt;
    const QString text = block.text();
    const std::size_t column = ReadColumn(text, position - block.position());
    std::optional<TAmountNumber> found;
    for (TAmountNumber& n : NumbersOf(static_cast<std::size_t>(block.blockNumber())))
        if (n.column <= column && column <= n.column + static_cast<std::size_t>(FromCp932(n.text).size()))
            found = std::move(n);  // the last that holds it, where one ends as the next begins
    return found;
}

std::optional<std::pair<int, int>> TInputReport::NextToCheck(int position, bool forward) const
{
    const QTextBlock block = FInput->findBlock(position);
    if (FCalcStart || FAway || !block.isValid())
        return std::nullopt;
    const std::optional<TAmountSheet::TPlacedMark> next = FAmounts.NextMark(
        static_cast<std::size_t>(block.blockNumber()), ReadColumn(block.text(), position - block.position()), forward,
        [](const TAmountSheet::TMark& m) { return m.check; });
    const QTextBlock at = next ? FInput->findBlockByNumber(static_cast<int>(next->line)) : QTextBlock();
    if (!at.isValid())
        return std::nullopt;
    const QString text = at.text();
    const auto unit = [&](std::size_t column) { return at.position() + UnitOfReadColumn(text, column); };
    return std::pair(unit(next->mark.column), unit(next->mark.column + next->mark.length));
}

std::vector<std::pair<int, int>> TInputReport::ToAgree() const
{
    const TStatedCheck& check = Meant().check;
    if (FCalcStart || FAway || check.lists == check.agree || FAmounts.LineCount() == 0)
        return {};
    // The numbers' sum passes the stated total by `by`: one counted that
    // much too many, or one left out that much short.
    const TDecimal over = check.by, under = check.by.Negated();
    std::vector<std::pair<int, int>> found;
    for (const TAmountNumber& n : FAmounts.NumbersOf(0, FAmounts.LineCount() - 1)) {
        // Under a stated total counted in their place, the numbers count again once one is corrected.
        const bool inSum = IsCounted(n.reading) || n.rule == TAmountRule::UnderStated;
        if (!ToCheck(n.reading, n.rule) ||
            !(inSum ? (IsCounted(n.reading) ? n.amount : n.value) == over : n.value == under))
            continue;
        const QTextBlock at = FInput->findBlockByNumber(static_cast<int>(n.line));
        if (!at.isValid())
            continue;
        const QString text = at.text();
        const auto unit = [&](std::size_t column) { return at.position() + UnitOfReadColumn(text, column); };
        found.emplace_back(unit(n.column), unit(n.column + static_cast<std::size_t>(FromCp932(n.text).size())));
    }
    return found;
}

void TInputReport::SetCorrections(TCorrectionsOf corrections, const std::vector<std::size_t>& lines)
{
    FCorrections = corrections;
    if (FAway)
        FAway->lost = true;  // it follows the old ones
    FAmounts.SetCorrections(std::move(corrections));
    if (lines.empty())
        FAmounts.RereadAll();
    for (const std::size_t line : lines)
        if (line < FAmounts.LineCount())
            FAmounts.Reread(line);
    if (FCalcStart || FAway)
        return;  // the coming calculation, or the reading away's return, reads them
    if (ReadsAway()) {
        ReadAway();
    } else {
        FAmounts.Finish();
        emit ReadingChanged();
    }
    Reselect(true);
}

void TInputReport::MoveFixes(std::size_t first, std::size_t removed, std::size_t added)
{
    // A text of many lines replaced whole (a paste over it, an undo of one),
    // none of its lines left outside the edit, is another text: the
    // corrections of its lines go with it.
    if (first == 0 && removed > 1 && added == FAmounts.LineCount())
        FFixes->Clear();
    else
        FFixes->ReplaceLines(first, removed, added, [this](std::size_t line) {
            return LineAsRead(FInput->findBlockByNumber(static_cast<int>(line)).text());
        });
    TakeFixes();
}

void TInputReport::TakeFixes()
{
    if (FFixes == nullptr)
        return;
    // The lines an edit moved are not read again: their corrections moved with them.
    FCorrections = FFixes->Reader();
    FAmounts.SetCorrections(FCorrections);
}

bool TInputReport::ReadsAway() const
{
    const std::size_t lines = FAmounts.UnreadLines();
    if (lines == 0 || FInput == nullptr)
        return false;
    // Their characters, by the document's mean line.
    const auto mean = static_cast<std::size_t>(FInput->characterCount()) /
                      static_cast<std::size_t>(std::max(1, FInput->blockCount()));
    return std::max(lines, lines * mean / kAwayLineChars) > FAwayLines;
}

void TInputReport::ReplaceAmountLines(std::size_t first, std::size_t removed, std::size_t added)
{
    FAmounts.ReplaceLines(first, removed, added);
    if (FAway)
        FAway->since.push_back({first, removed, added});
}

void TInputReport::ReadAway(std::shared_ptr<const TKnownText> given)
{
    std::shared_ptr<const TKnownText> known = std::move(given);
    if (!known) {
        // A copy of the document's lines as the reading reads them.
        auto copy = std::make_shared<TKnownText>();
        copy->text = FInput->toPlainText();
        for (QChar& c : copy->text)
            c = QChar(AsRead(c.unicode()));
        copy->starts.push_back(0);
        const std::u16string_view chars = Utf16Of(copy->text);
        for (std::size_t i = 0; i < chars.size(); ++i)
            if (chars[i] == u'\n')
                copy->starts.push_back(static_cast<std::uint32_t>(i + 1));
        known = std::move(copy);
    }
    auto away = std::make_unique<TAway>();
    std::packaged_task<TAmountSheet()> task([known, corrections = FCorrections, stop = away->stop] {
        TAmountSheet sheet([known](std::size_t first, std::size_t count) { return known->Lines(first, count); });
        sheet.SetCorrections(corrections);
        sheet.ReplaceLines(0, sheet.LineCount(), known->starts.size());
        sheet.Finish(stop.get());
        return sheet;
    });
    away->reading = task.get_future();
    try {
        away->thread = std::thread(std::move(task));
    } catch (const std::system_error&) {
        FAmounts.Finish();  // no second thread: read here
        emit ReadingChanged();
        return;
    }
    away->poll = new QTimer(this);
    away->poll->setInterval(kAwayPollMs);
    connect(away->poll, &QTimer::timeout, this, [this] { TakeReadingFromAway(); });
    away->poll->start();
    FAway = std::move(away);
}

void TInputReport::TakeReadingFromAway()
{
    if (!FAway || FAway->reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    const std::unique_ptr<TAway> away = std::move(FAway);
    try {
        TAmountSheet sheet = away->reading.get();
        // The edits since the copy, made to what it gives, leave only their lines to read.
        for (const TAway::TReplaced& r : away->since)
            sheet.ReplaceLines(r.first, r.removed, r.added);
        if (!away->lost && sheet.LineCount() == FAmounts.LineCount())
            FAmounts.TakeOver(std::move(sheet));
    } catch (const std::exception& e) {
        qWarning("kelvoro: the amount reading is made again on the window's thread (%s)", e.what());
        FAwayLines = SIZE_MAX;
    }
    if (FCalcStart)
        return;  // the coming calculation reads what is left
    // The text moved on meanwhile: what is left is read again.
    if (ReadsAway())
        ReadAway();
    else
        FAmounts.Finish();
    if (!FAway)
        emit ReadingChanged();
    Reselect(true);
}

std::optional<std::size_t> TInputReport::ReportLineOf(TItemPlace place) const
{
    if (FCalcStart)
        return std::nullopt;  // an edit is not yet calculated
    const std::size_t item = FLineReport.FirstItemOf(place.line) + place.ordinal;
    if (item >= FLineReport.ItemCount())
        return std::nullopt;
    return TLineReport::kItemLinesStart + item;
}

std::optional<TItemPlace> TInputReport::ItemOf(std::size_t reportLine) const
{
    if (FCalcStart || reportLine < TLineReport::kItemLinesStart ||
        reportLine - TLineReport::kItemLinesStart >= FLineReport.ItemCount())
        return std::nullopt;
    return FLineReport.PlaceOf(reportLine - TLineReport::kItemLinesStart);
}

TInputReport::TItemRun TInputReport::ItemsWithin(int from, int to) const
{
    TItemRun run;
    if (FCalcStart || from >= to)
        return run;
    const QTextBlock first = FInput->findBlock(from), last = FInput->findBlock(to);
    if (!first.isValid() || !last.isValid())
        return run;
    const auto lineOf = [](const QTextBlock& block) { return static_cast<std::size_t>(block.blockNumber()); };
    const auto column = [](const QTextBlock& block, int position) {
        return static_cast<std::size_t>(position - block.position());
    };
    // Only the first and the last line are looked into: every item of the
    // lines between lies inside, however many there are.
    const std::vector<TLineItem> head = ShownItems(first.text());
    const std::size_t c0 = column(first, from);
    const std::size_t c1 = column(last, to);
    std::size_t begin = head.size();  // the first item inside, among the first line's
    for (std::size_t k = 0; k < head.size(); ++k) {
        if (head[k].begin >= c0) {
            begin = k;
            break;
        }
        if (head[k].end > c0)
            ++run.cut;
    }
    const std::vector<TLineItem> tail = first == last ? head : ShownItems(last.text());
    std::size_t end = 0;  // items of the last line before the first one past `to`
    for (std::size_t k = 0; k < tail.size(); ++k) {
        if (tail[k].end <= c1)
            end = k + 1;
        else if (tail[k].begin < c1 && (first != last || tail[k].begin >= c0))
            ++run.cut;
    }
    run.first = FLineReport.FirstItemOf(lineOf(first)) + begin;
    const std::size_t stop = FLineReport.FirstItemOf(lineOf(last)) + end;
    run.count = stop > run.first ? stop - run.first : 0;
    return run;
}

TInputReport::TItemRun TInputReport::ItemsOfReportLines(std::size_t first, std::size_t last) const
{
    TItemRun run;
    const std::size_t items = FLineReport.ItemCount(), start = TLineReport::kItemLinesStart;
    if (FCalcStart || last < start || first >= start + items || first > last)
        return run;
    run.first = std::max(first, start) - start;
    run.count = std::min(last, start + items - 1) - start - run.first + 1;
    return run;
}

std::optional<TItemPlace> TInputReport::ItemAtPosition(int position) const
{
    const QTextBlock block = FInput->findBlock(position);
    if (!block.isValid())
        return std::nullopt;
    const auto column = static_cast<std::size_t>(position - block.position());
    const std::vector<TLineItem> items = ShownItems(block.text());
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k].begin <= column && column <= items[k].end)
            return TItemPlace{static_cast<std::size_t>(block.blockNumber()), k};
    }
    return std::nullopt;
}

QString TInputReport::Tip(TItemPlace place, bool hints) const
{
    const std::optional<std::size_t> line = ReportLineOf(place);
    if (!line)
        return {};
    const QString text = FInput->findBlockByNumber(static_cast<int>(place.line)).text();
    QString notes = ItemNotesOf(text, place.ordinal, hints);
    const QString reading = ReadingNotesOf(place);
    if (!reading.isEmpty())
        notes = notes.isEmpty() ? reading : reading + u'\n' + notes;
    const QString value = FromCp932(FLineReport.ReportLine(*line)).trimmed();
    return notes.isEmpty() ? value : value + u'\n' + notes;
}

QString TInputReport::ReadingNotesOf(TItemPlace place) const
{
    const QString text = FInput->findBlockByNumber(static_cast<int>(place.line)).text();
    const std::vector<TLineItem> items = ShownItems(text);
    if (place.ordinal >= items.size())
        return {};
    const std::size_t begin = ReadColumn(text, static_cast<int>(items[place.ordinal].begin));
    const std::size_t end = ReadColumn(text, static_cast<int>(items[place.ordinal].end));
    QStringList notes;
    const QByteArray utf8 = text.toUtf8();
    TWrittenLine written(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    for (const TAmountNumber& n : NumbersOf(place.line)) {
        const std::size_t nEnd = n.column + static_cast<std::size_t>(FromCp932(n.text).size());
        if (n.column >= end || nEnd <= begin)
            continue;
        // The note quotes the number as read, where code page 932 lost what has no form there (¥).
        std::string note = ReadingNote(n);
        const std::string read = Cp932ToUtf8(n.text);
        if (const std::size_t at = note.find(read);
            read.find(kUnmappable) != std::string::npos && at != std::string::npos)
            note.replace(at, read.size(), written.Written(n.begin, n.end));
        notes.append(QString::fromStdString(note));
    }
    notes.removeDuplicates();
    return notes.join(u'\n');
}

QString TInputReport::ReportLineTip(std::size_t reportLine, bool hints) const
{
    const std::optional<TItemPlace> at = ItemOf(reportLine);
    if (!at)
        return {};
    const QString text = FInput->findBlockByNumber(static_cast<int>(at->line)).text();
    const std::vector<TLineItem> items = ShownItems(text);
    if (at->ordinal >= items.size())
        return {};
    const TLineItem& item = items[at->ordinal];
    const QString typed = text.mid(static_cast<qsizetype>(item.begin), static_cast<qsizetype>(item.end - item.begin));
    QString notes = ItemNotesOf(text, at->ordinal, hints);
    const QString reading = ReadingNotesOf(*at);
    if (!reading.isEmpty())
        notes = notes.isEmpty() ? reading : reading + u'\n' + notes;
    const QString value = FromCp932(FLineReport.ReportLine(reportLine)).trimmed();
    return typed + QString::fromUtf8(" → ") + value + (notes.isEmpty() ? QString() : u'\n' + notes);
}

void TInputReport::SetInputSelection(int from, int to, int caret)
{
    FTold.from = from;
    FTold.to = to;
    FTold.caret = caret;
    Reselect(false);
}

void TInputReport::SetReportSelection(std::optional<std::pair<std::size_t, std::size_t>> lines)
{
    FTold.lines = lines;
    Reselect(false);
}

// A selection key tells the input twice (its caret and its selection moved):
// nothing is added again while neither the selection nor the report changed.
void TInputReport::Reselect(bool reportChanged)
{
    if (FCalcStart)
        return;  // Calculate adds up once the report is the input's again
    if (!reportChanged && FAddedUp == FTold)
        return;
    FAddedUp = FTold;
    FSelection.reset();
    FSelectionSum = {};
    FSelectionMeant.reset();
    if (FTold.from < FTold.to) {
        FSelection = ItemsWithin(FTold.from, FTold.to);
        const QTextBlock first = FInput->findBlock(FTold.from), last = FInput->findBlock(FTold.to);
        if (first.isValid() && last.isValid() && !FAway)
            FSelectionMeant = FAmounts.SumWithin(
                static_cast<std::size_t>(first.blockNumber()), ReadColumn(first.text(), FTold.from - first.position()),
                static_cast<std::size_t>(last.blockNumber()), ReadColumn(last.text(), FTold.to - last.position()));
    } else if (FTold.lines) {
        const auto [a, c] = *FTold.lines;
        FSelection = ItemsOfReportLines(std::min(a, c), std::max(a, c));
        // The lines of the items selected in the report, whole.
        if (FSelection->count > 0 && !FAway) {
            const TItemPlace from = FLineReport.PlaceOf(FSelection->first);
            const TItemPlace to = FLineReport.PlaceOf(FSelection->first + FSelection->count - 1);
            const QString first = FInput->findBlockByNumber(static_cast<int>(from.line)).text();
            const QString last = FInput->findBlockByNumber(static_cast<int>(to.line)).text();
            const std::vector<TLineItem> head = ShownItems(first), tail = ShownItems(last);
            if (from.ordinal < head.size() && to.ordinal < tail.size())
                FSelectionMeant =
                    FAmounts.SumWithin(from.line, ReadColumn(first, static_cast<int>(head[from.ordinal].begin)),
                                       to.line, ReadColumn(last, static_cast<int>(tail[to.ordinal].end)));
        }
    }
    if (FSelection)
        FSelectionSum = Sum(*FSelection);
    const std::optional<TItemPlace> at = ItemAtPosition(FTold.caret);
    FCaretLine = at ? ReportLineOf(*at) : std::nullopt;
    emit SelectionChanged();
}

std::optional<TInputReport::TBand> TInputReport::Band() const
{
    if (FSelection && FSelection->count > 0)
        return TBand{TLineReport::kItemLinesStart + FSelection->first, FSelection->count};
    if (FCaretLine)
        return TBand{*FCaretLine, 1};
    return std::nullopt;
}

std::optional<TItemPlace> TInputReport::NextHinted(int position, bool forward) const
{
    if (FCalcStart || FLineReport.HintedCount() == 0)
        return std::nullopt;
    const QTextBlock block = FInput->findBlock(position);
    if (!block.isValid())
        return std::nullopt;
    // The items that start before the position: those of the lines before and some of its own.
    const auto column = static_cast<std::size_t>(position - block.position());
    std::size_t item = FLineReport.FirstItemOf(static_cast<std::size_t>(block.blockNumber()));
    for (const TLineItem& shown : ShownItems(block.text()))
        item += shown.begin < column ? 1 : 0;
    std::optional<std::size_t> next = FLineReport.NextHinted(item, forward);
    if (!next)
        next = FLineReport.NextHinted(forward ? 0 : FLineReport.ItemCount(), forward);
    if (!next)
        return std::nullopt;
    return FLineReport.PlaceOf(*next);
}

}  // namespace kelvoro
