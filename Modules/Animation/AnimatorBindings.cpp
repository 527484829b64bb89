/*
 * Binds an avatar and an animation set to the transforms under a root, then carries evaluated
 * values back into the scene. The builders flatten the hierarchy into a temporary listing, resolve
 * skeleton nodes and curve bindings against it and fill a table; the writers later walk that table
 * beside a pose or value array. Transform records store no slot number: slots come from counting
 * bindings per kind in order, so building, clearing and writing must count alike. Tables register
 * their own address with the objects they hold, so they must stay in place until destroyed.
 */
#include "Modules/Animation/AnimatorBindings.h"
#include <cmath>
#include <cstring>
#include <new>
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/AvatarBuilder.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/KinoraMathConversions.h"
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Modules/Animation/kinora/AvatarSteps.h"
#include "Modules/Animation/kinora/AvatarRecords.h"
#include "Modules/Animation/kinora/SkeletonPose.h"
#include "Runtime/Allocator/RuntimeBaseAllocator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// One entry of the flattened hierarchy, used only while a table is being built. Lookups take the
// first match, so when siblings share a name, and with it a path, the earlier one wins.
struct Listed
{
    // Filled in both modes, even where the node is found by name.
    uint32_t path;
    Transform* transform;
    // -1 when the avatar has no node for this transform, so it must be tested before it serves as
    // an index.
    int32_t node;
};

// Nodes by hash: a path hash among the skeleton's identifiers (full
// hierarchy), or a name hash's position in the avatar's name-id array
// (optimized), which holds the CRC-32 of each transform's name.
int32_t NodeOf(const kinora::AvatarConstant& constant, uint32_t hash, bool byNameIds)
{
    // Both lookups feed one numbering: positions in the name-id array are later compared with
    // skeleton node indices and used to index per-node flags, so that array has to run parallel to
    // the skeleton's nodes.
    if (byNameIds)
    {
        for (uint32_t i = 0; i < constant.m_SkeletonNameIDCount; ++i)
            if (constant.m_SkeletonNameIDArray[i] == hash)
                return int32_t(i);
        return -1;
    }
    return constant.m_AvatarSkeleton ? kinora::FindSkeletonNode(*constant.m_AvatarSkeleton, hash) : -1;
}

// The running value is the CRC state before finishing, which lets a child extend its parent's path
// without hashing it all again. Only the entry gets the finished hash; handing that one down would
// give the children wrong paths.
void ListFrom(Transform& transform, uint32_t running, const kinora::AvatarConstant& constant, bool byNameIds, dynamic_array<Listed>& out)
{
    const uint32_t path = Crc32Finish(running);
    // An exposed transform's path is its name, but the root's is empty.
    out.push_back(Listed{path, &transform, NodeOf(constant, byNameIds ? ComputeNameHash(transform.GetName()) : path, byNameIds)});
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            ListFrom(*child, ComputePathHash(running, child->GetName()), constant, byNameIds, out);
}

// The root and its descendants in depth-first pre-order.
void ListHierarchy(Transform& root, const kinora::AvatarConstant& constant, bool byNameIds, dynamic_array<Listed>& out)
{
    ListFrom(root, Crc32Init(), constant, byNameIds, out);
}

// Refuses counts that do not fit 32 bits instead of truncating them: 4294967297 would otherwise
// become an array of 1. Callers treat null as a failure only where the count is not zero.
template <class T>
T* NewArray(uint64_t count, RuntimeBaseAllocator& allocator)
{
    return count <= UINT32_MAX ? kinora::NewRecordArray<T>(allocator, uint32_t(count)) : nullptr;
}

void Free(void* pointer, RuntimeBaseAllocator& allocator)
{
    if (pointer)
        allocator.Deallocate(pointer);
}

// Serves both kinds of avatar table. An optimized table has no nodes and a full one has no exposed
// entries, so at most one of the loops finds work.
void OnAvatarTargetEvent(void* userData, Object* sender, int32_t eventKind)
{
    if (eventKind != kObjectEventDestroyed)
        return;
    AnimatorAvatarBindings& table = *static_cast<AnimatorAvatarBindings*>(userData);
    for (uint64_t i = 0; i < table.m_NodeCount; ++i)
        if (table.m_Transforms[i] == sender)
            table.m_Transforms[i] = nullptr;
    for (uint32_t i = 0; i < table.m_ExposedCount; ++i)
        if (table.m_Exposed[i].m_Transform == sender)
            table.m_Exposed[i].m_Transform = nullptr;
}

template <class Visit>
void ForEachGenericRecord(AnimatorGenericBindings& table, Visit visit)
{
    const struct
    {
        uint32_t count;
        BoundCurveTarget* records;
    } arrays[] = {{table.m_TransformBindingCount, table.m_TransformBindings},
                  {table.m_FloatBindingCount, table.m_FloatBindings},
                  {table.m_IntBindingCount, table.m_IntBindings},
                  {table.m_ObjectBindingCount, table.m_ObjectBindings}};
    for (const auto& array : arrays)
        for (uint32_t i = 0; i < array.count; ++i)
            visit(array.records[i]);
}

// One object may back many records, such as several curves on one component, so the scan clears
// each match instead of stopping at the first.
void OnGenericTargetEvent(void* userData, Object* sender, int32_t eventKind)
{
    if (eventKind != kObjectEventDestroyed)
        return;
    ForEachGenericRecord(*static_cast<AnimatorGenericBindings*>(userData), [sender](BoundCurveTarget& record) {
        if (record.m_TargetObject == sender)
        {
            // Saved before the reset wipes it. With three position records, a middle one without
            // its kind would fall into the rotation branch of WriteTransformBindings: the third
            // would read position 1 instead of 2, and later rotations would read one slot too far.
            const uint32_t kind = record.m_TargetKind;
            record = BoundCurveTarget();
            // A transform record keeps its kind: its values are still
            // consumed.
            if (kind >= kTargetTransformPosition && kind <= kTargetTransformEuler)
                record.m_TargetKind = kind;
        }
    });
}

// Registers each callback and table pair at most once per object, however many records share that
// object. Null objects, as left by an unresolved binding, are ignored.
void Watch(Object* object, Object::EventCallback callback, void* table)
{
    if (object && !object->HasEvent(callback, table))
        object->AddEvent(callback, table);
}

// Records that share an object can each call this: the first call removes the registration and the
// later ones find none.
void Unwatch(Object* object, Object::EventCallback callback, void* table)
{
    if (object && object->HasEvent(callback, table))
        object->RemoveEvent(callback, table);
}

bool IsTransformBindingKind(uint32_t kind)
{
    return kind >= kTargetTransformPosition && kind <= kTargetTransformEuler;
}

// The number of constants a binding occupies. BuildGeneric steps through the set's constant values
// by this width, so a wrong one would shift the defaults of the bindings after it.
uint32_t FloatsOfKind(uint32_t kind)
{
    return kind == kTargetTransformRotation ? 4 : (IsTransformBindingKind(kind) ? 3 : 1);
}

// The transform's current local value of a binding kind, as floats.
uint32_t CurrentValue(Transform& transform, uint32_t kind, float* out)
{
    // The output needs room for four floats. Kinds other than position, scale and rotation are
    // read as Euler angles.
    if (kind == kTargetTransformPosition || kind == kTargetTransformScale)
    {
        const Vector3f v = kind == kTargetTransformPosition ? transform.GetLocalPosition() : transform.GetLocalScale();
        out[0] = v.x, out[1] = v.y, out[2] = v.z;
        return 3;
    }
    const Quaternionf q = transform.GetLocalRotation();
    if (kind == kTargetTransformRotation)
    {
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
        return 4;
    }
    const Vector3f e = QuaternionToEuler(q, kOrderZXY);
    // 57.295776 is 180 divided by pi, so an angle of 1.5707964 becomes 90.
    out[0] = e.x * 57.295776f, out[1] = e.y * 57.295776f, out[2] = e.z * 57.295776f;
    return 3;
}

// The result points into the listing, which must not grow or go away while the pointer is held;
// BuildGeneric keeps such pointers for its whole run.
const Listed* FindListed(const dynamic_array<Listed>& listing, uint32_t path)
{
    for (const Listed& entry : listing)
        if (entry.path == path)
            return &entry;
    return nullptr;
}
} // namespace

// Lists the hierarchy, marks the skeleton nodes that may be bound, then gives each marked node the
// first transform whose path hash matches. A marked node without a match keeps a null transform,
// which the writer skips.
AnimatorAvatarBindings* BuildAvatarBindings(Transform& root, const kinora::AvatarConstant& constant, RuntimeBaseAllocator& allocator)
{
    dynamic_array<Listed> listing(kMemTempAlloc);
    ListHierarchy(root, constant, false, listing);
    AnimatorAvatarBindings* table = NewArray<AnimatorAvatarBindings>(1, allocator);
    if (!table)
        return nullptr;
    const kinora::Skeleton* skeleton = constant.m_AvatarSkeleton;
    table->m_NodeCount = skeleton ? skeleton->m_Count : 0;
    table->m_RootGameObjectID = root.GetGameObjectPtr() ? root.GetGameObjectPtr()->GetInstanceID() : 0;
    if (table->m_NodeCount == 0)
        return table;
    table->m_Transforms = NewArray<Transform*>(table->m_NodeCount, allocator);
    table->m_Pose = kinora::NewSkeletonPose(uint32_t(table->m_NodeCount), allocator);
    // DestroyAvatarBindings can take the table half built here: no callback is registered yet, and
    // it tests m_Transforms before walking the nodes.
    if (!table->m_Transforms || !table->m_Pose)
    {
        DestroyAvatarBindings(table, allocator);
        return nullptr;
    }
    dynamic_array<uint8_t> marked(kMemTempAlloc);
    marked.resize_filled(table->m_NodeCount, 0);
    if (constant.m_HumanSkeletonIndexCount)
    {
        // Climbs from the first human bone to the skeleton's root, whose parent id is negative.
        // With human nodes 3, 4 and 5 and parents 3 to 1 to 0, this marks 3, 1 and 0, and the next
        // loop adds 4 and 5; node 2 stays unbound.
        for (int32_t node = constant.m_HumanSkeletonIndexArray[0]; node >= 0 && uint64_t(node) < table->m_NodeCount;
             node = skeleton->m_Node[node].m_ParentId)
            marked[uint64_t(node)] = 1;
        for (uint32_t i = 0; i < constant.m_HumanSkeletonIndexCount; ++i)
            if (const int32_t node = constant.m_HumanSkeletonIndexArray[i]; node >= 0 && uint64_t(node) < table->m_NodeCount)
                marked[uint64_t(node)] = 1;
    }
    for (const Listed& entry : listing)
    {
        // The last test keeps the first transform when several share a path, so the transform and
        // the pose entry of a node come from the same winner.
        if (entry.node < 0 || !marked[uint64_t(entry.node)] || table->m_Transforms[entry.node])
            continue;
        table->m_Transforms[entry.node] = entry.transform;
        // Only translation and rotation are captured; scale keeps what NewSkeletonPose put there.
        kinora::xform& x = table->m_Pose->m_X[entry.node];
        x.t = ToFloat3(entry.transform->GetLocalPosition());
        x.q = ToFloat4(entry.transform->GetLocalRotation());
        Watch(entry.transform, &OnAvatarTargetEvent, table);
    }
    return table;
}

// Leaves m_NodeCount at 0, so WriteAvatarTransforms does nothing with this kind of table; its
// content is the m_Exposed list.
AnimatorAvatarBindings* BuildOptimizedAvatarBindings(Transform& root, const kinora::AvatarConstant& constant, RuntimeBaseAllocator& allocator)
{
    dynamic_array<Listed> listing(kMemTempAlloc);
    ListHierarchy(root, constant, true, listing);
    AnimatorAvatarBindings* table = NewArray<AnimatorAvatarBindings>(1, allocator);
    if (!table)
        return nullptr;
    table->m_RootGameObjectID = root.GetGameObjectPtr() ? root.GetGameObjectPtr()->GetInstanceID() : 0;
    dynamic_array<AnimatorExposedTransform> exposed(kMemTempAlloc);
    for (const Listed& entry : listing)
    {
        if (entry.transform->GetParent() != &root)
            continue;
        // Both node fields start as the node found by name, and a skinned mesh may then redirect
        // m_Node alone. A child named after node 8 whose mesh names a root bone at node 2 ends
        // with m_NodeByName 8 and m_Node 2.
        AnimatorExposedTransform item{entry.transform, entry.node, entry.node};
        GameObject* object = entry.transform->GetGameObjectPtr();
        if (SkinnedMeshRenderer* renderer =
                object ? static_cast<SkinnedMeshRenderer*>(object->QueryComponentByType(SkinnedMeshRenderer::GetClassType())) : nullptr)
            if (const Mesh* mesh = renderer->GetSkin().GetMesh(); mesh && mesh->GetRootBoneNameHash() != 0)
                if (const int32_t node = NodeOf(constant, mesh->GetRootBoneNameHash(), true); node >= 0)
                    item.m_Node = node;
        // A child whose name matches no node is still exposed if its mesh's root bone has one;
        // with neither it is dropped.
        if (item.m_Node >= 0)
            exposed.push_back(item);
    }
    table->m_ExposedCount = uint32_t(exposed.size());
    table->m_Exposed = NewArray<AnimatorExposedTransform>(exposed.size(), allocator);
    if (table->m_ExposedCount && !table->m_Exposed)
    {
        // The count was set before the allocation, so it is zeroed to keep DestroyAvatarBindings
        // from walking a null array.
        table->m_ExposedCount = 0;
        DestroyAvatarBindings(table, allocator);
        return nullptr;
    }
    for (uint32_t i = 0; i < table->m_ExposedCount; ++i)
    {
        table->m_Exposed[i] = exposed[i];
        Watch(exposed[i].m_Transform, &OnAvatarTargetEvent, table);
    }
    return table;
}

// Callbacks go first: they hold the table's address, and an object destroyed later would otherwise
// make them write into freed memory. The allocator must be the one the table was built with.
void DestroyAvatarBindings(AnimatorAvatarBindings* table, RuntimeBaseAllocator& allocator)
{
    if (!table)
        return;
    for (uint64_t i = 0; i < table->m_NodeCount && table->m_Transforms; ++i)
        Unwatch(table->m_Transforms[i], &OnAvatarTargetEvent, table);
    for (uint32_t i = 0; i < table->m_ExposedCount; ++i)
        Unwatch(table->m_Exposed[i].m_Transform, &OnAvatarTargetEvent, table);
    Free(table->m_Transforms, allocator);
    Free(table->m_Exposed, allocator);
    kinora::DeleteSkeletonPose(table->m_Pose, allocator);
    allocator.Deallocate(table);
}

namespace
{
// The default pose's value of a binding kind for the node, as floats; false
// without such a node.
bool DefaultPoseValue(const kinora::AvatarConstant& constant, int32_t node, uint32_t kind, float* out)
{
    // On failure the output is left untouched, so the caller must test the result before reading
    // it.
    if (node < 0 || !constant.m_DefaultPose || uint32_t(node) >= constant.m_DefaultPose->m_Count)
        return false;
    const kinora::xform& x = constant.m_DefaultPose->m_X[node];
    // Points at the first component; the copy below reads 3 or 4 consecutive floats from there, so
    // it relies on the components lying side by side. Euler angles are not stored in the pose and
    // are converted in their own branch.
    const float* source = kind == kTargetTransformPosition ? &x.t.x : kind == kTargetTransformScale ? &x.s.x : &x.q.x;
    if (kind == kTargetTransformEuler)
    {
        const Vector3f e = QuaternionToEuler(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w), kOrderZXY);
        out[0] = e.x * 57.295776f, out[1] = e.y * 57.295776f, out[2] = e.z * 57.295776f;
        return true;
    }
    for (uint32_t k = 0; k < FloatsOfKind(kind); ++k)
        out[k] = source[k];
    return true;
}

// Binding paths describe the full hierarchy, so they are looked up among the skeleton's hashes
// even when the scene's transforms were matched by name.
int32_t SkeletonNodeOf(const kinora::AvatarConstant& constant, uint32_t path)
{
    return constant.m_AvatarSkeleton ? kinora::FindSkeletonNode(*constant.m_AvatarSkeleton, path) : -1;
}

// The takes-scale flag of every node: named by a scale binding or below a
// node that takes scale, human bones never.
void ComputeTakesScale(const AnimationSetBindings& set, uint32_t kept, const kinora::AvatarConstant& constant, dynamic_array<uint8_t>& flags)
{
    const kinora::Skeleton* skeleton = constant.m_AvatarSkeleton;
    flags.resize_filled(skeleton ? skeleton->m_Count : 0, 0);
    // Only kept bindings count: a scale binding that trimming dropped marks nothing.
    for (uint32_t i = 0; i < kept; ++i)
        if (const int32_t node = SkeletonNodeOf(constant, set.transformBindings[i].path);
            node >= 0 && set.transformBindings[i].attribute == kTargetTransformScale)
            flags[uint64_t(node)] = 1;
    const bool human = kinora::AvatarIsHuman(constant);
    // One pass is enough as long as parents have lower indices than their children. Clearing a
    // human bone also stops the inheritance: in the chain 0, 1, 2, 3 with a scale binding on 1 and
    // a human bone at 2, the flags end as 0, 1, 0, 0.
    for (uint64_t node = 0; node < flags.size(); ++node)
    {
        const int32_t parent = skeleton->m_Node[node].m_ParentId;
        const bool humanBone = human && node < constant.m_HumanSkeletonReverseIndexCount && constant.m_HumanSkeletonReverseIndexArray[node] != -1;
        flags[node] = uint8_t((flags[node] || (parent >= 0 && flags[uint64_t(parent)])) && !humanBone);
    }
}

// Shared body of both generic builders; a non-null avatar table selects the optimized mode. It
// resolves paths, decides how many leading transform bindings to keep, allocates, hands out value
// slots and binds properties. The starting values come last because they are read through the
// bound records.
AnimatorGenericBindings* BuildGeneric(const AnimationSetBindings& set, Transform& root, const kinora::AvatarConstant& constant,
                                      const AnimatorAvatarBindings* optimized, bool trim, RuntimeBaseAllocator& allocator)
{
    dynamic_array<Listed> listing(kMemTempAlloc);
    ListHierarchy(root, constant, optimized != nullptr, listing);
    const uint32_t total = set.transformBindingCount;
    // Clamped to the range from 0 to total: with 8 bindings, a count of -1 gives 0 and 12 gives 8.
    const uint32_t fixed = std::min(uint32_t(std::max(set.m_TransformEvaluateCount, 0)), total);
    dynamic_array<const Listed*> found(kMemTempAlloc);
    found.resize_filled(total, nullptr);
    for (uint32_t i = 0; i < total; ++i)
        found[i] = FindListed(listing, set.transformBindings[i].path);

    uint32_t kept = total;
    if (trim)
    {
        // The constants of the bindings past the always-kept part are the
        // last of the set's constant values.
        uint64_t tail = 0;
        for (uint32_t i = fixed; i < total; ++i)
            tail += FloatsOfKind(set.transformBindings[i].attribute);
        // With 12 constants and a tail of one rotation and one scale, 7 floats, the cursor starts
        // at 5: the rotation reads 5 to 8 and the scale 9 to 11. With fewer constants than the
        // tail there is nothing to compare, and the loop then keeps all bindings.
        uint64_t cursor = set.constantValueCount >= tail ? set.constantValueCount - tail : 0;
        const bool haveDefaults = set.constantValueCount >= tail && set.m_ConstantValues;
        // This is the length of a prefix, so one difference also saves the bindings before it.
        // With a fixed part of 2 and 6 bindings, a difference at index 4 alone gives 5, and only
        // index 5 is dropped.
        kept = fixed;
        for (uint32_t i = fixed; i < total; ++i)
        {
            const uint32_t kind = set.transformBindings[i].attribute;
            const uint32_t floats = FloatsOfKind(kind);
            float current[4];
            // The optimized mode compares the avatar's default pose, the full one the transform
            // found in the scene. While defaults exist, a binding that resolves to neither does
            // not extend the kept part.
            const bool compared = optimized ? DefaultPoseValue(constant, SkeletonNodeOf(constant, set.transformBindings[i].path), kind, current)
                                            : found[i] != nullptr;
            if (compared && !optimized)
                CurrentValue(*found[i]->transform, kind, current);
            if (compared && haveDefaults)
            {
                for (uint32_t k = 0; k < floats; ++k)
                    if (std::fabs(current[k] - set.m_ConstantValues[cursor + k]) > 1e-5f)
                        kept = i + 1;
            }
            else if (!haveDefaults)
                kept = i + 1;
            // Advances even when nothing was compared, so the next binding reads its own
            // constants.
            cursor += floats;
        }
    }

    AnimatorGenericBindings* table = NewArray<AnimatorGenericBindings>(1, allocator);
    if (!table)
        return nullptr;
    // The optimized hierarchy keeps no transform records: its nodes are
    // written through the avatar's skeleton pose.
    const uint32_t records = optimized ? 0 : kept;
    table->m_TransformBindingCount = records;
    table->m_FloatBindingCount = set.floatBindingCount;
    table->m_IntBindingCount = set.intBindingCount;
    table->m_ObjectBindingCount = set.pptrBindingCount;
    table->m_TransformBindings = NewArray<BoundCurveTarget>(records, allocator);
    if (optimized)
        table->m_TakesScaleCount = optimized->m_ExposedCount;
    table->m_TakesScale = NewArray<uint8_t>(table->m_TakesScaleCount, allocator);
    table->m_FloatBindings = NewArray<BoundCurveTarget>(set.floatBindingCount, allocator);
    table->m_IntBindings = NewArray<BoundCurveTarget>(set.intBindingCount, allocator);
    table->m_ObjectBindings = NewArray<BoundCurveTarget>(set.pptrBindingCount, allocator);
    const kinora::ValueArrayConstant* layout = set.animationSet ? set.animationSet->m_DynamicFullValuesConstant : nullptr;
    table->m_EndsAtFixedPart = kept == fixed;
    uint32_t valueCount = layout ? layout->m_Count : 0;
    // The layout shrinks only when the whole optional part was dropped. With a fixed part of 10,
    // 14 bindings and a layout of 40, keeping 10 leaves 36 entries, while keeping 12 leaves all
    // 40.
    if (table->m_EndsAtFixedPart && valueCount >= total - kept)
        valueCount -= total - kept;
    const kinora::Skeleton* skeleton = constant.m_AvatarSkeleton;
    table->m_SkeletonIndexCount = skeleton ? skeleton->m_Count : 0;
    table->m_SkeletonIndices = NewArray<kinora::TransformIndices>(table->m_SkeletonIndexCount, allocator);
    if (layout)
    {
        table->m_ValueConstant = kinora::CopyValueArrayConstant(*layout, valueCount, allocator);
        table->m_DefaultValues = table->m_ValueConstant ? kinora::CreateValueArray(*table->m_ValueConstant, allocator) : nullptr;
    }
    if ((records && !table->m_TransformBindings) || (table->m_TakesScaleCount && !table->m_TakesScale) || (set.floatBindingCount && !table->m_FloatBindings) ||
        (set.intBindingCount && !table->m_IntBindings) || (set.pptrBindingCount && !table->m_ObjectBindings) ||
        (table->m_SkeletonIndexCount && !table->m_SkeletonIndices) || (layout && !table->m_DefaultValues))
    {
        DestroyGenericBindings(table, allocator);
        return nullptr;
    }

    const bool human = kinora::AvatarIsHuman(constant);
    // The next free slot for positions, rotations and scales. The kinds position, rotation, scale,
    // position, Euler get slots 0, 0, 0, 1, 1, as both rotation kinds draw from one quaternion
    // array.
    int32_t counters[3] = {0, 0, 0};
    for (uint32_t i = 0; i < kept; ++i)
    {
        const uint32_t kind = set.transformBindings[i].attribute;
        BoundCurveTarget* record = optimized ? nullptr : &table->m_TransformBindings[i];
        // Set ahead of any skip: a record without a target still has to tell the writer which kind
        // of slot to pass over.
        if (record)
            record->m_TargetKind = kind;
        const Listed* entry = found[i];
        const bool isRoot = entry && entry->transform == &root;
        const int32_t node = optimized ? SkeletonNodeOf(constant, set.transformBindings[i].path) : (entry ? entry->node : -1);
        // Human bones follow the muscles, not transform curves.
        const bool humanBone = human && !isRoot && node >= 0 && uint32_t(node) < constant.m_HumanSkeletonReverseIndexCount &&
                               constant.m_HumanSkeletonReverseIndexArray[node] != -1;
        const int32_t column = kind == kTargetTransformPosition ? 0 : (kind == kTargetTransformScale ? 2 : 1);
        // Taken before the skip below, so a human bone or an unresolved path still uses up its
        // slot and later bindings stay lined up with the values.
        const int32_t index = counters[column]++;
        // Noted so that WriteRootTransform can reach the root's values without counting through
        // the records. This works in the optimized mode too, which has no records.
        if (isRoot)
            (column == 0 ? table->m_RootPositionIndex : column == 1 ? table->m_RootRotationIndex : table->m_RootScaleIndex) = index;
        if (humanBone || (!optimized && !entry))
            continue;
        if (node >= 0 && uint32_t(node) < table->m_SkeletonIndexCount)
        {
            kinora::TransformIndices& indices = table->m_SkeletonIndices[node];
            (column == 0 ? indices.position : column == 1 ? indices.rotation : indices.scale) = index;
        }
        if (record)
        {
            record->m_TargetObject = entry->transform;
            record->m_TargetInstanceID = entry->transform->GetInstanceID();
            Watch(entry->transform, &OnGenericTargetEvent, table);
        }
    }
    if (optimized)
    {
        dynamic_array<uint8_t> takesScale(kMemTempAlloc);
        ComputeTakesScale(set, kept, constant, takesScale);
        for (uint32_t i = 0; i < table->m_TakesScaleCount; ++i)
        {
            // The flag follows m_Node, not m_NodeByName, so a child redirected to its mesh's root
            // bone takes that bone's flag.
            const int32_t node = optimized->m_Exposed[i].m_Node;
            table->m_TakesScale[i] = node >= 0 && uint64_t(node) < takesScale.size() ? takesScale[uint64_t(node)] : 0;
        }
    }

    GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache();
    // Binds one group of properties, with bindings and records running in parallel. A path that is
    // not found leaves its record as allocated but keeps its index, so the records after it still
    // match their values.
    auto bind = [&](const GenericBinding* bindings, uint32_t count, BoundCurveTarget* records, bool objects) {
        for (uint32_t i = 0; i < count; ++i)
        {
            const Listed* entry = nullptr;
            // In the optimized mode the path first gives a skeleton node, then the first listed
            // transform with that node is taken, because an exposed transform's own path is just
            // its name.
            if (!optimized)
                entry = FindListed(listing, bindings[i].path);
            else if (const int32_t node = SkeletonNodeOf(constant, bindings[i].path); node >= 0)
                for (const Listed& listed : listing)
                    if (listed.node == node)
                    {
                        entry = &listed;
                        break;
                    }
            if (!entry || !cache)
                continue;
            if (objects)
                cache->BindPPtrGeneric(bindings[i], *entry->transform, records[i]);
            else
                cache->BindGeneric(bindings[i], *entry->transform, records[i]);
            // Watches the object that the record ended up with, which need not be the transform
            // the path led to.
            Watch(records[i].m_TargetObject, &OnGenericTargetEvent, table);
        }
    };
    bind(set.floatBindings, set.floatBindingCount, table->m_FloatBindings, false);
    bind(set.intBindings, set.intBindingCount, table->m_IntBindings, false);
    bind(set.pptrBindings, set.pptrBindingCount, table->m_ObjectBindings, true);

    // The values the evaluation starts from: what the targets hold now.
    if (kinora::ValueArray* defaults = table->m_DefaultValues)
    {
        // There are no transform records in the optimized mode, so the loop below does nothing
        // there and the default pose supplies the starting transforms.
        if (optimized && constant.m_AvatarSkeleton && constant.m_DefaultPose && table->m_SkeletonIndices)
            kinora::SkeletonPoseToValues(*constant.m_AvatarSkeleton, *constant.m_DefaultPose, table->m_SkeletonIndices, *defaults);
        // Counts the slots afresh in the order of the build loop, and advances before the null
        // test so that records without a target keep their place.
        int32_t at[3] = {0, 0, 0};
        for (uint32_t i = 0; i < records; ++i)
        {
            const BoundCurveTarget& record = table->m_TransformBindings[i];
            const uint32_t kind = record.m_TargetKind;
            const int32_t column = kind == kTargetTransformPosition ? 0 : (kind == kTargetTransformScale ? 2 : 1);
            const uint32_t index = uint32_t(at[column]++);
            Transform* target = static_cast<Transform*>(record.m_TargetObject);
            if (!target)
                continue;
            if (column == 0 && index < defaults->m_PositionCount)
                defaults->m_PositionValues[index] = ToFloat3(target->GetLocalPosition());
            else if (column == 1 && index < defaults->m_QuaternionCount)
                defaults->m_QuaternionValues[index] = ToFloat4(target->GetLocalRotation());
            else if (column == 2 && index < defaults->m_ScaleCount)
                defaults->m_ScaleValues[index] = ToFloat3(target->GetLocalScale());
        }
        for (uint32_t i = 0; i < table->m_FloatBindingCount && i < defaults->m_FloatCount; ++i)
            if (table->m_FloatBindings[i].m_TargetKind != kTargetNone)
                defaults->m_FloatValues[i] = GetBoundCurveFloatValue(table->m_FloatBindings[i]);
        // Integer properties go through the float accessor and are cut toward zero, so 2.9 becomes
        // 2.
        for (uint32_t i = 0; i < table->m_IntBindingCount && i < defaults->m_IntCount; ++i)
            if (table->m_IntBindings[i].m_TargetKind != kTargetNone)
                defaults->m_IntValues[i] = int32_t(GetBoundCurveFloatValue(table->m_IntBindings[i]));
        // Object references share the int array and follow the integer properties: with 2 int and
        // 3 object bindings, the objects use values 2, 3 and 4. WriteObjectReferenceBindings
        // applies the same offset.
        for (uint32_t i = 0; i < table->m_ObjectBindingCount && table->m_IntBindingCount + i < defaults->m_IntCount; ++i)
            if (table->m_ObjectBindings[i].m_TargetKind != kTargetNone)
                defaults->m_IntValues[table->m_IntBindingCount + i] = GetBoundCurveIntValue(table->m_ObjectBindings[i]);
    }
    return table;
}
} // namespace

AnimatorGenericBindings* BuildGenericBindings(const AnimationSetBindings& set, Transform& root, const kinora::AvatarConstant& constant, bool trim,
                                              RuntimeBaseAllocator& allocator)
{
    return BuildGeneric(set, root, constant, nullptr, trim, allocator);
}

// Each takes-scale flag belongs to the m_Exposed entry at the same index in the avatar table given
// here, so the two tables form a pair: a rebuilt avatar table needs a new generic table. The
// avatar table is only read during the build.
AnimatorGenericBindings* BuildOptimizedGenericBindings(const AnimationSetBindings& set, Transform& root, const kinora::AvatarConstant& constant,
                                                       const AnimatorAvatarBindings& avatarBindings, bool trim, RuntimeBaseAllocator& allocator)
{
    return BuildGeneric(set, root, constant, &avatarBindings, trim, allocator);
}

// The records lead to the watched objects, so the callbacks are removed before the record arrays
// are freed.
void DestroyGenericBindings(AnimatorGenericBindings* table, RuntimeBaseAllocator& allocator)
{
    if (!table)
        return;
    ForEachGenericRecord(*table, [table](BoundCurveTarget& record) { Unwatch(record.m_TargetObject, &OnGenericTargetEvent, table); });
    Free(table->m_TransformBindings, allocator);
    Free(table->m_FloatBindings, allocator);
    Free(table->m_IntBindings, allocator);
    Free(table->m_ObjectBindings, allocator);
    if (table->m_DefaultValues)
        kinora::DestroyValueArray(table->m_DefaultValues, allocator);
    if (table->m_ValueConstant)
        kinora::DestroyValueArrayConstant(table->m_ValueConstant, allocator);
    Free(table->m_SkeletonIndices, allocator);
    Free(table->m_TakesScale, allocator);
    allocator.Deallocate(table);
}

namespace
{
Vector3f ToVector3(const kinora::float3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Evaluated rotations need not have unit length, so they are normalized before they reach a
// transform: (0, 0, 0, 2) is written as (0, 0, 0, 1).
Quaternionf ToUnitQuaternion(const kinora::float4& q)
{
    const kinora::float4 unit = kinora::QuaternionNormalize(q);
    return Quaternionf(unit.x, unit.y, unit.z, unit.w);
}

// An exact comparison without tolerance, so the smallest difference counts. A NaN component never
// equals itself and therefore counts as a change on every call.
bool SamePosition(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Compares components, not orientations: q and -q turn a vector the same way but count as
// different here.
bool SameRotation(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Position, rotation and scale writes that report a change; each marks only
// what changed (the transform's own writers compare and mark).
bool WritePosition(Transform& transform, const Vector3f& position, uint64_t extraSystems)
{
    if (SamePosition(transform.GetLocalPosition(), position))
        return false;
    transform.SetLocalPositionWithSystems(position, extraSystems);
    return true;
}

bool WriteRotation(Transform& transform, const Quaternionf& rotation, uint64_t extraSystems)
{
    if (SameRotation(transform.GetLocalRotation(), rotation))
        return false;
    transform.SetLocalRotationWithSystems(rotation, extraSystems);
    return true;
}

bool WriteScale(Transform& transform, const Vector3f& scale, uint64_t extraSystems)
{
    if (SamePosition(transform.GetLocalScale(), scale))
        return false;
    transform.SetLocalScaleWithSystems(scale, extraSystems);
    return true;
}

// Sets each bound value and notifies each changed target once per run of
// consecutive changes.
template <class Set>
void WriteProperties(const BoundCurveTarget* records, uint32_t count, Set set)
{
    // The last changed target, whose notification is still owed. Changed targets in the order A,
    // A, B, A give three notifications, for A, B and A, the last of them after the loop.
    Object* pending = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        const BoundCurveTarget& record = records[i];
        // A record whose setter returns false neither starts nor ends a run.
        if (record.m_TargetKind == kTargetNone || !set(record, i))
            continue;
        if (pending && pending != record.m_TargetObject)
            AwakeAfterAnimationWrite(*pending);
        pending = record.m_TargetObject;
    }
    if (pending)
        AwakeAfterAnimationWrite(*pending);
}
} // namespace

// Scale is not written, so it keeps whatever the transform already has.
void WriteAvatarTransforms(const AnimatorAvatarBindings& table, const kinora::SkeletonPose& pose, uint32_t firstNode, uint64_t extraSystems)
{
    // Stops at the shorter of table and pose; a first node at or past that end writes nothing.
    const uint64_t count = std::min<uint64_t>(table.m_NodeCount, pose.m_Count);
    for (uint64_t node = firstNode; node < count; ++node)
        if (Transform* transform = table.m_Transforms[node])
        {
            transform->SetLocalPositionWithSystems(ToVector3(pose.m_X[node].t), extraSystems);
            transform->SetLocalRotationWithSystems(ToUnitQuaternion(pose.m_X[node].q), extraSystems);
        }
}

// Goes through the comparing writers because the caller is told whether anything changed. The flag
// is combined with |=, so a changed position does not keep the rotation or scale from being
// written.
bool WriteRootTransform(const AnimatorGenericBindings& table, const kinora::ValueArray& values, const TransformAccess& access,
                        bool skipPositionRotation, uint64_t extraSystems)
{
    Transform* transform = access.hierarchy ? access.hierarchy->transforms[access.index] : nullptr;
    if (!transform)
        return false;
    bool changed = false;
    if (!skipPositionRotation && table.m_RootPositionIndex >= 0 && uint32_t(table.m_RootPositionIndex) < values.m_PositionCount)
        changed |= WritePosition(*transform, ToVector3(values.m_PositionValues[table.m_RootPositionIndex]), extraSystems);
    if (!skipPositionRotation && table.m_RootRotationIndex >= 0 && uint32_t(table.m_RootRotationIndex) < values.m_QuaternionCount)
        changed |= WriteRotation(*transform, ToUnitQuaternion(values.m_QuaternionValues[table.m_RootRotationIndex]), extraSystems);
    if (table.m_RootScaleIndex >= 0 && uint32_t(table.m_RootScaleIndex) < values.m_ScaleCount)
        changed |= WriteScale(*transform, ToVector3(values.m_ScaleValues[table.m_RootScaleIndex]), extraSystems);
    return changed;
}

void WriteTransformBindings(const AnimatorGenericBindings& table, const kinora::ValueArray& values, const Transform* root, uint64_t extraSystems)
{
    // The transform's own writers compare with the stored value and mark
    // only a real change.
    uint32_t positions = 0, rotations = 0, scales = 0;
    for (uint32_t i = 0; i < table.m_TransformBindingCount; ++i)
    {
        const BoundCurveTarget& record = table.m_TransformBindings[i];
        Transform* target = static_cast<Transform*>(record.m_TargetObject);
        // The root is left unwritten but its slots are still counted below. A null root excludes
        // nothing.
        const bool write = target && target != root;
        switch (record.m_TargetKind)
        {
            case kTargetTransformPosition:
                if (write && positions < values.m_PositionCount)
                    target->SetLocalPositionWithSystems(ToVector3(values.m_PositionValues[positions]), extraSystems);
                // Advances whether or not the value was written, which keeps the following
                // position records on their own slots.
                ++positions;
                break;
            case kTargetTransformScale:
                if (write && scales < values.m_ScaleCount)
                    target->SetLocalScaleWithSystems(ToVector3(values.m_ScaleValues[scales]), extraSystems);
                ++scales;
                break;
            // Rotation and Euler records both land here and take a quaternion from the same array,
            // as their slots were handed out together.
            default:
                if (write && rotations < values.m_QuaternionCount)
                    target->SetLocalRotationWithSystems(ToUnitQuaternion(values.m_QuaternionValues[rotations]), extraSystems);
                ++rotations;
                break;
        }
    }
}

// Record i takes float value i, with no counting per kind; records past the end of the values are
// left alone.
void WriteFloatBindings(const AnimatorGenericBindings& table, const kinora::ValueArray& values)
{
    WriteProperties(table.m_FloatBindings, std::min(table.m_FloatBindingCount, values.m_FloatCount),
                    [&](const BoundCurveTarget& record, uint32_t i) { return SetBoundCurveFloatValue(record, values.m_FloatValues[i]); });
}

// Values are converted to float for the same setter that the float curves use, mirroring how the
// starting integers are read.
void WriteIntegerBindings(const AnimatorGenericBindings& table, const kinora::ValueArray& values)
{
    WriteProperties(table.m_IntBindings, std::min(table.m_IntBindingCount, values.m_IntCount),
                    [&](const BoundCurveTarget& record, uint32_t i) { return SetBoundCurveFloatValue(record, float(values.m_IntValues[i])); });
}

void WriteObjectReferenceBindings(const AnimatorGenericBindings& table, const kinora::ValueArray& values)
{
    // The comparison comes before the subtraction because the counts are unsigned: 3 int values
    // with 5 int bindings would wrap to 4294967294 instead of giving 0.
    const uint32_t count = values.m_IntCount > table.m_IntBindingCount ? std::min(table.m_ObjectBindingCount, values.m_IntCount - table.m_IntBindingCount) : 0;
    WriteProperties(table.m_ObjectBindings, count, [&](const BoundCurveTarget& record, uint32_t i) {
        return SetBoundCurveIntValue(record, values.m_IntValues[table.m_IntBindingCount + i]);
    });
}
