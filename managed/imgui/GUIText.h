#pragma once
// Small text helpers of the GUI's managed classes: case folding of the
// invariant culture's Latin letters and a UTF-8 copy for messages.
#include <string>
#include "Platform/Kavex/KavexObject.h"

namespace QuarnEngine
{
inline char16_t GUIToLowerInvariant(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 32);
    return c;
}

inline char16_t GUIToUpperInvariant(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<char16_t>(c - 32);
    return c;
}

// Non-ASCII units become '?'; null gives "".
inline std::string GUIUtf8Of(const KavexString* text)
{
    std::string out;
    for (int32_t i = 0; text && i < text->m_Length; ++i)
        out += text->m_Chars[i] < 128 ? static_cast<char>(text->m_Chars[i]) : '?';
    return out;
}
} // namespace QuarnEngine
