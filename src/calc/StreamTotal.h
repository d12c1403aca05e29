// The total of a text that arrives in pieces (a pipe), in constant memory:
// bit for bit the total of the whole text, read with the same encoding rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/Codec.h"
#include "rtl/SysUtils.h"

namespace kelvoro {

class TStreamTotal {
public:
    // Auto reads the text as UTF-8 when it starts with a byte-order mark or
    // reads as UTF-8 by TUtf8Weighing's rule, as code page 932 otherwise: so
    // until the end it keeps a total for either reading.
    explicit TStreamTotal(TTextEncoding encoding) : FEncoding(encoding) {}

    // The next bytes; only whole lines are computed, the rest waits.
    void Feed(std::string_view bytes);
    // The total, once every byte has been fed.
    Number Finish();
    // How the text was read (Cp932 or Utf8), once Finish has been called.
    TTextEncoding Chosen() const;
    // Read as UTF-8, how many bytes were not, each read as U+FFFD; once Finish has been called.
    std::uint64_t Replaced() const { return Chosen() == TTextEncoding::Utf8 ? FWeighing.bad : 0; }

private:
    // Items never span a line break, and a break always ends a character, so
    // blocks ending after one add up exactly as the whole text does.
    void Compute(std::string_view block);

    TTextEncoding FEncoding;
    std::string FCarry;  // the bytes after the last line break so far
    bool FFirst = true;
    bool FBom = false;
    TUtf8Weighing FWeighing;
    Number FAsCp932 = 0, FAsUtf8 = 0;
};

// A piece of a text (cut after a line break) as code page 932, read as `encoding` says.
std::string PieceAsCp932(std::string_view piece, TTextEncoding encoding);

}  // namespace kelvoro
