/*
 * Turns numbers into text in two stages: std::to_chars, which ignores the locale, writes the value
 * as plain digits, and these are read into a DecimalDigits that is rounded and laid out as the
 * format letter asks. Floating values and integers enter by separate paths that deal with their
 * special cases, then share AppendDigits for the common letters. Rounding must come before layout,
 * because a carry can move the decimal point. Nothing is kept between calls, and a false result
 * means that the letter does not apply and that nothing was appended.
 */
#include "managed/SharedInternals/InvariantNumberFormat.h"
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace
{
char Upper(char letter)
{
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

// A number as decimal digits: 0.d0 d1 d2 ... times ten to the scale, no
// leading or trailing zeros (zero has no digits).
struct DecimalDigits
{
    // A double's exact expansion has at most 767 significant digits.
    char digits[800];
    // Digits beyond this count are not stored; At reads them as '0'.
    int32_t count = 0;
    // Position of the decimal point relative to the first digit: 123.45 is digits 12345 with scale
    // 3, and 0.00123 is digits 123 with scale -2.
    int32_t scale = 0;
    bool negative = false;

    // Indexes outside the stored digits give '0' on both sides, which lets the layout code fill
    // leading and trailing zeros without special cases.
    char At(int32_t index) const { return index >= 0 && index < count ? digits[index] : '0'; }

    // Takes "[-]ddd[.ddd][e±dd]" as to_chars writes it.
    void Read(const char* text, const char* end)
    {
        count = 0;
        scale = 0;
        negative = text < end && *text == '-';
        if (negative)
            ++text;
        int32_t integral = 0;
        bool inFraction = false;
        for (; text < end && *text != 'e'; ++text)
        {
            if (*text == '.')
            {
                inFraction = true;
                continue;
            }
            // Leading zeros are not stored. Those after the point lower the scale instead, so
            // "0.00123" ends with scale -2.
            if (count == 0 && *text == '0')
            {
                if (inFraction)
                    --scale; // a leading zero of the fraction
                continue;
            }
            if (count < int32_t(sizeof(digits)))
                digits[count++] = *text;
            // Counted even if the digit was not stored, so the scale stays right when the buffer
            // is full.
            if (!inFraction)
                ++integral;
        }
        scale += integral;
        if (text < end)
        {
            int32_t exponent = 0;
            // from_chars accepts a '-' but not a '+', so a plus sign is stepped over. "1.5e-07"
            // has one integral digit and exponent -7, which gives scale -6.
            std::from_chars(text + (text[1] == '+' ? 2 : 1), end, exponent);
            scale += exponent;
        }
        Trim();
    }

    // Keeps `kept` digits, rounding half away from zero on the exact digits.
    void RoundTo(int32_t kept)
    {
        // Nothing to cut, and the digits are already trimmed.
        if (kept >= count)
            return;
        // The cut lies at least one place above the first digit, so the value rounds to zero:
        // 0.001 with one decimal has scale -2 and keeps -1 digits.
        if (kept < 0)
        {
            count = 0;
            scale = 0;
            return;
        }
        // With kept at 0 this looks at the first digit, so 0.6 with no decimals still rounds up to
        // 1.
        const bool up = digits[kept] >= '5';
        count = kept;
        if (up)
        {
            int32_t i = count - 1;
            while (i >= 0 && digits[i] == '9')
                --i;
            // Every kept digit was a 9, or none was kept: the result is a single 1 one place
            // higher. 9.99 with one decimal becomes digit 1 with scale 2, which prints as 10.0.
            if (i < 0)
            {
                digits[0] = '1';
                count = 1;
                ++scale;
            }
            else
            {
                ++digits[i];
                // The nines after the raised digit have become zeros, so they are dropped.
                count = i + 1;
            }
        }
        Trim();
    }

private:
    void Trim()
    {
        while (count > 0 && digits[count - 1] == '0')
            --count;
        // Gives zero a single form. The text "0.00" would otherwise leave scale -2 behind, and the
        // layout code expects scale 0 for zero.
        if (count == 0)
            scale = 0;
    }
};

// The exact decimal expansion of a finite value: a double m * 2^e with m odd
// has max(0, -e) fractional digits, all of which to_chars writes exactly.
void ReadExact(DecimalDigits& number, double value)
{
    int32_t exponent = 0;
    const double fraction = std::frexp(value, &exponent);
    // Scaling the fraction by 2^53 makes the whole significand an integer, with nothing lost.
    uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction < 0 ? -fraction : fraction, 53));
    exponent -= 53;
    // Removing factors of two leaves an odd mantissa, whose exponent tells how many decimals are
    // needed: 0.75 ends as 3 * 2^-2, so two decimals. The test for zero keeps the loop from
    // running forever.
    while (mantissa != 0 && (mantissa & 1) == 0)
    {
        mantissa >>= 1;
        ++exponent;
    }
    // Room for the longest case, the smallest doubles, which need 1074 decimals.
    char text[1200];
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, exponent < 0 ? -exponent : 0);
    number.Read(text, result.ptr);
}

// The shortest digits that read back as the value.
template <class F>
void ReadShortest(DecimalDigits& number, F value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::scientific);
    number.Read(text, result.ptr);
}

// Trailing zeros go into the scale: 1200 becomes digits 12 with scale 4.
template <class I>
void ReadInteger(DecimalDigits& number, I value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), value);
    number.Read(text, result.ptr);
}

// "E+dd": the sign always, at least minDigits exponent digits.
void AppendExponent(InvariantNumberText& out, char letter, int32_t exponent, int32_t minDigits)
{
    out.Append(letter);
    out.Append(exponent < 0 ? '-' : '+');
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof(digits), exponent < 0 ? -exponent : exponent);
    const int32_t count = int32_t(result.ptr - digits);
    // Pads to the minimum width, so exponent 5 with three digits gives "E+005"; a longer exponent
    // is written in full.
    for (int32_t i = count; i < minDigits; ++i)
        out.Append('0');
    out.Append(digits, size_t(count));
}

// Integral digits (grouped by three when asked), then `decimals` fractional digits.
void AppendFixed(InvariantNumberText& out, const DecimalDigits& number, int32_t decimals, bool grouped)
{
    if (number.negative)
        out.Append('-');
    // A value below one has no integral digits to print, so a single zero stands in.
    if (number.scale <= 0)
        out.Append('0');
    for (int32_t i = 0; i < number.scale; ++i)
    {
        // A comma goes in where a multiple of three digits remains: with scale 7 that is before
        // the second and fifth digits, as in 1,234,567. The test on i prevents a leading comma.
        if (grouped && i > 0 && (number.scale - i) % 3 == 0)
            out.Append(',');
        out.Append(number.At(i));
    }
    if (decimals > 0)
        out.Append('.');
    // With a negative scale the first indexes are negative and read as '0', which gives the zeros
    // after the point.
    for (int32_t i = 0; i < decimals; ++i)
        out.Append(number.At(number.scale + i));
}

// d.ddd E±exponent with exactly `decimals` mantissa decimals.
void AppendScientific(InvariantNumberText& out, const DecimalDigits& number, int32_t decimals, char letter,
                      int32_t minExponentDigits)
{
    if (number.negative)
        out.Append('-');
    out.Append(number.At(0));
    if (decimals > 0)
        out.Append('.');
    for (int32_t i = 1; i <= decimals; ++i)
        out.Append(number.At(i));
    // The scale counts from 0.ddd but the output is d.ddd, hence one less. Zero would come out as
    // -1, so it is set to 0.
    AppendExponent(out, letter, number.count == 0 ? 0 : number.scale - 1, minExponentDigits);
}

// General form: fixed unless the scale passes the digit limit or lies below
// -3; no trailing zeros.
void AppendGeneral(InvariantNumberText& out, const DecimalDigits& number, int32_t limit, char exponentLetter)
{
    // 0.0001 has scale -3 and stays fixed, while 0.00001 has scale -4 and becomes 1E-05.
    if (number.count != 0 && (number.scale > limit || number.scale < -3))
    {
        AppendScientific(out, number, number.count - 1, exponentLetter, 2);
        return;
    }
    AppendFixed(out, number, number.count > number.scale ? number.count - number.scale : 0, false);
}

// The letters that apply to every number: E, F, G with a precision, N and P.
bool AppendDigits(InvariantNumberText& out, DecimalDigits& number, InvariantNumberFormat format)
{
    const char letter = Upper(format.letter);
    switch (letter)
    {
    case 'F':
    case 'N':
    case 'P':
    {
        const int32_t decimals = format.precision < 0 ? 2 : format.precision;
        // Moving the point two places multiplies by 100 without rounding error. Zero is left out
        // because it must keep scale 0.
        if (letter == 'P' && number.count != 0)
            number.scale += 2;
        // Keeps the integral digits plus the decimals. The digits are exact, so 2.675, stored as
        // slightly less, gives 2.67 under F2.
        number.RoundTo(number.scale + decimals);
        AppendFixed(out, number, decimals, letter != 'F');
        if (letter == 'P')
            out.Append(" %", 2);
        return true;
    }
    case 'E':
    {
        const int32_t decimals = format.precision < 0 ? 6 : format.precision;
        // One digit stands before the point, so one more than the decimals is kept.
        number.RoundTo(decimals + 1);
        AppendScientific(out, number, decimals, format.letter, 3);
        return true;
    }
    case 'G':
        // The precision is at least 1 here, since both callers handle G with no precision or with
        // 0 themselves. 1234.5 under G2 keeps 12 with scale 4, above the limit of 2, and gives
        // 1.2E+03.
        number.RoundTo(format.precision);
        AppendGeneral(out, number, format.precision, format.letter == 'g' ? 'e' : 'E');
        return true;
    default:
        return false;
    }
}

template <class F>
bool FormatFloating(F value, InvariantNumberFormat format, InvariantNumberText& out)
{
    const char letter = Upper(format.letter);
    // Refused before the NaN and infinity tests, so these letters fail for every floating value.
    if (letter == 'D' || letter == 'X')
        return false;
    // Only NaN differs from itself.
    if (value != value)
    {
        out.Append("NaN", 3);
        return true;
    }
    if (value == std::numeric_limits<F>::infinity() || value == -std::numeric_limits<F>::infinity())
    {
        if (value < 0)
            out.Append('-');
        out.Append("Infinity", 8);
        return true;
    }
    DecimalDigits number;
    if (letter == 'R' || (letter == 'G' && format.precision <= 0))
    {
        ReadShortest(number, value);
        const int32_t shortestLimit = std::is_same_v<F, float> ? 7 : 15;
        // The limit grows with the digit count: 1234567890123456 has 16 digits and scale 16 and
        // stays fixed, while 1e15 has one digit and scale 16, above 15, and gives 1E+15.
        AppendGeneral(out, number, number.count > shortestLimit ? number.count : shortestLimit,
                      format.letter == 'g' ? 'e' : 'E');
        return true;
    }
    // Widening a float to double is exact, so one reader serves both types.
    ReadExact(number, double(value));
    return AppendDigits(out, number, format);
}

template <class I>
bool FormatInteger(I value, InvariantNumberFormat format, InvariantNumberText& out)
{
    const char letter = Upper(format.letter);
    if (letter == 'X')
    {
        char text[32] = {};
        // The cast to the unsigned type of the same width gives the two's complement digits, so an
        // int8_t of -1 is ff.
        const auto result = std::to_chars(text, text + sizeof(text), static_cast<std::make_unsigned_t<I>>(value), 16);
        const int32_t count = int32_t(result.ptr - text);
        for (int32_t i = count; i < format.precision; ++i)
            out.Append('0');
        // to_chars writes lowercase hex digits, so only 'X' needs them raised.
        for (int32_t i = 0; i < count; ++i)
            out.Append(format.letter == 'X' ? Upper(text[i]) : text[i]);
        return true;
    }
    DecimalDigits number;
    ReadInteger(number, value);
    if (letter == 'D' || letter == 'R' || (letter == 'G' && format.precision <= 0))
    {
        // Zero has no digits but prints one.
        const int32_t integral = number.count == 0 ? 1 : number.scale;
        if (number.negative)
            out.Append('-');
        // Only D pads with zeros, and the sign is not counted: -42 under D5 gives -00042.
        for (int32_t i = integral; letter == 'D' && i < format.precision; ++i)
            out.Append('0');
        for (int32_t i = 0; i < integral; ++i)
            out.Append(number.At(i));
        return true;
    }
    return AppendDigits(out, number, format);
}
} // namespace

bool ParseInvariantNumberFormat(const char16_t* units, int32_t count, InvariantNumberFormat& format)
{
    // Reset first, so an empty format means G with the default precision, whatever the caller's
    // object held.
    format = InvariantNumberFormat{};
    if (count == 0)
        return true;
    const char16_t letter = units[0];
    // Any ASCII letter passes here; whether it suits the value is decided when formatting. The
    // length limit keeps the precision between 0 and 99.
    if (count > 3 || !((letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z')))
        return false;
    format.letter = static_cast<char>(letter);
    if (count == 1)
        return true;
    // The default of -1 must be cleared before digits are added to it.
    format.precision = 0;
    for (int32_t i = 1; i < count; ++i)
    {
        if (units[i] < u'0' || units[i] > u'9')
            return false;
        format.precision = format.precision * 10 + (units[i] - u'0');
    }
    return true;
}

template <class T>
bool FormatInvariantNumber(T value, InvariantNumberFormat format, InvariantNumberText& out)
{
    if constexpr (std::is_floating_point_v<T>)
        return FormatFloating(value, format, out);
    else
        return FormatInteger(value, format, out);
}

// The template's body is visible only in this source, so each type that other code formats needs
// an instantiation here, or linking fails.
template bool FormatInvariantNumber<float>(float, InvariantNumberFormat, InvariantNumberText&);
template bool FormatInvariantNumber<double>(double, InvariantNumberFormat, InvariantNumberText&);
template bool FormatInvariantNumber<int8_t>(int8_t, InvariantNumberFormat, InvariantNumberText&);
template bool FormatInvariantNumber<uint8_t>(uint8_t, InvariantNumberFormat, InvariantNumberText&);
template bool FormatInvariantNumber<int16_t>(int16_t, InvariantNumberFormat, InvariantNumberText&);
template bool FormatInvariantNumber<uint16_t>(uint16_t, InvariantNumberFormat, InvariantNumberText&);
template bool FormatInvariantNumber<int32_t>(int32_t, InvariantNumberFormat, InvariantNumberText&);
template bool FormatInvariantNumber<uint32_t>(uint32_t, InvariantNumberFormat, InvariantNumberText&);
template bool FormatInvariantNumber<int64_t>(int64_t, InvariantNumberFormat, InvariantNumberText&);
template bool FormatInvariantNumber<uint64_t>(uint64_t, InvariantNumberFormat, InvariantNumberText&);
