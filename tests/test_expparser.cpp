/*
 * Tests the evaluation of a single arithmetic expression: its exact value, or the class and
 * message of the exception it fails with. Expected values are long double constants, many of them
 * chosen at the edges of the extended format, where a change in the order of rounding or scaling
 * would show. ExpectFailure carries most of the failure tests. The last tests tie the non-throwing
 * form and the message lookup to the same set of errors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TestSupport.h"
#include "calc/ExpParser.h"

using namespace kelvoro;

namespace {

struct ValueCase {
    const char* name;
    std::string text;
    Number expected;
};

// Test names say which case it is; gtest need not dump the bytes.
using testing_support::PrintTo;

class EvaluatesTo : public ::testing::TestWithParam<ValueCase> {};

TEST_P(EvaluatesTo, ExactValue)
{
    const auto& c = GetParam();
    const Number v = EvaluateExpression(c.text);
    EXPECT_EQ(v, c.expected) << c.text;
    // Zero and negative zero compare equal, so the sign needs its own check: "-0" must keep its
    // sign and "3-2-1" must not gain one.
    EXPECT_EQ(std::signbit(v), std::signbit(c.expected)) << c.text;
}

// Grouping shows in the values: 8/2/2 would be 8 and 3-2-1 would be 2 if grouped from the right.
// The nineteen nines lie below 2^64 and fit the 64-bit significand, while 2^64 + 1 does not and
// rounds to 2^64. The last case divides by 10^4932, which is still finite; one more zero
// overflows, as ArithmeticFaults checks.
INSTANTIATE_TEST_SUITE_P(
    Expressions, EvaluatesTo,
    ::testing::Values(ValueCase{"BlanksAround", "  7 ", 7}, ValueCase{"AllFourBlanks", "1\t+\r\n2", 3},
                      ValueCase{"LeadingZeros", "007", 7}, ValueCase{"TrailingFractionZero", "0.50", 0.5L},
                      ValueCase{"PointWithoutFraction", "5.", 5}, ValueCase{"SumThenPoint", "1+2.", 3},
                      ValueCase{"NestedSign", "-(-1)", 1}, ValueCase{"PlusInParens", "(+1)", 1},
                      ValueCase{"LeadingPlus", "+5", 5}, ValueCase{"NegativeZero", "-0", -0.0L},
                      ValueCase{"DivisionGroupsLeft", "8/2/2", 2}, ValueCase{"SubtractionGroupsLeft", "3-2-1", 0},
                      ValueCase{"MulThenDiv", "2*3/4", 1.5L}, ValueCase{"Precedence", "2+3*4", 14},
                      ValueCase{"SignBindsFirstTerm", "-1+2", 1}, ValueCase{"SignedProduct", "-2*3", -6},
                      ValueCase{"Example", "12.5*(3-1)/4", 6.25L},
                      // Extended precision: the decimal values round so that these agree exactly.
                      ValueCase{"TenthsAddUp", "0.1+0.2", 0.3L}, ValueCase{"TenthsCancel", "0.1+0.2-0.3", 0},
                      ValueCase{"NineteenDigitsExact", "9999999999999999999", 9999999999999999999.0L},
                      ValueCase{"TwentyDigitsRounded", "18446744073709551617", 18446744073709551616.0L},
                      ValueCase{"PointZerosGiveZero", "0." + std::string(4932, '0'), 0}),
    testing_support::TCaseName());

TEST(EvaluateExpression, DigitsAccumulateAndScaleOnce)
{
    // 1.50 is 150 / 100, each step rounded; 0.3 is 3 / 10.
    EXPECT_EQ(EvaluateExpression("1.50"), 150.0L / 100.0L);
    EXPECT_EQ(EvaluateExpression("0.3"), 3.0L / 10.0L);
    // Thirty fraction digits divide by 10^30 = 10^14 x 10^16: both factors are
    // exact in 64 bits, so the product rounds once, to the literal's value.
    EXPECT_EQ(EvaluateExpression("0." + std::string(29, '0') + "7"), 7.0L / 1e30L);
}

TEST(EvaluateExpression, LongDigitStringsStayFinite)
{
    const Number top = EvaluateExpression("1" + std::string(4932, '0'));
    EXPECT_TRUE(std::isfinite(top));
    // The largest extended value is about 1.19e4932, so this literal barely fits. The bound is
    // loose because rounding may build up over thousands of digits.
    EXPECT_GT(top, 0.99e4932L);

    // About 1e400, far beyond a double's limit of roughly 1.8e308, so narrowing to double anywhere
    // on the way would give infinity.
    const Number v = EvaluateExpression(std::string(400, '9'));
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(v, 9e399L);
    EXPECT_LT(v, 1.0001e400L);
}

TEST(EvaluateExpression, SubnormalNearTheBottom)
{
    // The literal is 1e-4932, below the smallest normal extended value of about 3.4e-4932. It has
    // 4932 fraction digits, the most whose power of ten is still finite.
    const Number v = EvaluateExpression("0." + std::string(4931, '0') + "1");
    EXPECT_GT(v, 0);
    EXPECT_EQ(std::fpclassify(v), FP_SUBNORMAL);
}

// The handler for E must come first, since the general one below would otherwise take the expected
// exception too. A class derived from E also lands there, which leaves the message to tell them
// apart.
template <typename E>
void ExpectFailure(const std::string& text, const char* message)
{
    try {
        EvaluateExpression(text);
        ADD_FAILURE() << "no exception for '" << text << "'";
    } catch (const E& e) {
        EXPECT_EQ(e.Message(), message) << text;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong exception for '" << text << "': " << e.what();
    }
}

TEST(EvaluateExpression, SyntaxErrors)
{
    // These are made of valid tokens in places the grammar refuses. A sign may only open an
    // expression or follow "(", so "2*-3" fails where "-(-1)" works, and "2(3)" is not a product.
    // In ")x" the bracket is refused before the "x" is read.
    for (const char* text : {"",   "   ", "1 2", "--1", "2*-3", "1+-2", "-+5", "+-5",  "+",    "-",
                             "1+", "*1",  "()",  "(",   ")",    "(1",   "1)",  "2(3)", "(1)2", ")x"})
        ExpectFailure<ESyntaxError>(text, "SyntaxError");
}

TEST(EvaluateExpression, SymbolErrors)
{
    // A number has to begin with a digit, so ".5" fails although "5." is accepted, and there is no
    // exponent form. Vertical tab and form feed are not among the four blanks.
    for (const char* text : {".5", "1.5.2", "1..2", "1,5", "1e3", "(x", "1+2x", "\x0B", "\f1"})
        ExpectFailure<ESymbolError>(text, "Symbol Error");
    // The explicit length keeps the zero byte in the text, where it is refused like other foreign
    // characters and does not end the expression.
    ExpectFailure<ESymbolError>(std::string("1\0", 2), "Symbol Error");
    ExpectFailure<ESymbolError>("1+\x82\x50", "Symbol Error");  // a two-byte character
}

TEST(EvaluateExpression, ArithmeticFaults)
{
    ExpectFailure<EZeroDivide>("1/0", "Floating point division by zero");
    ExpectFailure<EZeroDivide>("1/(1-1)", "Floating point division by zero");
    ExpectFailure<EZeroDivide>("-1/0", "Floating point division by zero");
    ExpectFailure<EInvalidOp>("0/0", "Invalid floating point operation");
    ExpectFailure<EInvalidOp>("-0/0", "Invalid floating point operation");
    ExpectFailure<EOverflow>("2" + std::string(4932, '0'), "Floating point overflow");
    // The value would be zero, but its scale of 10^4933 is out of range, and that is what is
    // reported.
    ExpectFailure<EOverflow>("0." + std::string(4933, '0'), "Floating point overflow");
    // 1e4932 is finite, so the overflows below come from the operation: doubling gives 2e4932, and
    // dividing by 0.1 gives 1e4933.
    const std::string big = "1" + std::string(4932, '0');
    ExpectFailure<EOverflow>(big + "+" + big, "Floating point overflow");
    ExpectFailure<EOverflow>(big + "*10", "Floating point overflow");
    ExpectFailure<EOverflow>(big + "/0.1", "Floating point overflow");
    ExpectFailure<EOverflow>("-" + big + "-" + big, "Floating point overflow");
    // The arithmetic faults share their bases; the parser's own do not.
    EXPECT_THROW(EvaluateExpression("1/0"), EMathError);
    EXPECT_THROW(EvaluateExpression("0/0"), EExternal);
    EXPECT_THROW(EvaluateExpression(big + "0"), EMathError);
    EXPECT_THROW(EvaluateExpression("x"), Exception);
}

// Which error is reported depends on how far the scan got. "1 2x" stops at the 2, whereas "1+2x"
// in SymbolErrors accepts the 2 and goes on to the "x".
TEST(EvaluateExpression, FailuresSurfaceInScanOrder)
{
    // The overflowing number is scanned before the rules reach the bad ")".
    ExpectFailure<EOverflow>("1+" + std::string(5000, '9') + ")", "Floating point overflow");
    // A rejected token stops the parse before the bytes after it are read.
    ExpectFailure<ESyntaxError>("1 2x", "SyntaxError");
}

TEST(EvaluateExpression, NestingIsBoundedNotFatal)
{
    const int depth = 1000;
    EXPECT_EQ(EvaluateExpression(std::string(depth, '(') + "2" + std::string(depth, ')')), 2);
    // The limit is inclusive: exactly kMaxNesting levels evaluate, and one more is a syntax error.
    EXPECT_EQ(EvaluateExpression(std::string(kMaxNesting, '(') + "1" + std::string(kMaxNesting, ')')), 1);
    ExpectFailure<ESyntaxError>(std::string(kMaxNesting + 1, '(') + "1" + std::string(kMaxNesting + 1, ')'),
                                "SyntaxError");
    // Unclosed brackets are a syntax error at any depth; the point of a million is that the parser
    // gives up with an exception before recursion can exhaust the stack.
    ExpectFailure<ESyntaxError>(std::string(1000000, '('), "SyntaxError");
}

TEST(EvaluateExpression, TryFormReportsTheSameOutcome)
{
    // 42 is not the result of any expression here, so a write by the failed division would show.
    Number v = 42;
    EXPECT_EQ(TryEvaluateExpression("1/0", v), TEvalError::ZeroDivide);
    EXPECT_EQ(v, 42) << "a failed evaluation leaves the value alone";
    EXPECT_EQ(TryEvaluateExpression("0/0", v), TEvalError::InvalidOp);
    EXPECT_EQ(TryEvaluateExpression("a", v), TEvalError::Symbol);
    EXPECT_EQ(TryEvaluateExpression("1+", v), TEvalError::Syntax);
    EXPECT_EQ(TryEvaluateExpression("6/4", v), TEvalError::None);
    EXPECT_EQ(v, 1.5L);
}

}  // namespace

// The message a tip shows for an error class is the one its exception carries.
TEST(EvaluateExpression, EachErrorsMessageIsItsExceptions)
{
    for (const TEvalError error : {TEvalError::Symbol, TEvalError::Syntax, TEvalError::ZeroDivide,
                                   TEvalError::InvalidOp, TEvalError::Overflow}) {
        try {
            RaiseEvalError(error);
        } catch (const Exception& e) {
            // The handler takes the common base class, so one loop covers the parser's errors and
            // the arithmetic ones.
            EXPECT_EQ(EvalErrorMessage(error), e.Message());
            EXPECT_FALSE(e.Message().empty());
        }
    }
    EXPECT_EQ(EvalErrorMessage(TEvalError::None), "");
}
