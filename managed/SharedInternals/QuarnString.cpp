// QuarnEngine.QuarnString.Format: composite formatting ("{index[,alignment][:format]}",
// "{{" and "}}" for braces) with the invariant culture, whatever the process
// locale says. Numbers take the standard format letters (InvariantNumberFormat.h;
// anything else is a FormatException); strings, booleans and characters ignore
// the format; other objects give their ToString.
#include <cstring>
#include <limits>
#include "managed/SharedInternals/InvariantNumberFormat.h"
#include "managed/SharedInternals/SharedInternalsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace
{
const char kBadFormat[] = "Input string was not in a correct format.";
const char kBadIndex[] = "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";
const char kBadSpecifier[] = "Format specifier was invalid.";

// Does not return, so callers may carry on after a failed check as if it had passed.
[[noreturn]] void RaiseFormat(const char* message)
{
    CorlibRaise("FormatException", message);
}

// UTF-16 text built in managed memory, then turned into a string.
class TextBuilder
{
public:
    // Starts in the inline buffer and moves to a managed array when that is full.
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
        // Going through unsigned char keeps a byte from being sign-extended when widened.
        for (size_t i = 0; i < count; ++i)
            Append(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
    }
    void AppendPadding(int32_t count)
    {
        // A negative count adds nothing; AppendItem relies on this when the text is wider than its
        // field.
        for (int32_t i = 0; i < count; ++i)
            Append(u' ');
    }
    int32_t Length() const { return m_Length; }
    // The pointer holds only until the next append, which may move the text to a new array.
    const char16_t* Data() { return Units(); }
    KavexString* ToString() { return KavexStringNewUTF16(Data(), m_Length); }

private:
    char16_t* Units() { return m_Array ? m_Array->Data() : m_Inline; }
    void Grow(int32_t needed)
    {
        // Growth happens only when needed exceeds the capacity, so with needed held to a quarter
        // of the range, doubling the capacity below cannot overflow.
        if (needed > std::numeric_limits<int32_t>::max() / 4)
            CorlibRaise("InvalidOperationException", "The formatted text is too long.");
        // At least doubles, so appending unit by unit stays cheap: 256 grows to 512, but a first
        // append of 1000 units takes 1000.
        const int32_t capacity = needed > m_Capacity * 2 ? needed : m_Capacity * 2;
        auto* array = static_cast<KavexArrayOf<char16_t>*>(KavexArrayNew(gKavexClassSlot<char16_t>, uintptr_t(capacity)));
        if (!array)
            CorlibRaise("InvalidOperationException", "Out of memory formatting text");
        // Units() must still give the old storage here, so the copy comes before m_Array is
        // changed.
        memcpy(array->Data(), Units(), sizeof(char16_t) * size_t(m_Length));
        m_Array = array; // a stack root of the conservative collector while the builder lives
        m_Capacity = capacity;
    }

    // Left uninitialised; only the first m_Length units have meaning.
    char16_t m_Inline[256];
    KavexArrayOf<char16_t>* m_Array = nullptr;
    int32_t m_Length = 0;
    // Must equal the size of m_Inline, since Append trusts it before any array exists.
    int32_t m_Capacity = 256;
};

// Finds the base object's ToString without parameters, by name; null when there is none.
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
    // Resolves the base declaration to the override of the value's own class.
    KavexMethod* method = declared ? KavexObjectGetVirtualMethod(value, declared) : nullptr;
    if (!method)
        return;
    KavexObject* exception = nullptr;
    KavexObject* text = KavexRuntimeInvoke(method, value, nullptr, &exception);
    // An exception thrown by the value's ToString is raised again, so it reaches the caller of
    // Format.
    if (exception)
        KavexRaiseException(exception);
    // A ToString that returns null adds no text.
    if (const KavexString* string = static_cast<const KavexString*>(text))
        out.Append(string->m_Chars, string->m_Length);
}

// Compares exact classes, so an enum does not match its underlying integer type and falls through
// to ToString.
template <class T>
bool IsBoxed(const KavexClass* klass)
{
    return klass == gKavexClassSlot<T>;
}

template <class T>
void AppendNumber(TextBuilder& out, const void* payload, const char16_t* format, int32_t formatLength)
{
    InvariantNumberFormat parsed;
    InvariantNumberText text;
    // The number is formatted into a local buffer first, so a bad specifier such as D on a float
    // raises before anything is appended.
    if (!ParseInvariantNumberFormat(format, formatLength, parsed) ||
        !FormatInvariantNumber(*static_cast<const T*>(payload), parsed, text))
        RaiseFormat(kBadSpecifier);
    out.AppendAscii(text.text, text.length);
}

// The argument's text with the format applied where its type takes one.
void AppendArgument(TextBuilder& out, KavexObject* value, const char16_t* format, int32_t formatLength)
{
    // A null argument gives empty text, which AppendItem still pads to the alignment.
    if (!value)
        return;
    const KavexClass* klass = KavexObjectGetClass(value);
    if (IsBoxed<KavexString>(klass))
    {
        const KavexString* string = static_cast<const KavexString*>(value);
        out.Append(string->m_Chars, string->m_Length);
        return;
    }
    // The payload is read only in branches where the class has settled its type; for other objects
    // the pointer goes unused.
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
    using Formatter = void (*)(TextBuilder&, const void*, const char16_t*, int32_t);
    const struct
    {
        const KavexClass* klass;
        Formatter formatter;
    } numbers[] = {
        {gKavexClassSlot<float>, &AppendNumber<float>},       {gKavexClassSlot<double>, &AppendNumber<double>},
        {gKavexClassSlot<int32_t>, &AppendNumber<int32_t>},   {gKavexClassSlot<uint32_t>, &AppendNumber<uint32_t>},
        {gKavexClassSlot<int64_t>, &AppendNumber<int64_t>},   {gKavexClassSlot<uint64_t>, &AppendNumber<uint64_t>},
        {gKavexClassSlot<int16_t>, &AppendNumber<int16_t>},   {gKavexClassSlot<uint16_t>, &AppendNumber<uint16_t>},
        {gKavexClassSlot<int8_t>, &AppendNumber<int8_t>},     {gKavexClassSlot<uint8_t>, &AppendNumber<uint8_t>},
    };
    // The matching entry's formatter reads the payload as that entry's type, so each class must
    // stay paired with its own instantiation.
    for (const auto& number : numbers)
    {
        if (klass == number.klass)
            return number.formatter(out, payload, format, formatLength);
    }
    AppendObjectText(out, value);
}

// A decimal number at the cursor, at most 7 digits; false when there is none.
bool ParseNumber(const char16_t* units, int32_t length, int32_t& cursor, int32_t& value)
{
    const int32_t start = cursor;
    value = 0;
    // Stopping at seven digits keeps the value at 9,999,999 or less, so the multiplication cannot
    // overflow.
    while (cursor < length && units[cursor] >= u'0' && units[cursor] <= u'9' && cursor - start < 7)
        value = value * 10 + (units[cursor++] - u'0');
    // An eighth digit makes the parse fail instead of being left for the caller to trip over.
    return cursor > start && (cursor == length || units[cursor] < u'0' || units[cursor] > u'9');
}

void SkipBlanks(const char16_t* units, int32_t length, int32_t& cursor)
{
    while (cursor < length && units[cursor] == u' ')
        ++cursor;
}

struct QuarnStringMembers : QuarnEngine::QuarnString
{
    // Copies plain text, folds doubled braces and hands each item to AppendItem, which moves the
    // cursor past it. "{{{0}}}" with 5 gives "{5}".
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
                // A closing brace that is not doubled has no item to end here, as AppendItem
                // consumes its own.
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
        // No blanks are skipped before the index, so "{ 0}" is refused while "{0 ,5}" is accepted.
        if (!ParseNumber(units, length, cursor, index))
            RaiseFormat(kBadFormat);
        // ParseNumber gives no negative values, so the cast is exact; with an empty argument list
        // every index is refused.
        if (uintptr_t(index) >= args->Length())
            RaiseFormat(kBadIndex);
        SkipBlanks(units, length, cursor);
        int32_t alignment = 0;
        if (cursor < length && units[cursor] == u',')
        {
            ++cursor;
            SkipBlanks(units, length, cursor);
            // The minus sign asks for left alignment and must stand directly before the digits.
            const bool left = cursor < length && units[cursor] == u'-';
            if (left)
                ++cursor;
            if (!ParseNumber(units, length, cursor, alignment))
                RaiseFormat(kBadFormat);
            alignment = left ? -alignment : alignment;
            SkipBlanks(units, length, cursor);
        }
        // Without a colon both ends stay equal, and the empty format selects the type's default.
        // "{0:}" gives the same.
        int32_t formatStart = cursor;
        int32_t formatEnd = cursor;
        if (cursor < length && units[cursor] == u':')
        {
            formatStart = ++cursor;
            // Blanks after the colon belong to the format. An opening brace ends the scan and then
            // fails the check below, so a format cannot contain braces.
            while (cursor < length && units[cursor] != u'}' && units[cursor] != u'{')
                ++cursor;
            formatEnd = cursor;
        }
        if (cursor >= length || units[cursor] != u'}')
            RaiseFormat(kBadFormat);
        ++cursor;

        // The argument is built apart from the output because its length must be known before any
        // left padding is written.
        TextBuilder item;
        AppendArgument(item, (*args)[uintptr_t(index)], units + formatStart, formatEnd - formatStart);
        // "{0,6:F1}" with 2.5 gives three characters and so three blanks before them; an alignment
        // of -6 puts the blanks after. Text longer than the field makes this negative and is
        // written whole.
        const int32_t padding = (alignment < 0 ? -alignment : alignment) - item.Length();
        if (alignment > 0)
            out.AppendPadding(padding);
        out.Append(item.Data(), item.Length());
        if (alignment < 0)
            out.AppendPadding(padding);
    }
};
} // namespace

// Lets C++ code use the same implementation that is registered for managed callers, with the same
// exceptions.
KavexString* QuarnEngine::QuarnStringFormat(KavexString* format, KavexArrayOf<KavexObject*>* args)
{
    return QuarnStringMembers::Format(format, args);
}

KX_CLASS(kSharedInternalsModuleImage, "QuarnEngine", "QuarnString", QuarnEngine::QuarnString, KavexObject)
    kx.Flags(kKavexClassSealed | kKavexClassAbstract);
    // Sealed together with abstract is how managed metadata marks a static class, so there is no
    // constructor to register, only this method.
    kx.StaticMethod<&QuarnStringMembers::Format>("Format");
KX_END()
