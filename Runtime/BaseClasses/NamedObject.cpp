/*
 * Stores an object's name and passes it through the transfer types, after the fields of the base
 * class. The virtual overloads lead into the one Transfer template, directly or through
 * TransferRoot.
 */
#include "Runtime/BaseClasses/NamedObject.h"
#include <cstring>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gNamedObjectType;
}

NamedObject::NamedObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode), m_Name(label)
{
}

QUARN_IMPLEMENT_CLASS_WITHOUT_FACTORY(NamedObject, EditorExtension, 130, .isAbstract = true)

void NamedObject::SetName(const char* name)
{
    // A null name is stored as empty text.
    const char* text = name ? name : "";
    const size_t length = strlen(text);
    // The lengths are compared first, so memcmp reads no further than either text.
    if (length == m_Name.size() && memcmp(text, m_Name.c_str(), length) == 0)
        return;
    m_Name.assign(text, length);
}

template <class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    // Reader and writer share this order; moving the call would change the layout of the data.
    EditorExtension::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", kHideInEditorMask | kDontAnimate);
}

// The template body is visible only here, so code elsewhere links against these instantiations.
template void NamedObject::Transfer(BinaryWriteTransfer&);
template void NamedObject::Transfer(BinaryReadTransfer&);
template void NamedObject::Transfer(PPtrRemapTransfer&);
template void NamedObject::Transfer(TypeTreeBuildTransfer&);
template void NamedObject::Transfer(SafeBinaryRead&);

void NamedObject::VirtualTransfer(PPtrRemapTransfer& transfer)
{
    Transfer(transfer);
}

void NamedObject::VirtualTransfer(TypeTreeBuildTransfer& transfer)
{
    transfer.TransferRoot(*this, GetType()->GetName());
}

void NamedObject::VirtualTransfer(SafeBinaryRead& transfer)
{
    transfer.TransferRoot(*this, GetType()->GetName());
}

void NamedObject::VirtualTransfer(BinaryWriteTransfer& transfer)
{
    Transfer(transfer);
}

void NamedObject::VirtualTransfer(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
}
