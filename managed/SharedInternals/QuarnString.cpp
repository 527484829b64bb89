// QuarnEngine.QuarnString.Format: composite formatting ("{index[,alignment][:format]}",
// "{{" and "}}" for braces) with the invariant culture, whatever the process
// locale says: '.' as the decimal point, ',' between groups of three digits,
// "NaN", "Infinity" and "-Infinity". Numbers take the standard format letters
// D, E, F, G, N, P, R and X with an optional precision (a custom pattern is a
// FormatException); strings, booleans and characters ignore the format; other
// objects give their ToString.
#include <charconv>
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

// Digits of the integral part with ',' between groups of three.
void AppendGrouped(TextBuilder& out, const char* digits, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (i > 0 && (count - i) % 3 == 0)
            out.Append(u',');
        out.Append(static_cast<char16_t>(digits[i]));
    }
}

// A fixed-point text "-ddd.ddd" with the integral digits grouped.
void AppendFixedGrouped(TextBuilder& out, const char* text, size_t count)
{
    size_t start = 0;
    if (count > 0 && text[0] == '-')
    {
        out.Append(u'-');
        start = 1;
    }
    size_t point = start;
    while (point < count && text[point] != '.')
        ++point;
    AppendGrouped(out, text + start, point - start);
    out.AppendAscii(text + point, count - point);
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

// The significant digits of a finite value, at most `precision` of them
// (shortest round-trip form when -1), and the decimal exponent of the first.
template <class F>
int32_t SignificantDigits(F value, int32_t precision, char* digits, size_t& count, bool& negative)
{
    char text[64];
    const auto result = precision < 0
                            ? std::to_chars(text, text + sizeof(text), value, std::chars_format::scientific)
                            : std::to_chars(text, text + sizeof(text), value, std::chars_format::scientific, precision - 1);
    const char* cursor = text;
    negative = *cursor == '-';
    if (negative)
        ++cursor;
    count = 0;
    for (; cursor < result.ptr && *cursor != 'e'; ++cursor)
    {
        if (*cursor != '.')
            digits[count++] = *cursor;
    }
    int32_t exponent = 0;
    if (cursor < result.ptr)
        std::from_chars(cursor + (cursor[1] == '+' ? 2 : 1), result.ptr, exponent);
    while (count > 1 && digits[count - 1] == '0')
        --count;
    return exponent;
}

// General form: fixed unless the exponent reaches the digit limit or lies below -4.
template <class F>
void AppendGeneral(TextBuilder& out, F value, int32_t precision, char exponentLetter)
{
    char digits[64];
    size_t count = 0;
    bool negative = false;
    precision = precision > 0 ? precision : -1;
    const int32_t exponent = SignificantDigits(value, precision, digits, count, negative);
    const int32_t shortestLimit = std::is_same_v<F, float> ? 7 : 15;
    const int32_t limit = precision > 0 ? precision : (int32_t(count) > shortestLimit ? int32_t(count) : shortestLimit);
    if (negative)
        out.Append(u'-');
    if (exponent >= limit || exponent < -4)
    {
        out.Append(static_cast<char16_t>(digits[0]));
        if (count > 1)
        {
            out.Append(u'.');
            out.AppendAscii(digits + 1, count - 1);
        }
        AppendExponent(out, exponentLetter, exponent, 2);
        return;
    }
    if (exponent < 0)
    {
        out.AppendAscii("0.", 2);
        for (int32_t i = -1; i > exponent; --i)
            out.Append(u'0');
        out.AppendAscii(digits, count);
        return;
    }
    const size_t integral = size_t(exponent) + 1;
    for (size_t i = 0; i < integral; ++i)
        out.Append(i < count ? static_cast<char16_t>(digits[i]) : u'0');
    if (count > integral)
    {
        out.Append(u'.');
        out.AppendAscii(digits + integral, count - integral);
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
    char text[512] = {};
    const char letter = Upper(format.letter);
    switch (letter)
    {
    case 'G':
    case 'R':
        AppendGeneral(out, value, letter == 'R' ? -1 : format.precision, format.letter == 'g' ? 'e' : 'E');
        return;
    case 'F':
    case 'N':
    case 'P':
    {
        const int32_t decimals = format.precision < 0 ? 2 : format.precision;
        const F scaled = letter == 'P' ? F(value * F(100)) : value;
        if (scaled - scaled != F(0))
        {
            AppendFloating(out, scaled, NumberFormat{});
            out.AppendAscii(" %", 2);
            return;
        }
        const auto result = std::to_chars(text, text + sizeof(text), scaled, std::chars_format::fixed, decimals);
        if (result.ec != std::errc())
            RaiseFormat(kBadSpecifier);
        const size_t count = size_t(result.ptr - text);
        if (letter == 'F')
            out.AppendAscii(text, count);
        else
            AppendFixedGrouped(out, text, count);
        if (letter == 'P')
            out.AppendAscii(" %", 2);
        return;
    }
    case 'E':
    {
        char digits[64];
        size_t count = 0;
        bool negative = false;
        const int32_t precision = format.precision < 0 ? 6 : format.precision;
        const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::scientific, precision);
        const char* cursor = text;
        negative = *cursor == '-';
        if (negative)
            ++cursor;
        for (; cursor < result.ptr && *cursor != 'e'; ++cursor)
            digits[count++] = *cursor;
        int32_t exponent = 0;
        std::from_chars(cursor + (cursor[1] == '+' ? 2 : 1), result.ptr, exponent);
        if (negative)
            out.Append(u'-');
        out.AppendAscii(digits, count);
        AppendExponent(out, format.letter, exponent, 3);
        return;
    }
    default:
        RaiseFormat(kBadSpecifier);
    }
}

template <class I>
void AppendInteger(TextBuilder& out, I value, NumberFormat format)
{
    char text[96] = {};
    const char letter = Upper(format.letter);
    switch (letter)
    {
    case 'G':
    case 'D':
    case 'R':
    {
        const auto result = std::to_chars(text, text + sizeof(text), value);
        const char* digits = text;
        if (*digits == '-')
        {
            out.Append(u'-');
            ++digits;
        }
        const int32_t count = int32_t(result.ptr - digits);
        for (int32_t i = count; letter == 'D' && i < format.precision; ++i)
            out.Append(u'0');
        out.AppendAscii(digits, size_t(count));
        return;
    }
    case 'X':
    {
        using Unsigned = std::make_unsigned_t<I>;
        const auto result = std::to_chars(text, text + sizeof(text), static_cast<Unsigned>(value), 16);
        const int32_t count = int32_t(result.ptr - text);
        for (int32_t i = count; i < format.precision; ++i)
            out.Append(u'0');
        for (int32_t i = 0; i < count; ++i)
            out.Append(static_cast<char16_t>(format.letter == 'X' ? Upper(text[i]) : text[i]));
        return;
    }
    case 'F':
    case 'N':
    {
        const auto result = std::to_chars(text, text + sizeof(text), value);
        const size_t count = size_t(result.ptr - text);
        if (letter == 'F')
            out.AppendAscii(text, count);
        else
            AppendFixedGrouped(out, text, count);
        const int32_t decimals = format.precision < 0 ? 2 : format.precision;
        if (decimals > 0)
            out.Append(u'.');
        for (int32_t i = 0; i < decimals; ++i)
            out.Append(u'0');
        return;
    }
    case 'E':
    case 'P':
        AppendFloating(out, static_cast<double>(value), format);
        return;
    default:
        RaiseFormat(kBadSpecifier);
    }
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
