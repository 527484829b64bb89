/*
 * Turns managed objects into runtime handles and back through whichever invoker is installed. The
 * weakness stored by Acquire decides how Resolve answers: strong from the cached pointer,
 * otherwise by asking the runtime.
 */
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvoker.h"

void ScriptingGCHandle::Acquire(ScriptingObjectPtr object, int32_t weakness)
{
    // A held number would otherwise leak with its object kept alive.
    if (m_Handle != kNoHandle)
        GetScriptingInvoker().FreeGCHandle(m_Handle);
    m_Handle = kNoHandle;
    m_Weakness = weakness;
    m_Object = nullptr;
    if (!object)
        return;
    // Only weakness 1 asks for a weak handle. Weakness 0 also takes a strong one, but Resolve
    // reads the cache for weakness 2 alone.
    const bool weak = weakness == kGCHandleWeak;
    m_Handle = GetScriptingInvoker().NewGCHandle(object, weak);
    // The object is cached only while a strong handle roots it.
    if (!weak && m_Handle != kNoHandle)
        m_Object = object;
}

ScriptingObjectPtr ScriptingGCHandle::Resolve() const
{
    if (m_Weakness == kGCHandleStrong)
        return m_Object;
    if (m_Handle == kNoHandle)
        return nullptr;
    return GetScriptingInvoker().GetGCHandleTarget(m_Handle);
}

void ScriptingGCHandle::Release()
{
    if (m_Handle != kNoHandle)
        GetScriptingInvoker().FreeGCHandle(m_Handle);
    m_Object = nullptr;
}

void ScriptingGCHandle::ReleaseAndClear()
{
    if (m_Handle != kNoHandle)
        GetScriptingInvoker().FreeGCHandle(m_Handle);
    // Forgetting the number keeps a later Acquire or Release from freeing it a second time.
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
