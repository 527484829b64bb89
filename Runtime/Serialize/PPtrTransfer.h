#pragma once
// Transfers of object references. A reference is two fields, "m_FileID" (i32)
// and "m_PathID" (i64), 12 bytes with no alignment. With
// kUseFileLocalIdentifiers they locate the object within a serialized file
// and are converted through the persistent manager; without it the file id is
// the instance id itself and the path id 0. Direct pointers are written the
// same way and resolved at once when read.
#include <cstdio>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferOptionFlags.h"

// The two members are never animated.
inline constexpr uint32_t kReferenceMemberFlags = kHideInEditorMask | kNotAnimatableFlag;

template <class TransferFunction>
void TransferInstanceIDAsReference(TransferFunction& transfer, int32_t& instanceID)
{
    if constexpr (TransferFunction::IsRemapping())
    {
        transfer.RemapInstanceID(instanceID);
    }
    else if (transfer.UsesFileLocalIdentifiers() && (TransferFunction::IsWriting() || TransferFunction::IsReading()))
    {
        LocalIdentifierInFile identifier{};
        if constexpr (TransferFunction::IsWriting())
            identifier = InstanceIDToLocalIdentifier(instanceID);
        transfer.Transfer(identifier.fileID, "m_FileID", kReferenceMemberFlags);
        transfer.Transfer(identifier.pathID, "m_PathID", kReferenceMemberFlags);
        if constexpr (TransferFunction::IsReading())
            instanceID = transfer.HasFailed() ? 0 : LocalIdentifierToInstanceID(identifier);
    }
    else
    {
        // The file id is the reference itself (so the type tree records its
        // offset); the path id is written as 0 and dropped when read.
        int64_t pathID = 0;
        transfer.Transfer(instanceID, "m_FileID", kReferenceMemberFlags);
        transfer.Transfer(pathID, "m_PathID", kReferenceMemberFlags);
        if constexpr (TransferFunction::IsReading())
        {
            if (transfer.HasFailed())
                instanceID = 0;
        }
    }
}

template <class T>
template <class TransferFunction>
void PPtr<T>::Transfer(TransferFunction& transfer)
{
    TransferInstanceIDAsReference(transfer, m_InstanceID);
}

// "PPtr<" + class name + ">", built once per referenced class once the class
// is registered; before that (no type or no name yet) "PPtr<Object>", which is
// not kept.
template <class T>
const char* PPtrTypeString()
{
    struct Name
    {
        char text[128];
        explicit Name(const char* className) { snprintf(text, sizeof(text), "PPtr<%s>", className); }
    };
    const char* const className = T::GetClassType() ? T::GetClassType()->GetName() : nullptr;
    if (!className)
        return "PPtr<Object>";
    static const Name name(className);
    return name.text;
}

template <class T>
struct SerializeTraits<PPtr<T>>
{
    using value_type = PPtr<T>;
    static constexpr bool kIsBasic = false;
    static constexpr bool kIsContainer = false;
    static const char* GetTypeString() { return PPtrTypeString<T>(); }
    template <class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// A direct pointer is kept only when the referenced object's class derives
// from T; anything else reads as null.
template <class T, class TransferFunction>
void TransferDirectPointer(TransferFunction& transfer, T*& pointer)
{
    int32_t instanceID = 0;
    if constexpr (!TransferFunction::IsReading())
        instanceID = pointer ? pointer->GetInstanceID() : 0;
    TransferInstanceIDAsReference(transfer, instanceID);
    if constexpr (TransferFunction::IsReading())
    {
        // Read from a file, the target may be an unread object of the same
        // load: it is produced for the pending-reference pass, never loaded
        // from inside this read.
        Object* object = nullptr;
        if (instanceID != 0 && transfer.UsesFileLocalIdentifiers())
            object = FindOrProduceObjectByInstanceID(instanceID);
        else if (instanceID != 0)
            object = FindOrLoadObjectByInstanceID(instanceID, (transfer.GetOptions() & kThreadedSerialization) != 0);
        pointer = object && object->IsDerivedFrom(T::GetClassType()) ? static_cast<T*>(object) : nullptr;
    }
}

// A direct pointer as a named "PPtr<T>" field: type trees get the reference
// node, and the remap transfer sees the field's own meta flags (a strong
// reference is followed only through them).
template <class T>
struct DirectPointerField
{
    static const char* GetTypeString() { return PPtrTypeString<T>(); }
    T*& pointer;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferDirectPointer(transfer, pointer);
    }
};

template <class T, class TransferFunction>
void TransferDirectPointerField(TransferFunction& transfer, T*& pointer, const char* name, uint32_t metaFlags = 0)
{
    DirectPointerField<T> field{pointer};
    transfer.Transfer(field, name, metaFlags);
}
