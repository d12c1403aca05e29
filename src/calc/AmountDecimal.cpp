/*
 * Exact decimal arithmetic: a number is an integer count of units and a scale, worth FUnits /
 * 10^FScale, so 12.50 is 1250 at scale 2. Sums and comparisons first bring both sides to the
 * larger scale, while products add the scales. Overflow is reported through the return value
 * instead of wrapping into a result. Trailing zeros stay in the units and are dropped only when
 * the number is written out.
 */
#include <algorithm>
#include <array>

#include "calc/Amounts.h"

namespace kelvoro {

namespace {
constexpr int kMaxIntegerDigits = 18, kMaxFractionDigits = 6;
}

// Takes digits and at most one point; a sign or a comma gives nullopt. Empty text parses as zero.
std::optional<TDecimal> TDecimal::Parse(std::string_view digits)
{
    TDecimal d;
    int integer = 0, fraction = 0;
    bool point = false;
    for (const char c : digits) {
        if (c == '.') {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        // Leading zeros are not counted as integer digits, so 007 counts one; zeros after the
        // point do count.
        if (point)
            ++fraction;
        else if (integer > 0 || c != '0')
            ++integer;
        // Counted before the digit is taken: a longer run would overflow.
        if (integer > kMaxIntegerDigits || fraction > kMaxFractionDigits)
            return std::nullopt;
        d.FUnits = d.FUnits * 10 + (c - '0');
    }
    d.FScale = fraction;
    return d;
}

TDecimal TDecimal::Integer(long long v)
{
    TDecimal d;
    d.FUnits = v;
    return d;
}

// Only scales up: a smaller or equal target leaves the units as they are. After a false return the
// units are not usable, so callers pass copies.
bool TDecimal::Rescale(TUnits& units, int from, int to)
{
    // One multiplication by the power of ten: it overflows exactly when one of the steps by ten would.
    static constexpr auto kPowers = [] {
        std::array<TUnits, 39> p{};
        p[0] = 1;
        for (std::size_t k = 1; k < p.size(); ++k)
            p[k] = p[k - 1] * 10;
        return p;
    }();
    if (to <= from)
        return true;
    if (static_cast<std::size_t>(to - from) < kPowers.size())
        return !__builtin_mul_overflow(units, kPowers[static_cast<std::size_t>(to - from)], &units);
    // Gaps beyond the table go step by step; a zero passes whatever the gap.
    for (; from < to; ++from)
        if (__builtin_mul_overflow(units, TUnits{10}, &units))
            return false;
    return true;
}

// 1.5 + 0.25 becomes 150 + 25 = 175 at scale 2. The members are written last, so a failed addition
// leaves this number unchanged.
bool TDecimal::AddRescaled(const TDecimal& other)
{
    const int scale = std::max(FScale, other.FScale);
    TUnits a = FUnits, b = other.FUnits, sum = 0;
    if (!Rescale(a, FScale, scale) || !Rescale(b, other.FScale, scale) || __builtin_add_overflow(a, b, &sum))
        return false;
    FUnits = sum;
    FScale = scale;
    return true;
}

std::optional<TDecimal> TDecimal::Times(const TDecimal& other) const
{
    TDecimal d;
    d.FScale = FScale + other.FScale;
    if (d.FScale > kMaxScale || __builtin_mul_overflow(FUnits, other.FUnits, &d.FUnits))
        return std::nullopt;
    return d;
}

// An overflow means unequal: the side already at the larger scale fits, so the other cannot match
// it.
bool TDecimal::EqualRescaled(const TDecimal& other) const
{
    const int scale = std::max(FScale, other.FScale);
    TUnits a = FUnits, b = other.FUnits;
    return Rescale(a, FScale, scale) && Rescale(b, other.FScale, scale) && a == b;
}

long double TDecimal::Approx() const
{
    long double v = static_cast<long double>(FUnits);
    for (int place = 0; place < FScale; ++place)
        v /= 10;
    return v;
}

std::string TDecimal::Grouped() const
{
    std::string plain = Text();
    const std::size_t digits = plain.find_first_of("0123456789");
    const std::size_t point = std::min(plain.find('.'), plain.size());
    // Goes from the point leftwards, so an inserted comma does not shift the places still to come:
    // 1234567.5 gives 1,234,567.5.
    for (std::size_t at = point; at > digits + 3; at -= 3)
        plain.insert(at - 3, 1, ',');
    return plain;
}

std::string TDecimal::Text() const
{
    // Written backwards, last digit first.
    TUnits u = FUnits < 0 ? -FUnits : FUnits;
    std::string out;
    bool any = false;  // a fraction digit kept: the trailing zeros are dropped
    // Running to place FScale even when the units are used up writes the zero before the point: 5
    // at scale 2 gives 0.05.
    for (int place = 0; place <= FScale || u > 0; ++place) {
        if (place == FScale && place > 0 && any)
            out += '.';
        const char digit = static_cast<char>('0' + static_cast<int>(u % 10));
        u /= 10;
        if (place < FScale) {
            any = any || digit != '0';
            if (any)
                out += digit;
        } else {
            out += digit;
        }
    }
    if (FUnits < 0 && out != "0")
        out += '-';
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace kelvoro
