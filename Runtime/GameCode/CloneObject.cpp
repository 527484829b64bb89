/*
 * Clones an object, or the whole transform hierarchy it belongs to, in stages that share one
 * TempRemapTable of original/copy pairs. Production fills the table with empty copies, a walk over
 * the pairs then carries serialized state from each original to its copy and redirects references,
 * and a last walk awakes the copies together. Name and pose are set between the last two stages,
 * so awake code already sees them. A stage relies on the one before it having run over the whole
 * table.
 */
#include "Runtime/BaseClasses/CloneObject.h"
#include <climits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/ClassValueCache.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/GameCode/RemapFunctorTempRemapTable.h"
#include "Runtime/GameCode/TempRemapTable.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/GameCode/CloneObject";

// The option words of the serialized copy: every field travels, links that
// the hierarchy copy already made are left alone.
constexpr uint32_t kCloneWriteOptions = kDuplicatingObject;
constexpr uint32_t kCloneReadOptions = 0x10004080u;
constexpr uint32_t kCloneRemapOptions = 0x4080u;

void LogCloneError(const char* message, const Object& original, int32_t line)
{
    core::string text(message);
    text.append(" '");
    text.append(original.GetName());
    text.append("'");
    SubmitLogEntry(MakeLogEntry(text.c_str(), kLogModeError, kSourceFile, line));
}

// Game objects and plain transforms are complete after the hierarchy copy.
bool IsCopiedWithHierarchy(const Object& original)
{
    // Compares exact classes, so a RectTransform does not match and still goes through the
    // serialized copy.
    const Type* type = original.GetType();
    return type == GameObject::GetClassType() || type == Transform::GetClassType();
}

// Writes the original into the shared block writer, reads the bytes back into
// the copy and points the copy's references at the copies.
void CopySerializedState(Object& original, Object& copy, BlockMemoryCacheWriter& blocks, PPtrRemapTransfer& remap)
{
    BinaryWriteTransfer write(kCloneWriteOptions);
    write.GetCachedWriter().InitWrite(&blocks);
    original.VirtualTransfer(write);
    // Both early returns leave the copy in the table, so it is still awoken later, just without
    // the original's state.
    if (!write.GetCachedWriter().CompleteWriting())
    {
        LogCloneError("Could not write the serialized state of", original, __LINE__);
        return;
    }
    const uint64_t length = blocks.GetLength();
    // The block reader takes a signed 32-bit length; past this check the cast below cannot
    // truncate.
    if (length > static_cast<uint64_t>(INT32_MAX))
    {
        LogCloneError("Serialized state too large to clone:", original, __LINE__);
        return;
    }

    MemoryCacherReadBlocks source(blocks.GetBlocks(), static_cast<int32_t>(length), BlockMemoryCacheWriter::kBlockSize);
    BinaryReadTransfer read(kCloneReadOptions, copy.GetMemoryLabel());
    read.GetCachedReader().InitRead(&source, 0, length);
    copy.VirtualTransfer(read);
    // A failed read, or one that ends anywhere but at length, is only logged. The remap still
    // runs, because fields read so far hold the original's references.
    const bool failed = read.HasFailed();
    if (read.End() != length || failed)
        LogCloneError("Error while reading the serialized state cloned from", original, __LINE__);

    copy.VirtualTransfer(remap);
}

void ApplyCloneName(Object& copy)
{
    // The suffix is added without looking for an earlier one: "Rock" becomes "Rock(Clone)", and a
    // clone of that becomes "Rock(Clone)(Clone)".
    core::string name(copy.GetName());
    name.append("(Clone)");
    copy.SetName(name.c_str());
}

// A pair may carry a direct pointer or only an instance ID. The ID lookup is the fallback and can
// give null, which the walks over the table check for.
Object* OriginalOf(const TempRemapPair& pair) { return pair.originalObject ? pair.originalObject : Object::IDToPointer(pair.original); }
Object* CopyOf(const TempRemapPair& pair) { return pair.copyObject ? pair.copyObject : Object::IDToPointer(pair.copy); }

// The awake bucket of a class is fixed while the copies are queued (nothing
// runs in between): asked once per class and clone operation.
int32_t AwakeBucketOf(ClassValueCache<int32_t>& buckets, const Object& object)
{
    // The cache holds 16 classes; from the 17th on the bucket is asked for again each time, with
    // the same result.
    return buckets.Get(object.GetType(), [&object] { return AwakeFromLoadQueue::GetBucketForObject(object); });
}

Transform* GetTransformOfClone(Object& copy)
{
    // A component without a game object gives null, and the caller then leaves the pose unset.
    if (copy.Is<GameObject>())
        return static_cast<GameObject&>(copy).GetTransformPtr();
    if (copy.Is<Component>())
    {
        GameObject* gameObject = static_cast<Component&>(copy).GetGameObjectPtr();
        return gameObject ? gameObject->GetTransformPtr() : nullptr;
    }
    return nullptr;
}
}

void ProduceClones(Object& original, TempRemapTable& table)
{
    table.Reserve(TempRemapTable::kInitialCapacity);
    // Production creates objects in the mode that expects the caller to hold this lock, so it has
    // to span every branch below.
    LockObjectCreation();
    if (original.Is<GameObject>())
    {
        if (Transform* root = static_cast<GameObject&>(original).GetTransformPtr())
            ProduceHierarchyClones(*root, table);
        else if (Object* copy = ProduceObjectClone(original))
            table.Add(original, *copy);
    }
    else if (original.Is<Component>() && static_cast<Component&>(original).GetGameObjectPtr() &&
             static_cast<Component&>(original).GetGameObject().GetTransformPtr())
    {
        // Cloning a component clones its game object's whole hierarchy. For a childless object
        // with a transform and one other component, that is three pairs.
        ProduceHierarchyClones(*static_cast<Component&>(original).GetGameObject().GetTransformPtr(), table);
    }
    else if (Object* copy = ProduceObjectClone(original))
    {
        table.Add(original, *copy);
    }
    UnlockObjectCreation();
    table.Sort();
}

Object* CloneWithoutAwake(Object& original, TempRemapTable& table)
{
    ProduceClones(original, table);

    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    RemapFunctorTempRemapTable functor(table);
    PPtrRemapTransfer remap(kCloneRemapOptions, true);
    remap.SetGenerateIDFunctor(&functor);
    Object* copyOfOriginal = nullptr;
    // References can point at any other original, so all pairs must exist before the first remap
    // in this walk.
    for (const TempRemapPair& pair : table)
    {
        Object* from = OriginalOf(pair);
        Object* to = CopyOf(pair);
        // Tested before the skip below: a game object needs no serialized copy but must still be
        // returned. The result stays null if production made no copy of the original.
        if (from == &original)
            copyOfOriginal = to;
        if (!from || !to || IsCopiedWithHierarchy(*from))
            continue;
        CopySerializedState(*from, *to, blocks, remap);
    }
    return copyOfOriginal;
}

Object* CloneWithoutAwakeAt(Object& original, const Vector3f& position, const Quaternionf& rotation, TempRemapTable& table)
{
    Object* copy = CloneWithoutAwake(original, table);
    if (!copy)
        return nullptr;
    ApplyCloneName(*copy);
    Transform* transform = GetTransformOfClone(*copy);
    if (!transform)
        return copy;
    // A rect transform needs its rect before a world pose can be folded into
    // its anchored position; further subclasses pose like plain transforms.
    RectTransform* rect = transform->GetType() == RectTransform::GetClassType() ? static_cast<RectTransform*>(transform) : nullptr;
    if (rect)
        rect->AwakeFromLoad(0);
    transform->SetPosition(position);
    transform->SetRotation(rotation);
    if (rect)
        rect->ApplyPendingTranslationChanges(true);
    return copy;
}

// The reference is updated: it comes back null if the object did not survive its awake.
void AwakeClones(Object*& object, TempRemapTable& table)
{
    AwakeFromLoadQueue queue;
    int32_t transformOwnerID = 0;
    if (object && object->Is<Transform>())
    {
        GameObject* owner = static_cast<Transform*>(object)->GetGameObjectPtr();
        transformOwnerID = owner ? owner->GetInstanceID() : 0;
    }
    // Nothing has awoken yet, so every copy is still alive. Each bucket is
    // sized once for the copies it takes instead of growing by doubling.
    ClassValueCache<int32_t> buckets;
    // Counted in a first walk: two copies in bucket 1 and one in bucket 3 give sizes {0, 2, 0, 1,
    // ...}. The bucket is used as an index unchecked, so it must lie below kBucketCount.
    uint64_t bucketSizes[AwakeFromLoadQueue::kBucketCount] = {};
    for (const TempRemapPair& pair : table)
    {
        if (Object* copy = CopyOf(pair))
            ++bucketSizes[AwakeBucketOf(buckets, *copy)];
    }
    for (int32_t bucket = 0; bucket < AwakeFromLoadQueue::kBucketCount; ++bucket)
        queue.ReserveBucket(bucket, bucketSizes[bucket]);
    for (const TempRemapPair& pair : table)
    {
        Object* copy = CopyOf(pair);
        if (!copy)
            continue;
        copy->SetHideFlags(0);
        queue.AddToBucket(*copy, AwakeBucketOf(buckets, *copy));
    }

    // Taken before the awake, since the pointer may dangle afterwards; only the ID is looked up
    // again.
    const int32_t objectID = object ? object->GetInstanceID() : 0;
    // The copied root joins its original's scene when it awakes.
    RuntimeSceneManager& scenes = GetSceneManager();
    // Set only by a completed hierarchy production, so a lone object has none. Push and pop must
    // stay paired around the awake.
    RuntimeScene* scene = table.GetScene();
    if (scene)
        scenes.PushIntegratingScene(scene);
    queue.AwakeAllAfterActivation(kAwakeFromLoadCloned);
    if (scene)
        scenes.PopIntegratingScene();

    if (!Object::IDToPointer(objectID))
    {
        object = nullptr;
        return;
    }
    if (transformOwnerID != 0)
    {
        // The transform is read again from its owner, so the caller gets the one the game object
        // holds after the awake.
        Object* owner = Object::IDToPointer(transformOwnerID);
        object = owner && owner->Is<GameObject>() ? static_cast<GameObject*>(owner)->GetTransformPtr() : nullptr;
    }
}

Object* CloneObject(Object& original)
{
    TempRemapTable table;
    Object* copy = CloneWithoutAwake(original, table);
    if (copy)
        ApplyCloneName(*copy);
    // Runs even without a copy to return, because the table may hold other copies that were
    // produced and still need their awake.
    AwakeClones(copy, table);
    return copy;
}

Object* InstantiateObject(Object& original, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable table;
    // The name suffix is already applied in this call, so it is not added here as in CloneObject.
    Object* copy = CloneWithoutAwakeAt(original, position, rotation, table);
    AwakeClones(copy, table);
    return copy;
}
