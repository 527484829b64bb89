#pragma once
// The record through which native memory holds a managed object: a strong
// holder keeps it alive (and caches it), a weak one only observes it. The
// handle operations go through the installed ScriptingInvoker.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"

enum ScriptingGCHandleWeakness : int32_t
{
    kGCHandleNone = 0,
    kGCHandleWeak = 1,
    kGCHandleStrong = 2, // strong, with the object cached in the record
};

struct ScriptingGCHandle
{
    // The runtime's numbers are unsigned 32-bit values, held zero-extended.
    static constexpr int64_t kNoHandle = -1;

    int64_t m_Handle = kNoHandle;
    int32_t m_Weakness = kGCHandleNone;
    ScriptingObjectPtr m_Object = nullptr;

    // Frees a number still held, then takes a new handle: weakness 1 a weak
    // one (m_Object stays null), any other a strong one caching the object. A
    // null object, or a runtime out of handles, leaves the holder without one.
    void Acquire(ScriptingObjectPtr object, int32_t weakness);
    void AcquireWeak(ScriptingObjectPtr object) { Acquire(object, kGCHandleWeak); }
    void AcquireStrong(ScriptingObjectPtr object) { Acquire(object, kGCHandleStrong); }

    // Strong: the cached object, no runtime call. Weak: the runtime's target,
    // null once collected.
    ScriptingObjectPtr Resolve() const;
    // Frees the runtime handle and drops the cached object; the number and
    // weakness stay, and the runtime ignores the number from now on.
    void Release();
    // Frees the runtime handle when there is one, then resets to the empty
    // record (handle -1, weakness 0).
    void ReleaseAndClear();

    bool HasTarget() const { return m_Handle != kNoHandle; }
    // The cached object for a strong handle; null otherwise.
    ScriptingObjectPtr GetCachedTarget() const { return m_Weakness == kGCHandleStrong ? m_Object : nullptr; }
};

namespace Scripting
{
// The object a runtime handle refers to; null for -1, a number the runtime
// never gave out, a freed one or a collected target.
ScriptingObjectPtr GCHandleGetTarget(int64_t handle);
}
