#pragma once
// A controller that plays the state machines of another controller (its
// base) with some of the base's clips replaced by others. Everything but the
// clips is the base's; the clip list is the base's with each overridden clip
// replaced. The derived clip lists and their binding are caches, built on
// first use and dropped whenever the base or a clip changes.
#include <cstdint>
#include "Modules/Animation/AnimationModuleRecords.h"
#include "Modules/Animation/RuntimeAnimatorController.h"
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimatorOverrideController : public RuntimeAnimatorController
{
public:
    AnimatorOverrideController(MemLabelId label, ObjectCreationMode mode);
    ~AnimatorOverrideController() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Leaves the base's users, then the controller base's clean-up.
    void CleanupBeforeDelete() override;
    // Joins the base's users, tells its own users and builds the binding.
    void AwakeFromLoad(int32_t mode) override;
    void CheckConsistency() override {}

    void VirtualTransfer(BinaryWriteTransfer& transfer) override;
    void VirtualTransfer(BinaryReadTransfer& transfer) override;
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;
    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override;
    void VirtualTransfer(SafeBinaryRead& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The base as stored, whether or not it leads back here.
    RuntimeAnimatorController* GetOverriddenController() const override { return m_Controller.Resolve(); }

    // Forwarded to the base: null, "", false without one.
    const kinora::ControllerConstant* GetControllerConstant(bool forceBuild) const override;
    core::string StringFromID(uint32_t id) const override;
    const dynamic_array<PPtr<KavexBehaviour>>& GetStateMachineBehaviours() const override;
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override;
    bool HasMultiThreadedStateMachine() const override;

    // Built by BuildClipBindings first when there is none.
    AnimationSetBindings* GetAnimationSetBinding() const override;
    // The base's clips in its order, each overridden one replaced by its
    // override while that still exists.
    const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() const override;
    const dynamic_array<AnimationClipOverride>* GetAnimationClipOverrides() const override { return &m_Clips; }
    // For each distinct base clip in ascending id order: the override id of
    // its first pair (live or not), 0 without a pair.
    dynamic_array<int32_t> CollectClipIDs() const override;

    // Rebuilds the caches, relinks the clips and builds the binding of the
    // effective clips. A base that is missing or has no constant drops every
    // pair and leaves no binding.
    void BuildClipBindings();
    // Tells the listeners the data is released, then drops both clip lists
    // and the binding.
    void ClearCaches();

    // A new base: the caches go and the users hear the controller changed.
    void SetController(RuntimeAnimatorController* controller);
    // New pairs: the caches go and the users hear the overrides changed.
    void SetClips(const dynamic_array<AnimationClipOverride>& clips);
    RuntimeAnimatorController* GetController() const { return m_Controller.Resolve(); }

    // A change of the base or of a clip: the caches go and the users hear it.
    void OnBaseOrClipChanged();

private:
    // The base, or null when it is missing or its chain of bases comes back
    // here (forwarding would never end).
    RuntimeAnimatorController* ResolveBase() const;
    // The base when it has a controller constant: without one the
    // forwarding queries answer null, false or the empty string.
    const RuntimeAnimatorController* ForwardingBase() const;
    void AttachToBase();
    void BuildOriginalClipIDs() const;
    void BuildEffectiveClips() const;
    const AnimationClipOverride* FindPair(int32_t originalID) const;
    void DestroyBindings();

    PPtr<RuntimeAnimatorController> m_Controller;
    dynamic_array<AnimationClipOverride> m_Clips;
    UserListNode m_BaseLink;
    mutable dynamic_array<int32_t> m_OriginalClipIds;
    mutable dynamic_array<PPtr<AnimationClip>> m_EffectiveClips;
    kinora::memory::HeapAllocator m_Allocator;
    AnimationSetBindings* m_AnimationSetBindings = nullptr;
};
