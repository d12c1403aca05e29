/*
 * Evaluates one arithmetic text by recursive descent with one token of lookahead. Characters feed
 * tokens, sums call terms, terms call factors, and a factor calls back into a sum inside
 * parentheses, so * and / bind tighter than + and -. No error is thrown while parsing: the first
 * one is stored in the parser, and callers test for it before they go on. The throwing entry point
 * wraps the non-throwing one and turns its code into an exception.
 */
#include "ExpParser.h"

#include <cmath>

namespace kelvoro {

namespace {

enum TTokenKind : std::uint8_t { tkLParen, tkRParen, tkPlus, tkMinus, tkMul, tkDiv, tkNumber, tkEnd };

// The largest value that can take any further digit: 1844674407370955160 * 10 + 9 still fits in 64
// bits, while one higher would wrap with a digit above 5.
constexpr std::uint64_t kAccumulateLimit = (UINT64_MAX - 9) / 10;

// 10^0 .. 10^27 are exact in the extended format, the same values the
// squaring below produces for them.
struct ExactPowers {
    Number p[28];
    constexpr ExactPowers() : p()
    {
        Number x = 1;
        // 10^27 is 5^27 times a power of two, and 5^27 is about 7.45e18, below 2^64, so no stored
        // value is rounded. 5^28 is past 2^64, so a longer table would hold rounded ones.
        for (int i = 0; i < 28; ++i) {
            p[i] = x;
            x *= 10;
        }
    }
};
constexpr ExactPowers kExactPow10;

class TParser {
public:
    explicit TParser(std::string_view text) : FText(text) {}

    TEvalError Run(Number& value)
    {
        NextChar();
        NextToken();
        const Number v = ParseAll();
        if (FError == TEvalError::None)
            value = v;
        return FError;
    }

private:
    std::string_view FText;
    size_t FPos = 0;  // index of the next byte to read
    bool FEnd = false;
    unsigned char FCh = 0;
    TTokenKind FToken = tkEnd;
    Number FNumber = 0;
    int FDepth = 0;
    TEvalError FError = TEvalError::None;

    // Keeps only the first error, so that a later one met while the calls unwind cannot hide the
    // cause. The 0 it returns is no result, just something for the caller to pass on.
    Number Fail(TEvalError e)
    {
        if (FError == TEvalError::None)
            FError = e;
        return 0;
    }
    bool Failed() const { return FError != TEvalError::None; }

    // Checks an arithmetic result for leaving the finite range.
    Number Checked(Number v) { return std::isfinite(v) ? v : Fail(TEvalError::Overflow); }

    // At the end FCh keeps the last character read, so FEnd has to be tested before FCh; otherwise
    // the last digit of a text would be read again and again.
    void NextChar()
    {
        if (FPos >= FText.size()) {
            FEnd = true;
            return;
        }
        FCh = static_cast<unsigned char>(FText[FPos++]);
    }

    static bool IsBlank(unsigned char c) { return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20; }
    static bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

    void SkipBlanks()
    {
        while (!FEnd && IsBlank(FCh))
            NextChar();
    }

    // 10^n by repeated squaring, rounded at every step.
    Number Pow10(std::int64_t n)
    {
        if (n < 28)
            return kExactPow10.p[n];
        // Each set bit of n multiplies in one square: 28 is 4 + 8 + 16, so the result is 10^4 *
        // 10^8 * 10^16. Returning once n runs out skips a last squaring that is not needed and
        // could overflow by itself.
        Number result = 1;
        Number square = 10;
        for (;;) {
            if (n & 1) {
                result = Checked(result * square);
                if (Failed())
                    return 0;
            }
            n >>= 1;
            if (n == 0)
                return result;
            square = Checked(square * square);
            if (Failed())
                return 0;
        }
    }

    // Adds the current digit to the running value. The first 19 digits or so
    // gather in an integer, which is exact as the extended format is below 2^64.
    struct Accumulator {
        std::uint64_t integer = 0;
        Number value = 0;
        bool wide = false;
    };
    // Once the integer cannot take another digit the value moves to floating point for good, and
    // later steps may round. Of twenty nines, the first 19 stay in the integer and the 20th moves
    // it.
    void AddDigit(Accumulator& acc)
    {
        const unsigned d = FCh - '0';
        if (!acc.wide) {
            if (acc.integer <= kAccumulateLimit) {
                acc.integer = acc.integer * 10 + d;
                return;
            }
            acc.value = static_cast<Number>(acc.integer);
            acc.wide = true;
        }
        acc.value = Checked(acc.value * 10);
        acc.value = Checked(acc.value + static_cast<Number>(d));
    }

    // Gathers the digits on both sides of the point as one whole number and divides once: 12.25 is
    // 1225 / 100. FCh must be a digit on entry. A point with nothing after it is accepted, so "5."
    // is 5; a second point stays unread and fails as a symbol in the next token.
    void ScanNumber()
    {
        FToken = tkNumber;
        Accumulator acc;
        acc.integer = FCh - '0';
        NextChar();
        while (!FEnd && IsDigit(FCh) && !Failed()) {
            AddDigit(acc);
            NextChar();
        }
        std::int64_t fraction = 0;
        bool point = false;
        if (!FEnd && FCh == '.' && !Failed()) {
            point = true;
            NextChar();
            while (!FEnd && IsDigit(FCh) && !Failed()) {
                AddDigit(acc);
                NextChar();
                ++fraction;
            }
        }
        if (Failed())
            return;
        Number v = acc.wide ? acc.value : static_cast<Number>(acc.integer);
        if (point && fraction > 0) {
            // The divisor can leave the finite range on its own, so a fraction with enough digits
            // fails as an overflow even when its value is small.
            const Number divisor = Pow10(fraction);
            if (Failed())
                return;
            v = v / divisor;
        }
        FNumber = v;
    }

    void NextToken()
    {
        SkipBlanks();
        if (FEnd) {
            FToken = tkEnd;
            return;
        }
        if (IsDigit(FCh)) {
            // ScanNumber already stands on the character after the number, so this path must not
            // reach the NextChar below, which would swallow an operator.
            ScanNumber();
            return;
        }
        switch (FCh) {
        case '(': FToken = tkLParen; break;
        case ')': FToken = tkRParen; break;
        case '+': FToken = tkPlus; break;
        case '-': FToken = tkMinus; break;
        case '*': FToken = tkMul; break;
        case '/': FToken = tkDiv; break;
        default: Fail(TEvalError::Symbol); return;
        }
        NextChar();
    }

    // Takes a number or a parenthesised sum and leaves the token after it current. No sign is
    // accepted here: 2*-3 is a syntax error, while 2*(-3) is -6.
    Number ParseFactor()
    {
        if (FToken == tkNumber) {
            const Number v = FNumber;
            NextToken();
            return v;
        }
        if (FToken != tkLParen)
            return Fail(TEvalError::Syntax);
        if (++FDepth > kMaxNesting)
            return Fail(TEvalError::Syntax);
        NextToken();
        if (Failed())
            return 0;
        const Number v = ParseSum();
        if (Failed())
            return 0;
        if (FToken != tkRParen)
            return Fail(TEvalError::Syntax);
        // Given back when the parenthesis closes, so FDepth measures nesting and not how many
        // there are: (1)+(2) reaches only 1.
        --FDepth;
        NextToken();
        return v;
    }

    Number ParseTerm()
    {
        Number v = ParseFactor();
        while (!Failed() && (FToken == tkMul || FToken == tkDiv)) {
            const TTokenKind op = FToken;
            NextToken();
            if (Failed())
                return 0;
            const Number right = ParseFactor();
            if (Failed())
                return 0;
            if (op == tkMul) {
                v = Checked(v * right);
            } else if (right == 0) {
                // Zero divisors are caught before dividing so that 0/0 and 1/0 get their own
                // errors; Checked would call both an overflow.
                return Fail(v == 0 ? TEvalError::InvalidOp : TEvalError::ZeroDivide);
            } else {
                v = Checked(v / right);
            }
        }
        return v;
    }

    Number ParseSum()
    {
        Number v;
        // The sign covers the whole first term and nothing after it: -2*3+10 is -6 + 10 = 4.
        if (FToken == tkPlus || FToken == tkMinus) {
            const bool negate = FToken == tkMinus;
            NextToken();
            if (Failed())
                return 0;
            v = ParseTerm();
            if (negate)
                v = -v;
        } else {
            v = ParseTerm();
        }
        while (!Failed() && (FToken == tkPlus || FToken == tkMinus)) {
            const TTokenKind op = FToken;
            NextToken();
            if (Failed())
                return 0;
            const Number right = ParseTerm();
            if (Failed())
                return 0;
            v = Checked(op == tkPlus ? v + right : v - right);
        }
        return v;
    }

    Number ParseAll()
    {
        if (Failed())
            return 0;
        const Number v = ParseSum();
        if (Failed())
            return 0;
        // A complete sum with something left over, as in "1 2" or "1)", is an error, not a partial
        // value.
        if (FToken != tkEnd)
            return Fail(TEvalError::Syntax);
        return v;
    }
};

}  // namespace

TEvalError TryEvaluateExpression(std::string_view text, Number& value) noexcept
{
    // Plain digit runs of up to 19 digits are most items; their value is the
    // integer they spell, which the extended format holds exactly.
    if (!text.empty() && text.size() <= 19) {
        // Nineteen digits reach at most 9999999999999999999, under 2^64, so this cannot wrap. Any
        // other character, even a blank, sends the whole text to the parser.
        std::uint64_t integer = 0;
        size_t i = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            integer = integer * 10 + static_cast<unsigned>(text[i] - '0');
        if (i == text.size()) {
            value = static_cast<Number>(integer);
            return TEvalError::None;
        }
    }
    TParser parser(text);
    return parser.Run(value);
}

void RaiseEvalError(TEvalError error)
{
    switch (error) {
    case TEvalError::Symbol: throw ESymbolError();
    case TEvalError::Syntax: throw ESyntaxError();
    case TEvalError::ZeroDivide: throw EZeroDivide();
    case TEvalError::InvalidOp: throw EInvalidOp();
    case TEvalError::Overflow: throw EOverflow();
    case TEvalError::None: break;
    }
    // Reached for None, so that the function still does not return, as [[noreturn]] promises.
    throw Exception("no error");
}

std::string EvalErrorMessage(TEvalError error)
{
    // The exceptions are built only for their messages and not thrown, so the wording has one
    // source.
    switch (error) {
    case TEvalError::Symbol: return ESymbolError().Message();
    case TEvalError::Syntax: return ESyntaxError().Message();
    case TEvalError::ZeroDivide: return EZeroDivide().Message();
    case TEvalError::InvalidOp: return EInvalidOp().Message();
    case TEvalError::Overflow: return EOverflow().Message();
    case TEvalError::None: break;
    }
    return {};
}

Number EvaluateExpression(std::string_view text)
{
    Number value = 0;
    const TEvalError error = TryEvaluateExpression(text, value);
    if (error != TEvalError::None)
        RaiseEvalError(error);
    return value;
}

}  // namespace kelvoro
