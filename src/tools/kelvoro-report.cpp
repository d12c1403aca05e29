// Command-line report: the same calculation as the window, for scripts and pipes.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "BuildInfo.h"
#include "calc/Amounts.h"
#include "calc/ItemList.h"
#include "calc/StreamTotal.h"
#include "calc/iCalc.h"
#include "platform/FileUtils.h"
#include "platform/UniqueFd.h"
#include "rtl/Codec.h"

using namespace kelvoro;

namespace {

constexpr const char* kUsage =
    "Usage: kelvoro-report [--encoding auto|cp932|utf-8] [--total | --items | --amounts | --meant] [FILE]\n"
    "\n"
    "Adds up every number in a text and prints the report the Kelvoro window shows:\n"
    "a time line, one right-aligned value per item, failed items in [brackets],\n"
    "and the total on the line starting \"A.\".\n"
    "\n"
    "An item is a run of digits, decimal points, parentheses and + - * /; every\n"
    "other character separates items. Full-width digits and signs count like ASCII.\n"
    "\n"
    "  FILE                 the text to read; standard input when none is named\n"
    "  --encoding auto      (default) UTF-8 when the text starts with a UTF-8\n"
    "                       byte-order mark or is valid UTF-8 with non-ASCII bytes,\n"
    "                       or nearly so: at most 4 bad bytes plus 1 per 1,000\n"
    "                       bytes, fewer than its non-ASCII characters, in a text\n"
    "                       that is not valid code page 932; code page 932\n"
    "                       (Shift-JIS) otherwise. Bad bytes read as UTF-8 become\n"
    "                       U+FFFD, and a warning says how many\n"
    "  --encoding cp932     read the text as code page 932\n"
    "  --encoding utf-8     read the text as UTF-8\n"
    "  --total              print only the total\n"
    "  --items              print, instead of the report, one line per item:\n"
    "                       LINE:COLUMN<TAB>ITEM<TAB>RESULT<TAB>HINTS, LINE and\n"
    "                       COLUMN from 1 (the column in characters of the line),\n"
    "                       ITEM as the text has it, RESULT its report line without\n"
    "                       the padding, HINTS what the text around it suggests it\n"
    "                       is (date, time, phone, postal, percent, summary, code,\n"
    "                       address, quantity, comma, times, sign; comma-separated)\n"
    "                       or -. Lines end at CR LF, CR or LF.\n"
    "  --amounts            print, instead of the report, one line per number the\n"
    "                       amount reading saw, read for money as a person reads\n"
    "                       it (1,980 one number, 150円×3 as 450, dates, counts,\n"
    "                       receipts' own totals and balance columns left out):\n"
    "                       LINE:COLUMN<TAB>TEXT<TAB>AMOUNT<TAB>READING<TAB>RULE,\n"
    "                       AMOUNT the value added to the meant total or empty,\n"
    "                       READING amount, product, discount or tax when counted,\n"
    "                       else why it is left out (date, time, phone, postal,\n"
    "                       address, code, count, unit-price, percent,\n"
    "                       list-number, summary, balance, working, other-column),\n"
    "                       RULE the rule that decided it (README lists them);\n"
    "                       then TOTAL<TAB>N, PAID-IN<TAB>N for a table's paid-in\n"
    "                       column, and STATED<TAB>N<TAB>agrees or\n"
    "                       STATED<TAB>N<TAB>differs by D where the text states\n"
    "                       its own total (合計, お会計, ご請求金額, お支払金額),\n"
    "                       each list (up to two blank lines) against its own;\n"
    "                       \"taken, differs by D\" where that total was counted\n"
    "                       in place of numbers no change of one or two\n"
    "                       readings makes agree with it; for K lists,\n"
    "                       STATED<TAB>K lists<TAB>A agree, <TAB>T taken where\n"
    "                       any was, then <TAB>N differs by D for the first\n"
    "                       that differs\n"
    "                       and last CHECK<TAB>N, N the numbers to check: counted\n"
    "                       or left out for their words or the lines around\n"
    "                       them, not for their shape nor by hand\n"
    "  --meant              print only the amount reading's total (the meant\n"
    "                       total), in plain digits, added exactly in decimal;\n"
    "                       overflow (and a warning) where the amounts add up\n"
    "                       past what the sum holds\n"
    "  --help               print this help\n"
    "  --version            print the version\n"
    "\n"
    "A file's text ends at its first zero character (a zero byte; in UTF-16 a zero\n"
    "unit), as in the Kelvoro window; what follows is not read, and a warning says so.\n"
    "A pipe is read as a stream: --items, --amounts and --meant keep a bounded piece\n"
    "of it in memory, whatever its length.\n"
    "A text that starts with a UTF-16 byte-order mark is read as UTF-16.\n"
    "\n"
    "The report is written in UTF-8, one line feed after each line. Numbers use the\n"
    "decimal separator of LC_NUMERIC, the time line the separator of LC_TIME.\n"
    "Exit status: 0 on success, 1 when the file cannot be read, 2 on a usage error.\n";

bool IsAscii(std::string_view text)
{
    std::size_t i = 0;
    std::uint64_t high = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        high |= word;
    }
    for (; i < text.size(); ++i)
        high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080u) == 0;
}

// Writes report pieces (each ending after a line break) in UTF-8 with one line
// feed per line. The report is ASCII but for separators of some locales, so
// it goes out in large runs.
bool WriteReport(std::string_view report)
{
    // Item lines come with line feeds already, and in ASCII unless the
    // decimal separator is not: those go out as they are.
    if (std::memchr(report.data(), '\r', report.size()) == nullptr && IsAscii(report))
        return std::fwrite(report.data(), 1, report.size(), stdout) == report.size();
    std::string out;
    constexpr size_t kPiece = 1 << 16;
    for (size_t pos = 0; pos < report.size();) {
        // A piece ends after a line feed, so no character is cut.
        size_t end = std::min(report.size(), pos + kPiece);
        if (end < report.size()) {
            const size_t lf = report.rfind('\n', end - 1);
            if (lf != std::string_view::npos && lf >= pos)
                end = lf + 1;
        }
        const std::string_view piece = report.substr(pos, end - pos);
        pos = end;
        const bool ascii = IsAscii(piece);
        const std::string converted = ascii ? std::string() : Cp932ToUtf8(piece);
        const std::string_view text = ascii ? piece : std::string_view(converted);
        out.clear();
        for (size_t i = 0; i < text.size();) {
            const size_t cr = text.find("\r\n", i);
            const size_t stop = cr == std::string_view::npos ? text.size() : cr;
            out.append(text.data() + i, stop - i);
            i = stop == text.size() ? stop : stop + 1;  // drop the CR, keep the LF
        }
        if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size())
            return false;
    }
    return true;
}

constexpr std::size_t kReadBlock = std::size_t{1} << 20;

// Calls `piece` for the text of `blocks` cut after line breaks, letting the
// blocks go as it passes them.
template <typename OnPiece>
void ForEachPiece(std::vector<std::string>& blocks, OnPiece&& piece)
{
    std::string carry;
    for (std::string& block : blocks) {
        carry += block;
        std::string().swap(block);
        const std::size_t lf = carry.find_last_of("\r\n");
        if (lf == std::string::npos)
            continue;
        piece(std::string_view(carry).substr(0, lf + 1));
        carry.erase(0, lf + 1);
    }
    piece(std::string_view(carry));
}

// The one form of a failure: what failed, and the system's reason. Returns the exit status.
int Fail(const char* name, int error)
{
    std::fprintf(stderr, "kelvoro-report: %s: %s\n", name, std::strerror(error));
    return 1;
}

// The end of a report: everything written and flushed, or the reason why not.
int Written(bool written) { return written && std::fflush(stdout) == 0 ? 0 : Fail("standard output", errno); }

void WarnCut(const char* name, std::size_t at)
{
    std::fprintf(stderr,
                 "kelvoro-report: %s: the text ends at the zero character at byte %zu; what follows was not read\n",
                 name, at);
}

void WarnReplaced(const char* name, std::uint64_t replaced)
{
    if (replaced > 0)
        std::fprintf(stderr, "kelvoro-report: %s: %llu bytes that are not UTF-8 were read as U+FFFD\n", name,
                     static_cast<unsigned long long>(replaced));
}

// The report of a text held whole, read by the rule the window follows.
// The check of the stated totals: one list as "STATED\t352\tagrees" or
// "...\tdiffers by D" ("taken, differs by D" where the total was counted in
// place of its numbers); several as "STATED\t3 lists\t2 agree", then
// "\t1 taken" where any was, and the first that differs after a tab as
// "340 differs by -10".
std::string StatedLine(const TStatedCheck& check)
{
    const std::string by = (check.statedTaken ? "taken, differs by " : "differs by ") + check.by.Text();
    if (check.lists == 1)
        return "STATED\t" + check.stated.Text() + "\t" + (check.agree == 1 ? std::string("agrees") : by) + "\n";
    return "STATED\t" + std::to_string(check.lists) + " lists\t" + std::to_string(check.agree) + " agree" +
           (check.taken > 0 ? "\t" + std::to_string(check.taken) + " taken" : std::string()) +
           (check.agree == check.lists ? std::string() : "\t" + check.stated.Text() + " " + by) + "\n";
}

int TextReport(std::string_view fileBytes, const char* name, TTextEncoding encoding, bool totalOnly)
{
    const TFileText file = FileText(fileBytes, encoding);
    if (file.cut)
        WarnCut(name, file.bytes.size());
    WarnReplaced(name, file.replaced);
    std::string_view text = file.bytes;
    // Code page 932 input goes to the engine as it is: decoding and encoding it
    // again would give the engine the same text, only later.
    std::string converted;
    if (file.encoding != TTextEncoding::Cp932) {
        converted = Utf8ToCp932(DecodeText(text, file.encoding));
        text = converted;
    }
    const TFormatSettings settings = LocaleFormatSettings();
    bool written = true;
    const Number total = CalcReportParallel(
        text, [&](std::string_view piece) { written = written && (totalOnly || WriteReport(piece)); }, settings, "\n");
    if (totalOnly)
        written = WriteReport(TotalText(total, settings) + "\n");
    return Written(written);
}

// The report of a stream. Its total is added up as the text streams by; the
// time line comes first but needs the whole calculation, so for the full
// report the text is kept (not the report, which is several times larger)
// and read a second time for the item lines. `--total` keeps nothing: its
// memory stays the same however long the stream.
int StreamReport(int fd, const char* name, TTextEncoding encoding, bool totalOnly)
{
    const std::uint32_t start = GetTickCount();
    TStreamTotal counter(encoding);
    std::vector<std::string> blocks;
    std::size_t read = 0;
    for (bool first = true;; first = false) {
        std::string block;
        if (!ReadSomeFrom(fd, block, kReadBlock))
            return Fail(name, errno);
        if (block.empty())
            break;
        const TTextEncoding detected = first ? DetectEncoding(block.substr(0, 2)) : TTextEncoding::Cp932;
        if (encoding == TTextEncoding::Auto &&
            (detected == TTextEncoding::Utf16Le || detected == TTextEncoding::Utf16Be)) {
            // UTF-16 (rare from a pipe) is read whole and taken as a file is.
            if (!ReadAllFrom(fd, block, SIZE_MAX))
                return Fail(name, errno);
            return TextReport(block, name, encoding, totalOnly);
        }
        // The text ends at its first zero byte, as a file's does.
        const std::size_t zero = block.find('\0');
        if (zero != std::string::npos) {
            WarnCut(name, read + zero);
            block.resize(zero);
        }
        read += block.size();
        counter.Feed(block);
        if (!totalOnly)
            blocks.push_back(std::move(block));
        if (zero != std::string::npos)
            break;
    }
    const Number streamed = counter.Finish();  // which also settles how the text is read
    WarnReplaced(name, counter.Replaced());
    const TFormatSettings settings = LocaleFormatSettings();
    bool written = true;
    if (totalOnly) {
        written = WriteReport(TotalText(streamed, settings) + "\n");
    } else {
        written = WriteReport(ReportHeader(GetTickCount() - start, settings));
        Number total = 0;
        std::string lines;
        ForEachPiece(blocks, [&](std::string_view piece) {
            lines.clear();
            AppendItemLines(PieceAsCp932(piece, counter.Chosen()), lines, total, settings);
            written = written && WriteReport(lines);
        });
        written = written && WriteReport(ReportFooter(total, settings));
    }
    return Written(written);
}

// Calls onLine for each line of `text` (CR LF, CR or LF ends one) and
// returns what follows the last break, or, when `whole`, passes that on too.
template <typename OnLine>
std::string_view ForEachLine(std::string_view text, bool whole, OnLine&& onLine)
{
    std::size_t start = 0;
    for (;;) {
        // One look at each byte (find_first_of looks for each break in turn at every byte).
        std::size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        if (end == text.size())
            end = std::string_view::npos;
        if (end == std::string_view::npos || (!whole && text[end] == '\r' && end + 1 == text.size()))
            break;  // a CR at the end of a block may be the first half of a CR LF
        onLine(text.substr(start, end - start));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    if (!whole)
        return text.substr(start);
    if (start < text.size())
        onLine(text.substr(start));
    return {};
}

// What --items, --amounts and --meant list.
enum class TListing : std::uint8_t { None, Items, Amounts, Meant };

// The items of the text, or the numbers its amount reading saw, line by line,
// written as they are found.
class TItemsOut {
public:
    TItemsOut(TTextEncoding encoding, const char* name, TListing listing)
        : FEncoding(encoding),
          FName(name),
          FListing(listing),
          FList(LocaleFormatSettings()),
          FReader(listing == TListing::Amounts
                      ? TAmountReader::TOnNumber([this](const TAmountNumber& n) { AddNumber(n); })
                      : TAmountReader::TOnNumber())
    {
    }
    void Line(std::string_view line)
    {
        if (FEncoding == TTextEncoding::Utf8)
            FWeighing.Add(line);
        // A code page 932 line is read where it lies, not copied; another, from its conversion.
        std::string converted;
        std::string_view cp932 = line;
        if (FEncoding != TTextEncoding::Cp932) {
            converted = PieceAsCp932(line, FEncoding);
            cp932 = converted;
        }
        if (FListing == TListing::Items) {
            FList.AddLine(cp932, FOut);
        } else {
            // The lines of the list not yet settled, as written, for the numbers' texts.
            if (FListing == TListing::Amounts && FEncoding != TTextEncoding::Cp932)
                FAsWritten.emplace_back(line);
            FReader.AddLine(cp932);
            if (FReader.AtListEnd())
                ForgetWrittenBefore(SIZE_MAX);
            ++FLines;
        }
        if (FOut.size() >= kFlushAt)
            Flush();
    }
    int Finish()
    {
        if (FListing != TListing::Items) {
            const TAmountTotals& totals = FReader.Finish();
            // A sum past what an amount holds is said, never printed as a total.
            const std::string total = totals.overflow ? std::string("overflow") : totals.total.Text();
            if (totals.overflow)
                std::fprintf(stderr,
                             "kelvoro-report: the meant total overflowed: the counted amounts add up to more "
                             "than 18 digits before the point and 6 after hold\n");
            if (FListing == TListing::Meant) {
                FOut += total + "\n";
            } else {
                FOut += "TOTAL\t" + total + "\n";
                if (totals.paidIn)
                    FOut += "PAID-IN\t" + totals.paidIn->Text() + "\n";
                if (totals.check.lists > 0 && !totals.overflow)
                    FOut += StatedLine(totals.check);
                FOut += "CHECK\t" + std::to_string(totals.toCheck) + "\n";
            }
        }
        Flush();
        WarnReplaced(FName, FWeighing.bad);
        return Written(FWritten);
    }

private:
    static constexpr std::size_t kFlushAt = std::size_t{1} << 16;
    void AddNumber(const TAmountNumber& n)
    {
        if (FListing != TListing::Amounts)
            return;
        FOut += std::to_string(n.line + 1) + ':' + std::to_string(n.column + 1) + '\t';
        FOut += AsWritten(n);
        FOut += '\t';
        if (IsCounted(n.reading))
            FOut += n.amount.Text();
        FOut += '\t';
        FOut += ReadingName(n.reading);
        FOut += '\t';
        FOut += RuleName(n.rule);
        FOut += '\n';
    }
    // The number's text as the input line has it: code page 932, which the
    // reading reads, has no form of some characters (¥, U+00A5).
    std::string AsWritten(const TAmountNumber& n)
    {
        std::string text = Cp932ToUtf8(n.text);
        ForgetWrittenBefore(n.line);
        if (text.find(kUnmappable) == std::string::npos || FAsWritten.empty() ||
            n.line >= FWrittenFrom + FAsWritten.size())
            return text;
        const std::string& line = FAsWritten[n.line - FWrittenFrom];
        std::string written = TWrittenLine(line).Written(n.begin, n.end);
        return IsValidUtf8(written) ? written : text;
    }
    void ForgetWrittenBefore(std::size_t line)
    {
        if (line == SIZE_MAX) {
            FAsWritten.clear();
            FWrittenFrom = FLines + 1;
            return;
        }
        while (!FAsWritten.empty() && FWrittenFrom < line) {
            FAsWritten.pop_front();
            ++FWrittenFrom;
        }
    }
    void Flush()
    {
        FWritten = FWritten && std::fwrite(FOut.data(), 1, FOut.size(), stdout) == FOut.size();
        FOut.clear();
    }
    TTextEncoding FEncoding;
    const char* FName;
    TListing FListing;
    TUtf8Weighing FWeighing;  // read as UTF-8: for the count of bad bytes
    TItemList FList;
    TAmountReader FReader;
    std::deque<std::string> FAsWritten;  // lines FWrittenFrom on, as written
    std::size_t FWrittenFrom = 0;
    std::size_t FLines = 0;  // read so far
    std::string FOut;
    bool FWritten = true;
};

// The items of a text held whole (a mapped file), read by the window's rule.
int TextItems(std::string_view fileBytes, const char* name, TTextEncoding encoding, TListing listing)
{
    const TFileText file = FileText(fileBytes, encoding);
    if (file.cut)
        WarnCut(name, file.bytes.size());
    std::string_view text = file.bytes;
    std::string decoded;
    TTextEncoding lines = file.encoding;
    if (lines == TTextEncoding::Utf16Le || lines == TTextEncoding::Utf16Be) {
        decoded = DecodeText(text, lines);  // UTF-16 is rare: decoded whole
        text = decoded;
        lines = TTextEncoding::Utf8;
    } else if (lines == TTextEncoding::Utf8 && text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    TItemsOut out(lines, name, listing);
    ForEachLine(text, true, [&](std::string_view line) { out.Line(line); });
    return out.Finish();
}

// The items of a stream. Read as the encoding says, it is listed as it
// arrives; read as `auto`, the encoding depends on the whole text, which is
// first copied to an unnamed temporary file and then listed from there:
// either way the memory stays that of a block and the longest line.
int StreamItems(int fd, const char* name, TTextEncoding encoding, TListing listing)
{
    if (encoding == TTextEncoding::Auto) {
        // The encoding depends on the whole text: it is copied to an unnamed
        // file while the rule's reading is settled as the total's is, then
        // listed from there as a stream of that encoding.
        const char* tmp = std::getenv("TMPDIR");
        std::string path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kelvoro-report-XXXXXX";
        const TUniqueFd spool(mkstemp(path.data()));
        if (!spool.Valid())
            return Fail("temporary file", errno);
        unlink(path.c_str());
        TStreamTotal reading(TTextEncoding::Auto);
        std::size_t read = 0;
        for (bool first = true;; first = false) {
            std::string block;
            if (!ReadSomeFrom(fd, block, kReadBlock))
                return Fail(name, errno);
            if (block.empty())
                break;
            const TTextEncoding detected = first ? DetectEncoding(block.substr(0, 2)) : TTextEncoding::Cp932;
            if (detected == TTextEncoding::Utf16Le || detected == TTextEncoding::Utf16Be) {
                // UTF-16 (rare from a pipe) is read whole and taken as a file is.
                if (!ReadAllFrom(fd, block, SIZE_MAX))
                    return Fail(name, errno);
                return TextItems(block, name, encoding, listing);
            }
            const std::size_t zero = block.find('\0');
            if (zero != std::string::npos) {
                WarnCut(name, read + zero);
                block.resize(zero);
            }
            read += block.size();
            reading.Feed(block);
            if (!WriteAllTo(spool.Get(), block))
                return Fail("temporary file", errno);
            if (zero != std::string::npos)
                break;
        }
        reading.Finish();
        if (lseek(spool.Get(), 0, SEEK_SET) != 0)
            return Fail("temporary file", errno);
        return StreamItems(spool.Get(), name, reading.Chosen(), listing);
    }
    TItemsOut out(encoding, name, listing);
    std::string carry, block;
    std::size_t read = 0;
    for (bool first = true;; first = false) {
        block.clear();
        if (!ReadSomeFrom(fd, block, kReadBlock))
            return Fail(name, errno);
        if (block.empty())
            break;
        const std::size_t zero = block.find('\0');
        if (zero != std::string::npos) {
            WarnCut(name, read + zero);
            block.resize(zero);
        }
        read += block.size();
        if (first && encoding == TTextEncoding::Utf8 && block.starts_with("\xEF\xBB\xBF"))
            block.erase(0, 3);
        carry += block;
        const std::string_view rest = ForEachLine(carry, false, [&](std::string_view line) { out.Line(line); });
        carry.erase(0, carry.size() - rest.size());
        if (zero != std::string::npos)
            break;
    }
    ForEachLine(carry, true, [&](std::string_view line) { out.Line(line); });
    return out.Finish();
}

int Usage(const char* message)
{
    std::fprintf(stderr, "kelvoro-report: %s\nTry 'kelvoro-report --help'.\n", message);
    return 2;
}

struct TOptions {
    TTextEncoding encoding = TTextEncoding::Auto;
    bool totalOnly = false;
    TListing listing = TListing::None;
    const char* path = nullptr;  // standard input when none or "-"
};

// The options of the command line; an exit status when it asked for no report
// (--help, --version) or could not be read.
std::optional<int> ReadOptions(int argc, char** argv, TOptions& options)
{
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
            if (options.path != nullptr)
                return Usage("only one FILE may be named");
            options.path = argv[i];
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "--version") {
            std::printf("kelvoro-report %s\n", kVersion);
            return 0;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--total") {
            options.totalOnly = true;
        } else if (arg == "--items" || arg == "--amounts" || arg == "--meant") {
            if (options.listing != TListing::None)
                return Usage("only one of --items, --amounts and --meant may be given");
            options.listing = arg == "--items"     ? TListing::Items
                              : arg == "--amounts" ? TListing::Amounts
                                                   : TListing::Meant;
        } else if (arg == "--encoding" || arg.starts_with("--encoding=")) {
            std::string value;
            if (arg == "--encoding") {
                if (++i >= argc)
                    return Usage("--encoding needs a value: auto, cp932 or utf-8");
                value = argv[i];
            } else {
                value = arg.substr(std::strlen("--encoding="));
            }
            if (value == "auto")
                options.encoding = TTextEncoding::Auto;
            else if (value == "cp932" || value == "shift-jis" || value == "sjis")
                options.encoding = TTextEncoding::Cp932;
            else if (value == "utf-8" || value == "utf8")
                options.encoding = TTextEncoding::Utf8;
            else
                return Usage(("unknown encoding '" + value + "'").c_str());
        } else {
            return Usage(("unknown option '" + arg + "'").c_str());
        }
    }
    if (options.totalOnly && options.listing != TListing::None)
        return Usage("--total cannot be given with --items, --amounts or --meant");
    return std::nullopt;
}

// The report of what the options name: a regular file mapped rather than
// copied, anything else (a pipe, a terminal) read as a stream.
int Report(const TOptions& options)
{
    const bool fromStdin = options.path == nullptr || std::strcmp(options.path, "-") == 0;
    const char* name = fromStdin ? "standard input" : options.path;
    const int fd = fromStdin ? STDIN_FILENO : open(options.path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0)
        return Fail(name, errno);
    if (S_ISDIR(st.st_mode))
        return Fail(name, EISDIR);
    if (!S_ISREG(st.st_mode))
        return options.listing != TListing::None ? StreamItems(fd, name, options.encoding, options.listing)
                                                 : StreamReport(fd, name, options.encoding, options.totalOnly);
    std::string bytes;
    std::string_view text;
    void* mapped =
        st.st_size > 0 ? mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    if (mapped != MAP_FAILED)
        text = std::string_view(static_cast<const char*>(mapped), static_cast<size_t>(st.st_size));
    else if (ReadAllFrom(fd, bytes, SIZE_MAX))
        text = bytes;
    else
        return Fail(name, errno);
    return options.listing != TListing::None ? TextItems(text, name, options.encoding, options.listing)
                                             : TextReport(text, name, options.encoding, options.totalOnly);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    TOptions options;
    if (const std::optional<int> status = ReadOptions(argc, argv, options))
        return *status;
    return Report(options);
}
