#pragma once
// The bindings of a set of clips played against one set of targets (an
// Animator's controller, a clip and its reference pose), unified into one
// numbered list of distinct targets. Transform values that no clip of the
// set changes are kept as constants; every clip gets maps from the unified
// numbering into its own value array (kinora::AnimationSet). The result and
// everything in it come from the caller's allocator. Main thread; read by
// the Animator's jobs afterwards.
#include <cstdint>
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
class RuntimeBaseAllocator;
namespace kinora
{
struct AnimationSet;
}

struct AnimationSetTransformBinding
{
    uint32_t path;
    uint32_t attribute;
};

struct AnimationSetBindings
{
    uint32_t floatBindingCount;
    GenericBinding* floatBindings;
    uint32_t intBindingCount;
    GenericBinding* intBindings;
    uint32_t pptrBindingCount;
    GenericBinding* pptrBindings;
    // The transform bindings before this count include every animated one.
    int32_t m_TransformEvaluateCount;
    uint32_t transformBindingCount;
    AnimationSetTransformBinding* transformBindings;
    // The values of the constant transform bindings, in their order.
    uint32_t constantValueCount;
    float* m_ConstantValues;
    kinora::AnimationSet* animationSet;
};

// Null clips and clips without a built compiled clip keep their place in
// the set and take no part. Null when the allocator has no memory.
AnimationSetBindings* CreateAnimationSetBindings(AnimationClip* const* clips, uint32_t clipCount, RuntimeBaseAllocator& allocator);
// The clips by instance id; an id without a live clip counts as a null clip.
AnimationSetBindings* CreateAnimationSetBindingsFromClipIDs(const dynamic_array<int32_t>& clipIDs, RuntimeBaseAllocator& allocator);
// Null is ignored.
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, RuntimeBaseAllocator& allocator);

// The binding's class is Transform itself.
bool IsTransformBinding(const GenericBinding& binding);
// The floats of a transform attribute: 3 position, 4 rotation, 3 scale, 3
// Euler angles; 1 for anything else.
int32_t GetTransformBindingComponentCount(uint32_t attribute);
