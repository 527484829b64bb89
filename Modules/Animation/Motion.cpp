#include "Modules/Animation/Motion.h"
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
    m_Users.Clear();
}

const Type* Motion::GetClassType()
{
    return &gMotionType;
}

const Type* Motion::GetType() const
{
    return &gMotionType;
}

void Motion::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gMotionType, NamedObject::GetClassType(), "Motion", "", 207, sizeof(Motion), true);
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

void Motion::CleanupBeforeDelete()
{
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

template void Motion::Transfer(BinaryWriteTransfer&);
template void Motion::Transfer(BinaryReadTransfer&);
template void Motion::Transfer(PPtrRemapTransfer&);
template void Motion::Transfer(TypeTreeBuildTransfer&);
template void Motion::Transfer(SafeBinaryRead&);
