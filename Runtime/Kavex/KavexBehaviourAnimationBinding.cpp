/*
 * Reads and writes a component's enabled state as a float on behalf of animation curves, through
 * one stateless binding object that serves every script component. Binding goes in two steps: a
 * curve's attribute name is turned into a hash, and that hash is later recognised and given a
 * value type; after that, values flow through the float getter and setter. The single instance is
 * held in a file-level pointer, which also tells whether registration has already happened, and
 * release must run before a new instance can be made.
 */
#include "Runtime/Kavex/KavexBehaviourAnimationBinding.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "Runtime/Kavex/KavexBehaviour.h"

namespace
{
const char* const kSourceFile = "Runtime/Kavex/KavexBehaviourAnimationBinding";
const char kEnabledAttribute[] = "m_Enabled";
// Curves hover around their keys: only values clearly away from zero switch on.
constexpr float kEnabledThreshold = 0.001f;
constexpr size_t kBindingAlignment = 16;

// Targets that are not components (a stale or foreign binding) are left alone.
Component* TargetComponent(const BoundCurveTarget& target)
{
    Object* object = target.m_TargetObject;
    return object && object->Is<Component>() ? static_cast<Component*>(object) : nullptr;
}

class KavexBehaviourPropertyBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurveTarget& target) const override
    {
        const Component* component = TargetComponent(target);
        return component && component->GetEnabled() ? 1.0f : 0.0f;
    }
    // Both comparisons are strict, so 0.001 itself still disables, as does 0.0005, while 0.5 and
    // -1 enable. A NaN fails both comparisons and disables.
    void SetFloatValue(const BoundCurveTarget& target, float value) const override
    {
        if (Component* component = TargetComponent(target))
            component->SetEnabled(value > kEnabledThreshold || value < -kEnabledThreshold);
    }
    void SetPPtrValue(const BoundCurveTarget&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurveTarget&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const override
    {
        if (isPPtrCurve || attribute != kEnabledAttribute)
            return false;
        out.attribute = ComputeAnimationPathHash(attribute);
        return true;
    }
    const Type* BindValue(Object&, const GenericBinding& binding, BoundCurveTarget&) const override
    {
        // The binding carries only the hash of the name, so the same hash function as in
        // GenerateBinding has to be used here, or no generated binding would be recognised.
        if (binding.isPPtrCurve || binding.attribute != ComputeAnimationPathHash(kEnabledAttribute))
            return nullptr;
        return GetMessageParameterType(kMessageParameterBool);
    }
    core::string GetPropertyPathName(const GenericBinding&) const override { return core::string(); }
    core::string GetCurveAttributeName(const GenericBinding&) const override { return core::string(); }
};

KavexBehaviourPropertyBinding* gBinding = nullptr;
} // namespace

void RegisterKavexBehaviourAnimationBinding()
{
    if (gBinding)
        return;
    if (!GetKinoraAnimation())
    {
        // The function hands itself over as the callback and runs again from the top; the gBinding
        // test above makes a repeated call harmless.
        RegisterWhenAnimationModuleStarts(&RegisterKavexBehaviourAnimationBinding);
        return;
    }
    void* memory = AllocateMemory(sizeof(KavexBehaviourPropertyBinding), kBindingAlignment, kMemAnimation, 0, kSourceFile, __LINE__);
    if (!memory)
        return;
    gBinding = new (memory) KavexBehaviourPropertyBinding();
    RegisterAnimationBinding(KavexBehaviour::GetClassType(), kKavexBehaviourAnimationBindingID, gBinding);
}

void ReleaseKavexBehaviourAnimationBinding()
{
    // Cancelled even when no binding exists, since a registration may still be waiting and would
    // otherwise create one after the release.
    CancelAnimationModuleWait(&RegisterKavexBehaviourAnimationBinding);
    if (!gBinding)
        return;
    // The animation module was given this pointer, so it has to drop it before the object is
    // destroyed. Placement new in the registration is why the destructor and the freeing are
    // separate steps here, with the same memory label.
    UnregisterAnimationBinding(gBinding);
    gBinding->~KavexBehaviourPropertyBinding();
    FreeMemory(gBinding, kMemAnimation);
    gBinding = nullptr;
}

IAnimationBinding* GetKavexBehaviourAnimationBinding()
{
    return gBinding;
}
