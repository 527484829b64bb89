#pragma once
// Stands in for the animation module: records the bindings registered with
// it and binds curves through them the way the module would.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"

class AnimationModuleRecorder : public IKinoraAnimation
{
public:
    struct Registration
    {
        const Type* type;
        int32_t kind;
        IAnimationBinding* binding;
    };
    void RegisterCustomBinding(const Type* type, int32_t kind, IAnimationBinding* binding) override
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
    // A bound curve of the target's property, as the module binds it: the
    // binding makes the record, then binds the value (its type to *valueType).
    // False when the binding refuses either step.
    static bool Bind(const IAnimationBinding& binding, Object* target, const char* path, bool objectReference, BoundCurveTarget& out,
                     GenericBinding* generic = nullptr, const Type** valueType = nullptr)
    {
        GenericBinding made;
        made.isPPtrCurve = objectReference ? 1 : 0;
        if (!binding.GenerateBinding(path, objectReference, made))
            return false;
        if (generic)
            *generic = made;
        out = BoundCurveTarget();
        out.m_TargetObject = target;
        out.m_CustomBinding = const_cast<IAnimationBinding*>(&binding);
        const Type* type = target ? binding.BindValue(*target, made, out) : nullptr;
        if (valueType)
            *valueType = type;
        return type != nullptr;
    }
    // The value type the binding reports for the property; null when it does not bind it.
    static const Type* ValueType(const IAnimationBinding& binding, Object* target, const char* path, bool objectReference = false)
    {
        BoundCurveTarget out;
        const Type* type = nullptr;
        Bind(binding, target, path, objectReference, out, nullptr, &type);
        return type;
    }
    std::vector<Registration> registrations;
};
