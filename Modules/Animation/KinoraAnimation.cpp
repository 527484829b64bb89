/*
 * Forwards the engine core's requests to the animation module's own parts: custom bindings go to
 * the generic binding cache, property evaluators to their builder, and job fences come from the
 * animator. Only bone matching has logic of its own, a search of the animator's skeleton for each
 * bone hash. The object holds no state, so what a call can do depends on whether the cache exists
 * at that moment.
 */
#include "Modules/Animation/KinoraAnimation.h"
#include <new>
#include "Modules/Animation/AnimatedPropertyEvaluator.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/KinoraAnimation";

// A linear search in which the first of several equal hashes wins. It stops before index 32767, so
// the largest answer, 32766, fits the int16_t result and -1 stays free for "not found".
int16_t FindSkeletonNode(const dynamic_array<uint32_t>& nameHashes, uint32_t hash)
{
    for (uint64_t i = 0; i < nameHashes.size() && i < uint64_t(INT16_MAX); ++i)
    {
        if (nameHashes[i] == hash)
            return int16_t(i);
    }
    return -1;
}
} // namespace

bool KinoraAnimation::MatchSkeletonBones(Animator& animator, const uint32_t* boneNameHashes, uint64_t count, int16_t* outIndices)
{
    // Entries after a missing bone would otherwise keep whatever the caller had there.
    for (uint64_t i = 0; outIndices && i < count; ++i)
        outIndices[i] = -1;
    if (animator.HasTransformHierarchy())
        return false;
    const dynamic_array<uint32_t>* skeleton = animator.GetSkeletonNameHashes();
    if (!skeleton)
        return false;
    // An empty bone list matches only once a skeleton is known to exist, and null arrays are
    // accepted for it.
    if (count == 0)
        return true;
    if (!boneNameHashes || !outIndices)
        return false;
    for (uint64_t i = 0; i < count; ++i)
    {
        outIndices[i] = FindSkeletonNode(*skeleton, boneNameHashes[i]);
        if (outIndices[i] >= 0)
            continue;
        const char* avatar = animator.GetAvatarName().empty() ? "NULL" : animator.GetAvatarName().c_str();
        const core::string message = Format("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is "
                                            "generated in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.",
                                            avatar);
        LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__);
        entry.instanceID = animator.GetInstanceID();
        SubmitLogEntry(entry);
        // Stopping here logs one message per call, however many bones are missing. For three bones
        // of which the second is missing, the output is the first index, then -1, -1.
        return false;
    }
    return true;
}

void KinoraAnimation::RegisterCustomBinding(const Type* componentType, int32_t customBindingKind, IAnimationBinding* binding)
{
    // Without a cache the registration is dropped, not queued, so it has to come after the
    // module's start-up.
    if (GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache())
        cache->RegisterCustomBinding(componentType, customBindingKind, binding);
}

void KinoraAnimation::UnregisterCustomBinding(IAnimationBinding* binding)
{
    if (GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache())
        cache->UnregisterCustomBinding(binding);
}

JobFence* KinoraAnimation::GetAnimatorJobFence(Animator& animator)
{
    return &animator.GetPendingJobFence();
}

IAnimatedPropertyEvaluator* KinoraAnimation::CreatePropertyEvaluator(Object* clip, ScriptingObjectPtr object)
{
    // A null clip and an object of another class both reach the builder as null.
    AnimationClip* animationClip = clip && clip->Is<AnimationClip>() ? static_cast<AnimationClip*>(clip) : nullptr;
    return BuildAnimatedPropertyEvaluator(animationClip, object);
}

// The destructor call and the free are separate steps, so the evaluator must have been constructed
// in a kMemAnimation block that starts at this pointer. Clearing the caller's pointer makes a
// repeated call do nothing.
void KinoraAnimation::DestroyPropertyEvaluator(IAnimatedPropertyEvaluator*& evaluator)
{
    if (!evaluator)
        return;
    evaluator->~IAnimatedPropertyEvaluator();
    FreeMemory(evaluator, kMemAnimation);
    evaluator = nullptr;
}

void KinoraAnimation::ReleaseAnimatedPropertyEvaluator(AnimatedPropertyEvaluator* evaluator)
{
    // Only this local copy is set to null; the caller's pointer dangles afterwards.
    IAnimatedPropertyEvaluator* held = evaluator;
    DestroyPropertyEvaluator(held);
}
