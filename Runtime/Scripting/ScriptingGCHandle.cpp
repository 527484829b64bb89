#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvoker.h"

void ScriptingGCHandle::ReleaseAndClear()
{
    if (m_Handle != kNoHandle)
        GetScriptingInvoker().FreeGCHandle(m_Handle);
    m_Handle = kNoHandle;
    m_Weakness = kGCHandleNone;
    m_Object = nullptr;
}

ScriptingObjectPtr Scripting::GCHandleGetTarget(int64_t handle)
{
    if (handle == ScriptingGCHandle::kNoHandle)
        return nullptr;
    return GetScriptingInvoker().GetGCHandleTarget(handle);
}
