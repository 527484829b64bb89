#pragma once
// The managed wrapper of an engine object: got or created on demand, bound
// under the object-creation lock (the first binding wins), and cut off when
// the native object goes. Wrappers are allocated without running managed
// constructors; script components bring their own managed object.
#include <cstddef>
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

class Object;
struct ScriptingGCHandle;

namespace Scripting
{
// Offset of m_CachedPtr in every QuarnEngine.Object: right after the header.
constexpr size_t kCachedPtrOffset = 16;

// The object's wrapper, created from the class of its type (or of the nearest
// base type that has one). Null for null, for a script component without its
// managed object, before a scripting manager exists and for types without class.
ScriptingObjectPtr ScriptingWrapperFor(Object* object);
// Binds the wrapper to the object unless the object has a live wrapper
// already; returns the wrapper that ends up bound.
ScriptingObjectPtr ConnectScriptingWrapperToObject(ScriptingObjectPtr wrapper, Object* object);
// 0, and ids of objects that are gone or cannot be loaded, give null.
ScriptingObjectPtr ScriptingWrapperForInstanceID(int32_t instanceID);
// The managed object for an object reference read into a script field of
// class `klass`. Data of a serialized file (option kUseFileLocalIdentifiers)
// never loads from inside the read: an object not in memory is produced, and
// read later by the load that reads the field. Otherwise, without the
// threaded-transfer option (0x800000) it is ScriptingWrapperForInstanceID;
// with it the loaded-object lookup holds the object-map lock and a load runs
// on the calling thread after the lock is released.
ScriptingObjectPtr ScriptingWrapperForInstanceIDForTransfer(int32_t instanceID, ScriptingClassPtr klass, uint32_t transferOptions);

// The wrapper's m_CachedPtr; null for a null or disconnected wrapper.
Object* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr wrapper);
// Whether a (non-null) wrapper's m_CachedPtr is set; inline for the per-frame calls.
inline bool IsScriptingWrapperConnected(ScriptingObjectPtr wrapper)
{
    return *reinterpret_cast<void* const*>(reinterpret_cast<const char*>(wrapper) + kCachedPtrOffset) != nullptr;
}
void SetCachedPtrOnScriptingWrapper(ScriptingObjectPtr wrapper, Object* object);
// The instance id behind m_CachedPtr; 0 when null or disconnected.
int32_t GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper);

// The managed object of a native record (no Object) whose first member is the
// holder: the live one, else a new one of the class, held strongly, whose
// first field points back at the holder.
ScriptingObjectPtr GetOrCreateWrapperForHandle(ScriptingGCHandle* holder, ScriptingClassPtr klass);

// Allocation without constructor, then the connection.
ScriptingObjectPtr NewObjectConnected(ScriptingClassPtr klass, Object* object);
// Allocation, connection, then the parameterless constructor.
ScriptingObjectPtr NewObjectConnectedConstructed(ScriptingClassPtr klass, Object* object, ScriptingExceptionPtr* exception);
} // namespace Scripting
