// The amount reading's stages and the data they pass on (see Amounts.h): a
// line is decoded, cut into tokens (AmountTokens), each token decided by the
// line's rules (AmountLineRules) and the line's own arithmetic
// (AmountRelations), or by its table's columns (AmountTables); the lines of a
// list are kept until the list ends, and then settled together
// (AmountSettle). Only these files include it.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/AmountWords.h"
#include "calc/Amounts.h"
#include "calc/Hints.h"
#include "calc/LineItems.h"

namespace kelvoro {

// ---- Tokens ----------------------------------------------------------------

// A field of a table row: characters [from, to).
struct TField {
    std::size_t from, to;
};

enum class TColumn : std::uint8_t { None, Sum, PaidIn, Balance, Count, UnitPrice, Date, Other, Working };

// What the words before a number say its role is, settled with the list.
enum class TLabel : std::uint8_t { None, Discount, Inside, Stated, Summary, Balance, Tax };

struct TToken {
    std::size_t cb = 0, ce = 0;  // characters, with sign and marks
    std::size_t db = 0, de = 0;  // characters of the digits
    TDecimal value;              // signed
    bool parsed = false;         // a value was read
    bool yen = false, negative = false;
    bool plus = false;  // written with +: money in, beside the money out
    THints hints = 0;
    TReading reading = TReading::Amount;
    TAmountRule rule = TAmountRule::Amount;
    bool decided = false;  // a reading other than an amount's is settled
    TDecimal amount;
    TDecimal factor;  // a product's other factor
    int field = -1;
    TColumn column = TColumn::None;
    TLabel label = TLabel::None;
    TAmountRule labelRule = TAmountRule::Amount;  // what gave the label
    bool deduction = false;
    bool fraction = false;
    bool about = false;                                                         // an estimate: だいたい, くらい
    bool dottedDate = false;                                                    // 25.12.03
    enum class THand : std::uint8_t { None, Count, Leave } hand = THand::None;  // the user's correction
    std::size_t begin = 0, end = 0, at = 0;  // bytes of the line, and its first character's column
    std::size_t text = 0;                    // where its bytes are in the list's text

    void Decide(TReading r, TAmountRule why)
    {
        reading = r;
        rule = why;
        decided = true;
    }
    void Label(TLabel l, TAmountRule why)
    {
        label = l;
        labelRule = why;
    }
    // Still open to what the line's arithmetic makes of it.
    bool Open() const { return parsed && (!decided || reading == TReading::Count || reading == TReading::UnitPrice); }
};

// A line with numbers, kept until its list is settled.
// Which side of an account a line is on: money in (売上, 収入) or out (経費, 支出).
enum class TPart : std::uint8_t { None, In, Out };

struct TLine {
    std::size_t number = 0;
    std::vector<TToken> tokens;
    bool labelled = false;   // words beside its numbers
    bool leads = false;      // its first number opens it
    bool opensPart = false;  // a heading or a table's header stands above it: what a total closed is behind it
    int header = -1;         // a table row's header, among the list's
    // Its first mark: ○ done or bought, × not; where a list has both, the × lines are left out.
    enum class TTick : std::uint8_t { None, Done, Not } tick = TTick::None;
    TPart part = TPart::None;  // the part of an account it stands in, by a heading or its own label
};

// The numbers of the ranges of a line (its fields, or the whole line), with
// the hints' rules applied to their shapes. Its buffers are kept from line to line.
class TTokenizer {
public:
    void Read(const TChars& c, const std::vector<TField>& ranges, bool fields, TLine& out);

private:
    struct TShapeAt {
        std::size_t begin, end, from, to;
        int field;
        std::size_t text, length;  // in shapeTexts
    };
    void FindShapes(const TChars& c, const std::vector<TField>& ranges, bool fields);
    std::vector<TShapeAt> found;
    std::string shapeTexts;
    std::vector<TNumberShape> shapes;
    std::vector<THints> hints;
};

// ---- Line rules (AmountLineRules.cpp) and arithmetic (AmountRelations.cpp) ---

// What the line's rules need of the lines above.
struct TLineContext {
    bool counting = false;    // inside a section of counts
    bool deductions = false;  // inside a pay slip's 控除
    bool income = false;      // inside an account's 収入
    bool aside = false;       // under a heading of a remainder or a reference
    bool title = false;       // the list's first line with text
};
// Decides the numbers of a line by their shapes and the words around them,
// and labels the money for the list to settle.
void ClassifyLine(const TChars& c, const TLineContext& context, std::vector<std::uint8_t>& depth, TLine& out);
// N×M and the results the line shows.
void Products(const TChars& c, TLine& out);
// What an arrow leads to is the amount; what stands before it, its working.
void ArrowResults(const TChars& c, TLine& out);
// The arithmetic a line writes out with × ÷ + − % and =: a chain whose
// result the line shows is working; a chain of three factors or a rate
// without its result is the product.
void Equations(const TChars& c, TLine& out);

// ---- Carry and lists -------------------------------------------------------

// What a reading carries from line to line.
struct TAmountCarry {
    // A table being read: its columns and how its rows are cut.
    struct TTable {
        bool active = false;
        char sep = 0;  // ',' '\t' or ' ' for blanks
        std::vector<TColumn> columns;
        std::vector<std::size_t> starts, ends;  // each column's screen columns in the header
        bool rows = false;                      // a row was read under the header
        std::string header;                     // its header line, which a column pick names
        bool operator==(const TTable&) const = default;
    } table;
    bool deductions = false;   // inside a pay slip's 控除 section
    bool income = false;       // inside an account's 収入 section
    bool counting = false;     // inside a section of counts (a pay slip's 勤怠)
    bool aside = false;        // under a heading of a remainder or a reference (■残額)
    TPart part = TPart::None;  // the side of an account the last heading named
    // A stated total closes the list above it: what follows settles it
    // (お預り, 一人あたり, who pays whom), until two blank lines.
    bool closed = false;
    bool partAhead = false;  // a line of words or a header was read: the next line with numbers opens a part
    std::size_t blankRun = 0;
    bool titled = false;    // the list's first line with text was read
    bool totalRow = false;  // the row that closes a table: all its numbers are totals

    std::optional<TDecimal> lastStated;
    bool operator==(const TAmountCarry&) const = default;
};

// A list's lines, kept until it ends, and what it says of itself.
struct TList {
    std::vector<TLine> lines;
    std::size_t used = 0;  // lines in use; the rest keep their buffers
    std::size_t lineCount = 0, bytes = 0;
    std::string text;                    // the texts of its numbers
    std::vector<std::string> headers;    // the headers of its table rows
    bool onTop = false, inside = false;  // it says its prices are without tax, or with it
    TPart asked = TPart::None;           // a question asks for one side: 今日の経費いくら？
    // Headings of options (【Aプラン】) and lines that say which was taken
    // (Bプランで申し込み), each at the index of the first line kept after it.
    struct TOption {
        std::size_t line;
        TCode mark;
        TWord name;
    };
    std::vector<TOption> options;
    struct TChoice {
        std::size_t line;
        TWord text;
    };
    std::vector<TChoice> choices;
    std::vector<TWord> namedOut;  // what a note leaves out by name: 干物 of 干物は母が払ったので抜く
    void Clear()
    {
        used = lineCount = bytes = 0;
        text.clear();
        headers.clear();
        options.clear();
        choices.clear();
        namedOut.clear();
        onTop = inside = false;
        asked = TPart::None;
    }
};

// The arithmetic of a list's lines together: rows whose last number is
// the others' result, and a running balance beside the amounts.
void ListRelations(TList& list);

// Settles a list's roles: a tax on top, totals, sums, the stated total.
// Numbers go to `onNumber` (when set) and the total to `totals`.
void SettleList(TList& list, TAmountCarry& carry, TAmountTotals& totals, const TAmountReader::TOnNumber& onNumber);

// A table header: its columns, or false when the line is none.
bool ReadHeader(const TChars& c, std::string_view text, const TLineCorrection* fix, TAmountCarry::TTable& table,
                std::vector<std::size_t>& screen);
std::vector<TField> SplitFields(const TChars& c, char sep);
// A row's numbers placed in the table's columns (before the line's rules),
// then decided by their column (after them).
void PlaceRow(const TChars& c, const TAmountCarry::TTable& table, std::vector<std::size_t>& screen,
              std::size_t fieldCount, TLine& line);
void DecideRow(std::optional<TDecimal>& paidIn, TLine& line);

}  // namespace kelvoro
