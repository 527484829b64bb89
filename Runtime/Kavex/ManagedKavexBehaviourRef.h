#pragma once
// What a script component holds of its script: the script asset's id, the
// class's message-method cache (counted) and a direct pointer to the cache's
// method table. The managed instance itself is the host's cached scripting
// wrapper. Building the instance allocates it, connects it to the host and
// runs its parameterless constructor.
#include <cstdint>
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/SerializableManagedRef.h"

class KavexBehaviour;
class KavexScript;

class ManagedKavexBehaviourRef : public SerializableManagedRef
{
public:
    ManagedKavexBehaviourRef() = default;
    ~ManagedKavexBehaviourRef() override;
    ManagedKavexBehaviourRef(const ManagedKavexBehaviourRef&) = delete;
    ManagedKavexBehaviourRef& operator=(const ManagedKavexBehaviourRef&) = delete;

    const KavexScriptCache* GetScriptCache() const override { return m_Cache; }
    KavexScriptCache* GetCache() const { return m_Cache; }
    // The cache's method table; null without a cache or for unusable classes.
    ScriptingMethodPtr const* GetMethods() const { return m_Methods; }
    ScriptingMethodPtr GetMethod(int32_t slot) const { return m_Methods && slot >= 0 && slot < m_MethodCount ? m_Methods[slot] : nullptr; }

    int32_t GetScriptInstanceID() const { return m_ScriptID; }
    int32_t& ScriptInstanceIDForTransfer() { return m_ScriptID; }

    // The host's wrapper when it is alive (its native pointer still set).
    static ScriptingObjectPtr GetInstance(const KavexBehaviour& host);
    static bool IsInstanceAlive(const KavexBehaviour& host);
    // Whether the wrapper still points at its native object (its m_CachedPtr); inline for the per-frame path.
    static bool IsConnected(ScriptingObjectPtr instance)
    {
        return *reinterpret_cast<void* const*>(reinterpret_cast<const char*>(instance) + Scripting::kCachedPtrOffset) != nullptr;
    }

    // Assigns the script (0 for none) and rebuilds the instance; a script of
    // a scriptable-object kind is refused for a component.
    void SetScript(KavexBehaviour& host, int32_t scriptInstanceID);
    // Replaces the instance of the class (with the script's order), taking
    // the host out of its managers and back around the change.
    void Rebuild(KavexBehaviour& host, ScriptingClassPtr klass, KavexScript* script);
    // Clears the host's instance and drops the cache.
    void Release(KavexBehaviour& host);

    // Calls the method on the instance with the host's id as log context;
    // true when no exception escaped.
    bool CallMethod(KavexBehaviour& host, ScriptingMethodPtr method) const;

private:
    void SetScriptCache(KavexScriptCache* cache);
    void CreateInstance(KavexBehaviour& host, ScriptingClassPtr klass);

    int32_t m_ScriptID = 0;
    KavexScriptCache* m_Cache = nullptr;
    ScriptingMethodPtr const* m_Methods = nullptr;
    int32_t m_MethodCount = 0;
};
