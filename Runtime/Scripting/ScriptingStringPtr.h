#pragma once
// A managed string as the engine sees it: its UTF-16 characters and their
// count. The characters belong to the scripting runtime.
#include <cstdint>

struct ScriptingStringPtr
{
    const char16_t* m_Chars = nullptr;
    int32_t m_Length = 0;

    constexpr ScriptingStringPtr() = default;
    constexpr ScriptingStringPtr(const char16_t* chars, int32_t length) : m_Chars(chars), m_Length(length) {}

    constexpr bool IsNull() const { return m_Chars == nullptr; }
    constexpr const char16_t* GetChars() const { return m_Chars; }
    // Length in UTF-16 units.
    constexpr int32_t GetLength() const { return m_Length; }
};
