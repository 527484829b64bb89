#pragma once
// The animation module's interface as the object model sees it: absent until
// the animation module registers. Its second operation registers an animation
// binding for a class under a binding id.

class IAnimationBinding;
struct Type;

class IKinoraAnimation
{
public:
    virtual ~IKinoraAnimation() = default;
    virtual void RegisterAnimationBinding(const Type* type, int bindingID, IAnimationBinding* binding) = 0;
};

// Null while no animation module is registered.
IKinoraAnimation* GetKinoraAnimation();
