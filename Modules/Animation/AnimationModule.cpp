// The Animation module's entry. Its start-up fills the script caches'
// state-machine message slots (before any cache is populated), makes the
// binding cache, installs the skinning hook and the skinned-mesh seam, and
// publishes the module's interface object, which then hears of every
// animation binding the engine's classes registered before it; its shutdown
// takes all of it back.
#include <new>
#include "Modules/Animation/AnimationModuleRecords.h"
#include "Modules/Animation/AnimationScriptMessages.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/HumanTrait.h"
#include "Modules/Animation/KinoraAnimation.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/RendererSkin.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"
#include "Runtime/Transform/Transform.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/AnimationModule";

ModuleFlag gAnimationModuleFlag;
// The constraint classes the constraint manager handles, each on its Transform.
const ComponentRequirementPair kAnimationRequirements[] = {
    {"PositionConstraint", "Transform"}, {"RotationConstraint", "Transform"}, {"ScaleConstraint", "Transform"},
    {"ParentConstraint", "Transform"},   {"AimConstraint", "Transform"},      {"LookAtConstraint", "Transform"},
};
ModuleDescriptor gAnimationDescriptor;
KinoraAnimation* gKinoraAnimationObject = nullptr;

// Skinned meshes reach the animator's skeleton through the interface
// object's bone matching, their root bone and their bone list alike.
class SkinnedMeshAnimation final : public ISkinnedMeshAnimation
{
public:
    Component* FindAnimator(GameObject& object) override
    {
        for (Transform* walk = object.GetTransformPtr(); walk; walk = walk->GetParent())
        {
            GameObject* owner = walk->GetGameObjectPtr();
            if (Component* animator = owner ? owner->QueryComponentByType(Animator::GetClassType()) : nullptr)
                return animator;
        }
        return nullptr;
    }
    bool GetSkeletonIndex(Component& animator, uint32_t boneNameHash, int32_t& index) override
    {
        int32_t found = -1;
        const bool matched = BindBoneHashes(animator, &boneNameHash, 1, &found);
        index = found;
        return matched;
    }
    bool BindBoneHashes(Component& animator, const uint32_t* hashes, int32_t count, int32_t* indices) override
    {
        IKinoraAnimation* animation = GetKinoraAnimation();
        if (!animation || !animator.Is<Animator>() || count < 0)
            return false;
        dynamic_array<int16_t> matched(kMemTempAlloc);
        matched.resize_uninitialized(uint64_t(count));
        const bool ok = animation->MatchSkeletonBones(static_cast<Animator&>(animator), hashes, uint64_t(count), matched.data());
        for (int32_t i = 0; i < count; ++i)
            indices[i] = matched[uint64_t(i)];
        return ok;
    }
};

SkinnedMeshAnimation gSkinnedMeshAnimation;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_Animation()
{
    gAnimationDescriptor = {kAnimationRequirements, sizeof(kAnimationRequirements) / sizeof(kAnimationRequirements[0])};
    return &gAnimationDescriptor;
}

void AnimationModuleStartup()
{
    if (!gAnimationModuleFlag.BeginStartup())
        return;
    // Before any script cache is populated.
    RegisterAnimationScriptMessages();
    HumanTrait::InitializeHumanTraitNames();
    kinora::RegisterAnimatorNameConversions();
    CreateGenericAnimationBindingCache();
    SetSkinPoseHook(&Animator::SkinningHook);
    void* memory = AllocateMemory(sizeof(KinoraAnimation), 16, kMemAnimation, 0, kSourceFile, __LINE__);
    if (!memory)
        return;
    gKinoraAnimationObject = new (memory) KinoraAnimation();
    SetKinoraAnimation(gKinoraAnimationObject);
    SetSkinnedMeshAnimation(&gSkinnedMeshAnimation);
    ConnectAnimationBindings(*gKinoraAnimationObject);
}

void AnimationModuleShutdown()
{
    if (!gAnimationModuleFlag.BeginShutdown())
        return;
    if (GetSkinnedMeshAnimation() == &gSkinnedMeshAnimation)
        SetSkinnedMeshAnimation(nullptr);
    SetSkinPoseHook(nullptr);
    if (gKinoraAnimationObject)
    {
        if (GetKinoraAnimation() == gKinoraAnimationObject)
            SetKinoraAnimation(nullptr);
        gKinoraAnimationObject->~KinoraAnimation();
        FreeMemory(gKinoraAnimationObject, kMemAnimation);
        gKinoraAnimationObject = nullptr;
    }
    DestroyGenericAnimationBindingCache();
    HumanTrait::CleanupHumanTraitNames();
    UnregisterAnimationScriptMessages();
}

int32_t AnimationClipOverride::GetOverrideClipID() const
{
    return m_OverrideClip.GetInstanceID();
}

int32_t AnimationClipOverride::GetEffectiveClipID() const
{
    return m_OverrideClip.Resolve() ? m_OverrideClip.GetInstanceID() : m_OriginalClip.GetInstanceID();
}

AnimatorControllerParameter::AnimatorControllerParameter()
    : m_Name(kMemString), m_Type(1), m_DefaultFloat(0.0f), m_DefaultInt(0), m_DefaultBool(false), m_NameHash(0)
{
}
