#pragma once
// The managed reference a script-bearing object holds: its script, its
// script cache and the rules for which scripts it accepts.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Core/ScriptingTypes.h"

class KavexScript;
class KavexScriptCache;
class Object;
struct Type;

// What a native host object holds of its script: the script asset's id
// (`m_Script`, 0 for none) and the counted cache of the script's class. It
// builds, connects and releases the host's managed instance, names the
// script class, finds and calls methods of the instance, and moves `m_Script`
// and the instance's fields in every transfer. The instance itself is kept
// where the holder's override keeps it; this base keeps none.
class SerializableManagedRef
{
public:
    SerializableManagedRef() = default;
    // Frees nothing: the host releases the instance and the cache first.
    virtual ~SerializableManagedRef() = default;
    SerializableManagedRef(const SerializableManagedRef&) = delete;
    SerializableManagedRef& operator=(const SerializableManagedRef&) = delete;

    // ---- Where the instance is kept ----
    bool IsInstanceMissing(const Object& host) const { return !HasInstance(host); }
    virtual bool HasInstance(const Object& host) const;
    // The host's managed instance; null without one.
    virtual ScriptingObjectPtr GetInstance(const Object& host) const;
    // Makes the object the host's instance; null releases it.
    virtual void SetInstance(Object& host, ScriptingObjectPtr instance);

    // ---- Rules and texts a holder may override ----
    // The host's name for messages: "(null)" without host or name.
    virtual core::string GetHostName(const Object* host) const;
    // Before an unused host is unloaded; true when its instance is alive.
    virtual bool WillUnload(Object& host);
    // Clears the instance when there is one and drops the cache.
    virtual void Release(Object& host);
    // Rebuild with the script that `m_Script` resolves to (null when none).
    virtual void RebuildInstance(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existing);
    // What setting the script already held reports.
    virtual void ReportMissingScript(const Object& host) const;
    // The warning for the cache's unusable script type; empty for valid types.
    virtual core::string GetScriptErrorText(const Object& host) const;
    // Whether the script of that instance id may be assigned to `host`.
    virtual bool IsCompatibleScript(const Object& host, int32_t scriptInstanceID) const;
    // Whether an instance may be created of `klass` through `script` (logs why not).
    virtual bool CanCreateInstanceFromScript(const KavexScript* script, ScriptingClassPtr klass) const;
    // The base accepts -2 and every kind from 0 up.
    virtual bool IsValidScriptType(int32_t scriptType) const;
    // Stores the cache and takes a reference on it; the one held before is released.
    virtual void SetScriptCache(KavexScriptCache* cache);
    // Releases the old instance and cache, takes the cache of the class (of the
    // script when given), then connects the existing object or creates one.
    virtual void Rebuild(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existing, KavexScript* script);

    // ---- Binding ----
    // Assigns the script (0 for none; incompatible ones give 0) and rebuilds;
    // the script already held is only reported.
    void SetScript(Object& host, int32_t scriptInstanceID, ScriptingObjectPtr existing = nullptr);
    // Through the class's loaded script when there is one, else the class alone.
    void SetClass(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existing = nullptr);
    // A clone takes the other's script, or its class when it has none.
    void CopyScriptFrom(Object& host, const SerializableManagedRef& other);
    // The first listed script of the class that may be instantiated; null (and an error) otherwise.
    KavexScript* FindScriptForClass(ScriptingClassPtr klass) const;
    // Nothing with a cache; else the cache of the script's class and order, or of the class with order 0.
    void EnsureScriptCache(Object& host, ScriptingClassPtr klass, KavexScript* script);

    // ---- What it holds ----
    int32_t GetScriptInstanceID() const { return m_Script; }
    // The stored reference itself, for readers that set it before the host is bound.
    int32_t& ScriptInstanceIDForTransfer() { return m_Script; }
    virtual const KavexScriptCache* GetScriptCache() const { return m_Cache; }
    KavexScriptCache* GetCache() const { return m_Cache; }
    // The cache's class; null without one.
    ScriptingClassPtr GetClass() const;
    ScriptingClassPtr GetScriptClass(const Object&) const { return GetClass(); }
    // The cache's script type code (-1 without cache) and execution order (0 without).
    int32_t GetScriptType() const;
    int32_t GetExecutionOrder() const;
    // "Namespace.Name" (or the name alone) of the live script `m_Script` names,
    // else of the cache's class, else empty; and the bare class name alike.
    core::string GetScriptFullClassName() const;
    core::string GetScriptClassName() const;
    // Trees of a script class built without its instance lack its fields: they are not kept.
    bool CanCacheTypeTree(const Object& host) const;

    // ---- Calls ----
    // An instance method of the class or its bases; null without instance.
    ScriptingMethodPtr FindInstanceMethod(const Object& host, const char* name) const;
    // Without arguments on the instance, exceptions logged with the host's id;
    // true when none escaped.
    bool CallMethod(const Object& host, ScriptingMethodPtr method) const;
    // A parameterless method of that name (static or instance) of the class or
    // its bases; false when there is none.
    bool InvokeMethodByName(const Object& host, const char* name) const;

    // Every transfer kind calls it twice: with scriptPart set for `m_Script`,
    // then without it for the instance's fields (only when there is an instance).
    template <class TransferFunction>
    void Transfer(Object& host, TransferFunction& transfer, bool scriptPart);

protected:
    int32_t m_Script = 0;
    KavexScriptCache* m_Cache = nullptr;
};

// Implemented by classes whose objects carry a managed instance.
class IManagedObjectHost
{
public:
    virtual ~IManagedObjectHost() = default;
    virtual SerializableManagedRef* GetManagedReference() = 0;

    // The host interface of an object: the getter of the IManagedObjectHost
    // entry in its type's interface list. Null for null, for an entry without
    // getter, and for types without entry.
    static IManagedObjectHost* GetManagedObjectHost(Object* object);
    static IManagedObjectHost* GetManagedObjectHost(Object& object) { return GetManagedObjectHost(&object); }

    using Getter = IManagedObjectHost* (*)(Object& object);
    // The IManagedObjectHost entry of a type (a second registration replaces the first).
    static void RegisterInterface(const Type* type, Getter getter);
    static void UnregisterInterface(const Type* type);
};

// The interface lists of types: {interface key, implementation record} pairs
// per type. A key is the address of a constant that names one interface.
struct TypeInterfaceEntry
{
    const void* interfaceKey;
    const void* implementation;
};

// The key of IManagedObjectHost entries; their record is a ManagedObjectHostRecord.
extern const char kManagedObjectHostInterfaceKey;
struct ManagedObjectHostRecord
{
    IManagedObjectHost::Getter getter;
};

// False when the lists are full. A second entry with the same key replaces the first.
bool AddTypeInterface(const Type* type, const void* interfaceKey, const void* implementation);
void RemoveTypeInterface(const Type* type, const void* interfaceKey);
// The implementation record of the interface in the type's own list; null when absent.
const void* FindTypeInterface(const Type* type, const void* interfaceKey);
void ResetTypeInterfacesForTests();
