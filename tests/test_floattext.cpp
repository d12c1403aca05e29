/*
 * Checks how extended-precision numbers turn into decimal text. ExpandDecimal18 is first compared
 * field by field with ExpandDecimal18Slow, on random bit patterns, parsed decimals and exact ties.
 * FormatItemValue, FormatGeneral and FormatFixed then get values at the edges of their rounding
 * and notation rules and must give exact strings. The random inputs come from generators with
 * fixed seeds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "TestSupport.h"
#include "calc/ExpParser.h"
#include "rtl/Decimal18.h"
#include "rtl/FloatText.h"

using namespace kelvoro;

namespace {

// Packs raw x87 fields into a value: the 64-bit mantissa first, then 15 exponent bits with the
// sign above them. Mantissa 1<<63 with exponent 16383 is 1.0.
Number MakeExtended(std::uint64_t mantissa, int biasedExponent, bool negative)
{
    Number v = 0;
    struct {
        std::uint64_t m;
        std::uint16_t se;
    } bits{mantissa, static_cast<std::uint16_t>(biasedExponent | (negative ? 0x8000 : 0))};
    // Only ten bytes belong to the value; the rest of the struct is padding.
    std::memcpy(&v, &bits, 10);
    return v;
}

// A failed ASSERT leaves only this helper, so the caller's loop goes on to its next value.
void ExpectSameExpansion(Number v)
{
    const TDecimal18 fast = ExpandDecimal18(v);
    const TDecimal18 slow = ExpandDecimal18Slow(v);
    ASSERT_EQ(fast.Digits, slow.Digits) << static_cast<double>(v);
    ASSERT_EQ(fast.Exponent, slow.Exponent) << static_cast<double>(v);
    ASSERT_EQ(fast.Negative, slow.Negative) << static_cast<double>(v);
}

TEST(ExpandDecimal18, AgreesWithExactPrintfOverTheWholeRange)
{
    std::mt19937_64 rng(20261216);
    for (int i = 0; i < 200000; ++i) {
        // Extended numbers store their leading 1 bit, so bit 63 must be set for a normal value.
        const std::uint64_t m = rng() | (1ull << 63);
        // Mostly exponents where the fast path works, some anywhere at all.
        const int e = i % 4 == 0 ? static_cast<int>(rng() % 32766) + 1 : 16383 + static_cast<int>(rng() % 200) - 100;
        // The exponent runs from 1 to 32766, which leaves out 0 (subnormals, done below) and 32767
        // (infinity and NaN).
        ExpectSameExpansion(MakeExtended(m, e, rng() & 1));
    }
    for (int i = 0; i < 2000; ++i)  // subnormals
        ExpectSameExpansion(MakeExtended(rng() >> (rng() % 63), 0, false));
}

TEST(ExpandDecimal18, AgreesOnDecimalValuesAndTies)
{
    std::mt19937_64 rng(7);
    for (int i = 0; i < 100000; ++i) {
        const std::string text = std::to_string(rng() % 100000000) + "." + std::to_string(rng() % 1000000);
        ExpectSameExpansion(EvaluateExpression(text));
    }
    // 19-digit integers ending in 5 are exact ties at the 18th digit.
    for (std::uint64_t base : {1000000000000000005ull, 1000000000000000015ull, 9999999999999999995ull,
                               1234567890123456785ull, 1234567890123456775ull}) {
        // Each of these is below 2^64, so the mantissa holds it exactly and the tie is real.
        ExpectSameExpansion(static_cast<Number>(base));
    }
    // Ties go to the even digit: a kept part ending in 0 stays, one ending in 1 goes up to 2.
    EXPECT_EQ(ExpandDecimal18(static_cast<Number>(1000000000000000005ull)).Digits, 100000000000000000ull);
    EXPECT_EQ(ExpandDecimal18(static_cast<Number>(1000000000000000015ull)).Digits, 100000000000000002ull);
    // The carry runs through all eighteen nines. The result 10^19 has 20 digits before the point,
    // which is what Exponent counts.
    const TDecimal18 nines = ExpandDecimal18(static_cast<Number>(9999999999999999995ull));
    EXPECT_EQ(nines.Digits, 100000000000000000ull);
    EXPECT_EQ(nines.Exponent, 20);
}

struct FormatCase {
    const char* name;
    Number value;
    std::string fixed6;   // "%10.6f" item form, padded
    std::string general;  // 15 significant digits
};

// Test names say which case it is; gtest need not dump the bytes.
using testing_support::PrintTo;

class NumberTexts : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NumberTexts, ItemAndTotalForms)
{
    const auto& c = GetParam();
    EXPECT_EQ(FormatItemValue(c.value, "."), c.fixed6);
    EXPECT_EQ(FormatGeneral(c.value, 15, "."), c.general);
}

// Neighbouring cases sit on either side of a limit. The general form turns to an exponent below
// 0.0001 and from 1E15; the item form does so from 1E18, then with up to 18 digits and still
// padded to width 10. A value that rounds to zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Forms, NumberTexts,
    ::testing::Values(FormatCase{"Integer", 153, "153.000000", "153"}, FormatCase{"Zero", 0, "  0.000000", "0"},
                      FormatCase{"NegativeZero", -0.0L, "  0.000000", "0"},
                      FormatCase{"TwoThirds", 2.0L / 3, "  0.666667", "0.666666666666667"},
                      FormatCase{"HalfAwayAfterExpansion", 1.0000005L, "  1.000001", "1.0000005"},
                      FormatCase{"NegativeHalfAway", -1.0000005L, " -1.000001", "-1.0000005"},
                      FormatCase{"TinyNegativeLosesSign", -0.0000001L, "  0.000000", "-1E-7"},
                      FormatCase{"TinyRoundsUp", 0.0000005L, "  0.000001", "5E-7"},
                      FormatCase{"SmallestFixedTotal", 0.0001L, "  0.000100", "0.0001"},
                      FormatCase{"FirstExponentTotal", 0.00005L, "  0.000050", "5E-5"},
                      FormatCase{"FifteenNines", 999999999999999.0L, "999999999999999.000000", "999999999999999"},
                      FormatCase{"TenToTheFifteen", 1e15L, "1000000000000000.000000", "1E15"},
                      FormatCase{"EighteenDigits", 1e17L, "100000000000000000.000000", "1E17"},
                      FormatCase{"NineteenDigitsGoGeneral", 1e18L, "      1E18", "1E18"},
                      FormatCase{"GeneralKeepsEighteenDigits", 1234567890123456789.0L, "1.23456789012345679E18",
                                 "1.23456789012346E18"},
                      FormatCase{"RoundsIntoTheNextPower", 999999999999999999.9L, "      1E18", "1E18"},
                      FormatCase{"NegativeHalf", -2.5L, " -2.500000", "-2.5"},
                      FormatCase{"Huge", 1.5e4000L, "  1.5E4000", "1.5E4000"},
                      FormatCase{"SixteenDigitsRound", 1234567890.123456789L, "1234567890.123457", "1234567890.12346"}),
    testing_support::TCaseName());

// The value is first expanded to 18 digits, then rounded half away from zero. So 0.015, which
// binary cannot hold exactly, becomes a clean 0.015 and then 0.02.
TEST(FormatFixed, TwoStepRounding)
{
    EXPECT_EQ(FormatFixed(15 / 1000.0L, 2, "."), "0.02");  // elapsed 15 ms
    EXPECT_EQ(FormatFixed(4 / 1000.0L, 2, "."), "0.00");
    EXPECT_EQ(FormatFixed(1280 / 1024.0L, 1, "."), "1.3");
    EXPECT_EQ(FormatFixed(1.25L, 1, "."), "1.3");
    EXPECT_EQ(FormatFixed(-1.25L, 1, "."), "-1.3");
    EXPECT_EQ(FormatFixed(0.049L, 1, "."), "0.0");
    EXPECT_EQ(FormatFixed(-0.049L, 1, "."), "0.0");
    EXPECT_EQ(FormatFixed(9.96L, 1, "."), "10.0");
    EXPECT_EQ(FormatFixed(0.1L, 6, "."), "0.100000");
}

TEST(FormatFixed, SeparatorComesFromTheCaller)
{
    EXPECT_EQ(FormatFixed(2.5L, 6, ","), "2,500000");
    EXPECT_EQ(FormatGeneral(2.0L / 3, 15, ","), "0,666666666666667");
    EXPECT_EQ(FormatGeneral(1.5e20L, 15, ","), "1,5E20");
    EXPECT_EQ(FormatItemValue(-3.25L, ","), " -3,250000");
}

}  // namespace
