/*
 * Implements the base transform, whose live local position, rotation and scale sit in one slot of
 * a block shared by the whole tree. Access goes through GetTransformAccess, which builds a missing
 * block and waits for its jobs. A setter compares, stores, marks the interested systems on the
 * slot and its descendants, and queues the block for change dispatch unless that is left to the
 * caller. The local members are the serialized copy: loading fills them, a default awake copies
 * them into the block, and writing refreshes them from it. Parent and child links are repaired by
 * CheckConsistency.
 */
#include "Runtime/Transform/Transform.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformMath.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Transform/Transform";
Type gTransformType;
// Index of the system that feeds the has-changed flags, also used as a bit position below; -1
// while none is registered.
int32_t gHasChangedSystem = -1;

void LogWithContext(const char* message, const Object* context, int line)
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, kSourceFile, line);
    entry.instanceID = context ? context->GetInstanceID() : 0;
    SubmitLogEntry(entry);
}

// The nearest link above `from` whose parent does not list its child is cut,
// with an error naming the child: that child is loaded as a root.
bool RefuseUnlistedParentLink(Transform& from)
{
    // Bounds the climb at 1,048,576 links, so a parent chain that loops still ends.
    constexpr int32_t kMaxLinks = 1 << 20;
    Transform* child = &from;
    for (int32_t steps = 0; child->GetParent() && steps < kMaxLinks; ++steps, child = child->GetParent())
    {
        Transform* parent = child->GetParent();
        const dynamic_array<Transform*>& siblings = parent->GetChildrenInternal();
        // This link is listed on both sides, so the loop moves one parent up.
        if (std::find(siblings.begin(), siblings.end(), child) != siblings.end())
            continue;
        char message[512];
        snprintf(message, sizeof(message), "%s of '%s' names '%s' as its parent, which does not list it among its children: it is loaded without that parent",
                 child->GetType()->GetName(), child->GetName(), parent->GetName());
        LogWithContext(message, child, __LINE__);
        // Only the child's side needs cutting, since the parent's list does not hold it.
        child->SetParentLinkUnchecked(nullptr);
        return true;
    }
    return false;
}

bool IsFiniteValue(float v)
{
    return std::isfinite(v);
}

// Passes the new component's type and the slot to both dispatchers. A transform that has no block
// yet is skipped rather than given one, which is why the hierarchy is read unchecked.
void OnDidAddComponent(Object* receiver, int32_t, MessageData& data)
{
    Transform* transform = static_cast<Transform*>(receiver);
    const Object* added = static_cast<const Object*>(data.GetPointer());
    TransformHierarchy* block = transform->GetHierarchyUnchecked();
    if (!block || !added)
        return;
    GetTransformChangeDispatch().OnComponentAdded(*block, transform->GetSlotUnchecked(), added->GetType());
    GetTransformHierarchyChangeDispatch().OnComponentAdded(*block, transform->GetSlotUnchecked(), added->GetType());
}

// Mirrors the add callback, with the same skip for a transform without a block.
void OnDidRemoveComponent(Object* receiver, int32_t, MessageData& data)
{
    Transform* transform = static_cast<Transform*>(receiver);
    const Object* removed = static_cast<const Object*>(data.GetPointer());
    TransformHierarchy* block = transform->GetHierarchyUnchecked();
    if (!block || !removed)
        return;
    GetTransformChangeDispatch().OnComponentRemoved(*block, transform->GetSlotUnchecked(), removed->GetType());
    GetTransformHierarchyChangeDispatch().OnComponentRemoved(*block, transform->GetSlotUnchecked(), removed->GetType());
}

void InitializeTransformClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&gTransformType, kOnDidAddComponent, &OnDidAddComponent, Component::GetClassType());
    handler.RegisterMessageCallback(&gTransformType, kOnDidRemoveComponent, &OnDidRemoveComponent, Component::GetClassType());

    // Classes are numbered before their initialisation hooks run, so the type's descendants are known.
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // A second initialisation drops the earlier system first, so that the class holds one
    // registration at most.
    if (gHasChangedSystem >= 0)
        dispatch.UnregisterSystem(gHasChangedSystem);
    gHasChangedSystem = dispatch.RegisterSystemForType(
        "gHasChangedDeprecatedSystem", &gTransformType,
        (1u << kTransformChangeTranslation) | (1u << kTransformChangeRotation) | (1u << kTransformChangeScale));
    // The index becomes a bit: system 3 gives the mask 8, and a failed registration, with a
    // negative index, gives 0. The 64-bit literal keeps indices above 31 valid.
    dispatch.SetHasChangedMask(gHasChangedSystem >= 0 ? 1ull << gHasChangedSystem : 0);
}

void CleanupTransformClass()
{
    // The dispatcher is asked for by pointer because it may be gone already at shutdown. The mask
    // is cleared before the system goes, so it does not name an unregistered index.
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
    {
        dispatch->SetHasChangedMask(0);
        dispatch->UnregisterSystem(gHasChangedSystem);
    }
    gHasChangedSystem = -1;
}

// Lets the transfer read and write child and parent links as references.
struct TransformLink
{
    static const char* GetTypeString() { return "PPtr<Transform>"; }
    Transform* pointer = nullptr;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferDirectPointer(transfer, pointer);
    }
};
}

int32_t GetHasChangedDeprecatedSystem()
{
    return gHasChangedSystem;
}

// No block is made here: the first access or the awake after loading builds it, when the parent
// and child links are known.
Transform::Transform(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode)
    , m_Hierarchy(nullptr)
    , m_Slot(0)
    , m_LocalRotation(Quaternionf::identity)
    , m_LocalPosition(Vector3f::zero)
    , m_LocalScale(Vector3f::one)
    , m_Children(label)
    , m_Father(nullptr)
    , m_TransformFlags(0)
{
}

// The scene's root list links to a node inside this object, so the node has to leave the list
// before the memory goes. The block is dealt with earlier, in CleanupBeforeDelete.
Transform::~Transform()
{
    m_SceneRootNode.Unlink();
}

QUARN_IMPLEMENT_CLASS(Transform, Component, 4, .classNamespace = "Quarn", .initializeClass = &InitializeTransformClass,
                      .cleanupClass = &CleanupTransformClass)

TransformAccess Transform::GetTransformAccess()
{
    if (!m_Hierarchy)
        RebuildHierarchy();
    // Every getter comes here: an empty fence needs no call.
    if (m_Hierarchy->fence != JobFence())
        SyncFence(m_Hierarchy->fence);
    // The result holds a bare block pointer and slot, so it must not be kept across anything that
    // rebuilds or destroys the block.
    return TransformAccess{m_Hierarchy, m_Slot};
}

// Completes the setters that leave queueing out: callers can write several values and then queue
// the block once.
void Transform::QueueHierarchy()
{
    if (m_Hierarchy)
        GetTransformChangeDispatch().QueueHierarchy(*m_Hierarchy);
}

// Returns -1 without a block instead of building one, and callers read a negative slot as having
// no parent. Call GetTransformAccess first, or a child would be taken for a root.
int32_t Transform::GetParentSlot() const
{
    return m_Hierarchy ? m_Hierarchy->parentIndices[m_Slot] : -1;
}

// Touches the serialized copy only; the live values in the block follow at the next awake in
// default mode.
void Transform::SetSerializedValues(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    m_LocalPosition = position;
    m_LocalRotation = rotation;
    m_LocalScale = scale;
}

// Setters -----------------------------------------------------------------------------

void Transform::WritePosition(const Vector3f& local, uint64_t extraSystems, uint64_t excludedSystems, bool queue)
{
    const TransformAccess access = GetTransformAccess();
    TransformHierarchy& block = *access.hierarchy;
    TransformTRS& trs = block.localTransforms[access.index];
    // The comparison is exact, so an equal write marks and queues nothing. A NaN component never
    // equals itself, so such a write always goes through.
    if (trs.t.x == local.x && trs.t.y == local.y && trs.t.z == local.z)
        return;
    trs.t = local;
    trs.tW = 0.0f;
    // Systems that watch only the written transform are marked on it but not on its descendants,
    // which still move in the world. Exclusion is applied last and beats the extra systems: with
    // self systems 1, translation systems 2 and excluded systems 2, the slot gets 1 and its
    // descendants get 0.
    const uint64_t self = (block.selfChangeSystems | block.translationSystems | extraSystems) & ~excludedSystems;
    const uint64_t below = (block.translationSystems | extraSystems) & ~excludedSystems;
    MarkSubtree(block, static_cast<int32_t>(access.index), self, below);
    if (queue)
        GetTransformChangeDispatch().QueueHierarchy(block);
}

void Transform::WriteRotation(const Quaternionf& local, uint64_t extraSystems, bool queue)
{
    const TransformAccess access = GetTransformAccess();
    TransformHierarchy& block = *access.hierarchy;
    TransformTRS& trs = block.localTransforms[access.index];
    if (trs.q.x == local.x && trs.q.y == local.y && trs.q.z == local.z && trs.q.w == local.w)
        return;
    trs.q = local;
    // Turning a transform leaves its own position alone but swings its descendants around it, so
    // the translation systems are added only below.
    MarkSubtree(block, static_cast<int32_t>(access.index), block.selfChangeSystems | block.rotationSystems | extraSystems,
                block.translationSystems | block.rotationSystems | extraSystems);
    if (queue)
        GetTransformChangeDispatch().QueueHierarchy(block);
}

void Transform::WriteScale(const Vector3f& scale, uint64_t extraSystems, bool queue)
{
    const TransformAccess access = GetTransformAccess();
    TransformHierarchy& block = *access.hierarchy;
    TransformTRS& trs = block.localTransforms[access.index];
    if (trs.s.x == scale.x && trs.s.y == scale.y && trs.s.z == scale.z)
        return;
    trs.s = scale;
    trs.sW = 0.0f;
    // Gets only the block and the slot, so it has to run after the new scale is stored.
    UpdateScaleKind(block, static_cast<int32_t>(access.index));
    // A parent's scale can move, turn and resize what hangs below it, so descendants are marked
    // for all three kinds while the slot itself is marked for scale alone.
    MarkSubtree(block, static_cast<int32_t>(access.index), block.selfChangeSystems | block.scaleSystems | extraSystems,
                block.translationSystems | block.rotationSystems | block.scaleSystems | extraSystems);
    if (queue)
        GetTransformChangeDispatch().QueueHierarchy(block);
}

// Reads the block rather than m_LocalPosition, which may be out of date once a setter has run.
Vector3f Transform::GetLocalPosition()
{
    const TransformAccess access = GetTransformAccess();
    return access.hierarchy->localTransforms[access.index].t;
}

Quaternionf Transform::GetLocalRotation()
{
    const TransformAccess access = GetTransformAccess();
    return access.hierarchy->localTransforms[access.index].q;
}

Vector3f Transform::GetLocalScale()
{
    const TransformAccess access = GetTransformAccess();
    return access.hierarchy->localTransforms[access.index].s;
}

void Transform::SetLocalPosition(const Vector3f& position) { WritePosition(position, 0, 0, true); }
// Normalised before the comparison in WriteRotation, so a scaled version of the stored rotation
// usually counts as no change.
void Transform::SetLocalRotation(const Quaternionf& rotation) { WriteRotation(NormalizeSafe(rotation), 0, true); }
void Transform::SetLocalScale(const Vector3f& scale) { WriteScale(scale, 0, true); }
// The variants below leave queueing to their callers.
void Transform::SetLocalPositionExcluding(const Vector3f& position, uint64_t excludedSystems) { WritePosition(position, 0, excludedSystems, false); }
void Transform::SetLocalPositionWithSystems(const Vector3f& position, uint64_t extraSystems) { WritePosition(position, extraSystems, 0, false); }
void Transform::SetLocalRotationWithSystems(const Quaternionf& rotation, uint64_t extraSystems)
{
    WriteRotation(NormalizeSafe(rotation), extraSystems, false);
}
void Transform::SetLocalScaleWithSystems(const Vector3f& scale, uint64_t extraSystems) { WriteScale(scale, extraSystems, false); }

// Converts through the parent's slot and then writes a local position. Under an unrotated,
// unscaled parent at (10, 0, 0), the world position (12, 0, 0) is stored as (2, 0, 0).
void Transform::SetPosition(const Vector3f& position)
{
    const TransformAccess access = GetTransformAccess();
    WritePosition(WorldToLocalPosition(*access.hierarchy, GetParentSlot(), position), 0, 0, true);
}

void Transform::SetPositionWithoutQueue(const Vector3f& position)
{
    const TransformAccess access = GetTransformAccess();
    WritePosition(WorldToLocalPosition(*access.hierarchy, GetParentSlot(), position), 0, 0, false);
}

namespace
{
// The normalised world rotation taken below the parent slot, normalised
// again; a root's is the rotation normalised twice.
[[gnu::always_inline]] inline Quaternionf LocalRotationFromWorld(const TransformHierarchy& block, int32_t parent, const Quaternionf& rotation)
{
    if (parent < 0)
        return NormalizeSafeTwice(rotation);
    return NormalizeSafe(WorldToLocalRotation(block, parent, NormalizeSafe(rotation)));
}
} // namespace

void Transform::SetRotation(const Quaternionf& rotation)
{
    const TransformAccess access = GetTransformAccess();
    WriteRotation(LocalRotationFromWorld(*access.hierarchy, GetParentSlot(), rotation), 0, true);
}

void Transform::SetRotationWithoutQueue(const Quaternionf& rotation)
{
    const TransformAccess access = GetTransformAccess();
    WriteRotation(LocalRotationFromWorld(*access.hierarchy, GetParentSlot(), rotation), 0, false);
}

// Does the work of SetPosition and SetRotation with one walk over the subtree and one queueing.
// Both conversions depend on the parent's slot alone, so neither is affected by the other's new
// value.
void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    const TransformAccess access = GetTransformAccess();
    TransformHierarchy& block = *access.hierarchy;
    const int32_t parent = GetParentSlot();
    const Vector3f p = WorldToLocalPosition(block, parent, position);
    const Quaternionf q = LocalRotationFromWorld(block, parent, rotation);
    TransformTRS& trs = block.localTransforms[access.index];
    const bool positionChanged = trs.t.x != p.x || trs.t.y != p.y || trs.t.z != p.z;
    const bool rotationChanged = trs.q.x != q.x || trs.q.y != q.y || trs.q.z != q.z || trs.q.w != q.w;
    if (!positionChanged && !rotationChanged)
        return;
    trs.t = p;
    trs.q = q;
    const uint64_t kinds = (positionChanged ? block.translationSystems : 0) | (rotationChanged ? block.rotationSystems : 0);
    // With only the rotation changed, the slot is marked for rotation and its descendants for
    // rotation and translation; with only the position changed, both are marked for translation.
    MarkSubtree(block, static_cast<int32_t>(access.index), block.selfChangeSystems | kinds, kinds | (rotationChanged ? block.translationSystems : 0));
    GetTransformChangeDispatch().QueueHierarchy(block);
}

// Turns in place about a world axis; the position does not change. The angle is in radians and the
// axis may have any length: (0, 2, 0) with an angle of pi becomes the axis (0, 1, 0) and the turn
// (0, 1, 0, 0), within rounding.
void Transform::RotateAroundInternal(const Vector3f& worldAxis, float angle)
{
    const float length = Magnitude(worldAxis);
    Quaternionf turn = Quaternionf::identity;
    // A zero axis has no direction to divide out, so the turn stays the identity.
    if (length > 0.0f)
    {
        const Vector3f axis = worldAxis / length;
        const float s = std::sin(angle * 0.5f);
        turn = Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
    }
    // The turn stands on the left so that it acts in world space, after the present rotation.
    SetRotation(turn * GetRotation());
}

// Shifts the transform by the gap between the target and where the local point is now. At x = 1
// with the point at world x = 3 and a target of 10, the new position is 10 - 3 + 1 = 8.
void Transform::MovePointTo(const Vector3f& worldTarget, const Vector3f& localPoint)
{
    SetPosition(worldTarget - TransformPoint(localPoint) + GetPosition());
}

// World queries -------------------------------------------------------------------------

Vector3f Transform::GetPosition() { return CalculateWorldPosition(GetTransformAccess()); }
Quaternionf Transform::GetRotation() { return CalculateWorldRotation(GetTransformAccess()); }
void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    CalculateWorldPositionAndRotation(GetTransformAccess(), position, rotation);
}
Vector3f Transform::GetWorldScaleLossy() { return CalculateWorldScaleLossy(GetTransformAccess()); }
Matrix3x3f Transform::GetWorldScale() { return CalculateWorldScale(GetTransformAccess()); }
Matrix4x4f Transform::GetLocalToWorldMatrix() { return CalculateLocalToWorldMatrix(GetTransformAccess()); }
Matrix4x4f Transform::GetWorldToLocalMatrix() { return CalculateWorldToLocalMatrix(GetTransformAccess()); }
Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() { return CalculateLocalToWorldMatrixNoScale(GetTransformAccess()); }
Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() { return CalculateWorldToLocalMatrixNoScale(GetTransformAccess()); }
Vector3f Transform::TransformPoint(const Vector3f& point) { return TransformPointWorld(GetTransformAccess(), point); }
Vector3f Transform::InverseTransformPoint(const Vector3f& point) { return InverseTransformPointWorld(GetTransformAccess(), point); }
Vector3f Transform::TransformDirection(const Vector3f& direction) { return TransformDirectionWorld(GetTransformAccess(), direction); }
Vector3f Transform::InverseTransformDirection(const Vector3f& direction)
{
    return InverseTransformDirectionWorld(GetTransformAccess(), direction);
}
// The leading scope operator picks the free function; without it the name would find this method.
ScaleKind Transform::GetCombinedScaleKind() { return ::GetCombinedScaleKind(GetTransformAccess()); }
// Slot 0 is the root of the block, and its count includes the root itself, so any transform
// reports the size of its whole tree.
uint32_t Transform::GetHierarchyTransformCount() { return GetTransformAccess().hierarchy->deepChildCount[0]; }

// Life cycle --------------------------------------------------------------------------

void Transform::Reset()
{
    // Only the serialized copy is reset; an existing block keeps its values until the default
    // awake below copies these in.
    m_LocalRotation = Quaternionf::identity;
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
}

void Transform::AwakeFromLoad(int32_t mode)
{
    Component::AwakeFromLoad(mode);
    if (!m_Hierarchy)
    {
        RebuildHierarchy();
        // Malformed data: the block built from the root leaves out a transform
        // whose parent does not list it, and this one with it.
        if (!m_Hierarchy && RefuseUnlistedParentLink(*this))
            RebuildHierarchy();
        // Without a block there is no slot to fill, and the scene step below is skipped as well.
        if (!m_Hierarchy)
            return;
    }
    const TransformAccess access = GetTransformAccess();
    TransformHierarchy& block = *access.hierarchy;
    // Other modes keep the values already in the block. Here every kind is marked without
    // comparing, because the loaded values replace whatever the slot held.
    if (mode == kAwakeFromLoadDefault)
    {
        SetLocalTRS(block, static_cast<int32_t>(access.index), m_LocalPosition, m_LocalRotation, m_LocalScale);
        const uint64_t trsSystems = block.translationSystems | block.rotationSystems | block.scaleSystems;
        MarkSubtree(block, static_cast<int32_t>(access.index), block.selfChangeSystems | trsSystems, trsSystems);
        GetTransformChangeDispatch().QueueHierarchy(block);
    }
    // Only a parentless, non-persistent transform that no scene lists yet goes on to become a
    // scene root; a child belongs to its root's scene.
    if (m_SceneRootNode.IsLinked() || m_Father || IsPersistent())
        return;
    RuntimeSceneManager& scenes = GetSceneManager();
    // A scene being integrated takes its own objects before the active scene is considered.
    RuntimeScene* target = scenes.GetIntegratingScene() ? scenes.GetIntegratingScene() : scenes.GetActiveSceneOrLoading();
    if (!target)
        return;
    SetSceneRoot(target);
    // The old scene is null because the transform was in no root list until now.
    if (GameObject* go = GetGameObjectPtr())
        scenes.NotifyGameObjectSceneChanged(*go, nullptr, target);
}

void Transform::SetSceneRoot(RuntimeScene* scene)
{
    if (!scene || IsPersistent())
        return;
    scene->AddRoot(*this, m_SceneRootNode);
}

void Transform::LeaveScene()
{
    RuntimeScene::RemoveRoot(m_SceneRootNode);
}

// Only roots are linked into a scene, so a child answers with its root's scene. The result is null
// while that root is in none.
RuntimeScene* Transform::GetScene()
{
    if (m_SceneRootNode.IsLinked())
        return m_SceneRootNode.scene;
    Transform* root = GetRoot();
    return root && root != this && root->m_SceneRootNode.IsLinked() ? root->m_SceneRootNode.scene : nullptr;
}

void Transform::CleanupBeforeDelete()
{
    LeaveScene();
    // Deleting one transform takes down the block of its whole tree, not just its own slot, so the
    // jobs using the block have to finish first.
    if (TransformHierarchy* block = m_Hierarchy)
    {
        SyncFence(block->fence);
        // Sent from slot 0 while the block is still whole, since the systems could not look at its
        // slots after Destroy.
        GetTransformHierarchyChangeDispatch().DispatchSelfAndAllChildren(*block, 0, kHierarchyChangeDestroyed);
        int32_t slot = 0;
        // Follows the nextIndices order from the root, ended by the count or by -1, whichever
        // comes first. Each transform that survives loses its pointer and so builds a new block on
        // its next access instead of reading freed memory.
        for (uint32_t i = 0; i < block->deepChildCount[0] && slot != -1; ++i, slot = block->nextIndices[slot])
        {
            if (Transform* t = block->transforms[slot])
                t->m_Hierarchy = nullptr;
        }
        m_Hierarchy = nullptr;
        TransformHierarchy::Destroy(block);
    }
    Component::CleanupBeforeDelete();
}

// Consistency -----------------------------------------------------------------------

void Transform::CheckConsistency()
{
    Component::CheckConsistency();

    // Each of the ten floats is repaired by itself: a scale of (1, NaN, 1) becomes (1, 0, 1). This
    // has to come before the length test, because a NaN length would fail both comparisons and
    // stay.
    float* values[10] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w, &m_LocalPosition.x,
                         &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x,    &m_LocalScale.y,    &m_LocalScale.z};
    for (float* v : values)
    {
        if (!IsFiniteValue(*v))
            *v = 0.0f;
    }
    // A rotation with almost no length, such as four zeroes left by the repair, becomes the
    // identity. One within 0.00001 of unit length is left as it is; (0, 0, 0, 2) is divided by 2
    // to (0, 0, 0, 1).
    const float length = Magnitude(m_LocalRotation);
    if (length < 0.00001f)
        m_LocalRotation = Quaternionf::identity;
    else if (std::fabs(length - 1.0f) >= 0.00001f)
        m_LocalRotation = m_LocalRotation / length;

    // A parent chain that returns to this transform would never end: cut it here.
    if (m_Father)
    {
        // One pointer climbs a link at a time and the other two, so they can only meet again if
        // the chain loops. For two transforms that name each other, the first step gives the other
        // and this one, the second gives this one twice. A chain that ends stops the loop with no
        // cycle found.
        const Transform* slow = this;
        const Transform* fast = this;
        bool cycle = false;
        while (fast && fast->m_Father)
        {
            slow = slow->m_Father;
            fast = fast->m_Father->m_Father;
            if (slow == fast)
            {
                cycle = true;
                break;
            }
        }
        if (cycle)
        {
            char message[512];
            snprintf(message, sizeof(message), "CheckConsistency: Transform '%s' is its own ancestor; its parent link is cut", GetName());
            LogWithContext(message, this, __LINE__);
            // The father's list is cleaned before the link is dropped, or it would go on listing a
            // child that no longer names it. Going backwards keeps an erase from shifting entries
            // still to be checked.
            dynamic_array<Transform*>& siblings = m_Father->m_Children;
            for (uint64_t i = siblings.size(); i > 0; --i)
            {
                if (siblings[i - 1] == this)
                    siblings.erase(siblings.begin() + (i - 1));
            }
            m_Father = nullptr;
        }
    }

    if (m_Father)
    {
        bool listed = false;
        for (Transform* child : m_Father->m_Children)
            listed |= child == this;
        // The child's own parent link decides: when the father does not list it, it is added at
        // the end of the list. A link cut above no longer gets here.
        if (!listed)
            m_Father->m_Children.push_back(this);
    }

    // The index moves on only past a child that is kept, since an erase brings the next one to the
    // same place.
    for (uint64_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (!child)
        {
            LogWithContext("CheckConsistency: Transform child can't be loaded", this, __LINE__);
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        // Again the child's link decides, so a child naming another parent, or none, leaves this
        // list.
        if (child->m_Father != this)
        {
            LogWithContext("CheckConsistency: Transform child has another parent", child, __LINE__);
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        bool removed = false;
        // Removes later copies from the back and keeps the first, so the order of the children
        // holds: with the list A, B, A and i at 0, index 2 goes and A, B remains.
        for (uint64_t j = m_Children.size(); j > i + 1; --j)
        {
            if (m_Children[j - 1] == child)
            {
                m_Children.erase(m_Children.begin() + (j - 1));
                removed = true;
            }
        }
        // Logged once for the child, however many copies were removed.
        if (removed)
            LogWithContext("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent", child,
                           __LINE__);
        ++i;
    }
}

// Transfer ----------------------------------------------------------------------------

template <class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    if constexpr (TransferFunction::IsWriting())
    {
        // The setters change the block alone, so the members have to be refreshed before they are
        // written out.
        if (m_Hierarchy)
            SyncFromHierarchy();
    }
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");
    // A duplicate carries the local values only; the links name the source's relatives and are
    // neither written nor read.
    if (transfer.GetOptions() & kDuplicatingObject)
        return;

    // The members hold bare pointers, while the transfer needs elements that know how to pass
    // themselves as references, so the links travel through a temporary array.
    dynamic_array<TransformLink> children(kMemTempAlloc);
    if constexpr (TransferFunction::IsWriting())
    {
        children.resize(m_Children.size());
        for (uint64_t i = 0; i < m_Children.size(); ++i)
            children[i].pointer = m_Children[i];
    }
    transfer.Transfer(children, "m_Children", kHideInEditorMask | kStrongReferenceFlag);
    TransformLink father{m_Father};
    transfer.Transfer(father, "m_Father", kHideInEditorMask);
    // Links are stored just as they were read, so there may be null children or links known to one
    // side only; CheckConsistency settles those.
    if constexpr (TransferFunction::IsReading())
    {
        m_Children.resize(children.size());
        for (uint64_t i = 0; i < children.size(); ++i)
            m_Children[i] = children[i].pointer;
        m_Father = father.pointer;
    }
}

// The template's body is in this source file, so each transfer type has to be instantiated here
// for callers elsewhere to link.
template void Transform::Transfer(BinaryWriteTransfer&);
template void Transform::Transfer(BinaryReadTransfer&);
template void Transform::Transfer(PPtrRemapTransfer&);
template void Transform::Transfer(TypeTreeBuildTransfer&);
template void Transform::Transfer(SafeBinaryRead&);

void Transform::VirtualTransfer(PPtrRemapTransfer& transfer)
{
    Transfer(transfer);
}

void Transform::VirtualTransfer(TypeTreeBuildTransfer& transfer)
{
    // The root carries the name of the runtime type, so a derived class appears under its own
    // name. The transfer itself is bound to Transform at compile time, which is why a derived
    // class with fields of its own overrides these methods.
    transfer.TransferRoot(*this, GetType()->GetName());
}

void Transform::VirtualTransfer(SafeBinaryRead& transfer)
{
    transfer.TransferRoot(*this, GetType()->GetName());
}

void Transform::VirtualTransfer(BinaryWriteTransfer& transfer)
{
    Transfer(transfer);
}

void Transform::VirtualTransfer(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
    // After a failed read the links may be incomplete, so both directions are dropped and the
    // transform is left as a root without children. The local values stay as they were read.
    if (transfer.HasFailed())
    {
        m_Children.clear();
        m_Father = nullptr;
    }
}
