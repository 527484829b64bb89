#pragma once
// The tables between an Animator's evaluation and its scene: the avatar
// table maps the avatar skeleton's nodes to transforms, the generic table
// maps the controller's animated channels to transforms, component
// properties and object references and holds the default values the
// evaluation starts from. Writing evaluated values back goes through them.
//
// A bound object that is destroyed clears itself out of every table that
// holds it (an event callback per table); later writes skip it but still
// consume its values. Main thread, except the transform writers, which may
// run in the Animator's write-back jobs on their own hierarchy.
#include <cstdint>
#include "Modules/Animation/kinora/AvatarConstant.h"
#include "Modules/Animation/kinora/ValueArray.h"
#include "Runtime/Core/Animation/AnimationBinding.h"

class RuntimeBaseAllocator;
class Transform;
struct AnimationSetBindings;
struct TransformAccess;

struct AnimatorExposedTransform
{
    Transform* m_Transform = nullptr;
    int32_t m_NodeByName = -1;
    int32_t m_Node = -1;
};

struct AnimatorAvatarBindings
{
    uint64_t m_NodeCount = 0;
    // One per skeleton node, null where unbound.
    Transform** m_Transforms = nullptr;
    int32_t m_RootGameObjectID = 0;
    uint32_t m_ExposedCount = 0;
    AnimatorExposedTransform* m_Exposed = nullptr;
    // The bound transforms' local values at binding time.
    kinora::SkeletonPose* m_Pose = nullptr;
};

struct AnimatorGenericBindings
{
    // Optimized hierarchy: per exposed transform of the avatar table,
    // whether it takes animated scale.
    uint32_t m_TakesScaleCount = 0;
    uint8_t* m_TakesScale = nullptr;
    // Transform bindings: the target transform in m_TargetObject, the kind
    // (1 position, 2 rotation, 3 scale, 4 Euler rotation) in m_TargetKind.
    uint32_t m_TransformBindingCount = 0;
    BoundCurveTarget* m_TransformBindings = nullptr;
    uint32_t m_FloatBindingCount = 0;
    BoundCurveTarget* m_FloatBindings = nullptr;
    uint32_t m_IntBindingCount = 0;
    BoundCurveTarget* m_IntBindings = nullptr;
    uint32_t m_ObjectBindingCount = 0;
    BoundCurveTarget* m_ObjectBindings = nullptr;
    // The layout of the evaluated values (the kept part of the set's) and
    // the values the evaluation starts from.
    kinora::ValueArrayConstant* m_ValueConstant = nullptr;
    kinora::ValueArray* m_DefaultValues = nullptr;
    // Per avatar skeleton node, its values; null without skeleton nodes.
    uint32_t m_SkeletonIndexCount = 0;
    kinora::TransformIndices* m_SkeletonIndices = nullptr;
    // The kept transform bindings end at the set's always-kept part.
    bool m_EndsAtFixedPart = false;
    // The values that drive the Animator's own transform, -1 none.
    int32_t m_RootPositionIndex = -1;
    int32_t m_RootRotationIndex = -1;
    int32_t m_RootScaleIndex = -1;
};

// Full hierarchy: the avatar's human bones (and the ancestors of its first)
// bound to the first transform in pre-order with their path. A generic
// avatar binds nothing. Null when the allocator gives nothing.
AnimatorAvatarBindings* BuildAvatarBindings(Transform& root, const kinora::AvatarConstant& constant, RuntimeBaseAllocator& allocator);
// Optimized hierarchy: only the root's direct children, each exposed with
// the node of its name, or of the root bone its skinned mesh names.
AnimatorAvatarBindings* BuildOptimizedAvatarBindings(Transform& root, const kinora::AvatarConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyAvatarBindings(AnimatorAvatarBindings* table, RuntimeBaseAllocator& allocator);

// Full hierarchy. With trim, transform bindings past the set's always-kept
// part whose transforms all sit at the set's defaults are dropped.
AnimatorGenericBindings* BuildGenericBindings(const AnimationSetBindings& set, Transform& root, const kinora::AvatarConstant& constant, bool trim,
                                              RuntimeBaseAllocator& allocator);
// Optimized hierarchy: no transform records (the avatar's skeleton pose
// carries them), descriptors bound on the exposed transform of their node,
// trimming and defaults from the avatar's default pose, and the exposed
// transforms' takes-scale flags.
AnimatorGenericBindings* BuildOptimizedGenericBindings(const AnimationSetBindings& set, Transform& root, const kinora::AvatarConstant& constant,
                                                       const AnimatorAvatarBindings& avatarBindings, bool trim, RuntimeBaseAllocator& allocator);
void DestroyGenericBindings(AnimatorGenericBindings* table, RuntimeBaseAllocator& allocator);

// Position and rotation of every bound node from firstNode on.
void WriteAvatarTransforms(const AnimatorAvatarBindings& table, const kinora::SkeletonPose& pose, uint32_t firstNode, uint64_t extraSystems);
// The root's values; position and rotation unless skipped, scale always.
// Whether anything changed.
bool WriteRootTransform(const AnimatorGenericBindings& table, const kinora::ValueArray& values, const TransformAccess& access,
                        bool skipPositionRotation, uint64_t extraSystems);
// Every transform binding; the root's (when given) are left alone.
void WriteTransformBindings(const AnimatorGenericBindings& table, const kinora::ValueArray& values, const Transform* root, uint64_t extraSystems);
void WriteFloatBindings(const AnimatorGenericBindings& table, const kinora::ValueArray& values);
void WriteIntegerBindings(const AnimatorGenericBindings& table, const kinora::ValueArray& values);
void WriteObjectReferenceBindings(const AnimatorGenericBindings& table, const kinora::ValueArray& values);
