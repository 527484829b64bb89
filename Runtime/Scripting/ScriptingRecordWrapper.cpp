/*
 * Ties a native record to one managed object through the caller's handle: creation stores the
 * record's address in the object, and release clears that address before giving up the handle.
 */
#include "Runtime/Scripting/ScriptingRecordWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

namespace
{
void SetRecordPointer(ScriptingObjectPtr wrapper, void* record)
{
    *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + Scripting::kNativePtrOffset) = record;
}
} // namespace

ScriptingObjectPtr Scripting::GetOrCreateRecordWrapper(ScriptingGCHandle& handle, ScriptingClassPtr klass, void* record)
{
    if (ScriptingObjectPtr wrapper = handle.Resolve())
        return wrapper;
    if (!klass)
        return nullptr;
    ScriptingObjectPtr wrapper = NewObject(klass);
    if (!wrapper)
        return nullptr;
    SetRecordPointer(wrapper, record);
    handle.AcquireStrong(wrapper);
    return wrapper;
}

void Scripting::ReleaseRecordWrapper(ScriptingGCHandle& handle)
{
    // Must come before the release, since the handle is the only way here to reach the wrapper.
    if (ScriptingObjectPtr wrapper = handle.Resolve())
        SetRecordPointer(wrapper, nullptr);
    handle.ReleaseAndClear();
}
