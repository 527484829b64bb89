/*
 * Gives controllers their teardown, their clip links and their default answers. RebuildClipLinks
 * asks the concrete class for clip ids and joins the controller to the user list of each clip that
 * resolves, so a message sent to a clip's users reaches the controller too. NotifyUsers passes a
 * message on to the controller's own users. The getters answer null or a shared empty object until
 * a concrete controller overrides them.
 */
#include "Modules/Animation/RuntimeAnimatorController.h"
#include "Modules/Animation/Motion.h"
#include "Modules/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gRuntimeAnimatorControllerType;
} // namespace

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Users(this, kMemDynamicArray), m_ClipLinks(this, kMemDynamicArray)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController()
{
    m_ClipLinks.Clear();
    m_Users.Clear();
}

QUARN_IMPLEMENT_CLASS_WITHOUT_FACTORY(RuntimeAnimatorController, NamedObject, 93, .isAbstract = true)

void RuntimeAnimatorController::CleanupBeforeDelete()
{
    // Comes before m_Users.Clear, since only users still linked can be told. The listeners go
    // last, when both link lists are already empty.
    m_Users.NotifyAll(kOnDidModifyAnimatorController);
    m_ClipLinks.Clear();
    m_Users.Clear();
    m_Listeners.NotifyAndDetachAll();
}

void RuntimeAnimatorController::VirtualTransfer(TypeTreeBuildTransfer& transfer)
{
    // Transfer is a template and so cannot be virtual; a concrete controller overrides this method
    // to have its own fields included.
    transfer.TransferRoot(*this, "Base");
}

void RuntimeAnimatorController::VirtualTransfer(SafeBinaryRead& transfer)
{
    transfer.TransferRoot(*this, "Base");
}

void RuntimeAnimatorController::RebuildClipLinks()
{
    dynamic_array<int32_t> ids = CollectClipIDs();
    m_ClipLinks.Clear();
    // An upper bound: ids that do not resolve add no link. For ids 12, 12 and 40, with 40
    // unresolved, room for three is reserved and clip 12 is linked twice.
    m_ClipLinks.Reserve(ids.size());
    for (int32_t id : ids)
    {
        // The ids are clip ids: no type test is made.
        if (Object* object = ResolvePPtrInstanceID(id))
            UserList::LinkLists(static_cast<Motion*>(object)->GetUsers(), m_ClipLinks);
    }
}

const kinora::ControllerConstant* RuntimeAnimatorController::GetControllerConstant(bool) const
{
    return nullptr;
}

AnimationSetBindings* RuntimeAnimatorController::GetAnimationSetBinding() const
{
    return nullptr;
}

const dynamic_array<PPtr<AnimationClip>>& RuntimeAnimatorController::GetAnimationClips() const
{
    // Static because the caller gets a reference that must outlive the call; all controllers
    // without clips share this one array.
    static const dynamic_array<PPtr<AnimationClip>> kNone(kMemAnimation);
    return kNone;
}

core::string RuntimeAnimatorController::StringFromID(uint32_t) const
{
    return core::string();
}

const dynamic_array<PPtr<KavexBehaviour>>& RuntimeAnimatorController::GetStateMachineBehaviours() const
{
    static const dynamic_array<PPtr<KavexBehaviour>> kNone(kMemAnimation);
    return kNone;
}

const StateMachineBehaviourVectorDescription& RuntimeAnimatorController::GetStateMachineBehaviourVectorDescription() const
{
    static const StateMachineBehaviourVectorDescription kNone;
    return kNone;
}

void RuntimeAnimatorController::NotifyUsers(const MessageIdentifier& message)
{
    m_Users.NotifyAll(message);
}

template <class TransferFunction>
void RuntimeAnimatorController::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
}

template void RuntimeAnimatorController::Transfer(BinaryWriteTransfer&);
template void RuntimeAnimatorController::Transfer(BinaryReadTransfer&);
template void RuntimeAnimatorController::Transfer(PPtrRemapTransfer&);
template void RuntimeAnimatorController::Transfer(TypeTreeBuildTransfer&);
template void RuntimeAnimatorController::Transfer(SafeBinaryRead&);
