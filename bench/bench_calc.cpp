// Throughput of the whole calculation on generated text of three sizes.
#include <benchmark/benchmark.h>

#include "TextGen.h"
#include "calc/Amounts.h"
#include "calc/ItemList.h"
#include "calc/LineReport.h"
#include "calc/iCalc.h"
#include "calc/jstrm.h"

using namespace kelvoro;

namespace {

void BM_CalcSheet(benchmark::State& state)
{
    const TTextBlock source(bench::GenerateText(static_cast<size_t>(state.range(0))));
    const TFormatSettings settings;
    TTextBlock report;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalcSheet(source, report, settings));
    }
    // Items are the report's lines less the six of the frame.
    size_t lines = 0;
    for (char c : report.Text())
        lines += c == '\n';
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.counters["items/s"] =
        benchmark::Counter(static_cast<double>(lines - 6), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CalcSheet)->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// The line report taking a whole text at once, as a loaded file
// reaches it: its lines read in batches from the text, computed and added up.
void BM_LineReportLoad(benchmark::State& state)
{
    std::string text = bench::GenerateText(static_cast<size_t>(state.range(0)));
    // The reader's form: a line feed between lines.
    std::string lf;
    lf.reserve(text.size());
    for (char c : text)
        if (c != '\r')
            lf += c;
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < lf.size(); ++i)
        if (lf[i] == '\n')
            starts.push_back(i + 1);
    const auto read = [&](std::size_t first, std::size_t count) {
        const std::size_t begin = starts[first];
        const std::size_t end = first + count < starts.size() ? starts[first + count] - 1 : lf.size();
        return lf.substr(begin, end - begin);
    };
    for (auto _ : state) {
        TLineReport report(read, TFormatSettings());
        report.ReplaceLines(0, 1, starts.size());
        report.Finish(0);
        benchmark::DoNotOptimize(report.Total());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_LineReportLoad)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// The amount reading of the whole text, as `kelvoro-report --meant` reads it.
void BM_ReadAmounts(benchmark::State& state)
{
    const std::string text = bench::GenerateText(static_cast<size_t>(state.range(0)));
    std::size_t numbers = 0;
    for (auto _ : state) {
        const TAmountReading reading = ReadAmounts(text);
        numbers = reading.numbers.size();
        benchmark::DoNotOptimize(reading.totals.total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.counters["numbers/s"] =
        benchmark::Counter(static_cast<double>(numbers), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadAmounts)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// The amount reading of one line of prices (品 100円 101円 ...): its time per
// byte must stay the same as the line grows.
void BM_ReadAmountsLongLine(benchmark::State& state)
{
    std::string line = "\x95\x69 ";  // 品, code page 932
    for (int i = 0; line.size() < static_cast<std::size_t>(state.range(0)); ++i)
        line += std::to_string(100 + i % 900) + "\x89\x7e ";  // 円
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAmounts(line).totals.total);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_ReadAmountsLongLine)->Arg(64 << 10)->Arg(256 << 10)->Unit(benchmark::kMillisecond);

// One line of products, the line's arithmetic weighed along it (1,000円×1,000円×...
// and 12×12×...): its time per byte must stay the same as the line grows,
// four times as long taking four times as long.
void BM_ReadAmountsLongProducts(benchmark::State& state)
{
    const std::string factor = state.range(1) == 0 ? "1,000\x89\x7e\x81\x7e" : "12\x81\x7e";  // 円×, ×
    std::string line;
    while (line.size() < static_cast<std::size_t>(state.range(0)))
        line += factor;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAmounts(line).totals.total);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_ReadAmountsLongProducts)
    ->Args({256 << 10, 0})
    ->Args({1 << 20, 0})
    ->Args({256 << 10, 1})
    ->Args({1 << 20, 1})
    ->Unit(benchmark::kMillisecond);

void BM_NormalizeWidth(benchmark::State& state)
{
    const std::string text = bench::GenerateText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(NormalizeWidth(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_NormalizeWidth)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ItemValueText(benchmark::State& state)
{
    const Number values[] = {120, 3.5L, -50, 2.0L / 3, 1234567.89L, 0.001L, 1e17L};
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (Number v : values)
            AppendItemValue(out, v, ".");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 7);
}
BENCHMARK(BM_ItemValueText);

// `kelvoro-report --items` on one long line of signs cut off by ¥ (a sign
// hint each): its time per byte must stay the same from 100 KB to 1 MB.
void BM_ItemsLongLine(benchmark::State& state)
{
    std::string line;
    while (line.size() < static_cast<std::size_t>(state.range(0)))
        line += "-\\110 ";           // code page 932: ¥ is the byte of a backslash
    const TFormatSettings settings;  // the decimal point
    std::string out;
    for (auto _ : state) {
        out.clear();
        TItemList(settings).AddLine(line, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_ItemsLongLine)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
