/*
 * Holds UTF-16 text that is either owned, in a buffer allocated under the string's label, or
 * borrowed from elsewhere. The ownership flag decides whether releasing the text frees it. The
 * other constructors first delegate to the empty state, because assignment releases whatever the
 * members hold. Owned text ends in a zero unit that the length does not count.
 */
#include "Runtime/Utilities/UTF16String.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/UTF8.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Utilities/UTF16String";
constexpr size_t kTextAlignment = 16;
constexpr size_t kMaxUTF8Length = 0x3FFFFFFF;
}

UTF16String::UTF16String(MemLabelId label) : m_Text(nullptr), m_Length(0), m_Owns(false), m_Label(label)
{
}

UTF16String::UTF16String(const char* utf8, MemLabelId label) : UTF16String(label)
{
    *this = utf8;
}

UTF16String::UTF16String(const char* utf8, int32_t length, MemLabelId label) : UTF16String(label)
{
    Assign(utf8, length);
}

UTF16String::UTF16String(ScriptingStringPtr managed, MemLabelId label) : UTF16String(label)
{
    BorrowFrom(managed);
}

UTF16String::UTF16String(const UTF16String& other) : UTF16String(other.m_Label)
{
    *this = other;
}

UTF16String::~UTF16String()
{
    Release();
}

void UTF16String::Release()
{
    // Borrowed text is only forgotten. Clearing the members afterwards lets the destructor or a
    // later assignment call this again without a second free.
    if (m_Owns && m_Text)
        FreeMemory(const_cast<char16_t*>(m_Text), m_Label);
    m_Text = nullptr;
    m_Length = 0;
    m_Owns = false;
}

char16_t* UTF16String::AllocateUnits(int32_t units)
{
    // Widening before adding the terminator keeps the sum from overflowing int32_t; 5 units take
    // 12 bytes.
    const size_t bytes = (static_cast<size_t>(units) + 1) * sizeof(char16_t);
    return static_cast<char16_t*>(AllocateMemory(bytes, kTextAlignment, m_Label, kAllocateOptionNone, kSourceFile, __LINE__));
}

UTF16String& UTF16String::operator=(const char* utf8)
{
    const size_t length = utf8 ? strlen(utf8) : 0;
    // The limit keeps the cast to int32_t below in range. Text beyond it leaves the string empty
    // rather than cut short.
    if (length > kMaxUTF8Length)
    {
        SubmitLogEntry(MakeLogEntry("UTF16String: text too long to convert", kLogModeError, kSourceFile, __LINE__));
        Release();
        return *this;
    }
    Assign(utf8, static_cast<int32_t>(length));
    return *this;
}

void UTF16String::Assign(const char* utf8, int32_t length)
{
    // The old text goes first, so null input, a length of 0 or less, or a failed allocation leaves
    // the string empty.
    Release();
    if (!utf8 || length <= 0)
        return;
    // One UTF-16 unit per UTF-8 byte is always enough.
    char16_t* text = AllocateUnits(length);
    if (!text)
        return;
    // The converter sets the real length, often below the byte count: the three bytes of a euro
    // sign become one unit.
    int32_t written = 0;
    ConvertUTF8toUTF16(utf8, length, text, written);
    text[written] = 0;
    m_Text = text;
    m_Length = written;
    m_Owns = true;
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this == &other)
        return *this;
    // The source may borrow text this string owns; copy before releasing.
    char16_t* text = nullptr;
    if (other.m_Text && other.m_Length > 0)
    {
        // The copy uses this string's own label and is owned even when the source only borrows.
        text = AllocateUnits(other.m_Length);
        if (!text)
        {
            Release();
            return *this;
        }
        memcpy(text, other.m_Text, static_cast<size_t>(other.m_Length) * sizeof(char16_t));
        text[other.m_Length] = 0;
    }
    // An empty source leaves text null, so the result is empty and owns nothing.
    const int32_t length = text ? other.m_Length : 0;
    Release();
    m_Text = text;
    m_Length = length;
    m_Owns = text != nullptr;
    return *this;
}

