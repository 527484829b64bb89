#pragma once
// Makes the calling thread usable by the scripting runtime: a temporary memory
// scope for the length of the scope, and attachment when it is not the main
// thread and not attached yet. Attachment outlives the scope: the thread stays
// attached and leaves the runtime when it ends.
#include <cstdint>
#include "Runtime/Allocator/ManagedTempMemScope.h"

class ScriptingThreadAttachScope
{
public:
    ScriptingThreadAttachScope() : ScriptingThreadAttachScope(0) {}
    // The value is handed to the invoker's AttachThread.
    explicit ScriptingThreadAttachScope(int32_t attachValue) { Enter(attachValue); }
    ~ScriptingThreadAttachScope() { Leave(); }
    ScriptingThreadAttachScope(const ScriptingThreadAttachScope&) = delete;
    ScriptingThreadAttachScope& operator=(const ScriptingThreadAttachScope&) = delete;

    // What the constructor does; nothing while entered.
    void Enter(int32_t attachValue);
    // Closes the temporary memory scope early; nothing when not entered.
    void Leave();
    bool IsEntered() const { return m_Entered; }

private:
    ManagedTempMemScope m_TempMem{false};
    bool m_Entered = false;
};
