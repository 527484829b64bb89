#pragma once
// The managed reference a script-bearing object holds: its script, the rules
// for which scripts it accepts and the texts it reports. This base carries no
// script: it reports no script class and no managed instance, and allows the
// built type tree to be cached. Holders with scripts override the rules.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingTypes.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class KavexScript;
class KavexScriptCache;
class Object;
struct Type;

class SerializableManagedRef
{
public:
    virtual ~SerializableManagedRef() = default;
    // The message-method cache of the attached script class; null without one.
    virtual const KavexScriptCache* GetScriptCache() const { return nullptr; }
    // The class of the reference's script cache; null without one.
    ScriptingClassPtr GetClass() const { return nullptr; }
    // The script class attached for `host`; null when none is.
    ScriptingClassPtr GetScriptClass(const Object& host) const;
    ScriptingObjectPtr GetInstance(const Object& host) const;
    // Whether the type tree built for `host` may be kept in the type-tree cache.
    bool CanCacheTypeTree(const Object& host) const;

    // Whether `host` has a live managed instance.
    virtual bool HasInstance(const Object& host) const;
    bool IsInstanceMissing(const Object& host) const { return !HasInstance(host); }
    // The host's name for messages: "(null)" without host or name.
    virtual core::string GetHostName(const Object* host) const;
    // Before an unused host is unloaded; true when its instance is alive.
    virtual bool WillUnload(Object& host);
    // Warns about a script that does not resolve to a class.
    virtual void ReportMissingScript(const Object& host) const;
    // The warning for the cache's unusable script type; empty for valid types.
    virtual core::string GetScriptErrorText(const Object& host) const;
    // Whether the script of that instance id may be assigned to `host`.
    virtual bool IsCompatibleScript(const Object& host, int32_t scriptInstanceID) const;
    // Whether an instance may be created of `klass` through `script` (logs why not).
    virtual bool CanCreateInstanceFromScript(const KavexScript* script, ScriptingClassPtr klass) const;
    // The base accepts -2 and every kind from 0 up.
    virtual bool IsValidScriptType(int32_t scriptType) const;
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
