#pragma once
// The two-way map between the identities of objects in serialized files and
// the instance ids they live under. Instance ids handed out here are positive
// and even (run-time objects take negative ids). A file whose objects are
// numbered densely can instead reserve a block of ids that maps by arithmetic.
//
// No lock of its own: the persistent manager calls it under its mutex.
#include <cstdint>
#include <functional>
#include <map>
#include "Runtime/Serialize/LabelledAllocator.h"

// An object's identity across all serialized files: the file's index and the
// object's local identifier in it.
struct FileObjectRef
{
    int32_t fileIndex = -1;
    int64_t localIdentifier = 0;

    bool operator==(const FileObjectRef&) const = default;
    bool operator<(const FileObjectRef& other) const
    {
        if (fileIndex != other.fileIndex)
            return fileIndex < other.fileIndex;
        return localIdentifier < other.localIdentifier;
    }
};

class Remapper
{
public:
    Remapper();

    // 0 for file index -1; the reserved block's arithmetic for its file (when
    // the identifier lies inside the block); otherwise the mapped id, made on
    // first request.
    int32_t FileRefToInstanceID(const FileObjectRef& ref);
    // False with {-1, 0} for an id that maps nowhere.
    bool InstanceIDToFileRef(int32_t instanceID, FileObjectRef& out) const;
    void RemoveInstanceID(int32_t instanceID);

    // Reserves count + 1 even ids [first, last] for the local identifiers
    // 0..count of one file. A block that would pass the largest id is refused:
    // false, nothing reserved.
    bool ReserveIDBlock(int32_t count, int32_t fileIndex, int32_t& first, int32_t& last);
    void ClearIDBlock();

    // Raises the highest id by n. Running out of ids logs and ends the
    // process; false (nothing changed) when a test's exit hook returns.
    bool AdvanceHighestID(int32_t n);

    int32_t GetHighestID() const { return m_HighestID; }
    uint64_t GetMappedCount() const { return m_InstanceIDToFileRef.size(); }

private:
    using FileRefMap = std::map<FileObjectRef, int32_t, std::less<FileObjectRef>,
                                LabelledAllocator<std::pair<const FileObjectRef, int32_t>>>;
    using InstanceIDMap = std::map<int32_t, FileObjectRef, std::less<int32_t>,
                                   LabelledAllocator<std::pair<const int32_t, FileObjectRef>>>;

    bool IsInReservedBlock(int32_t instanceID) const;

    FileRefMap m_FileRefToInstanceID;
    InstanceIDMap m_InstanceIDToFileRef;
    int32_t m_HighestID;
    int32_t m_BlockFirst;
    int32_t m_BlockLast;
    int32_t m_BlockFileIndex;
};
