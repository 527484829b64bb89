// The text encodings of the base class library and their registration.
#include "managed/corlib/CorlibEncoding.h"
#include <cstring>
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using System::Text::Encoding;

namespace
{
// These values are stored in m_CodePage, returned by get_CodePage and switched on by the
// conversions below.
constexpr int32_t kUTF8 = 65001;
constexpr int32_t kUTF16LE = 1200;
constexpr int32_t kUTF16BE = 1201;
constexpr int32_t kASCII = 20127;
constexpr int32_t kLatin1 = 28591;

// One row ties a name to a code page. Several rows may share a code page, as utf-8 and utf8 do:
// lookups by name scan all rows, lookups by code page stop at the first.
struct EncodingName
{
    const char* name;
    int32_t codePage;
};

// Web names first: the first name of a code page is the one it reports.
const EncodingName kEncodingNames[] = {
    {"utf-8", kUTF8},       {"utf-16", kUTF16LE},      {"utf-16BE", kUTF16BE}, {"us-ascii", kASCII},
    {"iso-8859-1", kLatin1}, {"utf8", kUTF8},          {"unicode", kUTF16LE},  {"utf-16le", kUTF16LE},
    {"unicodeFFFE", kUTF16BE}, {"ascii", kASCII},      {"latin1", kLatin1},    {"iso_8859-1", kLatin1},
    {"l1", kLatin1},
};

bool EqualsIgnoringCase(const char* a, const std::string& b)
{
    // Equal lengths are settled first, so the loop can index both texts by b's size.
    if (strlen(a) != b.size())
        return false;
    for (size_t i = 0; i < b.size(); ++i)
    {
        char x = a[i], y = b[i];
        // Folds only the ASCII letters and so does not depend on the locale: 'U' (85) becomes 'u'
        // (117), and UTF-8 finds utf-8.
        x = x >= 'A' && x <= 'Z' ? char(x + 32) : x;
        y = y >= 'A' && y <= 'Z' ? char(y + 32) : y;
        if (x != y)
            return false;
    }
    return true;
}

// Makes a new object on each call, so two requests for the same encoding give different
// references; compare code pages instead.
Encoding* NewEncoding(int32_t codePage)
{
    Encoding* encoding = static_cast<Encoding*>(KavexObjectNew(gKavexClassSlot<Encoding>));
    encoding->m_CodePage = codePage;
    return encoding;
}

// The next code point of the UTF-16 units; lone surrogates give U+FFFD.
uint32_t NextCodePoint(const char16_t* units, int32_t count, int32_t& i)
{
    // Needs i below count, and moves it past the one or two units used; callers loop without an
    // increment of their own.
    const uint32_t unit = units[i++];
    // By now i is at the following unit, so it is checked against count before it is read. D83D
    // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate without its partner
    // uses up only itself.
    if (unit >= 0xD800 && unit <= 0xDBFF && i < count && units[i] >= 0xDC00 && units[i] <= 0xDFFF)
        return 0x10000 + ((unit - 0xD800) << 10) + (uint32_t(units[i++]) - 0xDC00);
    return unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit;
}

void AppendUTF8(std::string& out, uint32_t point)
{
    // Picks the shortest form by range. Surrogates are not tested for here; NextCodePoint has
    // already replaced them.
    if (point < 0x80)
        out += char(point);
    else if (point < 0x800)
    {
        // U+00E9 becomes C3 A9: the upper bits give 3, the lower six 0x29.
        out += char(0xC0 | (point >> 6));
        out += char(0x80 | (point & 0x3F));
    }
    else if (point < 0x10000)
    {
        // U+20AC becomes E2 82 AC.
        out += char(0xE0 | (point >> 12));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    }
    else
    {
        out += char(0xF0 | (point >> 18));
        out += char(0x80 | ((point >> 12) & 0x3F));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    }
}

void AppendUTF16(std::u16string& out, uint32_t point)
{
    if (point < 0x10000)
        out += char16_t(point);
    else
    {
        // The reverse of NextCodePoint: 0x1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D
        // and lower ten 0x200 give DE00.
        point -= 0x10000;
        out += char16_t(0xD800 + (point >> 10));
        out += char16_t(0xDC00 + (point & 0x3FF));
    }
}

// Strict UTF-8: overlong forms, surrogates and code points past U+10FFFF are
// malformed; each malformed sequence gives one U+FFFD.
std::u16string DecodeUTF8(const uint8_t* bytes, size_t count)
{
    std::u16string out;
    // One unit per byte is enough: four bytes give at most two units, and a malformed sequence
    // gives one for at least one byte.
    out.reserve(count);
    size_t i = 0;
    while (i < count)
    {
        const uint8_t lead = bytes[i];
        if (lead < 0x80)
        {
            out += char16_t(lead);
            ++i;
            continue;
        }
        // Length 0 marks bytes that cannot start a sequence: continuation bytes, and C0 and C1,
        // which could begin only overlong forms. F5 and above fall through to 3 here and are
        // refused by the test on good below.
        const int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
        uint32_t point = length == 4 ? lead & 0x07 : length == 3 ? lead & 0x0F : lead & 0x1F;
        int taken = 1;
        bool good = length != 0 && !(lead >= 0xF5);
        for (; good && taken < length; ++taken)
        {
            // The bounds test must come before the read. A byte that is no continuation is not
            // counted in taken, so it starts the next sequence: E2 82 41 gives one U+FFFD and then
            // 'A'.
            if (i + size_t(taken) >= count || (bytes[i + size_t(taken)] & 0xC0) != 0x80)
            {
                good = false;
                break;
            }
            point = (point << 6) | (bytes[i + size_t(taken)] & 0x3F);
        }
        // Catches what the lead byte alone cannot show: E0 80 80 is overlong, ED A0 80 is the
        // surrogate D800. Two-byte forms need no test, as C0 and C1 are already out.
        if (good && ((length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) ||
                     (length == 4 && (point < 0x10000 || point > 0x10FFFF))))
            good = false;
        AppendUTF16(out, good ? point : 0xFFFD);
        // At least the lead byte is taken, so the loop moves on even over malformed input.
        i += size_t(taken > 0 ? taken : 1);
    }
    return out;
}

KavexArrayOf<uint8_t>* NewBytes(const void* data, size_t count)
{
    auto* array = static_cast<KavexArrayOf<uint8_t>*>(KavexArrayNew(gKavexClassSlot<uint8_t>, count));
    // An empty array is valid and may come with null data, so the copy is skipped.
    if (count)
        memcpy(array->Data(), data, count);
    return array;
}

struct EncodingMembers : Encoding
{
    static Encoding* get_UTF8() { return CorlibEncodingUTF8(); }
    static Encoding* get_ASCII() { return NewEncoding(kASCII); }
    static Encoding* get_Unicode() { return NewEncoding(kUTF16LE); }
    static Encoding* GetEncoding(KavexString* name)
    {
        if (!name)
            KavexRaiseException(KavexGetArgumentNullException("name"));
        std::string error;
        Encoding* encoding = CorlibEncodingFind(CorlibStringToUTF8(name), error);
        // A failed lookup comes back as null with the message in error; here it becomes a managed
        // exception.
        if (!encoding)
            CorlibRaise("ArgumentException", error.c_str());
        return encoding;
    }
    KavexString* get_WebName() { return KavexStringNew(CorlibEncodingWebName(this)); }
    int32_t get_CodePage() { return m_CodePage; }
    KavexArrayOf<uint8_t>* GetBytes(KavexString* text)
    {
        // Managed callers get an exception for null, while CorlibEncodingGetBytes itself treats
        // null as empty text.
        if (!text)
            KavexRaiseException(KavexGetArgumentNullException("s"));
        return CorlibEncodingGetBytes(this, text);
    }
    KavexString* GetString(KavexArrayOf<uint8_t>* bytes)
    {
        if (!bytes)
            KavexRaiseException(KavexGetArgumentNullException("bytes"));
        return CorlibEncodingGetString(this, bytes->Data(), bytes->Length());
    }
};
} // namespace

Encoding* CorlibEncodingUTF8()
{
    return NewEncoding(kUTF8);
}

// Writes error only when no name matches; on success it keeps what the caller had in it.
Encoding* CorlibEncodingFind(const std::string& name, std::string& error)
{
    for (const EncodingName& entry : kEncodingNames)
    {
        if (EqualsIgnoringCase(entry.name, name))
            return NewEncoding(entry.codePage);
    }
    error = "'" + name + "' is not a supported encoding name.";
    return nullptr;
}

// The name used for the lookup is not kept: an encoding found as latin1 reports iso-8859-1.
const char* CorlibEncodingWebName(const Encoding* encoding)
{
    for (const EncodingName& entry : kEncodingNames)
    {
        if (entry.codePage == encoding->m_CodePage)
            return entry.name;
    }
    // An unlisted code page reports utf-8, in line with the conversions, whose default case is
    // UTF-8.
    return "utf-8";
}

std::string CorlibStringToUTF8(const KavexString* text)
{
    std::string out;
    if (!text)
        return out;
    // Exact for ASCII text only; a single unit can need three bytes, and the string then grows.
    out.reserve(size_t(text->m_Length));
    for (int32_t i = 0; i < text->m_Length;)
        AppendUTF8(out, NextCodePoint(text->m_Chars, text->m_Length, i));
    return out;
}

// Goes by size, so zero bytes inside the text are kept. Malformed input turns into U+FFFD and does
// not come back as the same bytes.
KavexString* CorlibStringFromUTF8(const std::string& text)
{
    const std::u16string units = DecodeUTF8(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return KavexStringNewUTF16(units.data(), int32_t(units.size()));
}

KavexArrayOf<uint8_t>* CorlibEncodingGetBytes(const Encoding* encoding, const KavexString* text)
{
    if (!text)
        return NewBytes(nullptr, 0);
    switch (encoding->m_CodePage)
    {
        case kUTF16LE:
        case kUTF16BE:
        {
            std::string bytes;
            // Works unit by unit without decoding, so lone surrogates pass through unchanged here,
            // and no byte order mark is written.
            for (int32_t i = 0; i < text->m_Length; ++i)
            {
                const char16_t unit = text->m_Chars[i];
                // U+20AC splits into low AC and high 20: little-endian writes AC 20, big-endian 20
                // AC.
                const char low = char(unit & 0xFF), high = char(unit >> 8);
                bytes += encoding->m_CodePage == kUTF16LE ? low : high;
                bytes += encoding->m_CodePage == kUTF16LE ? high : low;
            }
            return NewBytes(bytes.data(), bytes.size());
        }
        case kASCII:
        case kLatin1:
        {
            const uint32_t limit = encoding->m_CodePage == kASCII ? 0x80 : 0x100;
            std::string bytes;
            for (int32_t i = 0; i < text->m_Length;)
            {
                const uint32_t point = NextCodePoint(text->m_Chars, text->m_Length, i);
                // Tests whole code points, so a surrogate pair gives one '?', not two. U+00E9 is
                // the byte E9 in Latin-1 and '?' in ASCII.
                bytes += point < limit ? char(point) : '?';
            }
            return NewBytes(bytes.data(), bytes.size());
        }
        default:
        {
            const std::string bytes = CorlibStringToUTF8(text);
            return NewBytes(bytes.data(), bytes.size());
        }
    }
}

KavexString* CorlibEncodingGetString(const Encoding* encoding, const uint8_t* bytes, size_t count)
{
    std::u16string units;
    switch (encoding->m_CodePage)
    {
        case kUTF16LE:
        case kUTF16BE:
            // The test on i + 1 keeps the pair inside the buffer: five bytes give two units, and
            // the odd last byte then adds one U+FFFD.
            for (size_t i = 0; i + 1 < count; i += 2)
                units += encoding->m_CodePage == kUTF16LE ? char16_t(bytes[i] | (bytes[i + 1] << 8))
                                                          : char16_t((bytes[i] << 8) | bytes[i + 1]);
            if (count % 2)
                units += char16_t(0xFFFD);
            break;
        case kASCII:
            for (size_t i = 0; i < count; ++i)
                units += bytes[i] < 0x80 ? char16_t(bytes[i]) : u'?';
            break;
        case kLatin1:
            // Latin-1 bytes equal the first 256 code points, so widening each byte is the whole
            // conversion.
            for (size_t i = 0; i < count; ++i)
                units += char16_t(bytes[i]);
            break;
        default:
            units = DecodeUTF8(bytes, count);
            break;
    }
    return KavexStringNewUTF16(units.data(), int32_t(units.size()));
}

KX_CLASS(kCorlibImage, "System.Text", "Encoding", Encoding, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("m_CodePage", &Self::m_CodePage, kKavexFieldPrivate);
    kx.StaticMethod<&EncodingMembers::get_UTF8>("get_UTF8");
    kx.StaticMethod<&EncodingMembers::get_ASCII>("get_ASCII");
    kx.StaticMethod<&EncodingMembers::get_Unicode>("get_Unicode");
    kx.StaticMethod<&EncodingMembers::GetEncoding>("GetEncoding");
    kx.Method<&EncodingMembers::get_WebName>("get_WebName", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&EncodingMembers::get_CodePage>("get_CodePage", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&EncodingMembers::GetBytes>("GetBytes", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&EncodingMembers::GetString>("GetString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
