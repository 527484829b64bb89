#pragma once
// What a script component holds of its script: the holder's script id and
// counted cache, and a direct pointer to the cache's method table. The
// managed instance itself is the host's cached scripting wrapper. The
// overrides add the component rules: which scripts may be assigned, which
// script kinds are valid, the texts, and the manager membership around a
// rebuild of the instance.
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

    // The cache's method table; null without a cache or for unusable classes.
    ScriptingMethodPtr const* GetMethods() const { return m_Methods; }
    ScriptingMethodPtr GetMethod(int32_t slot) const { return m_Methods && slot >= 0 && slot < m_MethodCount ? m_Methods[slot] : nullptr; }

    // The host's wrapper when it is alive (its native pointer still set).
    static ScriptingObjectPtr GetInstance(const KavexBehaviour& host);
    static bool IsInstanceAlive(const KavexBehaviour& host);
    // Whether the wrapper still points at its native object (its m_CachedPtr); inline for the per-frame path.
    static bool IsConnected(ScriptingObjectPtr instance) { return Scripting::IsScriptingWrapperConnected(instance); }
    // Makes the object the host's managed instance; null releases it.
    static void SetInstance(KavexBehaviour& host, ScriptingObjectPtr instance);

    // The host is the owning KavexBehaviour; any other object counts as no host.
    bool HasInstance(const Object& host) const override;
    ScriptingObjectPtr GetInstance(const Object& host) const override;
    void SetInstance(Object& host, ScriptingObjectPtr instance) override;
    bool WillUnload(Object& host) override;
    // The host leaves its managers (OnDisable) before the old instance goes
    // and joins them again with the new one; no second Awake.
    void Rebuild(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existing, KavexScript* script) override;
    void ReportMissingScript(const Object& host) const override;
    core::string GetScriptErrorText(const Object& host) const override;
    bool IsCompatibleScript(const Object& host, int32_t scriptInstanceID) const override;
    bool CanCreateInstanceFromScript(const KavexScript* script, ScriptingClassPtr klass) const override;
    // KavexBehaviour and the scriptable-object kinds (0 to 2).
    bool IsValidScriptType(int32_t scriptType) const override;
    // The method table follows the cache.
    void SetScriptCache(KavexScriptCache* cache) override;

private:
    core::string ScriptErrorText(const KavexScript* script) const;

    ScriptingMethodPtr const* m_Methods = nullptr;
    int32_t m_MethodCount = 0;
};
