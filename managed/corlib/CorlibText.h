#pragma once
// Text of the base class library: a builder over collected character
// arrays, String.Format's composite formatting, the text-writer base class,
// the console's standard output and Guid's text form.
#include <cstdint>
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexApi.h"

// Collects UTF-16 text in a managed character array that grows by doubling.
class CorlibTextBuilder
{
public:
    explicit CorlibTextBuilder(uintptr_t capacity = 64);
    void Append(const char16_t* chars, uintptr_t count);
    void Append(const KavexString* text); // null appends nothing
    void AppendAscii(const char* text);
    void Append(char16_t c) { Append(&c, 1); }
    uintptr_t Length() const { return m_Length; }
    KavexString* ToString() const;

private:
    KavexArrayOf<char16_t>* m_Chars;
    uintptr_t m_Length = 0;
};

// The object's ToString (its virtual override); null for null.
KavexString* CorlibToString(KavexObject* object);
// String.Format(format, args): "{index[,alignment][:format]}" items, "{{" and
// "}}" for braces; the format part is not interpreted. A malformed format or
// an index past the arguments raises System.FormatException.
KavexString* CorlibStringFormat(KavexString* format, KavexArrayOf<KavexObject*>* arguments);

namespace System
{
struct Guid
{
    uint8_t m_Bytes[16];
};
namespace IO
{
struct TextWriter : KavexObject {};
} // namespace IO
} // namespace System

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower-case hex, bytes in order.
KavexString* CorlibGuidToString(const System::Guid& guid);
// Guid.Parse of that form (either case of hex): a null text raises
// System.ArgumentNullException, any other text System.FormatException.
System::Guid CorlibGuidParse(KavexString* text);
// The writer Console.SetOut installed; null while the runtime's own is in place.
System::IO::TextWriter* CorlibGetConsoleOut();
