/*
 * Registers and serializes an object that holds a list of object references, a list of dependency
 * strings and a layout flag.
 */
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gPreloadDataType;
}

PreloadData::PreloadData(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Assets(label), m_Dependencies(label), m_ExplicitDataLayout(false)
{
}

QUARN_IMPLEMENT_CLASS(PreloadData, NamedObject, kPersistentTypeID, .isSealed = true)

template <class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    // The calls run in stream order, base class first; a read that goes by position rather than by
    // name depends on that order.
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_ExplicitDataLayout, "m_ExplicitDataLayout");
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(PreloadData)
