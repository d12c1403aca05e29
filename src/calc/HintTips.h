// What the window says of an item in Japanese: why it failed, what its
// hints say, and the quick fixes that spell out what the text meant.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/Hints.h"
#include "calc/LineItems.h"

namespace kelvoro {

// The characters as the user wrote them (UTF-8) that bytes [begin, end) of
// a line stand for, where its code page 932 form lost some (¥ as '?').
using TWrittenOf = std::function<std::string(std::size_t begin, std::size_t end)>;

// What the window says of item `k` of the line beside its report line, in
// UTF-8: why it failed, when it did, and one sentence per hint. The text it
// quotes is `written`'s, where given.
std::string ItemNotes(std::string_view line, const std::vector<TLineItem>& items, std::size_t k,
                      const TWrittenOf& written = {});

// Why an item failed, in Japanese (UTF-8): "閉じ括弧がありません。".
std::string FailureReason(std::string_view item, TEvalError error);

// The quick fix of a hint, where the text can say what it meant: the
// characters of the line [begin, end) (code page 932 bytes) become
// `replacement`. For Comma, Times and Sign only.
struct TTextFix {
    std::size_t begin = 0, end = 0;
    std::string replacement;
};
std::vector<TTextFix> HintFixes(std::string_view line, const std::vector<TLineItem>& items, std::size_t k,
                                THintKind kind);

}  // namespace kelvoro
