#pragma once
// The handles through which animation jobs address an Animator's values.
// Stream handles name a transform component (position, rotation, scale) or a
// property among the evaluated values; scene transform handles name a
// transform of some object in the scene, read and written outside them. A
// registry resolves its stream handles when the Animator binds, and builds
// a hidden clip with one curve per stream handle so that the next binding
// includes what the Animator would not animate otherwise.
//
// A registry hands its own address to the objects it watches: it must not
// move while it holds scene handles. Main thread only.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
class Transform;
struct GenericBinding;
namespace kinora
{
struct Skeleton;
struct TransformIndices;
} // namespace kinora

enum AnimationStreamTransformKind : uint32_t
{
    kStreamTransformPosition = 1,
    kStreamTransformRotation = 2,
    kStreamTransformScale = 3,
    // A rotation handed out as Euler angles; the values hold the quaternion.
    kStreamTransformEulerRotation = 4,
};

// The value types a property handle can be bound as.
enum AnimationStreamValueType : int32_t
{
    kStreamValueFloat = 5,
    kStreamValueBool = 6,
    kStreamValueFloatLike = 7,
    kStreamValueObjectReference = 9,
    kStreamValueFloatLikeOther = 10,
    kStreamValueInt = 11,
};

struct AnimationStreamHandle
{
    // Hash of the transform path below the Animator's root (0: the root).
    uint32_t m_PathHash = 0;
    // Transform handles: the component kind; property handles: the
    // property's attribute hash.
    uint32_t m_Attribute = 0;
    // The binding's script key, compared as is.
    int32_t m_Script = 0;
    // The bound component's persistent class id; the Transform's makes a
    // transform handle.
    int32_t m_ClassID = 0;
    // A path beginning with '(' names no transform of the hierarchy.
    core::string m_Path;
    core::string m_PropertyName;
    // Property handles: one of AnimationStreamValueType.
    int32_t m_ValueType = 0;
    // Transform handles: the component's value index; property handles: the
    // matching generic binding's index. -1 while unresolved.
    int32_t m_BindingIndex = -1;
    // The avatar skeleton node of a transform handle, -1 for none.
    int32_t m_SkeletonIndex = -1;

    bool IsTransformHandle() const;
    bool NamesHierarchyTransform() const { return m_Path.empty() || m_Path[0] != '('; }
};

// The strings point to nothing inside the record.
template <>
struct IsTriviallyRelocatable<AnimationStreamHandle> : std::true_type
{
};

struct AnimationSceneTransformHandle
{
    // Null once the object is gone.
    Transform* m_Target = nullptr;
    TransformAccess m_Access{nullptr, 0};
};

// What stream handles resolve against: the avatar skeleton (null for none),
// its per-node value indices, and the generic bindings by kind.
struct AnimationStreamBindingTables
{
    const kinora::Skeleton* m_Skeleton = nullptr;
    const kinora::TransformIndices* m_TransformIndices = nullptr;
    uint32_t m_TransformIndexCount = 0;
    const GenericBinding* m_FloatBindings = nullptr;
    uint32_t m_FloatBindingCount = 0;
    const GenericBinding* m_ObjectBindings = nullptr;
    uint32_t m_ObjectBindingCount = 0;
    const GenericBinding* m_IntBindings = nullptr;
    uint32_t m_IntBindingCount = 0;
};

struct AnimationHandleRegistry
{
    dynamic_array<AnimationStreamHandle> m_StreamHandles{kMemAnimation};
    dynamic_array<AnimationSceneTransformHandle> m_SceneTransforms{kMemAnimation};
    // The hidden clip's instance id, 0 until first needed. Held by id: a
    // clean-up that destroys every object may take it first.
    int32_t m_BoundPropertiesClipID = 0;
    // The stream handles changed since the clip was built.
    bool m_ClipDirty = false;
};

void InitHandleRegistry(AnimationHandleRegistry& registry);
// Destroys the clip and stops watching every scene handle's target.
void ReleaseHandleRegistry(AnimationHandleRegistry& registry);

void AddStreamHandle(AnimationHandleRegistry& registry, const AnimationStreamHandle& handle);
// Watches the target: its destruction clears the handle at once.
void AddSceneTransformHandle(AnimationHandleRegistry& registry, Transform& target);

// Rebuilds the clip when stream handles changed (making it on first use,
// and again once it was destroyed); null while it was never needed.
AnimationClip* GetBoundPropertiesClip(AnimationHandleRegistry& registry);
// Some transform handle of the hierarchy names a node the skeleton lacks
// (without a skeleton only the root counts as found).
bool NeedsBoundPropertiesClip(const AnimationHandleRegistry& registry, const kinora::Skeleton* skeleton);
// Every stream handle afresh; one that fails is logged and left unresolved.
// Then the scene transforms are refreshed.
void ResolveHandles(AnimationHandleRegistry& registry, const AnimationStreamBindingTables& tables);
void RefreshSceneTransforms(AnimationHandleRegistry& registry);
