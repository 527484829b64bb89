/*
 * Answers controller queries from another controller, the base, and lays its own clip pairs over
 * that controller's clip list. The forwarded queries and the list builders reach the base through
 * ResolveBase, which gives null for a chain that loops. Clip lists and binding are filled on
 * demand inside const getters, so a read may write members. A change runs in a fixed order: store
 * the new base or pairs, drop the derived data with ClearCaches, then tell the users, who may
 * query again at once.
 */
#include "Modules/Animation/AnimatorOverrideController.h"
#include <algorithm>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gAnimatorOverrideControllerType;

// Longer chains of overrides than this are taken for a loop.
constexpr int kMaxBaseChain = 64;

void HandleBaseOrClipChanged(Object* receiver, int32_t, MessageData&)
{
    // The cast relies on the callbacks being registered for this class's type alone.
    static_cast<AnimatorOverrideController*>(receiver)->OnBaseOrClipChanged();
}

void InitializeAnimatorOverrideControllerClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&gAnimatorOverrideControllerType, kOnDidModifyAnimatorController, &HandleBaseOrClipChanged, nullptr);
    handler.RegisterMessageCallback(&gAnimatorOverrideControllerType, kOnDidModifyMotion, &HandleBaseOrClipChanged, nullptr);
    handler.RegisterMessageCallback(&gAnimatorOverrideControllerType, kOnDidDeleteMotion, &HandleBaseOrClipChanged, nullptr);
}

void CleanupAnimatorOverrideControllerClass()
{
}
} // namespace

template <class TransferFunction>
void AnimationClipOverride::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_OriginalClip, "m_OriginalClip");
    transfer.Transfer(m_OverrideClip, "m_OverrideClip");
}

AnimatorOverrideController::AnimatorOverrideController(MemLabelId label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_Clips(label), m_BaseLink(this), m_OriginalClipIds(label), m_EffectiveClips(label),
      m_Allocator(label)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    m_BaseLink.Clear();
    // The binding is a raw pointer to memory from m_Allocator, so it must be released here in the
    // body, while that member still exists.
    DestroyBindings();
}

QUARN_IMPLEMENT_CLASS(AnimatorOverrideController, RuntimeAnimatorController, 221,
                      .initializeClass = &InitializeAnimatorOverrideControllerClass,
                      .cleanupClass = &CleanupAnimatorOverrideControllerClass)

void AnimatorOverrideController::CleanupBeforeDelete()
{
    m_BaseLink.Clear();
    RuntimeAnimatorController::CleanupBeforeDelete();
}

void AnimatorOverrideController::AwakeFromLoad(int32_t)
{
    AttachToBase();
    NotifyUsers(kOnDidModifyAnimatorController);
    if (!m_AnimationSetBindings)
        BuildClipBindings();
}

RuntimeAnimatorController* AnimatorOverrideController::ResolveBase() const
{
    RuntimeAnimatorController* base = m_Controller.Resolve();
    const RuntimeAnimatorController* walk = base;
    // With A over B over A, the walk from A sees B, then A itself, and answers null. A loop
    // further up that never meets this controller is ended by the depth limit: 64 controllers
    // pass, a 65th gives null.
    for (int depth = 0; walk; ++depth)
    {
        if (walk == this || depth == kMaxBaseChain)
            return nullptr;
        walk = walk->GetOverriddenController();
    }
    return base;
}

void AnimatorOverrideController::AttachToBase()
{
    // A base that leads back here would echo every change notice forever.
    if (RuntimeAnimatorController* base = ResolveBase())
        base->GetUsers().AddNode(m_BaseLink);
    else
        m_BaseLink.Clear();
}

const kinora::ControllerConstant* AnimatorOverrideController::GetControllerConstant(bool forceBuild) const
{
    const RuntimeAnimatorController* base = ResolveBase();
    return base ? base->GetControllerConstant(forceBuild) : nullptr;
}

const RuntimeAnimatorController* AnimatorOverrideController::ForwardingBase() const
{
    const RuntimeAnimatorController* base = ResolveBase();
    // The constant is asked for without forcing a build, unlike in BuildClipBindings, so a plain
    // query does not set off that work.
    return base && base->GetControllerConstant(false) ? base : nullptr;
}

core::string AnimatorOverrideController::StringFromID(uint32_t id) const
{
    const RuntimeAnimatorController* base = ForwardingBase();
    return base ? base->StringFromID(id) : core::string();
}

const dynamic_array<PPtr<KavexBehaviour>>& AnimatorOverrideController::GetStateMachineBehaviours() const
{
    const RuntimeAnimatorController* base = ForwardingBase();
    // The result is a reference, so the fallback must be an object that outlives the call: the
    // parent class's own list rather than a local empty one.
    return base ? base->GetStateMachineBehaviours() : RuntimeAnimatorController::GetStateMachineBehaviours();
}

const StateMachineBehaviourVectorDescription& AnimatorOverrideController::GetStateMachineBehaviourVectorDescription() const
{
    const RuntimeAnimatorController* base = ForwardingBase();
    return base ? base->GetStateMachineBehaviourVectorDescription() : RuntimeAnimatorController::GetStateMachineBehaviourVectorDescription();
}

bool AnimatorOverrideController::HasMultiThreadedStateMachine() const
{
    const RuntimeAnimatorController* base = ForwardingBase();
    return base && base->HasMultiThreadedStateMachine();
}

// The result can still be null after the build, when the base is missing or has no constant.
// Nothing records that failure, so the next call tries again.
AnimationSetBindings* AnimatorOverrideController::GetAnimationSetBinding() const
{
    // Building is a cache fill: the asset's stored state is not what changes.
    if (!m_AnimationSetBindings)
        const_cast<AnimatorOverrideController*>(this)->BuildClipBindings();
    return m_AnimationSetBindings;
}

// The first match wins: with pairs 10 to 20 and 10 to 30, clip 10 finds the first. The pointer
// leads into m_Clips and holds only until that list changes.
const AnimationClipOverride* AnimatorOverrideController::FindPair(int32_t originalID) const
{
    for (const AnimationClipOverride& pair : m_Clips)
    {
        if (pair.m_OriginalClip.GetInstanceID() == originalID)
            return &pair;
    }
    return nullptr;
}

// Appends, so the list must be empty on entry. Order and duplicates are kept: base clips 10, 11,
// 10 with a live override of 10 by 20 give 20, 11, 20.
void AnimatorOverrideController::BuildEffectiveClips() const
{
    const RuntimeAnimatorController* base = ResolveBase();
    if (!base)
        return;
    const dynamic_array<PPtr<AnimationClip>>& baseClips = base->GetAnimationClips();
    m_EffectiveClips.reserve(baseClips.size());
    for (const PPtr<AnimationClip>& clip : baseClips)
    {
        const AnimationClipOverride* pair = FindPair(clip.GetInstanceID());
        m_EffectiveClips.push_back(pair ? PPtr<AnimationClip>::FromInstanceID(pair->GetEffectiveClipID()) : clip);
    }
}

const dynamic_array<PPtr<AnimationClip>>& AnimatorOverrideController::GetAnimationClips() const
{
    // Emptiness stands for "not built", so without a base, or with one that has no clips, each
    // call looks again.
    if (m_EffectiveClips.empty())
        BuildEffectiveClips();
    return m_EffectiveClips;
}

void AnimatorOverrideController::BuildOriginalClipIDs() const
{
    const RuntimeAnimatorController* base = ResolveBase();
    if (!base)
        return;
    // When the base is itself an override controller, these are its clips after its own
    // replacements. If it plays 20 for 10, a pair here must name 20 as the original; one for 10
    // finds nothing.
    const dynamic_array<PPtr<AnimationClip>>& baseClips = base->GetAnimationClips();
    m_OriginalClipIds.reserve(baseClips.size());
    for (const PPtr<AnimationClip>& clip : baseClips)
        m_OriginalClipIds.push_back(clip.GetInstanceID());
    // std::unique removes only neighbouring duplicates, hence the sort first: 12, 10, 12 becomes
    // 10, 12.
    std::sort(m_OriginalClipIds.begin(), m_OriginalClipIds.end());
    m_OriginalClipIds.erase(std::unique(m_OriginalClipIds.begin(), m_OriginalClipIds.end()), m_OriginalClipIds.end());
}

// Position i of the result belongs to position i of the sorted original ids. Originals 10 and 12
// with the single pair 12 to 30 give 0, 30.
dynamic_array<int32_t> AnimatorOverrideController::CollectClipIDs() const
{
    if (m_OriginalClipIds.empty())
        BuildOriginalClipIDs();
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.reserve(m_OriginalClipIds.size());
    for (int32_t original : m_OriginalClipIds)
    {
        const AnimationClipOverride* pair = FindPair(original);
        ids.push_back(pair ? pair->GetOverrideClipID() : 0);
    }
    return ids;
}

void AnimatorOverrideController::DestroyBindings()
{
    DestroyAnimationSetBindings(m_AnimationSetBindings, m_Allocator);
    // A pointer left set would make GetAnimationSetBinding hand out released memory and the next
    // clean-up release it twice.
    m_AnimationSetBindings = nullptr;
}

void AnimatorOverrideController::ClearCaches()
{
    // Listeners hear of it before anything is released, so they can let go of the data while it
    // still exists.
    m_Listeners.NotifyAll(0);
    m_OriginalClipIds.clear_dealloc();
    m_EffectiveClips.clear_dealloc();
    DestroyBindings();
}

void AnimatorOverrideController::BuildClipBindings()
{
    // Clearing comes first because GetAnimationClips below returns a filled list as it is, and
    // would otherwise feed the old clips into the new binding.
    ClearCaches();
    RuntimeAnimatorController* base = ResolveBase();
    if (!base || !base->GetControllerConstant(true))
    {
        // This empties the serialized pairs, not just a cache: setting a usable base later does
        // not bring them back.
        m_Clips.clear_dealloc();
        return;
    }
    RebuildClipLinks();
    const dynamic_array<PPtr<AnimationClip>>& clips = GetAnimationClips();
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.reserve(clips.size());
    for (const PPtr<AnimationClip>& clip : clips)
        ids.push_back(clip.GetInstanceID());
    m_AnimationSetBindings = CreateAnimationSetBindingsFromClipIDs(ids, m_Allocator);
}

void AnimatorOverrideController::SetController(RuntimeAnimatorController* controller)
{
    m_Controller = PPtr<RuntimeAnimatorController>(controller);
    // Must follow the store, as ResolveBase reads m_Controller. A null or looping base is still
    // stored, but leaves the link cleared.
    AttachToBase();
    OnBaseOrClipChanged();
}

void AnimatorOverrideController::SetClips(const dynamic_array<AnimationClipOverride>& clips)
{
    // Pairs are not checked against the base: one whose original the base does not use is kept and
    // never matched. The binding is rebuilt when next asked for.
    m_Clips = clips;
    ClearCaches();
    NotifyUsers(kOnDidModifyOverrideClip);
}

void AnimatorOverrideController::OnBaseOrClipChanged()
{
    // Users may query from within the notice, so the old lists must be gone by then. An override
    // controller stacked on this one receives the same message, lands here too and passes it on.
    ClearCaches();
    NotifyUsers(kOnDidModifyAnimatorController);
}

template <class TransferFunction>
void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    // One body serves reading, writing, remapping and type trees, so the order and names here
    // shape the stored data for all of them. Only the base and the pairs are stored, not the
    // caches.
    RuntimeAnimatorController::Transfer(transfer);
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_Clips, "m_Clips");
}

IMPLEMENT_OBJECT_TRANSFER(AnimatorOverrideController)
