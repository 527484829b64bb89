/*
 * Runs an object's own VirtualTransfer with different transfer objects to get reference
 * collection, byte output, byte input and state copying out of one layout description.
 * CopySerializedState chains the others: it compares types and layouts, writes the source into a
 * temporary buffer and reads that buffer into the destination. Both halves must use the same
 * options, as the reader is given nothing but the bytes and the options.
 */
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Serialize/TypeTreeQueries.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/TransferUtility";

void LogTransferError(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, line));
}
}

int32_t IDCollectorFunctor::MapInstanceID(int32_t instanceID, uint32_t metaFlags)
{
    if ((metaFlags & kStrongReferenceFlag) == 0)
        return instanceID;
    Object* object = ResolvePPtrInstanceID(instanceID);
    if (!object)
        return instanceID;
    // The insert doubles as the visited mark and must precede the walk: if A and B strongly
    // reference each other, A is added, then B, and the return to A fails to insert and ends
    // there. An id already in the set on entry is not walked at all.
    if (!m_IDs->insert(instanceID).second)
        return instanceID;
    PPtrRemapTransfer transfer(kNoTransferOptions, false);
    transfer.SetGenerateIDFunctor(this);
    object->VirtualTransfer(transfer);
    return instanceID;
}

void CollectStrongReferences(Object& object, InstanceIDSet& ids)
{
    IDCollectorFunctor collector(ids);
    collector.MapInstanceID(object.GetInstanceID(), kStrongReferenceFlag);
}

bool WriteObjectToBytes(Object& object, dynamic_array<uint8_t>& data, uint32_t options)
{
    data.clear_dealloc();
    BinaryWriteTransfer transfer(options, data, BinaryWriteTransfer::kRunningPlatform);
    object.VirtualTransfer(transfer);
    // The position is taken before CompleteWriting, and || runs that call before data.size() is
    // read, so the comparison sees the completed buffer.
    const uint64_t written = transfer.GetPosition();
    if (!transfer.CompleteWriting() || written != data.size())
    {
        LogTransferError("Error while writing serialized data.", __LINE__);
        return false;
    }
    return true;
}

bool ReadObjectFromBytes(Object& object, const dynamic_array<uint8_t>& data, uint32_t options)
{
    MemoryCacheReader source(data);
    BinaryReadTransfer transfer(options, object.GetMemoryLabel());
    transfer.GetCachedReader().InitRead(&source, 0, data.size());
    object.VirtualTransfer(transfer);
    // The reader stops at the end of the range and raises its flag instead of
    // going past it, so the flag counts as a position beyond the bytes.
    const bool overran = transfer.HasFailed();
    // Only a position beyond the data fails; with 16 bytes, ending at 12 is accepted.
    const uint64_t end = transfer.End();
    if (overran || end > data.size())
    {
        LogTransferError("Error while reading serialized data.", __LINE__);
        return false;
    }
    return true;
}

namespace
{
// Classes whose layout depends on the instance (script components) must also
// agree in their built trees.
bool LayoutsMatch(Object& source, Object& destination)
{
    // The caller has already matched the class, which settles the layout unless it varies by
    // instance.
    if (!source.TypeTreeDependsOnInstance(&destination))
        return true;
    TypeTree sourceTree(kMemTempAlloc);
    TypeTree destinationTree(kMemTempAlloc);
    GenerateTypeTree(&source, kDuplicatingObject, sourceTree);
    GenerateTypeTree(&destination, kDuplicatingObject, destinationTree);
    return IsSameTypeTree(sourceTree.Root(), destinationTree.Root());
}
}

bool CopySerializedState(Object& source, Object& destination)
{
    if (source.GetType() != destination.GetType() || !LayoutsMatch(source, destination))
    {
        LogTransferError("Source and Destination Types do not match", __LINE__);
        return false;
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToBytes(source, bytes, kDuplicatingObject))
        return false;
    if (!ReadObjectFromBytes(destination, bytes, kDuplicatingObject))
        return false;
    // Reached only after a successful read; a failed one returns earlier, without these two calls,
    // and fields already read are not put back.
    destination.CheckConsistency();
    destination.AwakeFromLoad(kAwakeFromLoadDefault);
    return true;
}
