// Edit sequences against the whole-text report: the bytes are read as edits
// (a kind, two places and a text from the test alphabet); after each, the
// line report must write the report and the total of a calculation of
// the whole text.
#include <cstdint>
#include <string>

#include "../tests/LineReportModel.h"
#include "FuzzCommon.h"

using namespace kelvoro;

namespace {

class TBytes {
public:
    TBytes(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
    bool Empty() const { return FAt >= FSize; }
    std::size_t Next() { return FAt < FSize ? FData[FAt++] : 0; }
    std::u32string Text()
    {
        std::u32string text(Next() % 48, U' ');
        for (char32_t& c : text)
            c = kReportAlphabet[Next() % kReportAlphabet.size()];
        return text;
    }

private:
    const std::uint8_t* FData;
    std::size_t FSize, FAt = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TBytes in(data, size);
    const TFormatSettings settings;
    TModelText model;
    TLineReport report([&model](std::size_t first, std::size_t count) { return model.LinesCp932(first, count); },
                       settings);
    while (!in.Empty()) {
        const std::size_t kind = in.Next();
        const std::size_t lines = model.Lines().size();
        const std::size_t line0 = in.Next() % lines, col0 = in.Next();
        const std::size_t line1 = line0 + in.Next() % 3, col1 = in.Next();
        const TLineEdit edit =
            kind % 8 == 0 ? model.Load(in.Text()) : model.Replace(line0, col0 % 64, line1, col1 % 64, in.Text());
        report.ReplaceLines(edit.first, edit.removed, edit.added);
        if (kind & 0x80)
            continue;  // the next edit comes before the calculation
        report.Finish(0);
        const std::string difference = LineReportDifference(report, model, static_cast<unsigned>(kind), settings);
        if (!difference.empty())
            std::fprintf(stderr, "%s\n", difference.c_str());
        FUZZ_CHECK(difference.empty(), "report differs from the whole-text report");
        const std::string hints = HintDifference(report, model);
        if (!hints.empty())
            std::fprintf(stderr, "%s\n", hints.c_str());
        FUZZ_CHECK(hints.empty(), "hinted items or their total differ from each line's own");
    }
    return 0;
}
