#pragma once
// Stands in for the animation module: records the bindings registered with
// it and binds curves through them the way the module would.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"

class AnimationModuleRecorder : public IKinoraAnimation
{
public:
    struct Registration
    {
        const Type* type;
        int32_t kind;
        IAnimationBinding* binding;
    };
    void RegisterAnimationBinding(const Type* type, int32_t kind, IAnimationBinding* binding) override
    {
        registrations.push_back(Registration{type, kind, binding});
    }
    // The binding registered for the type (null when none, failing the test when several).
    IAnimationBinding* Find(const Type* type, int32_t& kind) const
    {
        IAnimationBinding* found = nullptr;
        for (const Registration& r : registrations)
        {
            if (r.type != type)
                continue;
            EXPECT_EQ(found, nullptr) << "one binding per class";
            found = r.binding;
            kind = r.kind;
        }
        return found;
    }
    // The binding registered for the type under the kind; null when none.
    IAnimationBinding* FindKind(const Type* type, int32_t kind) const
    {
        for (const Registration& r : registrations)
            if (r.type == type && r.kind == kind)
                return r.binding;
        return nullptr;
    }
    // A bound float curve of the target's property; false when the binding refuses it.
    static bool Bind(IAnimationBinding& binding, Object* target, const char* path, bool objectReference, BoundCurve& out)
    {
        GenericBinding generic;
        if (!binding.GenerateBinding(path, objectReference, generic))
            return false;
        out.targetObject = target;
        out.bindIndex = generic.bindIndex;
        out.flags = generic.flags;
        return true;
    }
    std::vector<Registration> registrations;
};
