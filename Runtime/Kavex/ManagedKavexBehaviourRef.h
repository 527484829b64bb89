#pragma once
// What a script component holds of its script: the script asset's id, the
// class's message-method cache (counted) and a direct pointer to the cache's
// method table. The managed instance itself is the host's cached scripting
// wrapper. Building the instance allocates it, connects it to the host and
// runs its parameterless constructor. The overrides add the component rules:
// which scripts may be assigned, which script kinds are valid, the texts.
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
    // Makes the object the host's managed instance; null releases it.
    static void SetInstance(KavexBehaviour& host, ScriptingObjectPtr instance);

    // Assigns the script (0 for none) when it is compatible, else none, and
    // rebuilds the instance. Assigning the script already held only reports
    // it when it is missing.
    void SetScript(KavexBehaviour& host, int32_t scriptInstanceID);
    // Replaces the instance of the class (with the script's order), taking
    // the host out of its managers and back around the change.
    void Rebuild(KavexBehaviour& host, ScriptingClassPtr klass, KavexScript* script);
    // Clears the host's instance and drops the cache.
    void Release(KavexBehaviour& host);

    // Calls the method on the instance with the host's id as log context;
    // true when no exception escaped.
    bool CallMethod(KavexBehaviour& host, ScriptingMethodPtr method) const;

    // The rules of script components. The host is the owning KavexBehaviour;
    // any other object counts as no host.
    bool HasInstance(const Object& host) const override;
    bool WillUnload(Object& host) override;
    void ReportMissingScript(const Object& host) const override;
    core::string GetScriptErrorText(const Object& host) const override;
    bool IsCompatibleScript(const Object& host, int32_t scriptInstanceID) const override;
    bool CanCreateInstanceFromScript(const KavexScript* script, ScriptingClassPtr klass) const override;
    // Only KavexBehaviour and the scriptable-object kinds (0 to 2).
    bool IsValidScriptType(int32_t scriptType) const override;

private:
    void SetScriptCache(KavexScriptCache* cache);
    void CreateInstance(KavexBehaviour& host, ScriptingClassPtr klass);
    core::string ScriptErrorText(const KavexScript* script) const;

    int32_t m_ScriptID = 0;
    KavexScriptCache* m_Cache = nullptr;
    ScriptingMethodPtr const* m_Methods = nullptr;
    int32_t m_MethodCount = 0;
};
