#include "FloatText.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Codec.h"
#include "Decimal18.h"

namespace kelvoro {

namespace {

using u128 = unsigned __int128;

constexpr int kDigits = 18;
constexpr std::uint64_t kPow10u64[20] = {1ull,
                                         10ull,
                                         100ull,
                                         1000ull,
                                         10000ull,
                                         100000ull,
                                         1000000ull,
                                         10000000ull,
                                         100000000ull,
                                         1000000000ull,
                                         10000000000ull,
                                         100000000000ull,
                                         1000000000000ull,
                                         10000000000000ull,
                                         100000000000000ull,
                                         1000000000000000ull,
                                         10000000000000000ull,
                                         100000000000000000ull,
                                         1000000000000000000ull,
                                         10000000000000000000ull};

struct Pow10Table {
    u128 pow[39];
    int bits[39];
    constexpr Pow10Table() : pow(), bits()
    {
        u128 p = 1;
        for (int i = 0; i < 39; ++i) {
            pow[i] = p;
            int b = 0;
            for (u128 x = p; x != 0; x >>= 1)
                ++b;
            bits[i] = b;
            p *= 10;
        }
    }
};
constexpr Pow10Table kPow10;

int DecimalLength(u128 x)
{
    int d = 1;
    while (d < 39 && x >= kPow10.pow[d])
        ++d;
    return d;
}

// Rounds q + r/den to nearest, ties to even, and keeps q within 18 digits.
void RoundEven(u128& q, u128 r, u128 den, int& exponent)
{
    const u128 twice = r * 2;  // r < den <= 2^127, so no overflow
    if (twice > den || (twice == den && (q & 1) != 0))
        ++q;
    if (q == kPow10.pow[kDigits]) {
        q = kPow10.pow[kDigits - 1];
        ++exponent;
    }
}

// Exact 18-digit expansion of m * 2^e2 with 128-bit integers; false when the
// value lies outside what they can hold.
bool ExpandFast(std::uint64_t m, int e2, TDecimal18& out)
{
    const int tz = __builtin_ctzll(m);
    m >>= tz;
    e2 += tz;
    const int bl = 64 - __builtin_clzll(m);
    if (e2 >= 0) {
        if (bl + e2 > 127)
            return false;
        const u128 n = static_cast<u128>(m) << e2;
        const int d = DecimalLength(n);
        int exponent = d;
        u128 q;
        if (d <= kDigits) {
            q = n * kPow10.pow[kDigits - d];
        } else {
            const u128 den = kPow10.pow[d - kDigits];
            q = n / den;
            RoundEven(q, n % den, den, exponent);
        }
        out.Digits = static_cast<std::uint64_t>(q);
        out.Exponent = exponent;
        return true;
    }
    const int k = -e2;
    if (k >= 127)
        return false;
    // The value lies in [2^(b-1), 2^b); guess its decimal exponent, then correct.
    const int b = bl - k;
    int exponent = static_cast<int>(std::floor((b - 1) * 0.30102999566398120)) + 1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int p = kDigits - exponent;
        if (p < 0 || p > 38 || bl + kPow10.bits[p] > 128)
            return false;
        const u128 num = static_cast<u128>(m) * kPow10.pow[p];
        u128 q = num >> k;
        if (q >= kPow10.pow[kDigits]) {
            ++exponent;
            continue;
        }
        if (q < kPow10.pow[kDigits - 1]) {
            --exponent;
            continue;
        }
        const u128 den = static_cast<u128>(1) << k;
        RoundEven(q, num & (den - 1), den, exponent);
        out.Digits = static_cast<std::uint64_t>(q);
        out.Exponent = exponent;
        return true;
    }
    return false;
}

// Keeps `keep` leading digits of the expansion, rounding half away from zero;
// returns the kept digits as an integer (keep may be 0 or negative).
std::uint64_t RoundAway(std::uint64_t digits, int keep)
{
    if (keep >= kDigits)
        return digits;  // caller pads with zeros
    if (keep < 0)
        return 0;
    const std::uint64_t kept = digits / kPow10u64[kDigits - keep];
    const std::uint64_t next = digits / kPow10u64[kDigits - 1 - keep] % 10;
    return next >= 5 ? kept + 1 : kept;
}

// The decimal digits of v (at least one) at the end of `buf`; returns how many.
int WriteDigits(std::uint64_t v, char (&buf)[24])
{
    int len = 0;
    do {
        buf[23 - len++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return len;
}

void AppendUnsigned(std::string& out, std::uint64_t v)
{
    char buf[24];
    const int len = WriteDigits(v, buf);
    out.append(buf + 24 - len, static_cast<size_t>(len));
}

// The fields of the x87 extended format: value = Mantissa x 2^(Exponent - 63),
// with the integer bit explicit in the mantissa.
struct TExtended {
    std::uint64_t Mantissa;
    int Biased;    // the stored exponent, 0 for zero and subnormals
    int Exponent;  // unbiased
    bool Negative;
};

TExtended Fields(Number value)
{
    constexpr int kBias = 16383;
    struct {
        std::uint64_t mantissa;
        std::uint16_t signExp;
    } bits{};
    std::memcpy(&bits, &value, 10);
    const int biased = bits.signExp & 0x7FFF;
    return {bits.mantissa, biased, biased - kBias, (bits.signExp & 0x8000) != 0};
}

}  // namespace

TDecimal18 ExpandDecimal18Slow(Number value)
{
    TDecimal18 r;
    if (value == 0)
        return r;
    r.Negative = std::signbit(value);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17Le", std::fabs(value));
    const char* p = buf;
    std::uint64_t digits = 0;
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    r.Digits = digits;
    r.Exponent = std::atoi(p + 1) + 1;
    return r;
}

TDecimal18 ExpandDecimal18(Number value)
{
    TDecimal18 r;
    if (value == 0)
        return r;
    const TExtended f = Fields(value);
    // Subnormals share the smallest normal exponent.
    const int e2 = (f.Biased == 0 ? f.Exponent + 1 : f.Exponent) - 63;
    if (f.Mantissa != 0 && ExpandFast(f.Mantissa, e2, r)) {
        r.Negative = f.Negative;
        return r;
    }
    return ExpandDecimal18Slow(value);
}

void AppendFixed(std::string& out, Number value, int fractionDigits, std::string_view sep)
{
    const TDecimal18 d = ExpandDecimal18(value);
    // The shown digits as one integer: the value is that integer x 10^-fractionDigits.
    std::uint64_t kept = 0;
    int zeros = 0;  // zeros after the kept digits, past the 18 of the expansion
    if (d.Digits != 0) {
        const int keep = d.Exponent + fractionDigits;
        kept = RoundAway(d.Digits, keep);
        zeros = kept != 0 && keep > kDigits ? keep - kDigits : 0;
    }
    char buf[24];
    const int len = WriteDigits(kept, buf);
    const char* digits = buf + 24 - len;
    if (kept != 0 && d.Negative)
        out += '-';
    // Digit i of the shown integer, counting the zeros after the kept ones.
    const int shown = std::max(len + zeros, fractionDigits + 1);
    const int lead = shown - len - zeros;  // zeros before the first kept digit
    auto digitAt = [&](int i) { return i < lead || i - lead >= len ? '0' : digits[i - lead]; };
    const int intLen = shown - fractionDigits;
    for (int i = 0; i < intLen; ++i)
        out += digitAt(i);
    if (fractionDigits > 0) {
        out += sep;
        for (int i = intLen; i < shown; ++i)
            out += digitAt(i);
    }
}

void AppendGeneral(std::string& out, Number value, int precision, std::string_view sep)
{
    const TDecimal18 d = ExpandDecimal18(value);
    if (d.Digits == 0) {
        out += '0';
        return;
    }
    int exponent = d.Exponent;
    std::uint64_t kept = RoundAway(d.Digits, precision);
    if (kept == kPow10u64[precision]) {
        kept = kPow10u64[precision - 1];
        ++exponent;
    }
    std::string s;
    AppendUnsigned(s, kept);
    while (s.size() > 1 && s.back() == '0')
        s.pop_back();
    const int len = static_cast<int>(s.size());
    if (d.Negative)
        out += '-';
    if (exponent >= -3 && exponent <= precision) {
        if (exponent > 0) {
            if (len <= exponent) {
                out += s;
                out.append(static_cast<size_t>(exponent - len), '0');
            } else {
                out.append(s, 0, static_cast<size_t>(exponent));
                out += sep;
                out.append(s, static_cast<size_t>(exponent));
            }
        } else {
            out += '0';
            out += sep;
            out.append(static_cast<size_t>(-exponent), '0');
            out += s;
        }
        return;
    }
    out += s[0];
    if (len > 1) {
        out += sep;
        out.append(s, 1);
    }
    out += 'E';
    const int e = exponent - 1;
    if (e < 0)
        out += '-';
    AppendUnsigned(out, static_cast<std::uint64_t>(e < 0 ? -e : e));
}

void AppendItemValue(std::string& out, Number value, std::string_view sep)
{
    // Integers below 10^18 are exact: their digits are their own expansion.
    // They are most items of real texts, so they skip the general road.
    const TExtended f = Fields(value);
    if (f.Mantissa == 0 || (f.Exponent >= 0 && f.Exponent <= 59)) {
        const int shift = f.Mantissa == 0 ? 0 : 63 - f.Exponent;
        const std::uint64_t integer = f.Mantissa >> shift;
        const bool exact = shift == 0 || (f.Mantissa << (64 - shift)) == 0;
        if (exact && integer < kPow10u64[kDigits]) {
            const bool negative = integer != 0 && f.Negative;
            char buf[24];
            const int len = WriteDigits(integer, buf);
            const size_t width = (negative ? 1u : 0u) + static_cast<size_t>(len) + sep.size() + 6;
            if (width < 10)
                out.append(10 - width, ' ');
            if (negative)
                out += '-';
            out.append(buf + 24 - len, static_cast<size_t>(len));
            out += sep;
            out.append("000000", 6);
            return;
        }
    }
    const size_t start = out.size();
    if (value != 0 && ExpandDecimal18(value).Exponent > kDigits)
        AppendGeneral(out, value, kDigits, sep);
    else
        AppendFixed(out, value, 6, sep);
    const size_t written = out.size() - start;
    if (written < 10)
        out.insert(start, 10 - written, ' ');
}

std::string FormatFixed(Number value, int fractionDigits, std::string_view sep)
{
    std::string s;
    AppendFixed(s, value, fractionDigits, sep);
    return s;
}

std::string FormatGeneral(Number value, int precision, std::string_view sep)
{
    std::string s;
    AppendGeneral(s, value, precision, sep);
    return s;
}

std::string FormatItemValue(Number value, std::string_view sep)
{
    std::string s;
    AppendItemValue(s, value, sep);
    return s;
}

namespace {

// A locale text in the locale's own encoding, as code page 932; `fallback` when it has no form there.
std::string LocaleText(const char* text, const char* fallback)
{
    if (text == nullptr || *text == '\0')
        return fallback;
    std::string_view view(text);
    bool ascii = true;
    for (unsigned char c : view)
        ascii = ascii && c < 0x80;
    if (ascii)
        return std::string(view);
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0 || !IsCp932Representable(view))
        return fallback;
    return Utf8ToCp932(view);
}

// The locale's separator only where its clock reads hours, one punctuation
// character, minutes, the same character, seconds ("%H:%M:%S", "%H.%M.%S");
// anything else (words between the fields, a 12-hour clock, "%r") gives ":".
std::string TimeSeparatorOf(const char* format)
{
    if (format == nullptr)
        return ":";
    std::string_view f(format);
    // One conversion, its E or O modifier allowed; true when it is `field`.
    const auto field = [&f](char conversion) {
        if (f.size() < 2 || f[0] != '%')
            return false;
        f.remove_prefix(1);
        if (f[0] == 'E' || f[0] == 'O')
            f.remove_prefix(1);
        if (f.empty() || f[0] != conversion)
            return false;
        f.remove_prefix(1);
        return true;
    };
    const auto separator = [&f]() -> char {
        if (f.empty() || f[0] == '%' || !std::ispunct(static_cast<unsigned char>(f[0])))
            return 0;
        const char c = f[0];
        f.remove_prefix(1);
        return c;
    };
    if (f == "%T")
        return ":";
    if (!field('H'))
        return ":";
    const char first = separator();
    if (first == 0 || !field('M') || separator() != first || !field('S') || !f.empty())
        return ":";
    return std::string(1, first);
}

}  // namespace

TFormatSettings LocaleFormatSettings()
{
    TFormatSettings s;
    const lconv* lc = std::localeconv();
    s.DecimalSeparator = LocaleText(lc != nullptr ? lc->decimal_point : nullptr, ".");
    const std::string time = TimeSeparatorOf(nl_langinfo(T_FMT));
    s.TimeSeparator = LocaleText(time.c_str(), ":");
    return s;
}

}  // namespace kelvoro
