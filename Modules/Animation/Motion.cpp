/*
 * Holds what all motions share: the teardown of the two dependant lists, and a stored form that
 * adds nothing to NamedObject's.
 */
#include "Modules/Animation/Motion.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gMotionType;
} // namespace

Motion::Motion(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this, kMemAnimation)
{
}

Motion::~Motion()
{
    // Covers a motion destroyed without CleanupBeforeDelete.
    m_Users.Clear();
}

QUARN_IMPLEMENT_CLASS_WITHOUT_FACTORY(Motion, NamedObject, 207, .isAbstract = true)

void Motion::CleanupBeforeDelete()
{
    // The user links go first, so they no longer exist when a listener reacts.
    m_Users.Clear();
    m_Listeners.NotifyAndDetachAll();
}

void Motion::LinkUser(UserList& userList)
{
    UserList::LinkLists(userList, m_Users);
}

template <class TransferFunction>
void Motion::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
}

// The template's body is visible only here, so a transfer type missing from this list fails to
// link.
template void Motion::Transfer(BinaryWriteTransfer&);
template void Motion::Transfer(BinaryReadTransfer&);
template void Motion::Transfer(PPtrRemapTransfer&);
template void Motion::Transfer(TypeTreeBuildTransfer&);
template void Motion::Transfer(SafeBinaryRead&);
