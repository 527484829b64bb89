#pragma once
// The slot through which the core reaches the animation module. The module
// fills it when it starts; null means the program has no animation module.
#include <cstdint>

struct Type;
class AnimatedPropertyEvaluator;
class IAnimationBinding;

class IKinoraAnimation
{
public:
    virtual ~IKinoraAnimation() = default;
    // The binding stays owned by the caller.
    virtual void RegisterAnimationBinding(const Type* type, int32_t bindingID, IAnimationBinding* binding) = 0;
    // Frees the evaluator of a script playable's animated fields.
    virtual void ReleaseAnimatedPropertyEvaluator(AnimatedPropertyEvaluator* /*evaluator*/) {}
};

IKinoraAnimation* GetKinoraAnimation();
// Null clears the slot.
void SetKinoraAnimation(IKinoraAnimation* animation);
void ResetKinoraAnimationForTests();
