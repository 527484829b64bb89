#pragma once
// The root class of every engine object, and the object registry that owns
// every live object: instance ids, one object set per runtime type, the
// registry lock and the object events.
#include <cstdint>
#include <cstddef>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Utilities/dynamic_array.h"

struct EventEntry;

// Modes of Object::AwakeFromLoad used by the object model.
enum AwakeFromLoadMode : int32_t
{
    kAwakeFromLoadDefault = 0,
    kAwakeFromLoadReload = 3,
    kAwakeFromLoadCreatedFromCode = 4,
    kAwakeFromLoadActivation = 8,
};

enum ObjectEventKind : int32_t
{
    kObjectEventDestroyed = 2,
};

class Object
{
public:
    using EventCallback = void (*)(void* userData, Object* sender, int32_t eventKind);

    static constexpr uint32_t kHideFlagDontSave = 4;

    Object(MemLabelId label, ObjectCreationMode mode);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in the order of the class's table.
    virtual void CleanupBeforeDelete() {}
    virtual void AwakeFromLoad(int32_t /*mode*/) {}
    virtual void AfterDataRead() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void AfterReset() {}
    // True for objects whose managed object their own machinery creates
    // (script components): no generic wrapper is ever made for them.
    virtual bool HasOwnScriptingObject() const { return false; }
    virtual const Type* GetType() const;
    virtual const char* GetName() const;
    virtual void SetName(const char* name);
    virtual bool QueryClassFlag() const { return false; }
    virtual void SetHideFlags(uint32_t flags);
    virtual uint64_t GetRuntimeMemorySize() const { return 0; }
    // A wrapper: held strongly. Null: the wrapper is cut off (its m_CachedPtr
    // cleared) and the handle released.
    virtual void SetCachedScriptingObject(ScriptingObjectPtr wrapper);
    virtual bool TypeTreeDependsOnInstance(const Object* /*other*/) const { return false; }
    virtual void VirtualTransfer(BinaryWriteTransfer& transfer);
    virtual void VirtualTransfer(BinaryReadTransfer& transfer);
    virtual void VirtualTransfer(PPtrRemapTransfer& transfer);
    virtual void VirtualTransfer(TypeTreeBuildTransfer& transfer);
    virtual void VirtualTransfer(SafeBinaryRead& transfer);

    static const Type* GetClassType();
    template <class TransferFunction>
    void Transfer(TransferFunction&) {}

    // Identity.
    int32_t GetInstanceID() const { return m_InstanceID; }
    // Where the instance id lies in every object, right after the virtual-table
    // pointer: scripts read it there without an engine call.
    static constexpr size_t kInstanceIDOffset = sizeof(void*);
    MemLabelId GetMemoryLabel() const { return MemLabelId{static_cast<int32_t>(m_Bits & kLabelMask)}; }
    uint32_t GetRuntimeTypeIndex() const { return m_Bits >> kTypeIndexShift; }
    uint32_t GetHideFlags() const { return (m_Bits >> kHideFlagsShift) & kHideFlagsMask; }
    bool TestHideFlag4() const { return (GetHideFlags() & kHideFlagDontSave) != 0; }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    bool IsRegistered() const { return GetRuntimeTypeIndex() != kTypeIndexUnset; }

    // True when this object's class is T or derives from it.
    bool IsDerivedFrom(const Type* type) const { return Type::IsDerivedFromRuntimeIndex(GetRuntimeTypeIndex(), type); }
    template <class T>
    bool Is() const { return IsDerivedFrom(T::GetClassType()); }

    // Creation and registration.
    static Object* Produce(const Type* asked, const Type* concrete, int32_t instanceID, MemLabelId label, ObjectCreationMode mode);
    void AllocateAndAssignInstanceID();
    void AllocateAndAssignInstanceIDNoLock();
    // Registers under an id already stored in the object.
    void RegisterInstanceID();
    void RegisterInstanceIDNoLock();
    // Records the runtime type index from GetType first; no lock.
    void RegisterInstanceIDWithType(int32_t instanceID);
    // The caller holds the registry lock.
    void UnregisterInstanceID();
    void SetInstanceIDForLoading(int32_t instanceID) { m_InstanceID = instanceID; }

    // Lookup. The map is read without the lock (main thread).
    static Object* IDToPointer(int32_t instanceID);
    static bool IsObjectAvailable(int32_t instanceID);
    static void FindObjectsOfType(const Type* type, dynamic_array<Object*>& out, bool sorted = false);
    static void FindAllDerivedObjectIDs(const Type* type, dynamic_array<int32_t>& out, bool sorted = false);
    // Every live object, in the instance-id map's order.
    static void FindAllLoadedObjects(dynamic_array<Object*>& out);
    static uint64_t GetLoadedObjectCount();

    // Events; the newest callback runs first.
    void AddEvent(EventCallback callback, void* userData);
    void RemoveEvent(EventCallback callback, void* userData);
    bool HasEvent(EventCallback callback, void* userData) const;
    void InvokeEvent(int32_t eventKind);

    const ScriptingGCHandle& GetScriptingHandle() const { return m_ScriptingHandle; }
    bool HasScriptingWrapper() const { return m_ScriptingHandle.HasTarget(); }

private:
    static constexpr uint32_t kLabelMask = 0xFFFu;
    static constexpr uint32_t kHideFlagsShift = 13;
    static constexpr uint32_t kHideFlagsMask = 0x7Fu;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr uint32_t kTypeIndexShift = 21;
    static constexpr uint32_t kTypeIndexUnset = 0x7FFu;

    void SetRuntimeTypeIndexFromType();
    void FreeEventList();

    int32_t m_InstanceID;
    uint32_t m_Bits;
    EventEntry* m_EventIndex;
    ScriptingGCHandle m_ScriptingHandle;
    // Where the registry lists the object among those of its class; kNotListed when it does not.
    static constexpr uint32_t kNotListed = UINT32_MAX;
    uint32_t m_ListSlot;
};

// Runtime ids drawn from the counter also used by scene handles.
int32_t AllocateNextLowestInstanceID();

// The registry lock (recursive). Lock order: a thread that needs the
// persistent manager's mutexes as well takes them first (stream, then
// loading), then this one, as the loading thread does while it produces and
// registers objects; never the other way round.
void LockObjectCreation();
void UnlockObjectCreation();

enum FindObjectFlags : uint32_t
{
    kFindObjectThreadSafe = 1u << 0,
};
Object* FindObjectByInstanceIDLocked(int32_t instanceID, uint32_t flags);
Object* FindOrLoadObjectByInstanceID(int32_t instanceID, bool threadSafe);
// The live object registered under the id, or null; never loads (main thread).
inline Object* FindLiveObjectByInstanceID(int32_t instanceID)
{
    return Object::IDToPointer(instanceID);
}
// The object if it exists or is being loaded, else produced (not read) by the
// persistent manager; for references met while reading a serialized file.
Object* FindOrProduceObjectByInstanceID(int32_t instanceID);
// Ids of 0 or below give null without asking the persistent manager.
Object* LoadObjectByInstanceID(int32_t instanceID);
// Sets to 0 every id that is already in memory.
void FilterLoadedInstanceIDs(int32_t* instanceIDs, uint64_t count);

// Destruction; every form ignores null.
void DestroySingleObject(Object* object);
void DestroySingleObjectNoPersistent(Object* object);
void DestroySingleObjectNoLock(Object* object);
void DeleteObjectMemory(Object* object);

bool IsWorldPlaying();
void SetIsWorldPlaying(bool playing);

enum MessageRestrictionFlags : uint32_t
{
    kRestrictSendMessageDuringAwake = 1u << 2,
};
uint32_t GetMessageRestrictionFlags();
// Returns the previous word.
uint32_t SetMessageRestrictionFlags(uint32_t flags);

// The object module: registry, type manager and the Object type.
void InitializeBaseObjectModule();
void CleanupBaseObjectModule();
