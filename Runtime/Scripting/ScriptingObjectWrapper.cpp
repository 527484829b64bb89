#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/TransferOptionFlags.h"

namespace
{
void** CachedPtrSlot(ScriptingObjectPtr wrapper)
{
    return reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + Scripting::kCachedPtrOffset);
}

// The class of the type, or of its nearest base type short of the root Object
// type; the root's own class stands for every type the walk reaches it with.
ScriptingClassPtr WrapperClassFor(const ScriptingManager& manager, const Type* type)
{
    const Type* root = Object::GetClassType();
    for (const Type* current = type; current; current = current->GetBaseClass())
    {
        if (ScriptingClassPtr klass = manager.GetClassForRuntimeType(current))
            return klass;
        if (current == root)
            break;
    }
    return nullptr;
}

// Unlocks on every way out.
struct ObjectCreationLock
{
    ObjectCreationLock() { LockObjectCreation(); }
    ~ObjectCreationLock() { UnlockObjectCreation(); }
    ObjectCreationLock(const ObjectCreationLock&) = delete;
    ObjectCreationLock& operator=(const ObjectCreationLock&) = delete;
};
} // namespace

namespace Scripting
{
ScriptingObjectPtr ScriptingWrapperFor(Object* object)
{
    if (!object)
        return nullptr;
    // A strongly held wrapper is read in place: most calls end here.
    if (ScriptingObjectPtr cached = object->GetScriptingHandle().GetCachedTarget())
        return cached;
    if (ScriptingObjectPtr live = object->GetScriptingHandle().Resolve())
        return live;
    if (object->HasOwnScriptingObject())
        return nullptr;
    const ScriptingManager* manager = GetScriptingManager();
    if (!manager)
        return nullptr;
    ScriptingClassPtr klass = WrapperClassFor(*manager, object->GetType());
    if (!klass)
        return nullptr;
    return NewObjectConnected(klass, object);
}

ScriptingObjectPtr ConnectScriptingWrapperToObject(ScriptingObjectPtr wrapper, Object* object)
{
    if (!wrapper || !object)
        return wrapper;
    // The check and the binding are one step: a second connection sees the first.
    const ObjectCreationLock lock;
    if (ScriptingObjectPtr existing = object->GetScriptingHandle().Resolve())
        return existing;
    SetCachedPtrOnScriptingWrapper(wrapper, object);
    object->SetCachedScriptingObject(wrapper);
    return wrapper;
}

ScriptingObjectPtr ScriptingWrapperForInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return ScriptingWrapperFor(ResolvePPtrInstanceID(instanceID));
}

ScriptingObjectPtr ScriptingWrapperForInstanceIDForTransfer(int32_t instanceID, ScriptingClassPtr, uint32_t transferOptions)
{
    if (instanceID == 0)
        return nullptr;
    // Read from a serialized file, the target may be an object of the same
    // load that is not read yet: loading it from inside this read would
    // recurse into the stream. It is produced instead (or found in memory or
    // among the objects being loaded) and gets its wrapper now; the load
    // reads its data afterwards, as it does for the engine's own references.
    if (transferOptions & kUseFileLocalIdentifiers)
        return ScriptingWrapperFor(FindOrProduceObjectByInstanceID(instanceID));
    if ((transferOptions & kThreadedSerialization) == 0)
        return ScriptingWrapperForInstanceID(instanceID);
    {
        // The object cannot be destroyed between the lookup and the binding.
        const ObjectCreationLock lock;
        if (Object* loaded = Object::IDToPointer(instanceID))
            return ScriptingWrapperFor(loaded);
    }
    return ScriptingWrapperFor(LoadObjectByInstanceID(instanceID));
}

Object* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    return wrapper ? static_cast<Object*>(*CachedPtrSlot(wrapper)) : nullptr;
}

void SetCachedPtrOnScriptingWrapper(ScriptingObjectPtr wrapper, Object* object)
{
    // A native pointer, not a managed reference: no write barrier.
    if (wrapper)
        *CachedPtrSlot(wrapper) = object;
}

int32_t GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    const Object* object = GetCachedPtrFromScriptingWrapper(wrapper);
    return object ? object->GetInstanceID() : 0;
}

ScriptingObjectPtr GetOrCreateWrapperForHandle(ScriptingGCHandle* holder, ScriptingClassPtr klass)
{
    if (!holder)
        return nullptr;
    if (holder->HasTarget())
    {
        if (ScriptingObjectPtr live = holder->Resolve())
            return live;
        holder->ReleaseAndClear();
    }
    ScriptingObjectPtr created = NewObject(klass);
    if (!created)
        return nullptr;
    holder->AcquireStrong(created);
    *CachedPtrSlot(created) = holder;
    return created;
}

ScriptingObjectPtr NewObjectConnected(ScriptingClassPtr klass, Object* object)
{
    ScriptingObjectPtr created = klass ? NewObject(klass) : nullptr;
    if (created)
        ConnectScriptingWrapperToObject(created, object);
    return created;
}

ScriptingObjectPtr NewObjectConnectedConstructed(ScriptingClassPtr klass, Object* object, ScriptingExceptionPtr* exception)
{
    if (exception)
        *exception = nullptr;
    ScriptingObjectPtr created = NewObjectConnected(klass, object);
    if (!created)
        return nullptr;
    ScriptingExceptionPtr thrown = nullptr;
    RunDefaultConstructor(created, &thrown);
    if (exception)
        GCWriteBarrier(exception, thrown);
    return created;
}
} // namespace Scripting
