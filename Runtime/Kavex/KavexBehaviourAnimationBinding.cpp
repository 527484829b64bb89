#include "Runtime/Kavex/KavexBehaviourAnimationBinding.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Component.h"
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
Component* TargetComponent(const BoundCurve& bind)
{
    Object* target = bind.targetObject;
    return target && target->Is<Component>() ? static_cast<Component*>(target) : nullptr;
}

class KavexBehaviourPropertyBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bind) const override
    {
        const Component* component = TargetComponent(bind);
        return component && component->GetEnabled() ? 1.0f : 0.0f;
    }
    void SetFloatValue(const BoundCurve& bind, float value) const override
    {
        if (Component* component = TargetComponent(bind))
            component->SetEnabled(value > kEnabledThreshold || value < -kEnabledThreshold);
    }
    void SetObjectReferenceValue(const BoundCurve&, int32_t) const override {}
    int32_t GetObjectReferenceValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const char* path, bool isObjectReference, GenericBinding& outBinding) const override
    {
        if (isObjectReference || !path || std::strcmp(path, kEnabledAttribute) != 0)
            return false;
        outBinding.pathHash = ComputeAnimationPathHash(path);
        outBinding.bindIndex = 0;
        outBinding.flags = 0;
        return true;
    }
    int32_t GetBindingValueType(const GenericBinding&) const override { return kAnimationBindBool; }
    core::string CurveAttributeToPropertyPath(const GenericBinding&) const override { return core::string(); }
    core::string PropertyPathToCurveAttribute(const char*) const override { return core::string(); }
};

KavexBehaviourPropertyBinding* gBinding = nullptr;
} // namespace

void RegisterKavexBehaviourAnimationBinding()
{
    IKinoraAnimation* animation = GetKinoraAnimation();
    if (!animation || gBinding)
        return;
    void* memory = AllocateMemory(sizeof(KavexBehaviourPropertyBinding), kBindingAlignment, kMemAnimation, 0, kSourceFile, __LINE__);
    if (!memory)
        return;
    gBinding = new (memory) KavexBehaviourPropertyBinding();
    animation->RegisterAnimationBinding(KavexBehaviour::GetClassType(), kKavexBehaviourAnimationBindingID, gBinding);
}

void ReleaseKavexBehaviourAnimationBinding()
{
    if (!gBinding)
        return;
    gBinding->~KavexBehaviourPropertyBinding();
    FreeMemory(gBinding, kMemAnimation);
    gBinding = nullptr;
}

IAnimationBinding* GetKavexBehaviourAnimationBinding()
{
    return gBinding;
}
