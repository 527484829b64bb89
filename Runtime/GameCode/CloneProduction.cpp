// Production of the empty copies of a clone operation: one object per
// original, of the original's exact class, and for hierarchies a new
// transform block that copies the original's block slot by slot.
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/ClassValueCache.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/GameCode/TempRemapTable.h"
#include "Runtime/Scripting/ScriptingLifecycle.h"
#include "Runtime/Scripting/SerializableManagedRef.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/GameCode/CloneObject";
// Scratch arrays below this many bytes live on the stack.
constexpr uint64_t kStackScratchBytes = 2000;

// Heap uses of the per-slot pointer array (tests).
uint64_t gHeapPointerArrayCount = 0;

// A per-clone array on the stack when it is small, else under TempAlloc.
template <class T>
class ScratchArray
{
public:
    ScratchArray(uint64_t count, uint64_t* heapUses)
    {
        const uint64_t bytes = count * sizeof(T);
        if (bytes < kStackScratchBytes)
        {
            m_Data = reinterpret_cast<T*>(m_Stack);
            return;
        }
        if (heapUses)
            ++*heapUses;
        m_Heap = AllocateMemory(bytes, alignof(T), kMemTempAlloc, kAllocateOptionNone, kSourceFile, __LINE__);
        m_Data = static_cast<T*>(m_Heap);
    }
    ~ScratchArray()
    {
        if (m_Heap)
            FreeMemory(m_Heap, kMemTempAlloc);
    }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;

    // Null when the heap could not give the memory.
    T* Get() const { return m_Data; }

private:
    alignas(16) unsigned char m_Stack[kStackScratchBytes];
    void* m_Heap = nullptr;
    T* m_Data = nullptr;
};

void LogProductionError(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, line));
}

// Each slot keeps only the interest its components give it, not what was
// asked for one original transform alone; changed bits follow the interest,
// with the has-changed systems marked as for a new transform.
void ApplyCloningMasks(TransformHierarchy& block, const TransformHierarchy& source, Transform* const* originals, uint32_t count)
{
    TransformChangeDispatch* changes = GetTransformChangeDispatchPtr();
    TransformHierarchyChangeDispatch* structure = GetTransformHierarchyChangeDispatchPtr();
    block.combinedSystemInterest = 0;
    block.combinedSystemChanged = 0;
    const uint64_t hasChanged = changes ? changes->GetHasChangedMask() : 0;
    int32_t slot = 0;
    for (uint32_t i = 0; i < count; ++i, slot = block.nextIndices[slot])
    {
        const uint64_t sourceChanged = source.systemChanged[originals[slot]->GetSlotUnchecked()];
        block.systemInterested[slot] = 0;
        block.hierarchySystemInterested[slot] = 0;
        if (changes)
            changes->RecomputeTypeInterest(block, static_cast<uint32_t>(slot));
        if (structure)
            structure->RecomputeTypeInterest(block, static_cast<uint32_t>(slot));
        const uint64_t interest = block.systemInterested[slot];
        block.systemChanged[slot] = (interest & hasChanged) | (sourceChanged & interest);
        block.combinedSystemInterest |= interest;
        block.combinedSystemChanged |= block.systemChanged[slot];
    }
}

// Back pointers, fathers and children of the new block's transforms, children
// in the order of the originals' children (depth-first slot order).
void RestoreLinksFromBlock(TransformHierarchy& block, Transform* const* originals, uint32_t count)
{
    int32_t slot = 0;
    for (uint32_t i = 0; i < count; ++i, slot = block.nextIndices[slot])
    {
        Transform* transform = block.transforms[slot];
        transform->GetChildrenInternal().reserve(static_cast<uint64_t>(originals[slot]->GetChildrenCount()));
        transform->SetHierarchyAccess(&block, static_cast<uint32_t>(slot));
        const TransformTRS& trs = block.localTransforms[slot];
        transform->SetSerializedValues(trs.t, trs.q, trs.s);
        Transform* father = slot == 0 ? nullptr : block.transforms[block.parentIndices[slot]];
        transform->SetParentLinkUnchecked(father);
        if (father)
            father->GetChildrenInternal().push_back(transform);
    }
}

// Whether a class hosts a managed object is fixed per class: asked once per
// class and clone operation instead of once per object.
using ManagedHostQuery = ClassValueCache<bool>;

bool IsManagedObjectHost(ManagedHostQuery& hosts, Object& object)
{
    return hosts.Get(object.GetType(), [&object] { return IManagedObjectHost::GetManagedObjectHost(object) != nullptr; });
}

Object* ProduceObjectCloneOf(Object& original, ManagedHostQuery& hosts)
{
    Object* copy = Object::Produce(Object::GetClassType(), original.GetType(), 0, kMemBaseObject, kCreateRegisteredCallerLocked);
    if (copy && IsManagedObjectHost(hosts, original))
        SetupManagedObjectHostForClone(*copy, original);
    return copy;
}

// The copy of one original game object with copies of its components; the
// copy's transform, or null when the original had none.
Transform* ProduceGameObjectClone(GameObject& original, TempRemapTable& table, ManagedHostQuery& hosts)
{
    const Type* type = GameObject::GetClassType();
    Object* produced = Object::Produce(type, type, 0, kMemBaseObject, kCreateRegisteredCallerLocked);
    if (!produced)
        return nullptr;
    GameObject& copy = *static_cast<GameObject*>(produced);
    table.Add(original, copy);
    copy.CopyFrom(original);
    copy.ReserveComponents(static_cast<uint64_t>(original.GetComponentCount()));
    for (int32_t i = 0; i < original.GetComponentCount(); ++i)
    {
        Component* component = original.GetComponentPairAtIndex(i).component;
        if (!component)
            continue;
        Object* componentCopy = ProduceObjectCloneOf(*component, hosts);
        if (!componentCopy)
            continue;
        copy.AddComponentNoNotify(static_cast<Component*>(componentCopy));
        table.Add(*component, *componentCopy);
    }
    return static_cast<Transform*>(copy.QueryComponentByType(Transform::GetClassType()));
}
}

uint64_t GetCloneHeapScratchCount()
{
    return gHeapPointerArrayCount;
}

void ResetCloneStatisticsForTests()
{
    gHeapPointerArrayCount = 0;
}

Object* ProduceObjectClone(Object& original)
{
    ManagedHostQuery hosts;
    return ProduceObjectCloneOf(original, hosts);
}

void ProduceHierarchyClones(Transform& root, TempRemapTable& table)
{
    const TransformAccess access = root.GetTransformAccess();
    const TransformHierarchy& source = *access.hierarchy;
    const uint32_t count = source.deepChildCount[access.index];
    TransformHierarchy* block = TransformHierarchy::Create(count, kMemTransform);
    if (!block)
    {
        LogProductionError("Could not allocate the transform hierarchy of a clone", __LINE__);
        return;
    }
    CopySubtreeToNewBlock(source, static_cast<int32_t>(access.index), *block);

    // The original transform of each new slot, and the new slot of each
    // original slot.
    ScratchArray<Transform*> originals(count, &gHeapPointerArrayCount);
    ScratchArray<int32_t> newSlots(source.capacity, nullptr);
    if (!originals.Get() || !newSlots.Get())
    {
        LogProductionError("Could not allocate the slot tables of a clone", __LINE__);
        TransformHierarchy::Destroy(block);
        return;
    }

    // One pair per copy: the table is sized once.
    uint64_t copies = 0;
    for (int32_t i = 0, at = static_cast<int32_t>(access.index); i < static_cast<int32_t>(count); ++i, at = source.nextIndices[at])
    {
        const GameObject* owner = source.transforms[at]->GetGameObjectPtr();
        copies += owner ? 1 + static_cast<uint64_t>(owner->GetComponentCount()) : 1;
    }
    table.Reserve(table.size() + copies);

    ManagedHostQuery hosts;
    int32_t from = static_cast<int32_t>(access.index);
    int32_t slot = 0;
    for (uint32_t i = 0; i < count; ++i, slot = block->nextIndices[slot], from = source.nextIndices[from])
    {
        Transform* original = source.transforms[from];
        originals.Get()[slot] = original;
        newSlots.Get()[from] = slot;
        GameObject* originalObject = original->GetGameObjectPtr();
        Transform* copy = nullptr;
        if (originalObject)
        {
            copy = ProduceGameObjectClone(*originalObject, table, hosts);
        }
        else if (Object* alone = ProduceObjectCloneOf(*original, hosts))
        {
            table.Add(*original, *alone);
            copy = static_cast<Transform*>(alone);
        }
        if (!copy)
        {
            // Only a failed allocation gets here: give the slots up so that no
            // new transform points into the block.
            LogProductionError("Could not produce the transform of a clone", __LINE__);
            for (int32_t k = 0, s = 0; k < static_cast<int32_t>(i); ++k, s = block->nextIndices[s])
                block->transforms[s]->SetHierarchyAccess(nullptr, 0);
            TransformHierarchy::Destroy(block);
            return;
        }
        block->transforms[slot] = copy;
        copy->SetHierarchyAccess(block, static_cast<uint32_t>(slot));
    }

    slot = 0;
    for (uint32_t i = 0; i < count; ++i, slot = block->nextIndices[slot])
        block->parentIndices[slot] = slot == 0 ? -1 : newSlots.Get()[source.parentIndices[originals.Get()[slot]->GetSlotUnchecked()]];
    RestoreLinksFromBlock(*block, originals.Get(), count);
    ApplyCloningMasks(*block, source, originals.Get(), count);

    table.SetScene(root.GetScene());
    if (TransformChangeDispatch* changes = GetTransformChangeDispatchPtr())
        changes->QueueHierarchy(*block);
}
