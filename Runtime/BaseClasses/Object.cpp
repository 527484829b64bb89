#include "Runtime/BaseClasses/Object.h"
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char* const kSourceFile = "Runtime/BaseClasses/Object";
constexpr int64_t kFirstRuntimeInstanceIDCounter = -10;
constexpr uint32_t kInstanceIDMapBuckets = 65536;

// Instance ids are handed out two apart, runtime ones downwards and loaded
// ones upwards. Thirty-two neighbouring ids / 2 share a group of neighbouring
// buckets, so objects made together fill a dozen adjacent cache lines that
// the processor streams in, and a new id usually stops at its first probe;
// the groups themselves are scattered by a multiplicative scramble. Were they
// laid out in id order, the scene's thousands of long-lived objects would form
// one unbroken run of full buckets, and every new id of a later sweep through
// that run would probe its whole length; a full group is left within nine
// probes. The table picks the bucket from the hash word divided by its
// probing unit.
struct InstanceIDHash
{
    static constexpr uint32_t kUnit = core::hash_set_support::BucketLayout<std::pair<const int32_t, Object*>>::kUnit;
    static_assert(kUnit >= 4, "the two low bits of the word stay clear");
    static constexpr uint32_t kGroupBits = 5;
    static constexpr uint32_t kGroupMask = (1u << kGroupBits) - 1;
    static constexpr uint32_t kScramble = 0x9E3779B1u;
    uint32_t operator()(int32_t instanceID) const
    {
        const uint32_t neighbour = static_cast<uint32_t>(instanceID) >> 1;
        const uint32_t group = (neighbour >> kGroupBits) * kScramble;
        return ((group << kGroupBits) | (neighbour & kGroupMask)) * kUnit;
    }
};
using InstanceIDMap = core::hash_map<int32_t, Object*, InstanceIDHash>;
// The registered objects of one class, in no particular order: each object
// knows its slot, so that one leaves by the last taking its place.
using ObjectList = dynamic_array<Object*>;

MemLabelId gBaseObjectLabel = kMemBaseObject;
InstanceIDMap* gInstanceIDMap = nullptr;
// The map itself: the loading thread registers objects while the main thread
// and the job workers look ids up, and an insert may rehash the map under a
// reader. Lookups take the shared side; insertions and erasures (whose
// callers hold the registry lock too) take the exclusive side around the
// map's own step only, so that no callback runs under it.
ReadWriteSpinLock gInstanceIDMapLock;
ObjectList* gObjectLists = nullptr; // kMaxRuntimeTypeCount lists in one block
std::atomic<int64_t> gLowestInstanceID{kFirstRuntimeInstanceIDCounter};
std::atomic<uint32_t> gMessageRestrictionFlags{0};
// Read by the loading thread while it reads scripts; written by the main thread.
std::atomic<bool> gWorldIsPlaying{false};
// Built by the static initialiser entry below, never by a static constructor.
alignas(Mutex) unsigned char gRegistryLockStorage[sizeof(Mutex)];
Mutex* gRegistryLock = nullptr;

Type gObjectType;

Mutex& RegistryLock()
{
    return *gRegistryLock;
}

int32_t NextRuntimeInstanceID()
{
    return static_cast<int32_t>(gLowestInstanceID.fetch_sub(2, std::memory_order_relaxed) - 2);
}
}

// Object -------------------------------------------------------------------

Object::Object(MemLabelId label, ObjectCreationMode)
    : m_InstanceID(0)
    , m_Bits((static_cast<uint32_t>(label.identifier) & kLabelMask) | (kTypeIndexUnset << kTypeIndexShift))
    , m_EventIndex(nullptr)
    , m_ListSlot(kNotListed)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(Object, m_InstanceID) == kInstanceIDOffset, "scripts read the instance id at this offset");
#pragma GCC diagnostic pop
}

Object::~Object() = default;

const Type* Object::GetClassType()
{
    return &gObjectType;
}

const Type* Object::GetType() const
{
    return &gObjectType;
}

const char* Object::GetName() const
{
    return "";
}

void Object::SetName(const char*)
{
}

void Object::SetHideFlags(uint32_t flags)
{
    m_Bits = (m_Bits & ~(kHideFlagsMask << kHideFlagsShift)) | ((flags & kHideFlagsMask) << kHideFlagsShift);
}

void Object::SetIsPersistent(bool persistent)
{
    if (persistent)
        m_Bits |= kPersistentBit;
    else
        m_Bits &= ~kPersistentBit;
}

void Object::SetCachedScriptingObject(ScriptingObjectPtr wrapper)
{
    if (wrapper)
    {
        m_ScriptingHandle.AcquireStrong(wrapper);
        return;
    }
    if (!m_ScriptingHandle.HasTarget())
        return;
    // Scripts may keep the old wrapper: it must no longer reach this object.
    Scripting::SetCachedPtrOnScriptingWrapper(m_ScriptingHandle.Resolve(), nullptr);
    m_ScriptingHandle.ReleaseAndClear();
}

void Object::VirtualTransfer(BinaryWriteTransfer&) {}
void Object::VirtualTransfer(BinaryReadTransfer&) {}
void Object::VirtualTransfer(PPtrRemapTransfer&) {}
void Object::VirtualTransfer(TypeTreeBuildTransfer&) {}
void Object::VirtualTransfer(SafeBinaryRead&) {}

void Object::SetRuntimeTypeIndexFromType()
{
    const uint32_t index = GetType()->runtimeTypeIndex;
    const uint32_t stored = index < kMaxRuntimeTypeCount ? index : kTypeIndexUnset;
    m_Bits = (m_Bits & ~(kTypeIndexUnset << kTypeIndexShift)) | (stored << kTypeIndexShift);
}

// Registration ----------------------------------------------------------------

void Object::RegisterInstanceIDNoLock()
{
    // An id already present keeps its first object.
    {
        ReadWriteSpinLock::AutoWriteLock mapLock(gInstanceIDMapLock);
        gInstanceIDMap->insert(m_InstanceID, this);
    }
    const uint32_t index = GetRuntimeTypeIndex();
    if (index < kMaxRuntimeTypeCount && m_ListSlot == kNotListed)
    {
        ObjectList& list = gObjectLists[index];
        m_ListSlot = static_cast<uint32_t>(list.size());
        list.push_back(this);
    }
}

void Object::RegisterInstanceID()
{
    Mutex::AutoLock lock(RegistryLock());
    RegisterInstanceIDNoLock();
}

void Object::RegisterInstanceIDWithType(int32_t instanceID)
{
    m_InstanceID = instanceID;
    SetRuntimeTypeIndexFromType();
    RegisterInstanceIDNoLock();
}

void Object::AllocateAndAssignInstanceIDNoLock()
{
    m_InstanceID = NextRuntimeInstanceID();
    SetRuntimeTypeIndexFromType();
    RegisterInstanceIDNoLock();
}

void Object::AllocateAndAssignInstanceID()
{
    Mutex::AutoLock lock(RegistryLock());
    AllocateAndAssignInstanceIDNoLock();
}

void Object::FreeEventList()
{
    EventManager& events = EventManager::Get();
    EventEntry* entry = m_EventIndex;
    m_EventIndex = nullptr;
    while (entry)
    {
        EventEntry* next = entry->next;
        events.Release(entry);
        entry = next;
    }
}

void Object::UnregisterInstanceID()
{
    if (m_EventIndex)
    {
        InvokeEvent(kObjectEventDestroyed);
        FreeEventList();
    }

    // Only an entry that maps to this object is erased: a second object that
    // was refused under the same id must not take the first one with it.
    {
        ReadWriteSpinLock::AutoWriteLock mapLock(gInstanceIDMapLock);
        auto it = gInstanceIDMap->find(m_InstanceID);
        if (it != gInstanceIDMap->end() && it->second == this)
            gInstanceIDMap->erase(it);
    }
    const uint32_t index = GetRuntimeTypeIndex();
    if (index < kMaxRuntimeTypeCount && m_ListSlot != kNotListed)
    {
        ObjectList& list = gObjectLists[index];
        if (m_ListSlot < list.size() && list[m_ListSlot] == this)
        {
            Object* last = list.back();
            list[m_ListSlot] = last;
            last->m_ListSlot = m_ListSlot;
            list.pop_back();
        }
        m_ListSlot = kNotListed;
    }

    CleanupBeforeDelete();
    m_InstanceID = 0;
    // Cut the wrapper off even when the scripting manager went first: scripts
    // may still hold it, and its native pointer is about to dangle.
    if (m_ScriptingHandle.HasTarget())
        SetCachedScriptingObject(nullptr);
}

Object* Object::Produce(const Type* asked, const Type* concrete, int32_t instanceID, MemLabelId label, ObjectCreationMode mode)
{
    if (!concrete || !concrete->factory)
        return nullptr;
    Object* object = concrete->factory(label, mode);
    if (!object)
        return nullptr;

    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        object->SetRuntimeTypeIndexFromType();
        if (mode == kCreateRegistered)
            object->RegisterInstanceID();
        else if (mode == kCreateRegisteredCallerLocked)
            object->RegisterInstanceIDNoLock();
    }
    else if (mode == kCreateRegisteredCallerLocked)
        object->AllocateAndAssignInstanceIDNoLock();
    else
        object->AllocateAndAssignInstanceID();

    if (asked && !object->IsDerivedFrom(asked))
    {
        object->Reset();
        // Safe for an object that never entered the map: unregistration only
        // erases an entry that maps to this object.
        DestroySingleObject(object);
        return nullptr;
    }
    return object;
}

// Lookup ------------------------------------------------------------------------

Object* Object::IDToPointer(int32_t instanceID)
{
    if (instanceID == 0 || !gInstanceIDMap)
        return nullptr;
    ReadWriteSpinLock::AutoReadLock mapLock(gInstanceIDMapLock);
    auto it = gInstanceIDMap->find(instanceID);
    return it == gInstanceIDMap->end() ? nullptr : it->second;
}

void Object::FindAllLoadedObjects(dynamic_array<Object*>& out)
{
    if (!gInstanceIDMap)
        return;
    ReadWriteSpinLock::AutoReadLock mapLock(gInstanceIDMapLock);
    out.reserve(out.size() + gInstanceIDMap->size());
    for (const auto& entry : *gInstanceIDMap)
        out.push_back(entry.second);
}

uint64_t Object::GetLoadedObjectCount()
{
    if (!gInstanceIDMap)
        return 0;
    ReadWriteSpinLock::AutoReadLock mapLock(gInstanceIDMapLock);
    return gInstanceIDMap->size();
}

bool Object::IsObjectAvailable(int32_t instanceID)
{
    if (IDToPointer(instanceID))
        return true;
    if (instanceID == 0)
        return false;
    return GetPersistentManager().IsObjectAvailable(instanceID);
}

namespace
{
template <class Output, class Append>
void CollectObjectsOfType(const Type* type, Output& out, Append append)
{
    dynamic_array<const Type*> types(kMemTempAlloc);
    FindAllDerivedTypesGlobal(type, types, false);
    // The lists change where the map does, under the registry lock.
    Mutex::AutoLock lock(RegistryLock());
    for (const Type* derived : types)
    {
        const uint32_t index = derived->runtimeTypeIndex;
        if (index >= kMaxRuntimeTypeCount)
            continue;
        for (Object* object : gObjectLists[index])
            append(out, object);
    }
}
}

void Object::FindObjectsOfType(const Type* type, dynamic_array<Object*>& out, bool sorted)
{
    const uint64_t first = out.size();
    CollectObjectsOfType(type, out, [](dynamic_array<Object*>& o, Object* object) { o.push_back(object); });
    if (sorted)
        std::sort(out.begin() + first, out.end(), [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void Object::FindAllDerivedObjectIDs(const Type* type, dynamic_array<int32_t>& out, bool sorted)
{
    const uint64_t first = out.size();
    CollectObjectsOfType(type, out, [](dynamic_array<int32_t>& o, Object* object) { o.push_back(object->GetInstanceID()); });
    if (sorted)
        std::sort(out.begin() + first, out.end());
}

// Events ----------------------------------------------------------------------

void Object::AddEvent(EventCallback callback, void* userData)
{
    EventEntry* entry = EventManager::Get().AllocateEntry(callback, userData, m_EventIndex);
    if (entry)
        m_EventIndex = entry;
}

void Object::RemoveEvent(EventCallback callback, void* userData)
{
    for (EventEntry** link = &m_EventIndex; *link; link = &(*link)->next)
    {
        EventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            EventManager::Get().Release(entry);
            return;
        }
    }
}

bool Object::HasEvent(EventCallback callback, void* userData) const
{
    for (const EventEntry* entry = m_EventIndex; entry; entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
            return true;
    }
    return false;
}

void Object::InvokeEvent(int32_t eventKind)
{
    // The entries present now, each held once more: callbacks may unlink
    // (and release) any entry, and entries added meanwhile do not run.
    EventEntry* stackEntries[32];
    dynamic_array<EventEntry*> entries(stackEntries, 0, 32, kMemTempAlloc);
    EventManager& events = EventManager::Get();
    for (EventEntry* entry = m_EventIndex; entry; entry = entry->next)
    {
        events.AddReference(entry);
        entries.push_back(entry);
    }
    for (EventEntry* entry : entries)
    {
        if (entry->referenceCount.load(std::memory_order_acquire) > 1)
            entry->callback(entry->userData, this, eventKind);
    }
    for (EventEntry* entry : entries)
        events.Release(entry);
}

// Free functions ----------------------------------------------------------------

int32_t AllocateNextLowestInstanceID()
{
    return NextRuntimeInstanceID();
}

void LockObjectCreation()
{
    RegistryLock().Lock();
}

void UnlockObjectCreation()
{
    RegistryLock().Unlock();
}

Object* FindObjectByInstanceIDLocked(int32_t instanceID, uint32_t flags)
{
    if ((flags & kFindObjectThreadSafe) == 0)
    {
        if (Object* object = Object::IDToPointer(instanceID))
            return object;
        return LoadObjectByInstanceID(instanceID);
    }
    if (instanceID == 0)
        return nullptr;
    {
        Mutex::AutoLock lock(RegistryLock());
        if (Object* object = Object::IDToPointer(instanceID))
            return object;
    }
    return GetPersistentManager().FindLoadedObject(instanceID);
}

Object* FindOrLoadObjectByInstanceID(int32_t instanceID, bool threadSafe)
{
    if (threadSafe)
    {
        {
            Mutex::AutoLock lock(RegistryLock());
            if (Object* object = Object::IDToPointer(instanceID))
                return object;
        }
        return LoadObjectByInstanceID(instanceID);
    }
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return LoadObjectByInstanceID(instanceID);
}

Object* FindOrProduceObjectByInstanceID(int32_t instanceID)
{
    if (instanceID <= 0)
    {
        Mutex::AutoLock lock(RegistryLock());
        return Object::IDToPointer(instanceID);
    }
    return GetPersistentManager().FindOrProduceObject(instanceID);
}

Object* LoadObjectByInstanceID(int32_t instanceID)
{
    if (instanceID <= 0)
        return nullptr;
    return GetPersistentManager().LoadObject(instanceID);
}

void FilterLoadedInstanceIDs(int32_t* instanceIDs, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        if (Object::IDToPointer(instanceIDs[i]))
            instanceIDs[i] = 0;
    }
}

void DeleteObjectMemory(Object* object)
{
    if (!object)
        return;
    const MemLabelId label = object->GetMemoryLabel();
    object->~Object();
    FreeMemory(object, label);
}

void DestroySingleObjectNoLock(Object* object)
{
    if (!object)
        return;
    object->UnregisterInstanceID();
    DeleteObjectMemory(object);
}

void DestroySingleObjectNoPersistent(Object* object)
{
    if (!object)
        return;
    Mutex::AutoLock lock(RegistryLock());
    DestroySingleObjectNoLock(object);
}

void DestroySingleObject(Object* object)
{
    if (!object)
        return;
    if (object->IsPersistent())
    {
        GetPersistentManager().MakeObjectUnpersistent(object->GetInstanceID(), 1);
        // A manager that does not know the id still must not leave the flag.
        object->SetIsPersistent(false);
    }
    DestroySingleObjectNoPersistent(object);
}

bool IsWorldPlaying()
{
    return gWorldIsPlaying.load(std::memory_order_relaxed);
}

void SetIsWorldPlaying(bool playing)
{
    gWorldIsPlaying.store(playing, std::memory_order_relaxed);
}

uint32_t GetMessageRestrictionFlags()
{
    return gMessageRestrictionFlags.load(std::memory_order_relaxed);
}

uint32_t SetMessageRestrictionFlags(uint32_t flags)
{
    return gMessageRestrictionFlags.exchange(flags, std::memory_order_relaxed);
}

// Module ------------------------------------------------------------------------

void InitializeBaseObjectModule()
{
    if (gInstanceIDMap)
        return;
    gBaseObjectLabel = kMemBaseObject;
    TypeManager::Create();

    void* mapMemory = AllocateMemory(sizeof(InstanceIDMap), alignof(InstanceIDMap), gBaseObjectLabel, 0, kSourceFile, __LINE__);
    gInstanceIDMap = new (mapMemory) InstanceIDMap(gBaseObjectLabel);
    gInstanceIDMap->reserve_buckets(kInstanceIDMapBuckets);

    void* listMemory = AllocateMemory(sizeof(ObjectList) * kMaxRuntimeTypeCount, alignof(ObjectList), gBaseObjectLabel, 0, kSourceFile, __LINE__);
    gObjectLists = static_cast<ObjectList*>(listMemory);
    for (uint32_t i = 0; i < kMaxRuntimeTypeCount; ++i)
        new (&gObjectLists[i]) ObjectList(gBaseObjectLabel);

    gLowestInstanceID.store(kFirstRuntimeInstanceIDCounter);
    TypeRegistrationDesc desc = MakeTypeRegistration(&gObjectType, nullptr, "Object", "", 0, sizeof(Object), true);
    desc.init.moduleName = "Core";
    RegisterRuntimeType(desc);
}

void CleanupBaseObjectModule()
{
    if (!gInstanceIDMap)
        return;
    gInstanceIDMap->~InstanceIDMap();
    FreeMemory(gInstanceIDMap, gBaseObjectLabel);
    gInstanceIDMap = nullptr;
    for (uint32_t i = 0; i < kMaxRuntimeTypeCount; ++i)
        gObjectLists[i].~ObjectList();
    FreeMemory(gObjectLists, gBaseObjectLabel);
    gObjectLists = nullptr;
    TypeManager::Destroy();
}

namespace
{
void CreateRegistryLock(void*)
{
    gRegistryLock = new (gRegistryLockStorage) Mutex();
}

void DestroyRegistryLock(void*)
{
    if (!gRegistryLock)
        return;
    gRegistryLock->~Mutex();
    gRegistryLock = nullptr;
}

void InitializeBaseObjectModuleEntry(void*)
{
    InitializeBaseObjectModule();
}

void CleanupBaseObjectModuleEntry(void*)
{
    CleanupBaseObjectModule();
}

// The lock exists before the module (and after it).
StaticInitCleanupEntry gRegistryLockStaticInit(&CreateRegistryLock, &DestroyRegistryLock, -1);
StaticInitCleanupEntry gBaseObjectModuleStaticInit(&InitializeBaseObjectModuleEntry, &CleanupBaseObjectModuleEntry, 0);
}
