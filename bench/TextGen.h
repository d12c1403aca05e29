// Realistic mixed input for benchmarks: Japanese notes with prices, full-width
// numbers, numbers with commas, dates, expressions and negative numbers.
#pragma once

#include <cstddef>
#include <string>

namespace kelvoro::bench {

// About `bytes` bytes of code page 932 text in CR LF lines, the same for the same seed.
std::string GenerateText(std::size_t bytes, unsigned seed = 1);
// Exactly `lines` lines of the same kind of text.
std::string GenerateLines(std::size_t lines, unsigned seed = 1);

}  // namespace kelvoro::bench
