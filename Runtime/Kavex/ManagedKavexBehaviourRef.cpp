/*
 * Ties a KavexBehaviour to its managed instance and to the cached methods of its script class. The
 * instance is not stored here but reached through the host's scripting handle; the overloads
 * taking an Object check its type and then use the KavexBehaviour ones. SetScriptCache keeps the
 * quick method table in step with the cache, Rebuild swaps instance and script while the behaviour
 * is out of its manager, and WillUnload makes the last disable calls. The remaining methods judge
 * which scripts fit and word the errors.
 */
#include "Runtime/Kavex/ManagedKavexBehaviourRef.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Kavex/ManagedKavexBehaviourRef";

// The caller passes its own line, so the entry points to the place that reports and not to this
// helper. An instance id of 0 names no object.
void Log(const core::string& text, int32_t mode, int32_t instanceID, int32_t line)
{
    LogEntry entry = MakeLogEntry(text.c_str(), mode, kSourceFile, line);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

bool IsScriptableKind(int32_t type)
{
    return type == kScriptTypeScriptableObject || type == kScriptTypeScriptableObjectKind;
}

// Null for the usable kinds, which callers read as "no error". Each text takes exactly one %s, the
// class name, and ScriptErrorText passes just that one argument.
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

// The owning behaviour: the host of this reference is always one; anything
// else is treated as no host at all.
const KavexBehaviour* AsBehaviour(const Object& host)
{
    return host.Is<KavexBehaviour>() ? static_cast<const KavexBehaviour*>(&host) : nullptr;
}

KavexBehaviour* AsBehaviour(Object& host)
{
    return host.Is<KavexBehaviour>() ? static_cast<KavexBehaviour*>(&host) : nullptr;
}

KavexScript* ResolveScript(int32_t instanceID)
{
    // Id 0 stands for no script and is not resolved.
    return instanceID != 0 ? PPtr<KavexScript>::FromInstanceID(instanceID).Resolve() : nullptr;
}

// The script's kind, -1 without cache.
int32_t ScriptKind(const KavexScript& script)
{
    const KavexScriptCache* cache = script.GetScriptCache();
    return cache ? cache->scriptType : kScriptTypeNotInitialized;
}

// The full class name of the class: "Namespace.Name", or the name alone.
core::string BehaviourClassFullName(ScriptingClassPtr klass)
{
    if (!klass)
        return core::string();
    const char* name = Scripting::GetClassName(klass);
    const char* space = Scripting::GetClassNamespace(klass);
    // Without this case a class outside a namespace would come out as ".Name".
    if (!space || !*space)
        return core::string(name ? name : "");
    return Format("%s.%s", space, name ? name : "");
}
} // namespace

ManagedKavexBehaviourRef::~ManagedKavexBehaviourRef()
{
    // Going through SetScriptCache clears the method table pointer together with the cache it
    // points into.
    SetScriptCache(nullptr);
}

ScriptingObjectPtr ManagedKavexBehaviourRef::GetInstance(const KavexBehaviour& host)
{
    return host.GetScriptingHandle().Resolve();
}

// A non-null instance is not enough: it must also still be connected to its native object.
bool ManagedKavexBehaviourRef::IsInstanceAlive(const KavexBehaviour& host)
{
    ScriptingObjectPtr instance = GetInstance(host);
    return instance && IsConnected(instance);
}

void ManagedKavexBehaviourRef::SetInstance(KavexBehaviour& host, ScriptingObjectPtr instance)
{
    host.SetCachedScriptingObject(instance);
}

// Stricter than the KavexBehaviour overload: a disconnected instance is reported as null, where
// the other returns whatever the handle resolves to.
ScriptingObjectPtr ManagedKavexBehaviourRef::GetInstance(const Object& host) const
{
    const KavexBehaviour* behaviour = AsBehaviour(host);
    return behaviour && IsInstanceAlive(*behaviour) ? GetInstance(*behaviour) : nullptr;
}

void ManagedKavexBehaviourRef::SetInstance(Object& host, ScriptingObjectPtr instance)
{
    if (KavexBehaviour* behaviour = AsBehaviour(host))
        SetInstance(*behaviour, instance);
}

void ManagedKavexBehaviourRef::SetScriptCache(KavexScriptCache* cache)
{
    SerializableManagedRef::SetScriptCache(cache);
    // The base call above must run first, because it sets m_Cache. The pointer leads into the
    // cache's own array, so it holds only as long as this cache is kept and its method list is not
    // resized.
    m_Methods = m_Cache && !m_Cache->methods.empty() ? m_Cache->methods.data() : nullptr;
    m_MethodCount = m_Methods ? static_cast<int32_t>(m_Cache->methods.size()) : 0;
}

void ManagedKavexBehaviourRef::Rebuild(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existing, KavexScript* script)
{
    KavexBehaviour* behaviour = AsBehaviour(host);
    // Noted before the rebuild, because a behaviour that was not in the manager must not be added
    // by it.
    const bool wasAdded = behaviour && behaviour->IsAddedToManager();
    if (wasAdded)
        behaviour->RemoveFromManagerForRebuild();
    SerializableManagedRef::Rebuild(host, klass, existing, script);
    // The flag is read again after the base's rebuild, so only a behaviour still marked as added
    // goes back.
    if (wasAdded && behaviour->IsAddedToManager())
        behaviour->AddToManagerForRebuild();
}

// ---- Rules and texts ---------------------------------------------------------------------

bool ManagedKavexBehaviourRef::HasInstance(const Object& host) const
{
    const KavexBehaviour* behaviour = AsBehaviour(host);
    return behaviour && IsInstanceAlive(*behaviour);
}

// Returns whether a live instance remains to be unloaded. The disable calls run script code that
// can destroy the host, so the host is looked up again by id after each of them, and false is
// returned once it is gone.
bool ManagedKavexBehaviourRef::WillUnload(Object& host)
{
    KavexBehaviour* behaviour = AsBehaviour(host);
    if (!behaviour)
        return false;
    // Instances that no component lifecycle disables get their last calls here.
    const bool unloadsItself = m_Cache && (IsScriptableKind(m_Cache->scriptType) ||
                                           (m_Cache->isStateMachineBehaviour &&
                                            (m_Cache->isSharedBetweenAnimators || !behaviour->IsPersistent())));
    if (unloadsItself)
    {
        // Taken while the host is certainly alive; after a call the pointer may be used only for
        // comparison until the lookup confirms it.
        const int32_t id = behaviour->GetInstanceID();
        if (ScriptingMethodPtr disable = GetMethod(kSlotOnDisable))
            CallMethod(host, disable);
        // The script may have destroyed its own object.
        if (Object::IDToPointer(id) != behaviour)
            return false;
        // OnDisable can leave the host in place but end its instance, so the instance is tested
        // again before the internal call.
        if (ScriptingMethodPtr disableInternal = GetMethod(kSlotOnDisableInternal); disableInternal && IsInstanceAlive(*behaviour))
            CallMethod(host, disableInternal);
        if (Object::IDToPointer(id) != behaviour)
            return false;
    }
    return IsInstanceAlive(*behaviour);
}

void ManagedKavexBehaviourRef::ReportMissingScript(const Object& host) const
{
    // Silent outside play mode, and also when the cache has a class, since the script is then not
    // missing.
    if (!IsWorldPlaying() || (m_Cache && m_Cache->klass))
        return;
    const KavexBehaviour* behaviour = AsBehaviour(host);
    const GameObject* gameObject = behaviour ? behaviour->GetGameObjectPtr() : nullptr;
    const char* name = gameObject ? gameObject->GetName() : nullptr;
    Log(Format("The referenced script on this Behaviour (Game Object '%s') is missing!", name ? name : "<null>"),
        kLogModeWarningWithFileLine, host.GetInstanceID(), __LINE__);
}

core::string ManagedKavexBehaviourRef::ScriptErrorText(const KavexScript* script) const
{
    // Without a cache there is no kind to explain, so the text stays empty. Past the next test
    // m_Cache is therefore known to be set, and the class fallback below may use it.
    const char* format = m_Cache ? ScriptErrorFormat(m_Cache->scriptType) : nullptr;
    if (!format)
        return core::string();
    // The script's own name is preferred because it exists even when the class does not. Kind -4
    // with the script name "Game.Enemy" gives "The class named 'Game.Enemy' is abstract. The
    // script class can't be abstract!".
    core::string name = script ? script->GetScriptFullClassName() : BehaviourClassFullName(m_Cache->klass);
    return Format(format, name.empty() ? "Unknown" : name.c_str());
}

core::string ManagedKavexBehaviourRef::GetScriptErrorText(const Object&) const
{
    return ScriptErrorText(ResolveScript(m_Script));
}

// Decides whether the host may switch to another script without changing between component and
// scriptable object. Kinds that name an error are not refused here; they are explained by the
// error text instead.
bool ManagedKavexBehaviourRef::IsCompatibleScript(const Object& host, int32_t scriptInstanceID) const
{
    const KavexScript* script = ResolveScript(scriptInstanceID);
    // A script that does not resolve reports itself missing later.
    if (!script)
        return true;
    const int32_t kind = ScriptKind(*script);
    const KavexBehaviour* behaviour = AsBehaviour(host);
    // A scriptable-object script cannot back a component.
    if (behaviour && behaviour->GetGameObjectPtr())
        return !IsScriptableKind(kind);
    // A host without a game object and without a script so far has no kind to keep, so it accepts
    // either.
    if (m_Script == 0)
        return true;
    // A scriptable object refuses only component scripts: kind 0 is rejected, while 1, 2 and the
    // negative kinds pass. A host of another kind refuses 1 and 2.
    if (m_Cache && IsScriptableKind(m_Cache->scriptType))
        return kind != kScriptTypeKavexBehaviour;
    return !IsScriptableKind(kind);
}

bool ManagedKavexBehaviourRef::CanCreateInstanceFromScript(const KavexScript* script, ScriptingClassPtr klass) const
{
    // Stays at not initialized when neither the script nor the class gives a kind, which ends in
    // the error below.
    int32_t type = kScriptTypeNotInitialized;
    // The script's own cache decides when there is one; the class is asked only without it.
    if (script && script->GetScriptCache())
        type = ScriptKind(*script);
    else if (klass)
    {
        if (KavexScriptCache* cache = GetOrCreateScriptCache(klass, nullptr, 0))
        {
            // Held for the question only: a cache nobody else holds goes again.
            cache->Retain();
            type = cache->scriptType;
            cache->Release();
        }
    }
    if (IsValidScriptType(type))
        return true;
    // The class name is preferred for the message, then the script's class name, then an empty
    // text, so the format never receives null.
    const char* name = klass ? Scripting::GetClassName(klass) : nullptr;
    if (!name)
        name = script ? script->GetScriptClassName().c_str() : "";
    if (type == kScriptTypeAbstract)
        Log(Format("Can not create instance of abstract class '%s'.", name), kLogModeError, 0, __LINE__);
    else
        Log(Format("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", name),
            kLogModeError, 0, __LINE__);
    return false;
}

// Accepts 0, 1 and 2; the negative kinds are reasons for refusal and fail here.
bool ManagedKavexBehaviourRef::IsValidScriptType(int32_t scriptType) const
{
    return scriptType == kScriptTypeKavexBehaviour || IsScriptableKind(scriptType);
}
