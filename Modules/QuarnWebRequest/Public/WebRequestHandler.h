#pragma once
// What the download, upload and certificate handlers share: they are counted
// (their creator, every request they are set on and the transport during a
// transfer share them; the last Release destroys one and frees it under
// "WebRequest") and may be held by a managed wrapper, which they observe
// through a weak handle.
//
// Engine code derives handlers of its own and makes them with
// NewWebRequestObject.
#include <atomic>
#include <cstdint>
#include "Runtime/Scripting/ScriptingGCHandle.h"

class WebRequestHandler
{
public:
    WebRequestHandler(const WebRequestHandler&) = delete;
    WebRequestHandler& operator=(const WebRequestHandler&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last reference detaches the managed object, then destroys the handler.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    // Detaches the managed object held (OnReleaseScriptingObject), then holds
    // the new one weakly (OnAttachScriptingObject); null only detaches.
    void AttachScriptingObject(ScriptingObjectPtr object);

    virtual ~WebRequestHandler();
    virtual void OnReleaseScriptingObject() {}
    virtual void OnAttachScriptingObject(ScriptingObjectPtr) {}

protected:
    WebRequestHandler() = default;

private:
    std::atomic<int32_t> m_RefCount{1};
    ScriptingGCHandle m_ScriptingObject;
};
