#include "Runtime/Scripting/ScriptingThreadAttachScope.h"
#include "Runtime/Scripting/ScriptingInvoker.h"
#include "Runtime/Threads/CurrentThread.h"

void ScriptingThreadAttachScope::Enter(int32_t attachValue)
{
    if (m_Entered)
        return;
    m_Entered = true;
    m_TempMem.Open();
    m_Attached = !IsMainThread();
    if (m_Attached)
        GetScriptingInvoker().AttachThread(attachValue);
}

void ScriptingThreadAttachScope::Leave()
{
    if (!m_Entered)
        return;
    if (m_Attached)
        GetScriptingInvoker().DetachThread();
    m_TempMem.Close();
    m_Attached = false;
    m_Entered = false;
}
