#pragma once
// Makes the calling thread usable by the scripting runtime for the length of a
// call: a temporary memory scope, and attachment when it is not the main thread.
#include <cstdint>
#include "Runtime/Scripting/ManagedTempMemScope.h"

class ScriptingThreadAttachScope
{
public:
    ScriptingThreadAttachScope() = default;
    ~ScriptingThreadAttachScope() { Leave(); }
    ScriptingThreadAttachScope(const ScriptingThreadAttachScope&) = delete;
    ScriptingThreadAttachScope& operator=(const ScriptingThreadAttachScope&) = delete;

    void Enter(int32_t attachValue);
    // Releases what Enter took; nothing when not entered.
    void Leave();
    bool IsEntered() const { return m_Entered; }

private:
    ManagedTempMemScope m_TempMem{false};
    bool m_Entered = false;
    bool m_Attached = false;
};
