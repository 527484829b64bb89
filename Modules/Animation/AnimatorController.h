#pragma once
// The asset an Animator plays: a compiled controller constant in the
// controller's own chained allocator, the text behind the constant's hashes,
// the clips its blend tree leaves name by position, and the state machine
// behaviours with the table that assigns them to states. On awake it checks
// the constant, links itself to its clips and builds their set binding; it
// relays its clips' change notices to its own users.
#include <cstdint>
#include "Modules/Animation/RuntimeAnimatorController.h"
#include "Modules/Animation/StateMachineBehaviourPlayer.h"
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
class KavexBehaviour;

class AnimatorController : public RuntimeAnimatorController
{
public:
    static constexpr uint64_t kAllocatorBlockSize = 4096;

    AnimatorController(MemLabelId label, ObjectCreationMode mode);
    ~AnimatorController() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Tells the listeners the controller is cleared, releases the constant,
    // the binding and every list, then runs the base's clean-up.
    void CleanupBeforeDelete() override;
    // Checks a constant read from data (a constant that fails is dropped
    // with one error naming the controller), then links the clips and builds
    // their binding; once only.
    void AwakeFromLoad(int32_t mode) override;
    void CheckConsistency() override {}

    void VirtualTransfer(BinaryWriteTransfer& transfer) override;
    void VirtualTransfer(BinaryReadTransfer& transfer) override;
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;
    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override;
    void VirtualTransfer(SafeBinaryRead& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const kinora::ControllerConstant* GetControllerConstant(bool) const override { return m_Controller; }
    AnimationSetBindings* GetAnimationSetBinding() const override { return m_AnimationSetBindings; }
    const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() const override;
    // "" for an id without text; the table is not changed.
    core::string StringFromID(uint32_t id) const override;
    const dynamic_array<PPtr<KavexBehaviour>>& GetStateMachineBehaviours() const override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    bool HasMultiThreadedStateMachine() const override { return m_MultiThreadedStateMachine; }
    dynamic_array<int32_t> CollectClipIDs() const override;

    // What builds a controller in memory (the content builder, tests).
    dynamic_array<PPtr<AnimationClip>>& GetAnimationClipsForEditing() { return m_AnimationClips; }
    dynamic_array<PPtr<KavexBehaviour>>& GetStateMachineBehavioursForEditing() { return m_StateMachineBehaviours; }
    StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescriptionForEditing() { return m_StateMachineBehaviourVectorDescription; }
    kinora::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    // The root placed in GetAllocator and the size a read reserves for it.
    void SetControllerConstant(kinora::ControllerConstant* constant, uint32_t size);
    // Drops the constant and releases the allocator's blocks.
    void ClearControllerConstant() { ReleaseConstant(); }
    uint32_t GetControllerSize() const { return m_ControllerSize; }
    // The text of an id; an id already there keeps its first text.
    void AddString(uint32_t id, const core::string& text);
    uint64_t GetStringCount() const { return m_TOS.size(); }
    void SetMultiThreadedStateMachine(bool on) { m_MultiThreadedStateMachine = on; }

    // The motion messages of the clips: every binding slot of a deleted clip
    // is emptied, and the users hear that the controller changed.
    void OnDidModifyMotion();
    void OnDidDeleteMotion(const AnimationClip* clip);

private:
    template <class TransferFunction>
    void TransferStrings(TransferFunction& transfer);
    // Drops the constant and the binding and releases the allocator's blocks.
    void ReleaseConstant();

    dynamic_array<PPtr<AnimationClip>> m_AnimationClips;
    kinora::memory::ChainedAllocator m_Allocator;
    kinora::ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    AnimationSetBindings* m_AnimationSetBindings = nullptr;
    core::hash_map<uint32_t, core::string> m_TOS;
    bool m_MultiThreadedStateMachine = true;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    dynamic_array<PPtr<KavexBehaviour>> m_StateMachineBehaviours;
};
