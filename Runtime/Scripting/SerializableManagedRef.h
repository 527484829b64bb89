#pragma once
// The managed reference a script-bearing object holds, as far as the type-tree
// cache relies on it. This first form carries no script: it reports no script
// class and no managed instance, and allows the built tree to be cached.
#include "Runtime/ScriptingBackend/Kavex/ScriptingTypes.h"
#include "Runtime/Scripting/ScriptingTypes.h"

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
};

// Implemented by classes whose objects carry a managed instance.
class IManagedObjectHost
{
public:
    virtual ~IManagedObjectHost() = default;
    virtual SerializableManagedRef* GetManagedReference() = 0;

    // The host interface of an object, or null when its class has none: the
    // getter registered for its class or the nearest base that has one.
    static IManagedObjectHost* GetManagedObjectHost(Object& object);

    using Getter = IManagedObjectHost* (*)(Object& object);
    // The interface entry of a class (one per class; a second replaces the first).
    static void RegisterInterface(const Type* type, Getter getter);
    static void UnregisterInterface(const Type* type);
};
