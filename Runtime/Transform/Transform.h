#pragma once
// The component every game object has: its place in space (local position,
// rotation and scale relative to its parent) and in the scene tree (parent
// and ordered children). The values live in the root's TransformHierarchy.
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/BaseClasses/RuntimeScene.h"
#include "Runtime/Transform/TransformHierarchy.h"

class MessageIdentifier;
struct MessageData;

class Transform : public Component
{
public:
    enum SetParentMode : int32_t
    {
        kWorldPositionStays = 1,
        kLocalPositionStays = 2,
    };
    // Nested path lookups beyond this give null.
    static constexpr int32_t kMaxPathNesting = 2000;

    Transform(MemLabelId label, ObjectCreationMode mode);
    ~Transform() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int32_t mode) override;
    void CheckConsistency() override;
    void Reset() override;
    // Called instead of Reset on a transform that replaced the previous one.
    virtual void ResetReplacement() {}

    // Completes the block's fence first; builds the block when it is missing.
    TransformAccess GetTransformAccess();
    TransformHierarchy* GetHierarchyUnchecked() const { return m_Hierarchy; }
    uint32_t GetSlotUnchecked() const { return m_Slot; }
    void SetHierarchyAccess(TransformHierarchy* hierarchy, uint32_t slot)
    {
        m_Hierarchy = hierarchy;
        m_Slot = slot;
    }
    // Hints for a loop that sets many transforms: each asks for what the
    // next one reads (the link to the block, the block's header, then the
    // slot's values and parent), issued some items ahead and in that order,
    // a stage once the previous one has arrived. Always inlined: a call whose
    // only effect is a prefetch would be dropped as one without effects.
    [[gnu::always_inline]] void PrefetchHierarchyLink() const { __builtin_prefetch(&m_Hierarchy); }
    [[gnu::always_inline]] void PrefetchHierarchyHeader() const
    {
        if (m_Hierarchy)
            __builtin_prefetch(m_Hierarchy);
    }
    [[gnu::always_inline]] void PrefetchHierarchySlot() const
    {
        if (!m_Hierarchy)
            return;
        __builtin_prefetch(&m_Hierarchy->localTransforms[m_Slot]);
        __builtin_prefetch(&m_Hierarchy->parentIndices[m_Slot]);
    }

    // Local values.
    Vector3f GetLocalPosition();
    Quaternionf GetLocalRotation();
    Vector3f GetLocalScale();
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalPositionExcluding(const Vector3f& position, uint64_t excludedSystems);
    void SetLocalPositionWithSystems(const Vector3f& position, uint64_t extraSystems);
    void SetLocalRotationWithSystems(const Quaternionf& rotation, uint64_t extraSystems);
    void SetLocalScaleWithSystems(const Vector3f& scale, uint64_t extraSystems);
    // Animation writes: the value is stored and, only when it changed, the
    // transform and its interested systems (plus the extra ones) are marked;
    // the hierarchy is not queued for change dispatch.
    void SetLocalPositionWithoutNotification(const Vector3f& position, uint64_t extraSystems = 0)
    {
        SetLocalPositionWithSystems(position, extraSystems);
    }
    void SetLocalRotationWithoutNotification(const Quaternionf& rotation, uint64_t extraSystems = 0)
    {
        SetLocalRotationWithSystems(rotation, extraSystems);
    }
    void SetLocalScaleWithoutNotification(const Vector3f& scale, uint64_t extraSystems = 0) { SetLocalScaleWithSystems(scale, extraSystems); }

    // World values.
    Vector3f GetPosition();
    Quaternionf GetRotation();
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation);
    Vector3f GetWorldScaleLossy();
    Matrix3x3f GetWorldScale();
    Matrix4x4f GetLocalToWorldMatrix();
    Matrix4x4f GetWorldToLocalMatrix();
    Matrix4x4f GetLocalToWorldMatrixNoScale();
    Matrix4x4f GetWorldToLocalMatrixNoScale();
    Vector3f TransformPoint(const Vector3f& point);
    Vector3f InverseTransformPoint(const Vector3f& point);
    Vector3f TransformDirection(const Vector3f& direction);
    Vector3f InverseTransformDirection(const Vector3f& direction);
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionWithoutQueue(const Vector3f& position);
    void SetRotationWithoutQueue(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void RotateAroundInternal(const Vector3f& worldAxis, float angle);
    void MovePointTo(const Vector3f& worldTarget, const Vector3f& localPoint);
    ScaleKind GetCombinedScaleKind();
    uint32_t GetHierarchyTransformCount();

    // Tree.
    bool SetParent(Transform* newParent, SetParentMode mode = kWorldPositionStays);
    void SetSiblingIndex(int32_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    int32_t GetSiblingIndex() const;
    void DetachForDestroy();
    // Takes a root that is being destroyed out of its scene's root list.
    void LeaveSceneForDestroy() { LeaveScene(); }
    Transform* GetParent() const { return m_Father; }
    Transform* GetChild(int32_t index) const;
    int32_t GetChildrenCount() const { return static_cast<int32_t>(m_Children.size()); }
    Transform* GetRoot();
    int32_t GetDepth() const;
    bool IsChildOf(const Transform& other) const;
    uint32_t CountTransformsInSubtree() const;
    RuntimeScene* GetScene();
    bool IsSceneRoot() const { return m_SceneRootNode.IsLinked(); }
    // The link into its scene's root list (the scene manager moves roots with it).
    SceneRootNode& GetSceneRootNode() { return m_SceneRootNode; }
    void BroadcastMessageAny(const MessageIdentifier& message, MessageData& data);
    Transform* FindDescendant(const char* name);
    Transform* FindRelativeTransformWithPath(const char* path, bool onlyActive);
    static core::string GetTransformPath(const Transform* transform, const Transform* root);

    // Blocks.
    void RebuildHierarchy();
    void DissolveHierarchy();
    void SyncFromHierarchy();
    void EnsureCapacity(uint32_t added);
    void Resize(uint32_t newCapacity);

    // Takes over absorbed's parent link, scene-root entry and children (and
    // its local values when asked); absorbed is left without links.
    void MergeFrom(Transform& absorbed, bool takeValues);
    // As MergeFrom with the values, plus old's slot in its block.
    void TakeOverFrom(Transform& old);

    // The transform's own flag word: kTransformAnimatedFlag marks a transform
    // while legacy animation curves write it.
    static constexpr uint32_t kTransformAnimatedFlag = 0x1000;
    bool TestTransformFlag(uint32_t flag) const { return (m_TransformFlags & flag) != 0; }
    void SetTransformFlag(uint32_t flag, bool on) { m_TransformFlags = on ? (m_TransformFlags | flag) : (m_TransformFlags & ~flag); }
    // The stored local values' fields, whose addresses legacy bindings keep.
    Quaternionf* GetLocalRotationField() { return &m_LocalRotation; }
    Vector3f* GetLocalPositionField() { return &m_LocalPosition; }
    Vector3f* GetLocalScaleField() { return &m_LocalScale; }

    // Serialized copies (refreshed from the block when written).
    const Vector3f& GetSerializedPosition() const { return m_LocalPosition; }
    const Quaternionf& GetSerializedRotation() const { return m_LocalRotation; }
    const Vector3f& GetSerializedScale() const { return m_LocalScale; }
    void SetSerializedValues(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // Loading and tests link trees without blocks.
    void SetParentLinkUnchecked(Transform* father) { m_Father = father; }
    dynamic_array<Transform*>& GetChildrenInternal() { return m_Children; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void VirtualTransfer(BinaryWriteTransfer& transfer) override;
    void VirtualTransfer(BinaryReadTransfer& transfer) override;
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;
    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override;
    void VirtualTransfer(SafeBinaryRead& transfer) override;

private:
    friend class GameObject;
    void WritePosition(const Vector3f& local, uint64_t extraSystems, uint64_t excludedSystems, bool queue);
    void WriteRotation(const Quaternionf& local, uint64_t extraSystems, bool queue);
    void WriteScale(const Vector3f& scale, uint64_t extraSystems, bool queue);
    int32_t GetParentSlot() const;
    void QueueHierarchy();
    void SetSceneRoot(RuntimeScene* scene);
    void LeaveScene();

    TransformHierarchy* m_Hierarchy;
    uint32_t m_Slot;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    dynamic_array<Transform*> m_Children;
    Transform* m_Father;
    uint32_t m_TransformFlags;
    // Also names the scene while linked.
    SceneRootNode m_SceneRootNode;
};

// Appends "/" and name, or sets path to name when it is empty.
void AppendPathComponent(core::string& path, const char* name);
// The transform a slash-separated name path leads to from root ("..": the
// parent; a leading "/" searches from the scene roots); null when none or
// when the path nests too deeply.
Transform* FindTransformByPath(Transform& root, const char* path, bool onlyActive);
// A transform whose game object is active and whose name path matches; null when none.
Transform* FindActiveGameObject(const char* path);
// Marks and queues: the kinds systems of the has-changed flag.
int32_t GetHasChangedDeprecatedSystem();
