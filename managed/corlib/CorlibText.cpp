/*
 * Formats and parses text for the base class library and keeps the writer that scripts install for
 * console output. CorlibStringFormat scans a format string, turns each argument into text with
 * CorlibToString and collects everything in a CorlibTextBuilder, whose ToString makes the final
 * managed string. The Guid functions convert between 16 bytes and their dashed hex form and do not
 * use the builder. The registrations at the end expose the writer base class, Console and Guid to
 * scripts.
 */
#include "managed/corlib/CorlibText.h"
#include <cstring>
#include "Platform/Kavex/KavexClassBuilder.h"

namespace
{
// Null until SetOut stores a writer; SetOut refuses null, so it does not go back to null that way.
// Registered below as Console's static field s_Out.
System::IO::TextWriter* gConsoleOut = nullptr;

KavexArrayOf<char16_t>* NewChars(uintptr_t capacity)
{
    return static_cast<KavexArrayOf<char16_t>*>(KavexArrayNew(gKavexClassSlot<char16_t>, capacity));
}

[[noreturn]] void RaiseBadFormat()
{
    CorlibRaise("FormatException", "Input string was not in a correct format.");
}

// Reads a decimal number at chars[i]; false when there is none.
bool ReadNumber(const char16_t* chars, int32_t length, int32_t& i, int32_t& value)
{
    // Advances i past the digits it takes. It stops once the value reaches 1000000, which keeps
    // the int32 from overflowing: of "12345678" it takes 1234567 and leaves the 8, which the
    // caller then rejects as an unexpected character.
    const int32_t start = i;
    value = 0;
    while (i < length && chars[i] >= u'0' && chars[i] <= u'9' && value < 1000000)
        value = value * 10 + (chars[i++] - u'0');
    return i > start;
}

// The base text writer writes nowhere; writers override what they take.
struct TextWriterMembers : System::IO::TextWriter
{
    void WriteString(KavexString*) {}
    void WriteChar(char16_t) {}
    void WriteChars(KavexArrayOf<char16_t>*, int32_t, int32_t) {}
};

struct ConsoleMembers : KavexObject
{
    static void SetOut(System::IO::TextWriter* writer)
    {
        if (!writer)
            KavexRaiseException(KavexGetArgumentNullException("newOut"));
        KavexGCWriteBarrier(&gConsoleOut, writer);
    }
};

struct GuidMembers : System::Guid
{
    KavexString* ToString() { return CorlibGuidToString(*this); }
};

} // namespace

// A capacity of 0 becomes 1, because Append grows by doubling and doubling 0 would never end.
CorlibTextBuilder::CorlibTextBuilder(uintptr_t capacity) : m_Chars(NewChars(capacity ? capacity : 1)) {}

// Counts are in UTF-16 units, not bytes. The builder never shrinks, and m_Length marks how much of
// the array is in use.
void CorlibTextBuilder::Append(const char16_t* chars, uintptr_t count)
{
    if (m_Length + count > m_Chars->Length())
    {
        // Doubles until the new text fits: with 60 units used of 64 and 100 to add, 128 is still
        // below 160, so the new array has 256.
        uintptr_t capacity = m_Chars->Length() * 2;
        while (capacity < m_Length + count)
            capacity *= 2;
        KavexArrayOf<char16_t>* grown = NewChars(capacity);
        memcpy(grown->Data(), m_Chars->Data(), m_Length * sizeof(char16_t));
        m_Chars = grown;
    }
    memcpy(m_Chars->Data() + m_Length, chars, count * sizeof(char16_t));
    m_Length += count;
}

void CorlibTextBuilder::Append(const KavexString* text)
{
    if (text)
        Append(text->m_Chars, static_cast<uintptr_t>(text->m_Length));
}

// Widens each byte to one UTF-16 unit without decoding, so the text has to be plain ASCII.
void CorlibTextBuilder::AppendAscii(const char* text)
{
    for (; *text; ++text)
        Append(static_cast<char16_t>(*text));
}

KavexString* CorlibTextBuilder::ToString() const
{
    return KavexStringNewUTF16(m_Chars->Data(), static_cast<int32_t>(m_Length));
}

// May return null for a non-null object too, when its override returns null; CorlibStringFormat
// treats that as empty text.
KavexString* CorlibToString(KavexObject* object)
{
    if (!object)
        return nullptr;
    if (KavexObjectGetClass(object) == gKavexClassSlot<KavexString>)
        return static_cast<KavexString*>(object);
    // Object's own ToString declaration is looked up once and kept; the override is still resolved
    // for each object from it.
    static KavexMethod* declared = nullptr;
    if (!declared)
    {
        void* iterator = nullptr;
        while (KavexMethod* method = KavexClassGetMethods(gKavexClassSlot<KavexObject>, &iterator))
            if (strcmp(KavexMethodGetName(method), "ToString") == 0)
                declared = method;
    }
    KavexMethod* method = KavexObjectGetVirtualMethod(object, declared);
    KavexObject* exception = nullptr;
    KavexObject* text = KavexRuntimeInvoke(method ? method : declared, object, nullptr, &exception);
    if (exception)
        KavexRaiseException(exception);
    return static_cast<KavexString*>(text);
}

// Copies literal text and replaces items from left to right. With the argument "ab", "{0,5}" gives
// three spaces and "ab", "{0,-5}" gives "ab" and three spaces, and "{0,1}" gives "ab", since the
// alignment is a minimum width and never cuts text.
KavexString* CorlibStringFormat(KavexString* format, KavexArrayOf<KavexObject*>* arguments)
{
    if (!format)
        KavexRaiseException(KavexGetArgumentNullException("format"));
    if (!arguments)
        KavexRaiseException(KavexGetArgumentNullException("args"));
    const char16_t* chars = format->m_Chars;
    const int32_t length = format->m_Length;
    CorlibTextBuilder out(static_cast<uintptr_t>(length) + 16);
    for (int32_t i = 0; i < length;)
    {
        const char16_t c = chars[i];
        // Outside an item a closing brace must be doubled; a single one is malformed.
        if (c == u'}')
        {
            if (i + 1 < length && chars[i + 1] == u'}')
            {
                out.Append(u'}');
                i += 2;
                continue;
            }
            RaiseBadFormat();
        }
        if (c != u'{')
        {
            out.Append(c);
            ++i;
            continue;
        }
        if (i + 1 < length && chars[i + 1] == u'{')
        {
            out.Append(u'{');
            i += 2;
            continue;
        }
        // From here i stands inside an item. Its parts are read in a fixed order: index, optional
        // alignment, optional format, closing brace. Digits must directly follow the opening
        // brace, and also the comma or its minus sign.
        ++i;
        int32_t index = 0;
        if (!ReadNumber(chars, length, i, index))
            RaiseBadFormat();
        int32_t alignment = 0;
        bool leftAligned = false;
        if (i < length && chars[i] == u',')
        {
            ++i;
            if (i < length && chars[i] == u'-')
            {
                leftAligned = true;
                ++i;
            }
            if (!ReadNumber(chars, length, i, alignment))
                RaiseBadFormat();
        }
        // Skips the format part up to the first closing brace, so "{0:X}" gives the same text as
        // "{0}".
        if (i < length && chars[i] == u':')
            while (i < length && chars[i] != u'}')
                ++i;
        if (i >= length || chars[i] != u'}')
            RaiseBadFormat();
        ++i;
        // Checked after the whole item is parsed, so a malformed item is reported as such even
        // when its index is also too large.
        if (static_cast<uintptr_t>(index) >= arguments->Length())
            CorlibRaise("FormatException", "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
        const KavexString* text = CorlibToString((*arguments)[static_cast<uintptr_t>(index)]);
        const int32_t textLength = text ? text->m_Length : 0;
        // At most one of the two padding loops runs: this one before the text when right-aligned,
        // the other after it when left-aligned.
        for (int32_t pad = textLength; !leftAligned && pad < alignment; ++pad)
            out.Append(u' ');
        out.Append(text);
        for (int32_t pad = textLength; leftAligned && pad < alignment; ++pad)
            out.Append(u' ');
    }
    return out.ToString();
}

KavexString* CorlibGuidToString(const System::Guid& guid)
{
    static const char kHex[] = "0123456789abcdef";
    // 32 hex digits, 4 dashes and the terminating zero.
    char text[37];
    int32_t at = 0;
    for (int32_t i = 0; i < 16; ++i)
    {
        // A dash before bytes 4, 6, 8 and 10 gives groups of 8, 4, 4, 4 and 12 digits. Each byte
        // then yields its high digit first, so 0x3f becomes "3f".
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[at++] = '-';
        text[at++] = kHex[guid.m_Bytes[i] >> 4];
        text[at++] = kHex[guid.m_Bytes[i] & 15];
    }
    text[at] = '\0';
    return KavexStringNew(text);
}

System::Guid CorlibGuidParse(KavexString* text)
{
    if (!text)
        KavexRaiseException(KavexGetArgumentNullException("input"));
    System::Guid guid{};
    const auto hexValue = [](char16_t c) -> int32_t {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    };
    // Requiring exactly 36 characters keeps every index below within the text, and rejects forms
    // with braces or without dashes.
    bool valid = text->m_Length == 36;
    int32_t at = 0;
    for (int32_t i = 0; valid && i < 16; ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            valid = text->m_Chars[at++] == u'-';
        // After a wrong dash both digits become -1, so valid stays false and the loop ends. For
        // good digits such as "A7" the byte is 10 << 4 | 7, which is 167.
        const int32_t high = valid ? hexValue(text->m_Chars[at]) : -1;
        const int32_t low = valid ? hexValue(text->m_Chars[at + 1]) : -1;
        valid = high >= 0 && low >= 0;
        guid.m_Bytes[i] = static_cast<uint8_t>(high << 4 | low);
        at += 2;
    }
    if (!valid)
        CorlibRaise("FormatException", "Guid should contain 32 digits with 4 dashes (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx).");
    return guid;
}

System::IO::TextWriter* CorlibGetConsoleOut()
{
    return gConsoleOut;
}

KX_CLASS(kCorlibImage, "System.IO", "TextWriter", System::IO::TextWriter, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    // The three overloads share the name Write and are virtual, so a script's writer can override
    // just those it handles; the others keep doing nothing.
    kx.Method<&TextWriterMembers::WriteString>("Write", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&TextWriterMembers::WriteChar>("Write", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&TextWriterMembers::WriteChars>("Write", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCorlibImage, "System", "Console", ConsoleMembers, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    kx.StaticField("s_Out", &gConsoleOut, kKavexFieldPrivate);
    KX_STATIC(SetOut)
KX_END()

KX_CLASS(kCorlibImage, "System", "Guid", System::Guid, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    kx.Method<&GuidMembers::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
    kx.StaticMethod<&CorlibGuidParse>("Parse");
KX_END()
