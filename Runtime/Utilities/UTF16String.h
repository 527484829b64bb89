#pragma once
// UTF-16 text for platform and scripting interfaces: either an owned copy
// converted from UTF-8, or the borrowed characters of a managed string.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/ScriptingTypes.h"

class UTF16String
{
public:
    explicit UTF16String(MemLabelId label = kMemString);
    // Converts NUL-terminated UTF-8 text (null counts as empty).
    explicit UTF16String(const char* utf8, MemLabelId label = kMemString);
    UTF16String(const char* utf8, int32_t length, MemLabelId label);
    // Borrows the managed string's characters: no copy, never freed. The
    // caller keeps the string alive while the text is in use.
    explicit UTF16String(ScriptingStringPtr managed, MemLabelId label = kMemString);
    // Owning copy, whatever the source does.
    UTF16String(const UTF16String& other);
    ~UTF16String();

    UTF16String& operator=(const UTF16String& other);
    UTF16String& operator=(const char* utf8);
    void Assign(const char* utf8, int32_t length);
    void BorrowFrom(ScriptingStringPtr managed);

    const char16_t* GetText() const { return m_Text; }
    int32_t GetLength() const { return m_Length; }
    bool OwnsText() const { return m_Owns; }
    MemLabelId GetLabel() const { return m_Label; }

private:
    void Release();
    // Allocates room for `units` characters and a terminating NUL.
    char16_t* AllocateUnits(int32_t units);

    const char16_t* m_Text;
    int32_t m_Length;
    bool m_Owns;
    MemLabelId m_Label;
};
