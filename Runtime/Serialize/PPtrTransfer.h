#pragma once
// Transfers of object references. A reference is two fields, "m_FileID" (i32)
// and "m_PathID" (i64). In a serialized file they locate the object within the
// file; in memory the file id is the instance id itself and the path id 0.
// Direct pointers are written the same way and resolved at once when read.
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Serialize/TransferOptionFlags.h"

template <class TransferFunction>
void TransferInstanceIDAsReference(TransferFunction& transfer, int32_t& instanceID)
{
    LocalIdentifierInFile identifier;
    if constexpr (TransferFunction::IsWriting())
    {
        if (transfer.NeedsInstanceIDRemapping())
            identifier = InstanceIDToLocalIdentifier(instanceID);
        else
            identifier.fileID = instanceID;
    }
    transfer.Transfer(identifier.fileID, "m_FileID", kHideInEditorMask);
    transfer.Transfer(identifier.pathID, "m_PathID", kHideInEditorMask);
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.HasFailed())
            instanceID = 0;
        else if (transfer.NeedsInstanceIDRemapping())
            instanceID = LocalIdentifierToInstanceID(identifier);
        else
            instanceID = identifier.fileID;
    }
}

template <class T>
template <class TransferFunction>
void PPtr<T>::Transfer(TransferFunction& transfer)
{
    TransferInstanceIDAsReference(transfer, m_InstanceID);
}

// A direct pointer is kept only when the referenced object's class derives
// from T; anything else reads as null.
template <class T, class TransferFunction>
void TransferDirectPointer(TransferFunction& transfer, T*& pointer)
{
    int32_t instanceID = 0;
    if constexpr (TransferFunction::IsWriting())
        instanceID = pointer ? pointer->GetInstanceID() : 0;
    TransferInstanceIDAsReference(transfer, instanceID);
    if constexpr (TransferFunction::IsReading())
    {
        const bool threadSafe = (transfer.GetFlags() & kThreadedSerialization) != 0;
        Object* object = instanceID == 0 ? nullptr : FindOrLoadObjectByInstanceID(instanceID, threadSafe);
        pointer = object && object->IsDerivedFrom(T::GetClassType()) ? static_cast<T*>(object) : nullptr;
    }
}
