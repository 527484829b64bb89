#pragma once
// The slot through which the core reaches the animation module. The module
// fills it when it starts; null means the program has no animation module,
// and every caller then skips its animation work.
//
// Classes offer their animation bindings through RegisterAnimationBinding
// rather than to the module directly: the slot keeps them, so a module that
// starts later (or again) gets them through ConnectAnimationBindings. A class
// that finds no module yet asks to have its registration run once one
// starts (RegisterWhenAnimationModuleStarts); classes and the module may
// thus start in either order.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"

struct Type;
struct JobFence;
class AnimatedPropertyEvaluator;
class Animator;
class IAnimationBinding;
class Object;

// Plays the float curves of one clip onto the fields of a managed object's data.
class IAnimatedPropertyEvaluator
{
public:
    virtual ~IAnimatedPropertyEvaluator() = default;
    // data: the object's field data, after its header; null writes nothing.
    virtual void Evaluate(void* data, float time) = 0;
};

class IKinoraAnimation
{
public:
    // One skeleton index per bone name hash into outIndices (-1 for a bone
    // the skeleton lacks); false when a bone is missing or the animator has
    // no skeleton to match.
    virtual bool MatchSkeletonBones(Animator&, const uint32_t*, uint64_t, int16_t*) { return false; }
    // The binding stays owned by the caller.
    virtual void RegisterCustomBinding(const Type* componentType, int32_t customBindingKind, IAnimationBinding* binding) = 0;
    // Forgets the binding before its class frees it.
    virtual void UnregisterCustomBinding(IAnimationBinding* /*binding*/) {}
    // The fence of the animator's pending animation jobs.
    virtual JobFence* GetAnimatorJobFence(Animator&) { return nullptr; }
    // For an animation clip and a managed object, whose class gives the
    // field layout; null for anything else.
    virtual IAnimatedPropertyEvaluator* CreatePropertyEvaluator(Object*, ScriptingObjectPtr) { return nullptr; }
    // Frees the evaluator and nulls the caller's pointer; null does nothing.
    virtual void DestroyPropertyEvaluator(IAnimatedPropertyEvaluator*&) {}
    virtual ~IKinoraAnimation() = default;
    // The playable base's release of the evaluator of a script playable's
    // animated fields (the module's own evaluator class): as DestroyPropertyEvaluator.
    virtual void ReleaseAnimatedPropertyEvaluator(AnimatedPropertyEvaluator* /*evaluator*/) {}
};

IKinoraAnimation* GetKinoraAnimation();
// Null clears the slot.
void SetKinoraAnimation(IKinoraAnimation* animation);
void ResetKinoraAnimationForTests();
// A module that has just been set: it hears of every binding registered so
// far, then the registrations waiting for a module run (and stop waiting).
void ConnectAnimationBindings(IKinoraAnimation& animation);

// A class's binding under its kind: handed to the module now when one is
// set, and to each module set later, until it is unregistered (before the
// class frees it).
void RegisterAnimationBinding(const Type* type, int32_t kind, IAnimationBinding* binding);
void UnregisterAnimationBinding(IAnimationBinding* binding);
uint64_t GetRegisteredAnimationBindingCount();

// A class's registration that found no module: it runs when a module is set.
// Asking twice keeps one; the class cancels it at its clean-up.
void RegisterWhenAnimationModuleStarts(void (*registration)());
void CancelAnimationModuleWait(void (*registration)());
