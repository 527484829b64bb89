#pragma once
// The animation module's interface object: what the engine core reaches of
// the module through GetKinoraAnimation (bone matching for skinned meshes,
// custom binding registration, property evaluators), and the skinned-mesh
// seam that forwards to it. Made by the module's start-up, freed by its
// shutdown. Main thread only.
#include "Runtime/Core/Animation/KinoraAnimation.h"

class KinoraAnimation final : public IKinoraAnimation
{
public:
    // Every output entry is -1 first; the skeleton's index of each bone found
    // follows, up to the first bone missing, which is reported (the
    // animator as context) and answers false. False without a message for an
    // animator with its transform hierarchy or without a skeleton.
    bool MatchSkeletonBones(Animator& animator, const uint32_t* boneNameHashes, uint64_t count, int16_t* outIndices) override;
    void RegisterCustomBinding(const Type* componentType, int32_t customBindingKind, IAnimationBinding* binding) override;
    void UnregisterCustomBinding(IAnimationBinding* binding) override;
    JobFence* GetAnimatorJobFence(Animator& animator) override;
    IAnimatedPropertyEvaluator* CreatePropertyEvaluator(Object* clip, ScriptingObjectPtr object) override;
    void DestroyPropertyEvaluator(IAnimatedPropertyEvaluator*& evaluator) override;
    ~KinoraAnimation() override = default;
    void ReleaseAnimatedPropertyEvaluator(AnimatedPropertyEvaluator* evaluator) override;
};
