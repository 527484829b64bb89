#pragma once
// A managed string parameter of a binding, converted to UTF-8 at most once,
// on first request, and kept until the body ends. A null string is never
// converted: an engine operation that takes a C string gets null for it, one
// that takes an engine string gets "".
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Core/ScriptingTypes.h"

class ManagedStringArgument
{
public:
    explicit ManagedStringArgument(ScriptingStringPtr string);
    ManagedStringArgument(const ManagedStringArgument&) = delete;
    ManagedStringArgument& operator=(const ManagedStringArgument&) = delete;

    // The UTF-8 copy; empty for a null string.
    const core::string& ToCoreString();
    // The UTF-8 copy's characters; null for a null string.
    const char* ToCStringOrNull() { return m_String ? ToCoreString().c_str() : nullptr; }
    bool IsNull() const { return m_String == nullptr; }
    bool IsConverted() const { return m_Converted; }
    ScriptingStringPtr GetString() const { return m_String; }

private:
    bool m_Converted = false;
    core::string m_Copy;
    ScriptingStringPtr m_String = nullptr;
};
