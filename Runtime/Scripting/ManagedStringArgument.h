#pragma once
// A managed string parameter of a binding, converted to UTF-8 at most once,
// on first request.
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class ManagedStringArgument
{
public:
    explicit ManagedStringArgument(ScriptingStringPtr string);
    ManagedStringArgument(const ManagedStringArgument&) = delete;
    ManagedStringArgument& operator=(const ManagedStringArgument&) = delete;

    // The UTF-8 copy; empty for a null string.
    const core::string& ToCoreString();
    bool IsConverted() const { return m_Converted; }
    ScriptingStringPtr GetString() const { return m_String; }

private:
    bool m_Converted = false;
    core::string m_Copy;
    ScriptingStringPtr m_String = nullptr;
};
