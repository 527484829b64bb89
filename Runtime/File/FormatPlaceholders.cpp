/*
 * Expands a format in one pass: literal text is copied, and each placeholder's text is collected,
 * split into key, alignment and format, and matched to an argument. The argument's formatter
 * appends straight to the output, and padding is worked out afterwards from how much the output
 * grew. Both integer formatters meet in AppendInteger, which works on a sign and a 64-bit
 * magnitude. Malformed input raises no error: it is copied back or read as a default.
 */
#include "Runtime/File/FormatPlaceholders.h"
#include <cstring>

namespace
{
// Bounds on what a format can ask for, so a hostile format cannot make the
// result arbitrarily large.
constexpr uint32_t kMaxPrecision = 99;
constexpr uint32_t kMaxAlignment = 4096;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void AppendRepeated(core::string& out, char c, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        out.push_back(c);
}

// Decimal digits of the magnitude, most significant first; returns the count.
uint32_t DecimalDigits(uint64_t value, char (&digits)[24])
{
    char reversed[24];
    uint32_t count = 0;
    // The loop runs at least once, so 0 gives the digit "0". The largest 64-bit value has 20
    // digits, which fit the buffer.
    do
    {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (uint32_t i = 0; i < count; ++i)
        digits[i] = reversed[count - 1 - i];
    return count;
}

void AppendDecimal(core::string& out, uint64_t magnitude, uint32_t minDigits)
{
    char digits[24];
    const uint32_t count = DecimalDigits(magnitude, digits);
    // The minimum only pads and never cuts: 7 with a minimum of 3 gives "007", and 12345 stays
    // whole.
    if (minDigits > count)
        AppendRepeated(out, '0', minDigits - count);
    out.append(digits, count);
}

// d.ddd<letter>+exponent with `precision` digits after the point, rounded
// half up, the exponent zero-padded to `exponentDigits`.
void AppendExponential(core::string& out, uint64_t magnitude, uint32_t precision, char letter, uint32_t exponentDigits)
{
    char digits[24];
    uint32_t count = DecimalDigits(magnitude, digits);
    uint32_t exponent = count - 1;
    const uint32_t keep = precision + 1;
    // With precision 2, 12345 keeps "123" and drops a 4, giving 1.23 and exponent 4; 12355 drops a
    // 5 and gives 1.24.
    if (count > keep)
    {
        const bool roundUp = digits[keep] >= '5';
        count = keep;
        if (roundUp)
        {
            // The carry runs left through the nines: 9996 with precision 2 keeps "999", which
            // turns to "000" and then to "100", with the exponent raised from 3 to 4.
            int32_t i = static_cast<int32_t>(keep) - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0)
                ++digits[i];
            else
            {
                // 9.99 became 10.0: one digit more in front, one exponent up.
                digits[0] = '1';
                for (uint32_t j = 1; j < count; ++j)
                    digits[j] = '0';
                ++exponent;
            }
        }
    }
    out.push_back(digits[0]);
    if (precision >= 1)
    {
        out.push_back('.');
        out.append(digits + 1, count - 1);
        // Zeros fill up a number that has too few digits: 5 with precision 2 gives "5.00". By now
        // count is at most precision + 1, so the subtraction cannot wrap.
        AppendRepeated(out, '0', precision - (count - 1));
    }
    out.push_back(letter);
    out.push_back('+');
    AppendDecimal(out, exponent, exponentDigits);
}

// Hexadecimal in whole bytes, zero-padded to `minDigits`.
void AppendHex(core::string& out, uint64_t value, bool upper, uint32_t minDigits)
{
    const char* const alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[16];
    uint32_t count = 0;
    do
    {
        reversed[count++] = alphabet[value & 0xF];
        value >>= 4;
    } while (value != 0);
    // 0xABC becomes "0ABC" and 0 becomes "00". An odd count is at most 15, so the extra digit fits
    // the 16 slots.
    if (count % 2 != 0)
        reversed[count++] = '0';
    if (minDigits > count)
        AppendRepeated(out, '0', minDigits - count);
    for (uint32_t i = 0; i < count; ++i)
        out.push_back(reversed[count - 1 - i]);
}

struct IntegerFormat
{
    char letter = '\0';
    // Tells a missing precision from a zero one: "F" writes two decimals, "F0" none.
    bool hasPrecision = false;
    uint32_t precision = 0;
};

IntegerFormat ParseIntegerFormat(TextSpan format)
{
    IntegerFormat parsed;
    if (format.empty())
        return parsed;
    parsed.letter = format[0];
    // Reading stops at the first character that is not a digit, and the rest is ignored: "D3x"
    // works as "D3".
    for (uint64_t i = 1; i < format.size() && IsDigit(format[i]); ++i)
    {
        parsed.hasPrecision = true;
        parsed.precision = parsed.precision * 10 + static_cast<uint32_t>(format[i] - '0');
        // Capping at each step, not once at the end, keeps the next multiplication small, so a
        // long run of digits cannot overflow. "D250" goes 2, 25, 250 and ends as 99.
        if (parsed.precision > kMaxPrecision)
            parsed.precision = kMaxPrecision;
    }
    return parsed;
}

// True when magnitude > 10^precision.
bool ExceedsPowerOfTen(uint64_t magnitude, uint32_t precision)
{
    uint64_t power = 1;
    for (uint32_t i = 0; i < precision; ++i)
    {
        // The next power would not fit 64 bits, so no magnitude can exceed it.
        if (power > UINT64_MAX / 10)
            return false;
        power *= 10;
    }
    return magnitude > power;
}

// `negative` with `magnitude` is the value; `twosComplement` is what X and x
// write for a negative i32; `defaultGeneralPrecision` is 10 for i32, 20 for u64.
void AppendInteger(core::string& out, bool negative, uint64_t magnitude, uint64_t twosComplement, uint32_t defaultGeneralPrecision,
                   TextSpan format)
{
    const IntegerFormat parsed = ParseIntegerFormat(format);
    const char letter = parsed.letter;
    if (letter == 'X' || letter == 'x')
    {
        // The precision is a minimum digit count here. A negative value is written as its bit
        // pattern without a minus sign: -1 as an i32 with "X" gives "FFFFFFFF".
        AppendHex(out, negative ? twosComplement : magnitude, letter == 'X', parsed.precision);
        return;
    }
    if (letter == '\0')
    {
        if (negative)
            out.push_back('-');
        AppendDecimal(out, magnitude, 0);
        return;
    }
    if (letter == 'D' || letter == 'd')
    {
        if (negative)
            out.push_back('-');
        AppendDecimal(out, magnitude, parsed.precision);
        return;
    }
    if (letter == 'F' || letter == 'f')
    {
        // The value is an integer, so the decimals are just zeros: -5 with "F" gives "-5.00".
        const uint32_t precision = parsed.hasPrecision ? parsed.precision : 2;
        if (negative)
            out.push_back('-');
        AppendDecimal(out, magnitude, 0);
        if (precision >= 1)
        {
            out.push_back('.');
            AppendRepeated(out, '0', precision);
        }
        return;
    }
    if (letter == 'E' || letter == 'e')
    {
        if (negative)
            out.push_back('-');
        // The precision defaults to 6 and the exponent has at least three digits: 1500 with "E2"
        // gives "1.50E+003".
        AppendExponential(out, magnitude, parsed.hasPrecision ? parsed.precision : 6, letter, 3);
        return;
    }
    // General: exponential only for large positive values.
    const uint32_t precision = parsed.hasPrecision ? parsed.precision : defaultGeneralPrecision;
    if (negative)
        out.push_back('-');
    // With "G3", 1000 is not above 10^3 and stays "1000", while 12345 gives "1.235E+04". Neither
    // default precision leads to the exponential form, since no i32 exceeds 10^10 and no u64
    // exceeds 10^20. Letters not handled above also end up here, with a lower-case "e".
    if (!negative && ExceedsPowerOfTen(magnitude, precision))
        AppendExponential(out, magnitude, precision, letter == 'G' ? 'E' : 'e', 2);
    else
        AppendDecimal(out, magnitude, 0);
}

// Placeholder text split into its three parts.
struct Placeholder
{
    TextSpan key;
    TextSpan alignment;
    TextSpan format;
};

Placeholder SplitPlaceholder(const core::string& text)
{
    Placeholder parts;
    const char* const begin = text.c_str();
    const uint64_t size = text.size();
    uint64_t keyEnd = 0;
    // "count,6:D3" splits into "count", "6" and "D3". The format takes everything after its colon,
    // so in "0:D3,5" the comma belongs to the format and there is no alignment.
    while (keyEnd < size && begin[keyEnd] != ',' && begin[keyEnd] != ':')
        ++keyEnd;
    parts.key = TextSpan(begin, keyEnd);
    uint64_t at = keyEnd;
    if (at < size && begin[at] == ',')
    {
        const uint64_t start = ++at;
        while (at < size && begin[at] != ':')
            ++at;
        parts.alignment = TextSpan(begin + start, at - start);
    }
    if (at < size && begin[at] == ':')
        parts.format = TextSpan(begin + at + 1, size - at - 1);
    return parts;
}

// A signed decimal; anything else (or nothing) reads as 0.
int32_t ParseAlignment(TextSpan text)
{
    uint64_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size())
        return 0;
    uint32_t magnitude = 0;
    for (; i < text.size(); ++i)
    {
        if (!IsDigit(text[i]))
            return 0;
        magnitude = magnitude * 10 + static_cast<uint32_t>(text[i] - '0');
        // The cap inside the loop prevents overflow and keeps the signed conversion below in
        // range. A later character that is not a digit still makes the result 0.
        if (magnitude > kMaxAlignment)
            magnitude = kMaxAlignment;
    }
    return negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
}

bool SpanEquals(TextSpan span, const char* text)
{
    return text && strlen(text) == span.size() && memcmp(text, span.data(), span.size()) == 0;
}

const FormatArg* SelectArgument(TextSpan key, const FormatArgs& args)
{
    if (key.empty())
        return nullptr;
    // A key that starts with a digit is only ever an index: "0a" matches nothing, even if an
    // argument has that name.
    if (IsDigit(key[0]))
    {
        uint64_t index = 0;
        for (uint64_t i = 0; i < key.size(); ++i)
        {
            if (!IsDigit(key[i]))
                return nullptr;
            index = index * 10 + static_cast<uint64_t>(key[i] - '0');
            // Testing after each digit rejects a long number before it can overflow. With three
            // arguments, "12" passes at 1 and fails at 12.
            if (index >= args.count)
                return nullptr;
        }
        return &args.args[index];
    }
    // The second bound keeps the shift below the 64 bits of the mask. When a name occurs twice,
    // the first argument wins.
    for (uint32_t i = 0; i < args.count && i < FormatArgs::kMaxCount; ++i)
    {
        if ((args.namedMask >> i & 1) != 0 && SpanEquals(key, args.args[i].name))
            return &args.args[i];
    }
    return nullptr;
}

void AppendPlaceholder(core::string& out, const core::string& text, const FormatArgs& args)
{
    const Placeholder parts = SplitPlaceholder(text);
    const FormatArg* arg = SelectArgument(parts.key, args);
    // Without a usable argument the text goes back between its braces. Doubled braces inside it
    // were already reduced to one by the scan, so those come back single.
    if (!arg || !arg->formatter)
    {
        out.push_back('{');
        out.append(text.c_str(), text.size());
        out.push_back('}');
        return;
    }
    const int32_t alignment = ParseAlignment(parts.alignment);
    const uint64_t start = out.size();
    arg->formatter(out, arg->value, parts.format);
    const uint64_t width = static_cast<uint64_t>(alignment < 0 ? -alignment : alignment);
    const uint64_t written = out.size() - start;
    // The width is a minimum: a longer value is left whole, and a missing or unreadable alignment
    // is 0 and ends here too.
    if (written >= width)
        return;
    if (alignment < 0)
    {
        AppendRepeated(out, ' ', width - written);
        return;
    }
    // Right-aligned: the value moves behind the padding.
    const core::string value(out.c_str() + start, written, kMemTempAlloc);
    // The value was copied out first because this cut removes it from the output. With "6:D3", 7
    // is written as "007", then replaced by three spaces and "007"; alignment -6 puts the spaces
    // behind it instead.
    out.resize(start);
    AppendRepeated(out, ' ', width - written);
    out.append(value.c_str(), value.size());
}
}

void FormatInt32Arg(core::string& out, const void* value, TextSpan format)
{
    const int32_t v = *static_cast<const int32_t*>(value);
    const bool negative = v < 0;
    // Widening before the negation matters for the smallest i32, whose magnitude 2147483648 does
    // not fit 32 bits.
    const uint64_t magnitude = negative ? static_cast<uint64_t>(-static_cast<int64_t>(v)) : static_cast<uint64_t>(v);
    // Going through uint32_t keeps the bit pattern of a negative value at eight hexadecimal digits
    // instead of sign-extending it to sixteen.
    AppendInteger(out, negative, magnitude, static_cast<uint32_t>(v), 10, format);
}

void FormatUInt64Arg(core::string& out, const void* value, TextSpan format)
{
    const uint64_t v = *static_cast<const uint64_t*>(value);
    AppendInteger(out, false, v, v, 20, format);
}

void FormatTextSpanArg(core::string& out, const void* value, TextSpan)
{
    const TextSpan& text = *static_cast<const TextSpan*>(value);
    if (text.data())
        out.append(text.data(), text.size());
}

void FormatCoreStringArg(core::string& out, const void* value, TextSpan)
{
    const core::string& text = *static_cast<const core::string*>(value);
    out.append(text.c_str(), text.size());
}

void FormatCStringArg(core::string& out, const void* value, TextSpan)
{
    if (const char* text = static_cast<const char*>(value))
        out.append(text, strlen(text));
}

core::string FormatPlaceholders(TextSpan format, const FormatArgs& args)
{
    core::string out(kMemTempAlloc);
    out.reserve(format.size());
    const char* const text = format.data();
    // A span without data counts as empty, whatever size it reports.
    const uint64_t length = text ? format.size() : 0;
    core::string placeholder(kMemTempAlloc);
    uint64_t i = 0;
    while (i < length)
    {
        const char c = text[i];
        if (c == '}')
        {
            // "}}" is one brace; a single one is copied as is.
            out.push_back('}');
            i += (i + 1 < length && text[i + 1] == '}') ? 2 : 1;
            continue;
        }
        if (c != '{')
        {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < length && text[i + 1] == '{')
        {
            out.push_back('{');
            i += 2;
            continue;
        }
        // The placeholder runs to the next closing brace that is not doubled.
        placeholder.clear();
        uint64_t j = i + 1;
        bool closed = false;
        while (j < length)
        {
            const char p = text[j];
            // Doubled braces are paired from the left before a closing brace is looked for, so
            // "{0}}}" holds the text "0}" and ends at the last brace.
            if ((p == '{' || p == '}') && j + 1 < length && text[j + 1] == p)
            {
                placeholder.push_back(p);
                j += 2;
                continue;
            }
            if (p == '}')
            {
                closed = true;
                break;
            }
            placeholder.push_back(p);
            ++j;
        }
        if (!closed)
        {
            // Without a closing brace, everything from the opening one on is copied exactly as
            // written. That is why the scan moved j and left i in place.
            out.append(text + i, length - i);
            break;
        }
        AppendPlaceholder(out, placeholder, args);
        // Scanning resumes behind the closing brace in the format, so braces inside an inserted
        // value are not expanded.
        i = j + 1;
    }
    return out;
}
