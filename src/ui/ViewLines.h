// What a view of lines shows, apart from any widget: the lines, each asked
// for when it is needed, and what a change of them changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvoro {

// The lines a view shows, each asked for when it is needed.
class TViewLines {
public:
    virtual ~TViewLines() = default;
    virtual std::size_t Count() const = 0;  // at least one
    // A line in code page 932, without its break.
    virtual std::string Bytes(std::size_t index) const = 0;
    // A line with the most bytes, which sets the breadth of the scroll range.
    virtual std::size_t Widest() const = 0;
};

// Which lines a new SetLines changed: `removed` old lines from `first` on
// became `added` new ones (by default every line from `first` on changed),
// and the lines in `also` (numbered as they are now) changed in place; the
// rest are as they were.
struct TLinesChange {
    static constexpr std::size_t kToTheEnd = SIZE_MAX;
    std::size_t first = 0;
    std::size_t removed = kToTheEnd;
    std::size_t added = kToTheEnd;
    std::vector<std::size_t> also;
};

}  // namespace kelvoro
