/*
 * Opens the temporary memory scope and attaches threads other than the main one; m_Entered keeps a
 * second Enter or Leave, such as the destructor's after an early Leave, from acting twice.
 */
#include "Runtime/Scripting/ScriptingThreadAttachScope.h"
#include "Runtime/Scripting/ScriptingInvoker.h"
#include "Runtime/Threads/CurrentThread.h"

void ScriptingThreadAttachScope::Enter(int32_t attachValue)
{
    if (m_Entered)
        return;
    m_Entered = true;
    m_TempMem.Open();
    if (!IsMainThread())
        GetScriptingInvoker().AttachThread(attachValue);
}

void ScriptingThreadAttachScope::Leave()
{
    if (!m_Entered)
        return;
    m_TempMem.Close();
    m_Entered = false;
}
