/*
 * Ends a handler's life by reference count and manages its weak tie to a managed object, calling a
 * hook on attach and on detach.
 */
#include "Modules/QuarnWebRequest/Public/WebRequestHandler.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMemory.h"

WebRequestHandler::~WebRequestHandler()
{
    m_ScriptingObject.ReleaseAndClear();
}

void WebRequestHandler::Release()
{
    // fetch_sub returns the count before the decrement: 1 means this was the last reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // While the handler is whole, so that its own detach runs.
    AttachScriptingObject(nullptr);
    DeleteWebRequestObject(this);
}

void WebRequestHandler::AttachScriptingObject(ScriptingObjectPtr object)
{
    if (m_ScriptingObject.HasTarget())
    {
        // The hook runs before the reference is cleared.
        OnReleaseScriptingObject();
        m_ScriptingObject.ReleaseAndClear();
    }
    if (!object)
        return;
    m_ScriptingObject.AcquireWeak(object);
    OnAttachScriptingObject(object);
}
