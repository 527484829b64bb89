#include "Runtime/ScriptingBackend/Kavex/ScriptingInvoker_Kavex.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingInvoker.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{
// The runtime's numbers are 32-bit; anything else was never given out.
bool IsRuntimeNumber(int64_t handle)
{
    return handle >= 0 && handle <= int64_t(UINT32_MAX);
}

class KavexScriptingInvoker final : public ScriptingInvoker
{
public:
    constexpr KavexScriptingInvoker() = default;

    ScriptingObjectPtr Invoke(const ScriptingInvocation& invocation, uint32_t flags, ScriptingExceptionPtr* exception) override
    {
        return Scripting::InvokeMethod(invocation.GetMethod(), invocation.GetTarget(), invocation.Arguments(), exception,
                                       static_cast<int32_t>(flags));
    }

    void LogException(ScriptingExceptionPtr exception) override { Scripting::LogException(exception, 0); }
    void LogException(ScriptingExceptionPtr exception, int32_t instanceID) override
    {
        Scripting::LogException(exception, instanceID);
    }

    void AttachThread(int32_t) override
    {
        if (!Scripting::IsThreadAttached())
            Scripting::ThreadAttach(Scripting::GetDomain());
    }

    int64_t NewGCHandle(ScriptingObjectPtr object, bool weak) override
    {
        if (!object)
            return ScriptingGCHandle::kNoHandle;
        const uint32_t handle = weak ? Scripting::GCHandleNewWeak(object) : Scripting::GCHandleNewStrong(object);
        // Zero is the runtime's "no handle": no live number is ever zero.
        return handle ? int64_t(handle) : ScriptingGCHandle::kNoHandle;
    }

    void FreeGCHandle(int64_t handle) override
    {
        if (IsRuntimeNumber(handle))
            Scripting::GCHandleFree(static_cast<uint32_t>(handle));
    }

    ScriptingObjectPtr GetGCHandleTarget(int64_t handle) override
    {
        return IsRuntimeNumber(handle) ? Scripting::GCHandleGetTarget(static_cast<uint32_t>(handle)) : nullptr;
    }
};

constinit KavexScriptingInvoker gKavexScriptingInvoker;
} // namespace

ScriptingInvoker& GetKavexScriptingInvoker()
{
    return gKavexScriptingInvoker;
}
