#include "Runtime/Scripting/ScriptingGCHandle.h"

void ScriptingGCHandle::ReleaseAndClear()
{
    // No runtime handle can exist before the scripting runtime; only the record resets.
    m_Handle = kNoHandle;
    m_Weakness = kGCHandleNone;
    m_Object = nullptr;
}
