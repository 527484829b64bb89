// QuarnEngine.Networking.WebForm: named text fields sent URL-encoded; and
// FormTranscoder, the byte-level escaping of forms and URLs.
#include <cstring>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/QuarnWebRequestModule/QuarnWebRequestModuleTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

namespace
{
// Collects named text fields in parallel lists and turns them into one URL-encoded request body,
// on top of a byte-level escaping codec that the managed FormTranscoder class shares. AddField
// converts a value to bytes at once in the chosen encoding; get_data does the escaping and joining
// later, so fields can be added until it is called. The codec works on std::string as a plain byte
// container, and NewBytes and BytesOf carry data between it and managed arrays. The registration
// blocks at the end bind these functions to the names managed code sees.
constexpr int32_t kBoundaryLength = 40;
const char kUpperHexDigits[] = "0123456789ABCDEF";
const char kLowerHexDigits[] = "0123456789abcdef";
const char kUrlEscape = '%';
const char kUrlSpaceDecoded[] = "+";
// A literal plus is among the forbidden bytes and leaves as "%2b", so a plus in encoded text can
// only mean a space.
const char kUrlSpaceEncoded[] = "+";
// Bytes of 32..126 that a form value or a URL part may not carry as they are.
const char kUrlForbidden[] = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
const char kFieldTypePrefix[] = "text/plain; charset=\"";
const char kFieldTypeClosing[] = "\"";
const char kContentTypeHeader[] = "Content-Type";
const char kUrlEncodedMediaType[] = "application/x-www-form-urlencoded";
const char kMultipartMediaType[] = "multipart/form-data; boundary=\"";
const char kPairSeparator[] = "&";
const char kNameValueSeparator[] = "=";

// Copies the bytes into a new managed array; an empty string gives a zero-length array, not null.
ByteArray* NewBytes(const std::string& bytes)
{
    auto* array = static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, bytes.size()));
    if (!bytes.empty())
        memcpy(array->Data(), bytes.data(), bytes.size());
    return array;
}

// A null array reads as no bytes, so the callers below need no null test of their own. The length
// is passed explicitly, which keeps zero bytes inside the data.
std::string BytesOf(ByteArray* array)
{
    return array ? std::string(reinterpret_cast<const char*>(array->Data()), array->Length()) : std::string();
}

// Only allocates: no constructor runs here, which is why WebForm::New calls ctor itself.
template <class T>
T* NewObject()
{
    auto* object = static_cast<T*>(KavexObjectNew(gKavexClassSlot<T>));
    if (!object)
        CorlibRaise("InvalidOperationException", "Out of memory making a web form");
    return object;
}

// Clears good on a byte that is no hex digit and leaves it alone otherwise, so one flag set to
// true beforehand can cover both digits of a pair.
uint8_t HexValue(uint8_t c, bool& good)
{
    if (c >= '0' && c <= '9')
        return uint8_t(c - '0');
    if (c >= 'A' && c <= 'F')
        return uint8_t(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return uint8_t(c - 'a' + 10);
    // A byte below 16 counts as its own value.
    if (c < 16)
        return c;
    good = false;
    return 0;
}

// Adds no fields, so a WebForm can be viewed as this type. The separately named wrappers exist
// because the bare name of an overloaded AddField does not tell the registration which overload is
// meant.
struct WebFormMembers : WebForm
{
    void ctor()
    {
        KavexGCWriteBarrier(&formData, NewObject<List<KavexObject*>>());
        KavexGCWriteBarrier(&fieldNames, NewObject<List<KavexString*>>());
        KavexGCWriteBarrier(&fileNames, NewObject<List<KavexString*>>());
        KavexGCWriteBarrier(&types, NewObject<List<KavexString*>>());
        std::string bytes(kBoundaryLength, '0');
        for (char& c : bytes)
        {
            // Spreads the 62 values 48 to 109 over the digits and letters without gaps: 48..57
            // stay '0'..'9', 58..83 move up by 7 to 'A'..'Z', and 84..109 move up by 13 to
            // 'a'..'z'. For example 83 becomes 90, 'Z', and 84 becomes 97, 'a'. Changing the range
            // means changing these offsets too.
            const int32_t v = QuarnEngine::RandomRangeInt(48, 110);
            c = char(v < 58 ? v : v + 7 <= 90 ? v + 7 : v + 13);
        }
        KavexGCWriteBarrier(&boundary, NewBytes(bytes));
        containsFiles = false;
    }
    void AddFieldUTF8(KavexString* name, KavexString* value) { AddField(name, value); }
    void AddFieldEncoded(KavexString* name, KavexString* value, System::Text::Encoding* encoding) { AddField(name, value, encoding); }
    void AddFieldInt(KavexString* name, int32_t value) { AddField(name, value); }
};

struct FormTranscoderMembers : FormTranscoder
{
    // Null arrays count as empty: a null space drops spaces from the output, and a null forbidden
    // leaves only the bytes outside 32..126 to be escaped.
    static ByteArray* Encode(ByteArray* input, uint8_t escape, ByteArray* space, ByteArray* forbidden, bool upperCase)
    {
        return NewBytes(WebRequestText::Encode(BytesOf(input), char(escape), BytesOf(space), BytesOf(forbidden), upperCase));
    }
    static ByteArray* Decode(ByteArray* input, uint8_t escape, ByteArray* space)
    {
        return NewBytes(WebRequestText::Decode(BytesOf(input), char(escape), BytesOf(space)));
    }
    static uint8_t Hex2Byte(ByteArray* input, int32_t offset)
    {
        // The sign is tested before the cast, since a negative offset would turn into a huge
        // unsigned one. With 4 bytes, offset 2 is the last that fits a pair; 3 raises.
        if (!input || offset < 0 || uintptr_t(offset) + 2 > input->Length())
            CorlibRaise("IndexOutOfRangeException", "Index was outside the bounds of the array.");
        bool good = true;
        const uint8_t high = HexValue((*input)[uintptr_t(offset)], good);
        const uint8_t low = HexValue((*input)[uintptr_t(offset) + 1], good);
        return good ? uint8_t((high << 4) | low) : uint8_t('?');
    }
    static ByteArray* Byte2Hex(uint8_t b, ByteArray* digits)
    {
        // Each half of the byte indexes the table with 0..15, so a table shorter than 16 entries
        // is refused up front.
        if (!digits || digits->Length() < 16)
            CorlibRaise("IndexOutOfRangeException", "Index was outside the bounds of the array.");
        return NewBytes(std::string{char((*digits)[b >> 4]), char((*digits)[b & 15])});
    }
    static bool ByteArrayContains(ByteArray* bytes, uint8_t b)
    {
        return bytes && memchr(bytes->Data(), b, bytes->Length()) != nullptr;
    }
    static bool ByteSubArrayEquals(ByteArray* bytes, int32_t offset, ByteArray* pattern)
    {
        // A pattern that would run past the end is simply no match; unlike Hex2Byte, nothing is
        // raised. An empty pattern matches at any offset from 0 up to the length.
        if (!bytes || !pattern || offset < 0 || uintptr_t(offset) + pattern->Length() > bytes->Length())
            return false;
        return memcmp(bytes->Data() + offset, pattern->Data(), pattern->Length()) == 0;
    }
};
} // namespace

// ---- The transcoder ----

std::string WebRequestText::Encode(const std::string& input, char escape, const std::string& space, const std::string& forbidden,
                                   bool upperCase)
{
    const char* digits = upperCase ? kUpperHexDigits : kLowerHexDigits;
    std::string out;
    out.reserve(input.size() * 2);
    for (const char c : input)
    {
        // The unsigned copy matters: where char is signed, a byte such as 0xC3 would be negative
        // and index outside the digit table.
        const uint8_t b = static_cast<uint8_t>(c);
        // Tested before the range check, because a space is itself within 32..126 and would
        // otherwise be copied unchanged.
        if (b == ' ')
            out += space;
        else if (b >= 32 && b <= 126 && forbidden.find(c) == std::string::npos)
            out += c;
        else
        {
            out += escape;
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    return out;
}

std::string WebRequestText::Decode(const std::string& input, char escape, const std::string& space)
{
    std::string out;
    out.reserve(input.size());
    for (size_t i = 0; i < input.size();)
    {
        // An empty space pattern would match everywhere and advance by nothing, so without the
        // first test the loop would never end.
        if (!space.empty() && input.compare(i, space.size(), space) == 0)
        {
            out += ' ';
            // The whole pattern is skipped, which may be longer than one byte.
            i += space.size();
        }
        else if (i + 2 < input.size() && input[i] == escape)
        {
            bool good = true;
            const uint8_t high = HexValue(static_cast<uint8_t>(input[i + 1]), good);
            const uint8_t low = HexValue(static_cast<uint8_t>(input[i + 2]), good);
            // For "%2b" the digits are 2 and 11, giving 0x2b, a plus. For "%zz" a single '?'
            // replaces all three bytes, as the index moves past them either way.
            out += good ? char((high << 4) | low) : '?';
            i += 3;
        }
        else
            out += input[i++];
    }
    return out;
}

// Escapes use lower-case hex digits: "a b&c" becomes "a+b%26c", and the two UTF-8 bytes of an e
// with acute accent become "%c3%a9".
std::string WebRequestText::URLEncode(const std::string& input)
{
    return Encode(input, kUrlEscape, kUrlSpaceEncoded, kUrlForbidden, false);
}

std::string WebRequestText::URLDecode(const std::string& input)
{
    return Decode(input, kUrlEscape, kUrlSpaceDecoded);
}

ByteArray* FormTranscoder::URLEncode(ByteArray* input)
{
    return NewBytes(WebRequestText::URLEncode(BytesOf(input)));
}

ByteArray* FormTranscoder::URLDecode(ByteArray* input)
{
    return NewBytes(WebRequestText::URLDecode(BytesOf(input)));
}

// ---- The form ----

WebForm* WebForm::New()
{
    // ctor must run before the form is handed out, since AddField and get_data use the lists it
    // creates without a null test.
    auto* form = static_cast<WebFormMembers*>(NewObject<WebForm>());
    form->ctor();
    return form;
}

void WebForm::AddField(KavexString* name, KavexString* value)
{
    AddField(name, value, CorlibEncodingUTF8());
}

void WebForm::AddField(KavexString* name, KavexString* value, System::Text::Encoding* encoding)
{
    // Checked before the first Add, so a call with a null encoding leaves the lists as they were.
    if (!encoding)
        KavexRaiseException(KavexGetArgumentNullException("e"));
    // Index i must mean the same field in all four lists, because get_data pairs names with values
    // by index alone. Anything that adds to one list has to add to the others, hence the null file
    // name.
    fieldNames->Add(name);
    fileNames->Add(nullptr);
    formData->Add(CorlibEncodingGetBytes(encoding, value));
    const std::string type = std::string(kFieldTypePrefix) + CorlibEncodingWebName(encoding) + kFieldTypeClosing;
    types->Add(KavexStringNew(type.c_str()));
}

// Written in decimal and passed on as UTF-8 text; -5 is sent as "-5", as the hyphen needs no
// escape.
void WebForm::AddField(KavexString* name, int32_t value)
{
    AddField(name, KavexStringNew(std::to_string(value).c_str()));
}

Dictionary<KavexString*, KavexObject*>* WebForm::get_headers()
{
    // A new dictionary is made on each call, so a caller may add to it without changing the form.
    auto* headers = NewObject<Dictionary<KavexString*, KavexObject*>>();
    std::string type = kUrlEncodedMediaType;
    if (containsFiles)
        type = kMultipartMediaType + BytesOf(boundary) + "\"";
    headers->set_Item(KavexStringNew(kContentTypeHeader), KavexStringNew(type.c_str()));
    return headers;
}

// Rebuilds the body on every call; a form without fields gives an empty array. The fields "a b" =
// "1&2" and "n" = 5 give "a+b=1%262&n=5".
ByteArray* WebForm::get_data()
{
    std::string body;
    body.reserve(1024);
    // Bounded by m_Size and not by the length of m_Items, since a list's backing array can have
    // spare slots at its end.
    for (int32_t i = 0; i < fieldNames->m_Size; ++i)
    {
        if (i > 0)
            body += kPairSeparator;
        // Names and values are escaped one by one, before joining, so a '&' or '=' within them
        // cannot be mistaken for a separator. Names go out as UTF-8 whatever encoding the value
        // was given.
        body += WebRequestText::URLEncode(CorlibStringToUTF8((*fieldNames->m_Items)[i]));
        body += kNameValueSeparator;
        body += WebRequestText::URLEncode(BytesOf(static_cast<ByteArray*>((*formData->m_Items)[i])));
    }
    return NewBytes(body);
}

// ---- Registration ----

KX_CLASS(kQuarnWebRequestModuleImage, "QuarnEngine.Networking", "WebForm", WebForm, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("formData", &Self::formData, kKavexFieldPrivate);
    kx.Field("fieldNames", &Self::fieldNames, kKavexFieldPrivate);
    kx.Field("fileNames", &Self::fileNames, kKavexFieldPrivate);
    kx.Field("types", &Self::types, kKavexFieldPrivate);
    kx.Field("boundary", &Self::boundary, kKavexFieldPrivate);
    kx.Field("containsFiles", &Self::containsFiles, kKavexFieldPrivate);
    kx.Method<&WebFormMembers::ctor>(".ctor");
    // The three overloads share one managed name and are told apart by their parameters.
    kx.Method<&WebFormMembers::AddFieldUTF8>("AddField");
    kx.Method<&WebFormMembers::AddFieldEncoded>("AddField");
    kx.Method<&WebFormMembers::AddFieldInt>("AddField");
    kx.Method<&Self::get_headers>("get_headers");
    kx.Method<&Self::get_data>("get_data");
KX_END()

KX_CLASS(kQuarnWebRequestModuleImage, "QuarnEngine.Networking", "FormTranscoder", FormTranscoder, KavexObject)
    kx.Flags(kKavexClassAbstract | kKavexClassSealed);
    kx.StaticMethod<&Self::URLEncode>("URLEncode");
    kx.StaticMethod<&Self::URLDecode>("URLDecode");
    // These take the escape byte, space bytes and forbidden set from the caller, whereas URLEncode
    // and URLDecode fix them to the URL form.
    kx.StaticMethod<&FormTranscoderMembers::Encode>("Encode");
    kx.StaticMethod<&FormTranscoderMembers::Decode>("Decode");
    kx.StaticMethod<&FormTranscoderMembers::Hex2Byte>("Hex2Byte");
    kx.StaticMethod<&FormTranscoderMembers::Byte2Hex>("Byte2Hex");
    kx.StaticMethod<&FormTranscoderMembers::ByteArrayContains>("ByteArrayContains");
    kx.StaticMethod<&FormTranscoderMembers::ByteSubArrayEquals>("ByteSubArrayEquals");
KX_END()
