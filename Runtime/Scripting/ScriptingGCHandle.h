#pragma once
// The record through which a native object holds its managed wrapper. Handles
// are freed and resolved through the installed ScriptingInvoker.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes.h"

enum ScriptingGCHandleWeakness : int32_t
{
    kGCHandleNone = 0,
    kGCHandleWeak = 1,
    kGCHandleStrong = 2, // strong, with the object cached in the record
};

struct ScriptingGCHandle
{
    static constexpr int64_t kNoHandle = -1;

    int64_t m_Handle = kNoHandle;
    int32_t m_Weakness = kGCHandleNone;
    ScriptingObjectPtr m_Object = nullptr;

    bool HasTarget() const { return m_Handle != kNoHandle; }
    // The cached object for a strong handle; null otherwise.
    ScriptingObjectPtr GetCachedTarget() const { return m_Weakness == kGCHandleStrong ? m_Object : nullptr; }
    // Frees the runtime handle when there is one, then resets to the empty
    // record (handle -1, weakness 0).
    void ReleaseAndClear();
};

namespace Scripting
{
// The object a runtime handle refers to; null for -1 or a collected target.
ScriptingObjectPtr GCHandleGetTarget(int64_t handle);
}
