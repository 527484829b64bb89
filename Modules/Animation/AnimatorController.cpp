/*
 * Reads, checks and releases the data an Animator plays, with one allocator behind all of it. A
 * read through Transfer places the constant's records in m_Allocator, AwakeFromLoad then validates
 * them and builds the clip binding in that same allocator, and ReleaseConstant drops both together
 * by resetting it. The order matters: the binding is built only from a constant that has passed
 * the check, and later awakes leave it alone. Callbacks registered when the class is initialized
 * bring in clip changes, and a deleted clip is taken out of the binding before the controller's
 * users are told.
 */
#include "Modules/Animation/AnimatorController.h"
#include <utility>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Modules/Animation/kinora/TransferKinds.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kControllerSourceFile[] = "Modules/Animation/AnimatorController.cpp";
Type gAnimatorControllerType;

void HandleDidModifyMotion(Object* receiver, int32_t, MessageData&)
{
    static_cast<AnimatorController*>(receiver)->OnDidModifyMotion();
}

void HandleDidDeleteMotion(Object* receiver, int32_t, MessageData& data)
{
    // The cast relies on the registration below, which names AnimationClip as the type of the data
    // this message carries.
    static_cast<AnimatorController*>(receiver)->OnDidDeleteMotion(static_cast<const AnimationClip*>(data.GetPointer()));
}

void InitializeAnimatorControllerClass()
{
    // Runs once per class set-up rather than per controller, so the conversions and both callbacks
    // exist before any message is handled.
    kinora::RegisterAnimatorNameConversions();
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&gAnimatorControllerType, kOnDidModifyMotion, &HandleDidModifyMotion, nullptr);
    handler.RegisterMessageCallback(&gAnimatorControllerType, kOnDidDeleteMotion, &HandleDidDeleteMotion, AnimationClip::GetClassType());
}

// One entry of the string table as stored.
struct StoredControllerString
{
    uint32_t first = 0;
    core::string second{kMemAnimation};

    static const char* GetTypeString() { return "pair"; }
    // A lower bound on the bytes one entry takes in data, so a stored count can be judged before
    // memory is reserved: ten entries need at least 80 bytes.
    static constexpr uint64_t kMinimumSerializedSize = 8;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
} // namespace

// Lets containers that honour the trait move entries as raw bytes. It has to stay true of every
// member, so one that stores its own address could not be added here.
template <>
struct IsTriviallyRelocatable<StoredControllerString> : std::true_type
{
};

template <class TransferFunction>
void StateMachineBehaviourKey::Transfer(TransferFunction& transfer)
{
    // The stored names differ from the member names. They belong to the data's layout, so renaming
    // a member must leave these strings alone.
    transfer.Transfer(m_ID, "m_StateID");
    transfer.Transfer(m_Layer, "m_LayerIndex");
}

template <class TransferFunction>
void StateMachineBehaviourRange::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Start, "m_StartIndex");
    transfer.Transfer(m_Count, "m_Count");
}

template <class TransferFunction>
void StateMachineBehaviourRangeEntry::Transfer(TransferFunction& transfer)
{
    // "first" and "second" are the names of a pair, because the array of these entries is stored
    // under the type string "map".
    transfer.Transfer(m_Key, "first");
    transfer.Transfer(m_Range, "second");
}

template <class TransferFunction>
void StateMachineBehaviourVectorDescription::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeString(m_StateMachineBehaviourRanges, "m_StateMachineBehaviourRanges", "map");
    transfer.Transfer(m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
    transfer.Align();
}

AnimatorController::AnimatorController(MemLabelId label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_AnimationClips(kMemAnimation), m_Allocator(kAllocatorBlockSize, label), m_TOS(kMemAnimation),
      m_StateMachineBehaviours(kMemAnimation)
{
}

AnimatorController::~AnimatorController()
{
    // The constant and the binding are plain pointers into the allocator and have no destructor
    // run of their own; resetting the allocator is what frees them.
    ReleaseConstant();
}

QUARN_IMPLEMENT_CLASS(AnimatorController, RuntimeAnimatorController, 91,
                      .initializeClass = &InitializeAnimatorControllerClass)

void AnimatorController::ReleaseConstant()
{
    // The binding and every record of the constant live in the allocator.
    m_AnimationSetBindings = nullptr;
    // Both pointers are cleared before the reset so that neither is left pointing into blocks that
    // have been given back.
    m_Controller = nullptr;
    m_Allocator.Reset();
}

void AnimatorController::CleanupBeforeDelete()
{
    // Listeners are told first, while the constant, the clips and the behaviours can still be
    // looked at.
    m_Listeners.NotifyAll(0);
    ReleaseConstant();
    m_TOS.clear();
    m_AnimationClips.clear_dealloc();
    m_StateMachineBehaviours.clear_dealloc();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.clear_dealloc();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.clear_dealloc();
    m_MultiThreadedStateMachine = true;
    RuntimeAnimatorController::CleanupBeforeDelete();
}

void AnimatorController::AwakeFromLoad(int32_t)
{
    // An existing binding means an earlier awake has done the work. A missing constant, such as
    // one dropped after a failed read, leaves nothing to check or bind.
    if (m_AnimationSetBindings || !m_Controller)
        return;
    // Evaluation trusts every index of the constant: data whose indices lead
    // outside its own arrays is refused here, once, rather than read out of
    // bounds on every frame.
    const char* reason = "";
    // The clip count goes in because blend tree leaves name clips by their position in
    // m_AnimationClips, a list kept outside the constant.
    if (!kinora::ValidateControllerConstant(*m_Controller, uint32_t(m_AnimationClips.size()), reason))
    {
        const core::string message = Format("The animator controller '%s' cannot be used: %s.", GetName(), reason);
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kControllerSourceFile, __LINE__));
        ReleaseConstant();
        return;
    }
    // The binding is allocated from m_Allocator, next to the constant, which is why
    // ReleaseConstant needs no separate call to destroy it.
    RebuildClipLinks();
    m_AnimationSetBindings = CreateAnimationSetBindingsFromClipIDs(CollectClipIDs(), m_Allocator);
}

const dynamic_array<PPtr<AnimationClip>>& AnimatorController::GetAnimationClips() const
{
    GetControllerConstant(true);
    return m_AnimationClips;
}

core::string AnimatorController::StringFromID(uint32_t id) const
{
    auto found = m_TOS.find(id);
    return found != m_TOS.end() ? found->second : core::string();
}

// Gives exactly one id per list position, so an index in the constant still finds its clip: a list
// of clip A, a missing clip and clip B gives A's id, 0 and B's id. The array uses temporary memory
// and is meant for immediate use.
dynamic_array<int32_t> AnimatorController::CollectClipIDs() const
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.reserve(m_AnimationClips.size());
    // A reference to an object of another class counts as no clip (0): the
    // links and the binding take only clips, in their places.
    for (const PPtr<AnimationClip>& clip : m_AnimationClips)
        ids.push_back(clip.Resolve() ? clip.GetInstanceID() : 0);
    return ids;
}

// Stores the pointer without checking it or freeing an earlier constant. The records must live in
// m_Allocator, since resetting that is the only way they are released, and AwakeFromLoad still has
// to run before there is a binding.
void AnimatorController::SetControllerConstant(kinora::ControllerConstant* constant, uint32_t size)
{
    m_Controller = constant;
    m_ControllerSize = size;
}

void AnimatorController::AddString(uint32_t id, const core::string& text)
{
    m_TOS.insert(id, text);
}

void AnimatorController::OnDidModifyMotion()
{
    // The binding is left as it is; reacting to the changed motion is up to the users that receive
    // this.
    NotifyUsers(kOnDidModifyAnimatorController);
}

void AnimatorController::OnDidDeleteMotion(const AnimationClip* clip)
{
    kinora::AnimationSet* set = m_AnimationSetBindings ? m_AnimationSetBindings->animationSet : nullptr;
    if (set && set->m_ClipConstant)
    {
        // The loop runs on after a match because one clip can fill several slots. Slots are
        // emptied in place, not removed, so the other indices stay valid: A, B, A becomes empty,
        // B, empty when A is deleted.
        for (uint32_t i = 0; i < set->m_ClipCount; ++i)
        {
            if (set->m_ClipConstant[i].m_Clip == clip)
                set->m_ClipConstant[i] = kinora::AnimationSetClip();
        }
    }
    // Sent even when there was no binding to edit, since users may hold the clip on their own
    // account.
    NotifyUsers(kOnDidModifyAnimatorController);
}

// Moves the hash map through a flat array of pairs, which has the layout of a stored map. The
// array is filled from the table before a write and poured back into it after a read.
template <class TransferFunction>
void AnimatorController::TransferStrings(TransferFunction& transfer)
{
    dynamic_array<StoredControllerString> stored(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        stored.resize(m_TOS.size());
        uint64_t at = 0;
        for (const auto& entry : m_TOS)
        {
            stored[at].first = entry.first;
            stored[at].second = entry.second;
            ++at;
        }
    }
    transfer.TransferWithTypeString(stored, "m_TOS", "map");
    if constexpr (TransferFunction::IsReading())
    {
        // A read replaces the table instead of adding to it. If the data repeats an id, the first
        // entry wins: 7 "Run" followed by 7 "Walk" leaves "Run".
        m_TOS.clear();
        for (const StoredControllerString& entry : stored)
            m_TOS.insert(entry.first, entry.second);
    }
}

// The order of the calls is the layout of the data, so a field added, moved or removed here
// changes what existing data means.
template <class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    RuntimeAnimatorController::Transfer(transfer);
    transfer.SetVersion(kinora::ControllerVersions::kController);
    // A remap pass only visits object references, so it leaves before the constant and the
    // strings, and the allocator is not touched.
    if constexpr (kinora::kRemap<TransferFunction>)
    {
        // Only the clips and the behaviours hold references.
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
        return;
    }
    transfer.Align();
    // When reading, the records are placed in m_Allocator and m_Controller is set to their root;
    // nothing has been validated until AwakeFromLoad runs.
    kinora::TransferControllerConstant(transfer, m_Controller, m_ControllerSize, m_Allocator);
    TransferStrings(transfer);
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.Transfer(m_StateMachineBehaviourVectorDescription, "m_StateMachineBehaviourVectorDescription");
    transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine");
    // The flag before this is a single bool, so padding is needed to bring the data back to its
    // alignment.
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // A count that no data could hold or data that ends early leaves no
        // half-read constant behind.
        if (transfer.HasFailed())
            ReleaseConstant();
    }
}

// Has to stay in this file, because the bodies of the Transfer templates are visible only here.
IMPLEMENT_OBJECT_TRANSFER(AnimatorController)
