// Evaluates one arithmetic item: unsigned decimals, + - * /, parentheses and
// one optional sign at the start of a sum, in extended precision.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/SysUtils.h"

namespace kelvoro {

class ESymbolError : public Exception {
public:
    ESymbolError() : Exception("Symbol Error") {}
};

class ESyntaxError : public Exception {
public:
    ESyntaxError() : Exception("SyntaxError") {}
};

// Why an evaluation failed; each maps to one of the five exception classes.
enum class TEvalError : std::uint8_t { None, Symbol, Syntax, ZeroDivide, InvalidOp, Overflow };

// Each "(" costs one level of recursion; deeper nesting fails as a syntax error
// instead of exhausting the stack. Fits an 8 MiB stack with a wide margin,
// also in sanitizer builds.
constexpr int kMaxNesting = 10000;

// Returns the finite value of the text or throws ESymbolError, ESyntaxError,
// EZeroDivide, EInvalidOp or EOverflow.
Number EvaluateExpression(std::string_view text);

// The same evaluation without exceptions, for callers that only need to know
// whether it failed: `value` is set only when the result is TEvalError::None.
TEvalError TryEvaluateExpression(std::string_view text, Number& value) noexcept;

// Throws the exception that stands for `error` (which must not be None).
[[noreturn]] void RaiseEvalError(TEvalError error);
// The message of the exception RaiseEvalError throws; empty for None.
std::string EvalErrorMessage(TEvalError error);

}  // namespace kelvoro
