/*
 * Unloads objects that nothing refers to any more, by marking what can be reached and deleting the
 * rest. GarbageCollectSharedAssets lists the live objects, marks the roots, maps the remaining ids
 * to entries, follows references until the mark stack is empty, and deletes what is still
 * unmarked. UnusedAssetsCollection carries the state of one run. References from managers, managed
 * code, callbacks and visited objects arrive as instance ids in MarkInstanceID. Common types have
 * their references listed directly, while others go through the general transfer with the
 * collector as its functor.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/BaseClasses/UnusedAssetsMarker.h"
#include "Runtime/Scripting/RegisterAllClasses.h"
#include "Runtime/Scripting/ScriptingReachability.h"
#include "Runtime/Scripting/SerializableManagedRef.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// One entry per live object at the start of a collection.
struct CollectionEntry
{
    // The type index and three flags share one word: bits 0 to 28 hold the index, bits 29, 30 and
    // 31 the marked, persistent and root flags. Type index 12 on a marked, persistent object is
    // stored as 0x6000000C.
    static constexpr uint32_t kTypeIndexMask = (1u << 29) - 1;
    static constexpr uint32_t kMarkedBit = 1u << 29;
    static constexpr uint32_t kPersistentBit = 1u << 30;
    static constexpr uint32_t kRootBit = 1u << 31;

    // Marking reads this pointer without looking the id up again, so a listed object has to stay
    // alive until marking is over.
    Object* object;
    uint32_t bits;

    uint32_t GetTypeIndex() const { return bits & kTypeIndexMask; }
    bool IsMarked() const { return (bits & kMarkedBit) != 0; }
    bool IsPersistent() const { return (bits & kPersistentBit) != 0; }
    bool IsRoot() const { return (bits & kRootBit) != 0; }
};

// The types whose references the collection lists itself instead of running
// the general transfer. Classes not in the build are recognised by their
// records (or by a class registered under their name).
struct ReferenceListTypes
{
    const Type* gameObject;
    const Type* transform;
    const Type* kavexBehaviour;
    const Type* material;
    const Type* meshFilter;
    const Type* boxCollider;
    const Type* meshCollider;
    const Type* meshRenderer;
};
} // namespace

// State of a single run, held in temporary memory. The map and the stack both name entries by
// index, so once CreateObjectMapping has run, entries must not be added, removed or reordered.
struct UnusedAssetsCollection
{
    dynamic_array<CollectionEntry> entries{kMemTempAlloc};
    dynamic_array<uint32_t> markStack{kMemTempAlloc};
    // Instance id to entry index, for the entries not marked when it was built.
    core::hash_map<int32_t, uint32_t> candidates{kMemTempAlloc};
    ReferenceListTypes types{};
    // Points back to the collector that holds a reference to this collection. It has to be set
    // before MarkObjects, which dereferences it.
    GenericSlowGarbageCollector* collector = nullptr;
    bool walkScriptReferences = false;

    // Does not test whether the entry is marked already; callers see to that. A second call would
    // push the entry again and have its references visited twice.
    void Mark(uint32_t index)
    {
        CollectionEntry& entry = entries[index];
        entry.bits |= CollectionEntry::kMarkedBit;
        // Leaves are marked and not visited.
        if (!TypeHoldsNoReferences(entry.GetTypeIndex()))
            markStack.push_back(index);
    }

    // Id 0 means no reference. An id missing from the map belongs to a root marked earlier, a
    // scene object dropped from the entries or something loaded since, and needs no work. The
    // marked test also ends cycles: with A and B referring to each other, the way back from B
    // finds A marked and stops.
    void MarkInstanceID(int32_t instanceID)
    {
        if (instanceID == 0)
            return;
        const auto found = candidates.find(instanceID);
        if (found == candidates.end() || entries[found->second].IsMarked())
            return;
        Mark(found->second);
    }
};

namespace
{
const char* const kSourceFile = "Runtime/Misc/GarbageCollectSharedAssets";
constexpr uint32_t kDontUnloadUnusedAssetHideFlag = 32;

Mutex& CollectionMutex()
{
    // Built on first use, which the language makes thread-safe, so no static initialization order
    // is involved.
    static Mutex mutex;
    return mutex;
}

const Type* ClassByName(const char* name)
{
    // The record of a class that is not in the build takes precedence over a registered type of
    // the same name.
    if (const Type* record = FindNotBuiltClassRecord(name))
        return record;
    return FindTypeByNameGlobal(name);
}

ReferenceListTypes FindReferenceListTypes()
{
    // Aggregate initialization goes by position, so this order must follow the fields of
    // ReferenceListTypes.
    return ReferenceListTypes{GameObject::GetClassType(), Transform::GetClassType(), KavexBehaviour::GetClassType(),
                              ClassByName("Material"), ClassByName("MeshFilter"), ClassByName("BoxCollider"),
                              ClassByName("MeshCollider"), ClassByName("MeshRenderer")};
}

double MillisecondsBetween(uint64_t startTicks, uint64_t endTicks)
{
    // The ratio turns ticks into nanoseconds and 1e6 turns those into milliseconds: 3,000,000
    // ticks at a ratio of 1 are 3 ms. The difference is unsigned, so the end must not lie before
    // the start.
    return static_cast<double>(endTicks - startTicks) * GetTicksToNanosecondsRatio() / 1e6;
}

// Step 2: one entry per live object.
void FindLiveObjects(UnusedAssetsCollection& collection, bool allNonPersistentAreRoots)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllLoadedObjects(objects);
    collection.entries.reserve(objects.size());
    for (Object* object : objects)
    {
        const bool persistent = object->IsPersistent();
        // An object is a root by its hide flag, or by being non-persistent when the caller asked
        // for that. The bit is only recorded here; MarkRoots acts on it.
        const bool root = (object->GetHideFlags() & kDontUnloadUnusedAssetHideFlag) != 0 || (allNonPersistentAreRoots && !persistent);
        // The mask keeps the type index out of the three flag bits.
        uint32_t bits = object->GetRuntimeTypeIndex() & CollectionEntry::kTypeIndexMask;
        if (persistent)
            bits |= CollectionEntry::kPersistentBit;
        if (root)
            bits |= CollectionEntry::kRootBit;
        collection.entries.push_back(CollectionEntry{object, bits});
    }
}

// Step 3: scene objects are never candidates; components of the scenes and
// flagged objects are the roots.
void MarkRoots(UnusedAssetsCollection& collection)
{
    const ReferenceListTypes& types = collection.types;
    dynamic_array<CollectionEntry>& entries = collection.entries;
    // The loop header has no increment because a removal fills the gap from the end. From A, G, B,
    // C with G dropped at index 1, C moves there and index 1 is looked at again; removing the last
    // entry simply ends the loop. The order of entries is not kept, which is harmless as no index
    // has been handed to the map yet.
    for (uint32_t i = 0; i < entries.size();)
    {
        const CollectionEntry entry = entries[i];
        const Type* type = entry.object->GetType();
        if (entry.IsPersistent())
        {
            // Persistent objects need the root bit, even components: an asset's component stays
            // only if something refers to it.
            if (entry.IsRoot())
                collection.Mark(i);
        }
        else if (type == types.gameObject || type == types.transform)
        {
            // The last entry takes this place and is visited next.
            entries[i] = entries.back();
            entries.pop_back();
            continue;
        }
        else if (type == types.kavexBehaviour)
        {
            // Unlike other scene components, a behaviour without a game object is not a root by
            // itself and is deleted unless it is flagged or reached.
            if (static_cast<KavexBehaviour*>(entry.object)->GetGameObjectPtr() || entry.IsRoot())
                collection.Mark(i);
        }
        else if (entry.object->Is<Component>() || entry.IsRoot())
        {
            collection.Mark(i);
        }
        ++i;
    }
}

// Step 4.
void CreateObjectMapping(UnusedAssetsCollection& collection)
{
    const uint64_t count = collection.entries.size();
    // Two buckets per entry, capped at 2147483647 so that the cast to 32 bits cannot overflow:
    // 1000 entries ask for 2000 buckets.
    collection.candidates.reserve_buckets(static_cast<uint32_t>(std::min<uint64_t>(count * 2, UINT32_MAX / 2)));
    for (uint32_t i = 0; i < count; ++i)
    {
        const CollectionEntry& entry = collection.entries[i];
        // Roots are left out: they are marked already, and a failed lookup has the same effect as
        // finding them marked.
        if (!entry.IsMarked())
            collection.candidates.insert(entry.object->GetInstanceID(), i);
    }
}

// Every object reference of the object, through its reference-remapping
// transfer with the collector as the functor.
void MarkAllReferences(GenerateIDFunctor& functor, Object& object)
{
    // The transfer is built to replace ids, but the functors used here hand each id back
    // unchanged, so the object is read without being altered.
    PPtrRemapTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(&functor);
    object.VirtualTransfer(transfer);
}

// Marks only the references held by the named fields of the object's own.
class ListedFieldsMarker final : public GenerateIDFunctor
{
public:
    // Taking the array by reference lets the compiler supply the count. Only a pointer to the
    // names is kept, so the array must outlive the marker; the callers pass static ones.
    template <uint32_t kCount>
    ListedFieldsMarker(UnusedAssetsCollection& collection, const char* const (&fields)[kCount])
        : m_Collection(collection), m_Fields(fields), m_FieldCount(kCount)
    {
    }

    void Visit(Object& object)
    {
        PPtrRemapTransfer transfer(0, false);
        transfer.SetGenerateIDFunctor(this);
        // Set only for the duration of the transfer, since MapInstanceID asks it which field is
        // being read and the object lives on this stack frame.
        m_Transfer = &transfer;
        object.VirtualTransfer(transfer);
        m_Transfer = nullptr;
    }

    int32_t MapInstanceID(int32_t instanceID, uint32_t) override
    {
        const char* field = m_Transfer ? m_Transfer->GetTopLevelFieldName() : "";
        for (uint32_t i = 0; i < m_FieldCount; ++i)
        {
            if (strcmp(field, m_Fields[i]) == 0)
            {
                // An id found under a field that is not listed passes through without a mark and
                // so keeps nothing alive on this path.
                m_Collection.MarkInstanceID(instanceID);
                break;
            }
        }
        return instanceID;
    }

private:
    UnusedAssetsCollection& m_Collection;
    const char* const* m_Fields;
    uint32_t m_FieldCount;
    PPtrRemapTransfer* m_Transfer = nullptr;
};

template <uint32_t kCount>
void MarkFields(UnusedAssetsCollection& collection, Object& object, const char* const (&fields)[kCount])
{
    ListedFieldsMarker(collection, fields).Visit(object);
}

// A persistent component of a listed type marks its game object first.
void MarkGameObjectOfPersistent(const CollectionEntry& entry)
{
    // The game objects of scene components were dropped from the entries by MarkRoots, so there is
    // nothing to mark for them. CollectReferences is given no collector here; MarkObjects installs
    // one globally around the whole walk.
    if (entry.IsPersistent())
        static_cast<Component*>(entry.object)->CollectReferences();
}

// Step 6d: one object's references.
void VisitReferences(UnusedAssetsCollection& collection, const CollectionEntry& entry)
{
    static const char* const kMeshFilterFields[] = {"m_Mesh"};
    static const char* const kBoxColliderFields[] = {"m_Material"};
    static const char* const kMeshColliderFields[] = {"m_Material", "m_Mesh"};
    static const char* const kMeshRendererFields[] = {"m_Materials", "m_ProbeAnchor", "m_AdditionalVertexStreams"};

    const ReferenceListTypes& types = collection.types;
    Object& object = *entry.object;
    // Compared by exact type, so a class derived from a listed one takes the general transfer at
    // the end.
    const Type* type = object.GetType();
    if (type == types.gameObject)
    {
        static_cast<GameObject&>(object).CollectReferences();
    }
    else if (type == types.transform)
    {
        // Scene transforms have no entry any more, so one that arrives here is persistent. Marking
        // the parent as well as the children means that reaching one transform keeps its whole
        // hierarchy.
        const Transform& transform = static_cast<Transform&>(object);
        if (const Transform* parent = transform.GetParent())
            collection.MarkInstanceID(parent->GetInstanceID());
        for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        {
            if (const Transform* child = transform.GetChild(i))
                collection.MarkInstanceID(child->GetInstanceID());
        }
        MarkGameObjectOfPersistent(entry);
    }
    else if (type == types.kavexBehaviour)
    {
        // Both ways below keep the script asset in view: either it is marked by its own id, or the
        // transfer reports it along with the other serialized references.
        MarkGameObjectOfPersistent(entry);
        // With script references walked, the managed side was visited through
        // the runtime; the serialized fields are not read again.
        if (collection.walkScriptReferences)
            collection.MarkInstanceID(static_cast<KavexBehaviour&>(object).GetScriptRef().GetScriptInstanceID());
        else
            MarkAllReferences(*collection.collector, object);
    }
    else if (type == types.material)
    {
        // The lambda captures nothing, so the collection travels through the user pointer and is
        // cast back inside.
        static_cast<const Material&>(object).CollectReferences(
            [](int32_t instanceID, void* user) { static_cast<UnusedAssetsCollection*>(user)->MarkInstanceID(instanceID); }, &collection);
    }
    else if (type == types.meshFilter)
    {
        MarkGameObjectOfPersistent(entry);
        MarkFields(collection, object, kMeshFilterFields);
    }
    else if (type == types.boxCollider)
    {
        MarkGameObjectOfPersistent(entry);
        MarkFields(collection, object, kBoxColliderFields);
    }
    else if (type == types.meshCollider)
    {
        MarkGameObjectOfPersistent(entry);
        MarkFields(collection, object, kMeshColliderFields);
    }
    else if (type == types.meshRenderer)
    {
        MarkGameObjectOfPersistent(entry);
        MarkFields(collection, object, kMeshRendererFields);
    }
    else
    {
        MarkAllReferences(*collection.collector, object);
    }
}

// Steps 5 and 6.
void MarkObjects(UnusedAssetsCollection& collection)
{
    GenericSlowGarbageCollector& collector = *collection.collector;
    // Managers count as in use and are the starting points for their own references. They are
    // marked by id, so the map must have been built; empty slots are skipped.
    for (int32_t slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        if (const Object* manager = GetManagerPtrFromIndex(slot))
            collection.MarkInstanceID(manager->GetInstanceID());
    }
    // A global pointer to an object on the caller's stack, which is why it is cleared again before
    // this function returns.
    SetUnusedAssetsCollector(&collector);
    if (collection.walkScriptReferences)
    {
        dynamic_array<int32_t> used(kMemTempAlloc);
        Scripting::CollectObjectsUsedByManagedCode(used);
        for (int32_t instanceID : used)
            collection.MarkInstanceID(instanceID);
    }
    // Lets other systems report what they use. This has to happen before the loop below, because
    // marks made after it would leave entries on the stack unvisited.
    GlobalCallbacks::Get().collectUsedObjectsForUnload.Invoke(collector);
    // An explicit stack keeps long reference chains from turning into deep recursion. The loop
    // ends because an entry is pushed only when it becomes marked, which happens once.
    while (!collection.markStack.empty())
    {
        // The index is popped before the visit, as the visit pushes new entries on top.
        const uint32_t index = collection.markStack.back();
        collection.markStack.pop_back();
        VisitReferences(collection, collection.entries[index]);
    }
    SetUnusedAssetsCollector(nullptr);
}

// Step 8: unmarked ids in entry order; hosts give their managed objects the
// last word before any of them goes.
void DeleteUnmarkedObjects(const UnusedAssetsCollection& collection)
{
    dynamic_array<int32_t> unused(kMemTempAlloc);
    // The last use of the entries' object pointers: all ids are copied out before any managed code
    // gets a chance to destroy something.
    for (const CollectionEntry& entry : collection.entries)
    {
        if (!entry.IsMarked())
            unused.push_back(entry.object->GetInstanceID());
    }
    for (int32_t instanceID : unused)
    {
        // A host's managed code may have destroyed objects: look each one up.
        Object* object = Object::IDToPointer(instanceID);
        if (IManagedObjectHost* host = IManagedObjectHost::GetManagedObjectHost(object))
            host->GetManagedReference()->WillUnload(*object);
    }
    // Ids are passed rather than pointers because the calls above may have destroyed some of these
    // objects.
    BatchDeleteObjects::DeleteObjects(unused.data(), unused.size());
}
} // namespace

void GenericSlowGarbageCollector::MarkInstanceIDAsUsed(int32_t instanceID)
{
    m_Collection.MarkInstanceID(instanceID);
}

// Marks the id and returns it as it came, so the transfer that calls this changes nothing in the
// object.
int32_t GenericSlowGarbageCollector::MapInstanceID(int32_t instanceID, uint32_t)
{
    m_Collection.MarkInstanceID(instanceID);
    return instanceID;
}

void GarbageCollectSharedAssets(bool walkScriptReferences, bool allNonPersistentAreRoots)
{
    // One run at a time: the collector pointer installed during marking is global and has room for
    // a single collection.
    Mutex::AutoLock lock(CollectionMutex());
    const uint64_t start = GetTimeTicks();
    // Kept for two uses: to notice objects that loaded during marking, and to work out the number
    // unloaded at the end.
    const uint64_t objectsAtStart = Object::GetLoadedObjectCount();

    UnusedAssetsCollection collection;
    collection.walkScriptReferences = walkScriptReferences;
    collection.types = FindReferenceListTypes();
    GenericSlowGarbageCollector collector(collection);
    // The two refer to each other: the collector needs the collection to be built, so the pointer
    // back can only be set afterwards.
    collection.collector = &collector;

    // The order of these steps is fixed. MarkRoots reorders entries, so it must finish before the
    // mapping stores their indices, and marking by id works only with the mapping in place.
    FindLiveObjects(collection, allNonPersistentAreRoots);
    MarkRoots(collection);
    // The first interval therefore covers the setup and MarkRoots as well as the listing.
    const uint64_t liveObjectsFound = GetTimeTicks();
    CreateObjectMapping(collection);
    const uint64_t mappingCreated = GetTimeTicks();
    MarkObjects(collection);
    const uint64_t marked = GetTimeTicks();

    // Whatever loaded meanwhile has no entry: it is neither marked nor deleted.
    if (Object::GetLoadedObjectCount() != objectsAtStart)
        SubmitLogEntry(MakeLogEntry("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.",
                                    kLogModeError, kSourceFile, __LINE__));

    DeleteUnmarkedObjects(collection);
    const uint64_t deleted = GetTimeTicks();

    // The printed number is the difference of two counts, not the length of the deletion list:
    // 5000 objects before and 4200 after give 800, which includes objects destroyed by managed
    // code on the way.
    const uint64_t objectsNow = Object::GetLoadedObjectCount();
    ConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                  static_cast<int>(objectsAtStart - objectsNow), static_cast<int>(objectsNow));
    ConsolePrintf("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                  MillisecondsBetween(start, deleted), MillisecondsBetween(start, liveObjectsFound),
                  MillisecondsBetween(liveObjectsFound, mappingCreated), MillisecondsBetween(mappingCreated, marked),
                  MillisecondsBetween(marked, deleted));
}
