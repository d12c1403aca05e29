#include "StreamTotal.h"

#include "calc/iCalc.h"

namespace kelvoro {

namespace {

// A block is computed once it holds this much; lines longer than that wait whole.
constexpr std::size_t kBlock = std::size_t{1} << 20;

std::string Utf8AsCp932(std::string_view block)
{
    // A byte-order mark is dropped at the start of the text only; elsewhere it
    // is a character without a code page 932 form, a separator like the line
    // break before it, so dropping it there too changes no item.
    return Utf8ToCp932(DecodeText(block, TTextEncoding::Utf8));
}

}  // namespace

void TStreamTotal::Feed(std::string_view bytes)
{
    FCarry.append(bytes);
    if (FCarry.size() < kBlock)
        return;
    const std::size_t lf = FCarry.find_last_of("\r\n");
    if (lf == std::string::npos)
        return;
    Compute(std::string_view(FCarry).substr(0, lf + 1));
    FCarry.erase(0, lf + 1);
}

Number TStreamTotal::Finish()
{
    Compute(FCarry);
    FCarry.clear();
    return Chosen() == TTextEncoding::Utf8 ? FAsUtf8 : FAsCp932;
}

TTextEncoding TStreamTotal::Chosen() const
{
    if (FEncoding != TTextEncoding::Auto)
        return FEncoding;
    return FBom || FWeighing.ReadsAsUtf8() ? TTextEncoding::Utf8 : TTextEncoding::Cp932;
}

std::string PieceAsCp932(std::string_view piece, TTextEncoding encoding)
{
    return encoding == TTextEncoding::Utf8 ? Utf8AsCp932(piece) : std::string(piece);
}

void TStreamTotal::Compute(std::string_view block)
{
    const bool first = FFirst;
    FFirst = false;
    if (FEncoding == TTextEncoding::Cp932) {
        AddItems(block, &FAsCp932, 1);
        return;
    }
    if (FEncoding == TTextEncoding::Utf8) {
        FWeighing.Add(block);  // for the count of bad bytes
        AddItems(Utf8AsCp932(block), &FAsUtf8, 1);
        return;
    }
    if (first)
        FBom = block.substr(0, 3) == "\xEF\xBB\xBF";
    const std::uint64_t seen = FWeighing.bad + FWeighing.multiByte;
    FWeighing.Add(block);
    if (FWeighing.bad + FWeighing.multiByte == seen) {
        // ASCII: both readings see the same items, evaluated once for both totals.
        Number totals[2] = {FAsCp932, FAsUtf8};
        AddItems(block, totals, 2);
        FAsCp932 = totals[0];
        FAsUtf8 = totals[1];
        return;
    }
    if (!FBom)
        AddItems(block, &FAsCp932, 1);
    // Kept even after bad bytes: a few of them in a long text still read as UTF-8.
    AddItems(Utf8AsCp932(block), &FAsUtf8, 1);
}

}  // namespace kelvoro
