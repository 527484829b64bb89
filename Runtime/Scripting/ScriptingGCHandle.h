#pragma once
// The record through which a native object holds its managed wrapper. Until the
// scripting runtime is in place no handle is ever taken: a record stays empty
// (handle -1) and no wrapper exists.
#include <cstdint>

struct KavexObject;
using ScriptingObjectPtr = KavexObject*;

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
    // Resets to the empty record (handle -1, weakness 0).
    void ReleaseAndClear();
};
