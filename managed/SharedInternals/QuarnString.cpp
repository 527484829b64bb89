// QuarnEngine.QuarnString.Format: composite formatting ("{index[,alignment][:format]}",
// "{{" and "}}" for braces) with the invariant culture, whatever the process
// locale says: '.' as the decimal point, ',' between groups of three digits,
// "NaN", "Infinity" and "-Infinity". Numbers take the standard format letters
// D, E, F, G, N, P, R and X with an optional precision (a custom pattern is a
// FormatException); strings, booleans and characters ignore the format; other
// objects give their ToString.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include "managed/SharedInternals/SharedInternalsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace
{
const char kBadFormat[] = "Input string was not in a correct format.";
const char kBadIndex[] = "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";
const char kBadSpecifier[] = "Format specifier was invalid.";

[[noreturn]] void RaiseFormat(const char* message)
{
    CorlibRaise("FormatException", message);
}

// UTF-16 text built in managed memory, then turned into a string.
class TextBuilder
{
public:
    void Append(char16_t unit)
    {
        if (m_Length == m_Capacity)
            Grow(m_Length + 1);
        Units()[m_Length++] = unit;
    }
    void Append(const char16_t* units, int32_t count)
    {
        if (count <= 0)
            return;
        if (m_Capacity - m_Length < count)
            Grow(m_Length + count);
        memcpy(Units() + m_Length, units, sizeof(char16_t) * size_t(count));
        m_Length += count;
    }
    void AppendAscii(const char* text, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            Append(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
    }
    void AppendPadding(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            Append(u' ');
    }
    int32_t Length() const { return m_Length; }
    const char16_t* Data() { return m_Array ? Units() : m_Inline; }
    KavexString* ToString() { return KavexStringNewUTF16(Data(), m_Length); }

private:
    char16_t* Units() { return m_Array ? m_Array->Data() : m_Inline; }
    void Grow(int32_t needed)
    {
        if (needed > std::numeric_limits<int32_t>::max() / 4)
            CorlibRaise("InvalidOperationException", "The formatted text is too long.");
        const int32_t capacity = needed > m_Capacity * 2 ? needed : m_Capacity * 2;
        auto* array = static_cast<KavexArrayOf<char16_t>*>(KavexArrayNew(gKavexClassSlot<char16_t>, uintptr_t(capacity)));
        if (!array)
            CorlibRaise("InvalidOperationException", "Out of memory formatting text");
        memcpy(array->Data(), Units(), sizeof(char16_t) * size_t(m_Length));
        m_Array = array; // a stack root of the conservative collector while the builder lives
        m_Capacity = capacity;
    }

    char16_t m_Inline[256];
    KavexArrayOf<char16_t>* m_Array = nullptr;
    int32_t m_Length = 0;
    int32_t m_Capacity = 256;
};

// A standard numeric format: one letter and an optional precision of up to two digits.
struct NumberFormat
{
    char letter = 'G';
    int32_t precision = -1;
};

NumberFormat ParseNumberFormat(const char16_t* units, int32_t count)
{
    NumberFormat format;
    if (count == 0)
        return format;
    const char16_t letter = units[0];
    if (count > 3 || !((letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z')))
        RaiseFormat(kBadSpecifier);
    format.letter = static_cast<char>(letter);
    if (count > 1)
    {
        format.precision = 0;
        for (int32_t i = 1; i < count; ++i)
        {
            if (units[i] < u'0' || units[i] > u'9')
                RaiseFormat(kBadSpecifier);
            format.precision = format.precision * 10 + (units[i] - u'0');
        }
    }
    return format;
}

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
    int32_t count = 0;
    int32_t scale = 0;
    bool negative = false;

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
            if (count == 0 && *text == '0')
            {
                if (inFraction)
                    --scale; // a leading zero of the fraction
                continue;
            }
            if (count < int32_t(sizeof(digits)))
                digits[count++] = *text;
            if (!inFraction)
                ++integral;
        }
        scale += integral;
        if (text < end)
        {
            int32_t exponent = 0;
            std::from_chars(text + (text[1] == '+' ? 2 : 1), end, exponent);
            scale += exponent;
        }
        while (count > 0 && digits[count - 1] == '0')
            --count;
        if (count == 0)
            scale = 0;
    }

    // Keeps `kept` digits, rounding half away from zero on the exact digits.
    void RoundTo(int32_t kept)
    {
        if (kept >= count)
            return;
        if (kept < 0)
        {
            count = 0;
            scale = 0;
            return;
        }
        const bool up = digits[kept] >= '5';
        count = kept;
        if (up)
        {
            int32_t i = count - 1;
            while (i >= 0 && digits[i] == '9')
                --i;
            if (i < 0)
            {
                digits[0] = '1';
                count = 1;
                ++scale;
            }
            else
            {
                ++digits[i];
                count = i + 1;
            }
        }
        while (count > 0 && digits[count - 1] == '0')
            --count;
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
    uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction < 0 ? -fraction : fraction, 53));
    exponent -= 53;
    while (mantissa != 0 && (mantissa & 1) == 0)
    {
        mantissa >>= 1;
        ++exponent;
    }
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

template <class I>
void ReadInteger(DecimalDigits& number, I value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), value);
    number.Read(text, result.ptr);
}

// "E+dd": the sign always, at least minDigits exponent digits.
void AppendExponent(TextBuilder& out, char letter, int32_t exponent, int32_t minDigits)
{
    out.Append(static_cast<char16_t>(letter));
    out.Append(exponent < 0 ? u'-' : u'+');
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof(digits), exponent < 0 ? -exponent : exponent);
    const int32_t count = int32_t(result.ptr - digits);
    for (int32_t i = count; i < minDigits; ++i)
        out.Append(u'0');
    out.AppendAscii(digits, size_t(count));
}

void AppendSign(TextBuilder& out, const DecimalDigits& number)
{
    if (number.negative)
        out.Append(u'-');
}

// Integral digits (grouped by three when asked), then `decimals` fractional digits.
void AppendFixed(TextBuilder& out, const DecimalDigits& number, int32_t decimals, bool grouped)
{
    AppendSign(out, number);
    if (number.scale <= 0)
        out.Append(u'0');
    for (int32_t i = 0; i < number.scale; ++i)
    {
        if (grouped && i > 0 && (number.scale - i) % 3 == 0)
            out.Append(u',');
        out.Append(static_cast<char16_t>(number.At(i)));
    }
    if (decimals > 0)
        out.Append(u'.');
    for (int32_t i = 0; i < decimals; ++i)
        out.Append(static_cast<char16_t>(number.At(number.scale + i)));
}

// d.ddd E±exponent with exactly `decimals` mantissa decimals.
void AppendScientific(TextBuilder& out, const DecimalDigits& number, int32_t decimals, char letter, int32_t minExponentDigits)
{
    AppendSign(out, number);
    out.Append(static_cast<char16_t>(number.At(0)));
    if (decimals > 0)
        out.Append(u'.');
    for (int32_t i = 1; i <= decimals; ++i)
        out.Append(static_cast<char16_t>(number.At(i)));
    AppendExponent(out, letter, number.count == 0 ? 0 : number.scale - 1, minExponentDigits);
}

// General form: fixed unless the scale passes the digit limit or lies below -3;
// no trailing zeros.
void AppendGeneral(TextBuilder& out, const DecimalDigits& number, int32_t limit, char exponentLetter)
{
    if (number.count != 0 && (number.scale > limit || number.scale < -3))
    {
        AppendScientific(out, number, number.count - 1, exponentLetter, 2);
        return;
    }
    const int32_t decimals = number.count > number.scale ? number.count - number.scale : 0;
    AppendFixed(out, number, decimals, false);
}

// Every letter but the general forms and the integer-only D and X.
void AppendNumber(TextBuilder& out, DecimalDigits& number, NumberFormat format)
{
    const char letter = Upper(format.letter);
    const int32_t precision = format.precision;
    switch (letter)
    {
    case 'F':
    case 'N':
    case 'P':
    {
        const int32_t decimals = precision < 0 ? 2 : precision;
        if (letter == 'P' && number.count != 0)
            number.scale += 2;
        number.RoundTo(number.scale + decimals);
        AppendFixed(out, number, decimals, letter != 'F');
        if (letter == 'P')
            out.AppendAscii(" %", 2);
        return;
    }
    case 'E':
    {
        const int32_t decimals = precision < 0 ? 6 : precision;
        number.RoundTo(decimals + 1);
        AppendScientific(out, number, decimals, format.letter, 3);
        return;
    }
    case 'G':
        number.RoundTo(precision);
        AppendGeneral(out, number, precision, format.letter == 'g' ? 'e' : 'E');
        return;
    default:
        RaiseFormat(kBadSpecifier);
    }
}

template <class F>
void AppendFloating(TextBuilder& out, F value, NumberFormat format)
{
    if (value != value)
    {
        out.AppendAscii("NaN", 3);
        return;
    }
    if (value == std::numeric_limits<F>::infinity() || value == -std::numeric_limits<F>::infinity())
    {
        if (value < 0)
            out.Append(u'-');
        out.AppendAscii("Infinity", 8);
        return;
    }
    DecimalDigits number;
    const char letter = Upper(format.letter);
    if (letter == 'R' || (letter == 'G' && format.precision <= 0))
    {
        // The shortest digits that read back, fixed up to 15 digits (7 for a float).
        ReadShortest(number, value);
        const int32_t shortestLimit = std::is_same_v<F, float> ? 7 : 15;
        AppendGeneral(out, number, number.count > shortestLimit ? number.count : shortestLimit,
                      format.letter == 'g' ? 'e' : 'E');
        return;
    }
    ReadExact(number, double(value));
    AppendNumber(out, number, format);
}

template <class I>
void AppendInteger(TextBuilder& out, I value, NumberFormat format)
{
    DecimalDigits number;
    ReadInteger(number, value);
    const char letter = Upper(format.letter);
    if (letter == 'X')
    {
        char text[32] = {};
        const auto result = std::to_chars(text, text + sizeof(text), static_cast<std::make_unsigned_t<I>>(value), 16);
        const int32_t count = int32_t(result.ptr - text);
        for (int32_t i = count; i < format.precision; ++i)
            out.Append(u'0');
        for (int32_t i = 0; i < count; ++i)
            out.Append(static_cast<char16_t>(format.letter == 'X' ? Upper(text[i]) : text[i]));
        return;
    }
    if (letter == 'D' || letter == 'R' || (letter == 'G' && format.precision <= 0))
    {
        // Zero has no digits but prints one.
        const int32_t integral = number.count == 0 ? 1 : number.scale;
        AppendSign(out, number);
        for (int32_t i = integral; letter == 'D' && i < format.precision; ++i)
            out.Append(u'0');
        for (int32_t i = 0; i < integral; ++i)
            out.Append(static_cast<char16_t>(number.At(i)));
        return;
    }
    AppendNumber(out, number, format);
}

KavexMethod* ObjectToStringMethod()
{
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(gKavexClassSlot<KavexObject>, &iterator))
    {
        if (strcmp(KavexMethodGetName(method), "ToString") == 0 && KavexMethodGetParamCount(method) == 0)
            return method;
    }
    return nullptr;
}

void AppendObjectText(TextBuilder& out, KavexObject* value)
{
    KavexMethod* declared = ObjectToStringMethod();
    KavexMethod* method = declared ? KavexObjectGetVirtualMethod(value, declared) : nullptr;
    if (!method)
        return;
    KavexObject* exception = nullptr;
    KavexObject* text = KavexRuntimeInvoke(method, value, nullptr, &exception);
    if (exception)
        KavexRaiseException(exception);
    if (const KavexString* string = static_cast<const KavexString*>(text))
        out.Append(string->m_Chars, string->m_Length);
}

template <class T>
bool IsBoxed(const KavexClass* klass)
{
    return klass == gKavexClassSlot<T>;
}

// The argument's text with the format applied where its type takes one.
void AppendArgument(TextBuilder& out, KavexObject* value, const char16_t* format, int32_t formatLength)
{
    if (!value)
        return;
    const KavexClass* klass = KavexObjectGetClass(value);
    if (IsBoxed<KavexString>(klass))
    {
        const KavexString* string = static_cast<const KavexString*>(value);
        out.Append(string->m_Chars, string->m_Length);
        return;
    }
    const void* payload = KavexObjectUnbox(value);
    if (IsBoxed<bool>(klass))
    {
        if (*static_cast<const bool*>(payload))
            out.AppendAscii("True", 4);
        else
            out.AppendAscii("False", 5);
        return;
    }
    if (IsBoxed<char16_t>(klass))
    {
        out.Append(*static_cast<const char16_t*>(payload));
        return;
    }
    const auto number = [&]() { return ParseNumberFormat(format, formatLength); };
    if (IsBoxed<float>(klass))
        return AppendFloating(out, *static_cast<const float*>(payload), number());
    if (IsBoxed<double>(klass))
        return AppendFloating(out, *static_cast<const double*>(payload), number());
    if (IsBoxed<int32_t>(klass))
        return AppendInteger(out, *static_cast<const int32_t*>(payload), number());
    if (IsBoxed<uint32_t>(klass))
        return AppendInteger(out, *static_cast<const uint32_t*>(payload), number());
    if (IsBoxed<int64_t>(klass))
        return AppendInteger(out, *static_cast<const int64_t*>(payload), number());
    if (IsBoxed<uint64_t>(klass))
        return AppendInteger(out, *static_cast<const uint64_t*>(payload), number());
    if (IsBoxed<int16_t>(klass))
        return AppendInteger(out, *static_cast<const int16_t*>(payload), number());
    if (IsBoxed<uint16_t>(klass))
        return AppendInteger(out, *static_cast<const uint16_t*>(payload), number());
    if (IsBoxed<int8_t>(klass))
        return AppendInteger(out, *static_cast<const int8_t*>(payload), number());
    if (IsBoxed<uint8_t>(klass))
        return AppendInteger(out, *static_cast<const uint8_t*>(payload), number());
    AppendObjectText(out, value);
}

// A decimal number at the cursor, at most 7 digits; false when there is none.
bool ParseNumber(const char16_t* units, int32_t length, int32_t& cursor, int32_t& value)
{
    const int32_t start = cursor;
    value = 0;
    while (cursor < length && units[cursor] >= u'0' && units[cursor] <= u'9' && cursor - start < 7)
        value = value * 10 + (units[cursor++] - u'0');
    return cursor > start && (cursor == length || units[cursor] < u'0' || units[cursor] > u'9');
}

void SkipBlanks(const char16_t* units, int32_t length, int32_t& cursor)
{
    while (cursor < length && units[cursor] == u' ')
        ++cursor;
}

struct QuarnStringMembers : QuarnEngine::QuarnString
{
    static KavexString* Format(KavexString* format, KavexArrayOf<KavexObject*>* args)
    {
        if (!format)
            CorlibRaise("ArgumentNullException", "format");
        if (!args)
            CorlibRaise("ArgumentNullException", "args");
        const char16_t* units = format->m_Chars;
        const int32_t length = format->m_Length;
        TextBuilder out;
        int32_t cursor = 0;
        while (cursor < length)
        {
            const char16_t unit = units[cursor++];
            if (unit == u'}')
            {
                if (cursor < length && units[cursor] == u'}')
                {
                    out.Append(u'}');
                    ++cursor;
                    continue;
                }
                RaiseFormat(kBadFormat);
            }
            if (unit != u'{')
            {
                out.Append(unit);
                continue;
            }
            if (cursor < length && units[cursor] == u'{')
            {
                out.Append(u'{');
                ++cursor;
                continue;
            }
            AppendItem(out, units, length, cursor, args);
        }
        return out.ToString();
    }

    // "{index[,alignment][:format]}" from after the '{' to after the '}'.
    static void AppendItem(TextBuilder& out, const char16_t* units, int32_t length, int32_t& cursor,
                           KavexArrayOf<KavexObject*>* args)
    {
        int32_t index = 0;
        if (!ParseNumber(units, length, cursor, index))
            RaiseFormat(kBadFormat);
        if (uintptr_t(index) >= args->Length())
            RaiseFormat(kBadIndex);
        SkipBlanks(units, length, cursor);
        int32_t alignment = 0;
        if (cursor < length && units[cursor] == u',')
        {
            ++cursor;
            SkipBlanks(units, length, cursor);
            const bool left = cursor < length && units[cursor] == u'-';
            if (left)
                ++cursor;
            if (!ParseNumber(units, length, cursor, alignment))
                RaiseFormat(kBadFormat);
            alignment = left ? -alignment : alignment;
            SkipBlanks(units, length, cursor);
        }
        int32_t formatStart = cursor;
        int32_t formatEnd = cursor;
        if (cursor < length && units[cursor] == u':')
        {
            formatStart = ++cursor;
            while (cursor < length && units[cursor] != u'}' && units[cursor] != u'{')
                ++cursor;
            formatEnd = cursor;
        }
        if (cursor >= length || units[cursor] != u'}')
            RaiseFormat(kBadFormat);
        ++cursor;

        TextBuilder item;
        AppendArgument(item, (*args)[uintptr_t(index)], units + formatStart, formatEnd - formatStart);
        const int32_t padding = (alignment < 0 ? -alignment : alignment) - item.Length();
        if (alignment > 0)
            out.AppendPadding(padding);
        out.Append(item.Data(), item.Length());
        if (alignment < 0)
            out.AppendPadding(padding);
    }
};
} // namespace

KX_CLASS(kSharedInternalsModuleImage, "QuarnEngine", "QuarnString", QuarnEngine::QuarnString, KavexObject)
    kx.Flags(kKavexClassSealed | kKavexClassAbstract);
    kx.StaticMethod<&QuarnStringMembers::Format>("Format");
KX_END()
