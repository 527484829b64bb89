/*
 * Holds an avatar's stored description together with the constant compiled from it, and tells the
 * dependents when that constant changes. Transfer covers the name, the humanoid flag and the human
 * description but leaves the constant as it was, so a newly loaded avatar is not valid until
 * SetAvatarConstant is called. The constant lies in memory owned by the avatar's own allocator and
 * is held by a plain pointer. Before deletion the dependents are notified first and unlinked
 * afterwards.
 */
#include "Modules/Animation/Avatar.h"
#include "Modules/Animation/kinora/AvatarConstant.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
Type gAvatarType;

// Not among the classes of the class list, whose ids it must not take.
constexpr int32_t kAvatarPersistentTypeID = 1990;
constexpr uint64_t kAvatarAllocatorBlockSize = 16 * 1024;

// The human description's lists are std::vector; the transfers take dynamic arrays.
template <class TransferFunction, class Element>
void TransferAvatarList(TransferFunction& transfer, std::vector<Element>& list, const char* name)
{
    // A temporary copy serves both directions: it is filled before the transfer when writing and
    // copied back after it when reading. Reading replaces the former content of the vector, so an
    // empty stored list empties it.
    dynamic_array<Element> stored(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
        stored.insert(stored.end(), list.data(), list.size());
    transfer.Transfer(stored, name);
    if constexpr (TransferFunction::IsReading())
        list.assign(stored.begin(), stored.end());
}
} // namespace

template <class TransferFunction>
void HumanBone::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_TransformName, "m_TransformName");
    transfer.Transfer(m_BodyPartName, "m_BodyPartName");
    transfer.Transfer(m_LimitMin, "m_LimitMin");
    transfer.Transfer(m_LimitMax, "m_LimitMax");
    transfer.Transfer(m_LimitCenter, "m_LimitCenter");
    transfer.Transfer(m_LimitAxisLength, "m_LimitAxisLength");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    // Pads the one-byte flag to four bytes. With two 4-byte string lengths, three 12-byte vectors
    // and one float, that gives the 52 bytes of kMinimumSerializedSize.
    transfer.Align();
}

template <class TransferFunction>
void SkeletonBone::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_TransformName, "m_TransformName");
    transfer.Transfer(m_ParentTransformName, "m_ParentTransformName");
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_Rotation, "m_Rotation");
    transfer.Transfer(m_Scale, "m_Scale");
}

Avatar::Avatar(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Allocator(std::make_unique<kinora::memory::ChainedAllocator>(kAvatarAllocatorBlockSize, kMemAnimation)),
      m_Dependents(this, kMemAnimation)
{
}

Avatar::~Avatar()
{
    // Unlinks without a notification; CleanupBeforeDelete is where dependents are told.
    m_Dependents.Clear();
}

QUARN_IMPLEMENT_CLASS(Avatar, NamedObject, kAvatarPersistentTypeID)

bool Avatar::IsHuman() const
{
    // Judges the compiled constant, not the stored m_IsHuman flag. An avatar marked as a humanoid
    // rig still answers false here while no constant is set.
    const kinora::AvatarConstant* constant = m_Data.m_Constant;
    return constant && constant->m_Human && constant->m_Human->m_Skeleton && constant->m_Human->m_Skeleton->m_Count > 0;
}

const AvatarData& Avatar::GetData()
{
    // The name belongs to NamedObject, so it is copied again on each call to pick up a rename. The
    // reference returned is to the member itself.
    m_Data.m_Name.assign(GetName());
    return m_Data;
}

void Avatar::SetAvatarConstant(kinora::AvatarConstant* constant)
{
    // Set before the notification, so that a dependent asking for the constant in its handler gets
    // the new one.
    m_Data.m_Constant = constant;
    NotifyModified();
}

void Avatar::NotifyModified()
{
    m_Dependents.NotifyAll(kOnDidModifyAvatar);
}

void Avatar::CleanupBeforeDelete()
{
    // Must precede Clear, which would leave nobody to tell. The constant and its memory still
    // exist at this point.
    NotifyModified();
    m_Dependents.Clear();
    NamedObject::CleanupBeforeDelete();
}

// The compiled constant is runtime data, built for a hierarchy; the
// description it is built from is stored.
template <class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // The fields below are plain values and names without object references, so a remapping pass
    // has nothing to do in them.
    if constexpr (TransferFunction::IsRemapping())
        return;
    transfer.Transfer(m_Data.m_IsHuman, "m_IsHuman");
    transfer.Align();
    HumanDescription& description = m_Data.m_HumanDescription;
    TransferAvatarList(transfer, description.m_HumanBones, "m_HumanBones");
    TransferAvatarList(transfer, description.m_SkeletonBones, "m_SkeletonBones");
    // Stored as a list; entries past the seven known are ignored, missing ones keep their defaults.
    dynamic_array<float> tuning(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
        tuning.insert(tuning.end(), description.m_HumanTuning, 7);
    transfer.Transfer(tuning, "m_HumanTuning");
    if constexpr (TransferFunction::IsReading())
        for (uint64_t i = 0; i < tuning.size() && i < 7; ++i)
            description.m_HumanTuning[i] = tuning[i];
    transfer.Transfer(description.m_ExtraScale, "m_ExtraScale");
    transfer.Transfer(description.m_RootMotionBone, "m_RootMotionBone");
    transfer.Transfer(description.m_TranslationFlag, "m_TranslationFlag");
    transfer.Transfer(description.m_SkeletonHasParents, "m_SkeletonHasParents");
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(Avatar)
