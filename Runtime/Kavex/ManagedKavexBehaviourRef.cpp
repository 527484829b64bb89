#include "Runtime/Kavex/ManagedKavexBehaviourRef.h"
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Kavex/ManagedKavexBehaviourRef";
bool IsValidScriptType(int32_t type)
{
    return type == kScriptTypeKavexBehaviour || type == kScriptTypeScriptableObject || type == kScriptTypeScriptableObjectKind;
}

void LogWarning(const core::string& text, int32_t instanceID)
{
    LogEntry entry = MakeLogEntry(text.c_str(), kLogModeWarningWithFileLine, kSourceFile, __LINE__);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

const char* ScriptErrorFormat(int32_t type)
{
    switch (type)
    {
    case kScriptTypeNoClass: return "The referenced script (%s) on this Behaviour is missing!";
    case kScriptTypeGeneric: return "The class named '%s' is generic. Generic KavexBehaviours are not supported!";
    case kScriptTypeInterface: return "The class named '%s' is an interface. The script can't be an interface!";
    case kScriptTypeAbstract: return "The class named '%s' is abstract. The script class can't be abstract!";
    case kScriptTypeClassDoesNotExist: return "The class named '%s' does not exist!";
    case kScriptTypeNotDerived: return "The class named '%s' is not derived from KavexBehaviour or ScriptableObject!";
    case kScriptTypeNotInitialized: return "The class named '%s' is not yet initialized!";
    default: return nullptr;
    }
}
} // namespace

ManagedKavexBehaviourRef::~ManagedKavexBehaviourRef()
{
    SetScriptCache(nullptr);
}

ScriptingObjectPtr ManagedKavexBehaviourRef::GetInstance(const KavexBehaviour& host)
{
    return host.GetScriptingHandle().Resolve();
}

bool ManagedKavexBehaviourRef::IsInstanceAlive(const KavexBehaviour& host)
{
    ScriptingObjectPtr instance = GetInstance(host);
    return instance && IsConnected(instance);
}

void ManagedKavexBehaviourRef::SetScriptCache(KavexScriptCache* cache)
{
    if (cache)
        cache->Retain();
    KavexScriptCache* old = m_Cache;
    m_Cache = cache;
    m_Methods = cache && !cache->methods.empty() ? cache->methods.data() : nullptr;
    m_MethodCount = m_Methods ? static_cast<int32_t>(cache->methods.size()) : 0;
    if (old)
        old->Release();
}

void ManagedKavexBehaviourRef::SetScript(KavexBehaviour& host, int32_t scriptInstanceID)
{
    KavexScript* script = PPtr<KavexScript>::FromInstanceID(scriptInstanceID).Resolve();
    // A scriptable-object script cannot back a component.
    if (script && host.GetGameObjectPtr() && script->GetScriptCache())
    {
        const int32_t kind = script->GetScriptCache()->scriptType;
        if (kind == kScriptTypeScriptableObject || kind == kScriptTypeScriptableObjectKind)
        {
            scriptInstanceID = 0;
            script = nullptr;
        }
    }
    m_ScriptID = scriptInstanceID;
    Rebuild(host, script ? script->GetClass() : nullptr, script);
}

void ManagedKavexBehaviourRef::Release(KavexBehaviour& host)
{
    if (ScriptingObjectPtr instance = GetInstance(host))
    {
        Scripting::SetCachedPtrOnScriptingWrapper(instance, nullptr);
        host.SetCachedScriptingObject(nullptr);
    }
    SetScriptCache(nullptr);
}

void ManagedKavexBehaviourRef::CreateInstance(KavexBehaviour& host, ScriptingClassPtr klass)
{
    if (ScriptingObjectPtr instance = Scripting::NewObjectConnected(klass, &host))
    {
        // The constructor runs with the host's id as the context of its exceptions.
        if (ScriptingMethodPtr constructor = Scripting::GetMethodWithSearchFlags(klass, ".ctor", 0, 1 | 8))
        {
            ScriptingInvocation invocation(instance, constructor);
            invocation.objectInstanceIDContextForException = host.GetInstanceID();
            invocation.InvokeChecked();
        }
    }
    if (!GetInstance(host) && IsWorldPlaying())
        LogWarning(Format("The script '%s' could not be instantiated!", Scripting::GetClassName(klass)), host.GetInstanceID());
}

void ManagedKavexBehaviourRef::Rebuild(KavexBehaviour& host, ScriptingClassPtr klass, KavexScript* script)
{
    const bool wasAdded = host.IsAddedToManager();
    if (wasAdded)
        host.RemoveFromManagerForRebuild();
    Release(host);
    if (script && script->GetScriptCache())
        SetScriptCache(script->GetScriptCache());
    else if (klass)
        SetScriptCache(GetOrCreateScriptCache(klass, &host, script ? script->GetExecutionOrder() : 0));
    const int32_t type = m_Cache ? m_Cache->scriptType : kScriptTypeNotInitialized;
    if (IsValidScriptType(type) && klass)
        CreateInstance(host, klass);
    else if (m_Cache && IsWorldPlaying())
    {
        const core::string name = script ? script->GetScriptFullClassName() : core::string();
        if (const char* format = ScriptErrorFormat(type))
            LogWarning(Format(format, name.empty() ? "Unknown" : name.c_str()), host.GetInstanceID());
    }
    if (wasAdded && host.IsAddedToManager())
        host.AddToManagerForRebuild();
}

bool ManagedKavexBehaviourRef::CallMethod(KavexBehaviour& host, ScriptingMethodPtr method) const
{
    ScriptingObjectPtr instance = GetInstance(host);
    if (!instance || !method)
        return false;
    ScriptingInvocation invocation(instance, method);
    invocation.objectInstanceIDContextForException = host.GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    invocation.InvokeChecked(&exception);
    return exception == nullptr;
}
