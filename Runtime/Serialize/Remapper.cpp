/*
 * Translates between file references and instance IDs in both directions, creating an ID the first
 * time a reference is asked for. Two maps hold ordinary pairs, while at most one reserved block
 * serves a single file by arithmetic and is stored in neither map. Both draw on one counter that
 * only grows, in even steps from 0, so no ID is issued twice, even after removal or clearing.
 */
#include "Runtime/Serialize/Remapper.h"
#include <limits>
#include "Runtime/Utilities/FatalError.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/Remapper";
constexpr int32_t kLargestID = std::numeric_limits<int32_t>::max();
}

Remapper::Remapper()
    : m_FileRefToInstanceID(FileRefMap::allocator_type(kMemSerialization)),
      m_InstanceIDToFileRef(InstanceIDMap::allocator_type(kMemSerialization)), m_HighestID(0), m_BlockFirst(0),
      m_BlockLast(0), m_BlockFileIndex(-1)
{
}

bool Remapper::IsInReservedBlock(int32_t instanceID) const
{
    return m_BlockFileIndex != -1 && instanceID >= m_BlockFirst && instanceID <= m_BlockLast;
}

int32_t Remapper::FileRefToInstanceID(const FileObjectRef& ref)
{
    // File index -1 names no file and gives 0, an ID the counter never hands out.
    if (ref.fileIndex == -1)
        return 0;
    // Only identifiers inside the block map by arithmetic; any other goes
    // through the maps so that it can never land on another object's id.
    if (ref.fileIndex == m_BlockFileIndex && ref.localIdentifier >= 0 &&
        ref.localIdentifier <= (static_cast<int64_t>(m_BlockLast) - m_BlockFirst) / 2)
        return m_BlockFirst + static_cast<int32_t>(ref.localIdentifier) * 2;

    const auto found = m_FileRefToInstanceID.find(ref);
    if (found != m_FileRefToInstanceID.end())
        return found->second;

    if (!AdvanceHighestID(2))
        return 0;
    m_FileRefToInstanceID.emplace(ref, m_HighestID);
    m_InstanceIDToFileRef.emplace(m_HighestID, ref);
    return m_HighestID;
}

bool Remapper::InstanceIDToFileRef(int32_t instanceID, FileObjectRef& out) const
{
    if (IsInReservedBlock(instanceID))
    {
        // Inverts the block arithmetic: with a block starting at 12, ID 18 gives identifier (18 -
        // 12) / 2 = 3.
        out = {m_BlockFileIndex, (instanceID - m_BlockFirst) / 2};
        return true;
    }
    const auto found = m_InstanceIDToFileRef.find(instanceID);
    if (found == m_InstanceIDToFileRef.end())
    {
        out = {-1, 0};
        return false;
    }
    out = found->second;
    return true;
}

void Remapper::RemoveInstanceID(int32_t instanceID)
{
    const auto found = m_InstanceIDToFileRef.find(instanceID);
    if (found == m_InstanceIDToFileRef.end())
        return;
    // This side goes first: its key is read through found, which the next erase invalidates.
    m_FileRefToInstanceID.erase(found->second);
    m_InstanceIDToFileRef.erase(found);
}

// Here count is the highest local identifier, not the number of IDs: with the counter at 10 and
// count 3, first is 12 and last is 18, covering identifiers 0 to 3.
bool Remapper::ReserveIDBlock(int32_t count, int32_t fileIndex, int32_t& first, int32_t& last)
{
    // The whole range must fit below the largest id before anything moves.
    const int64_t end = static_cast<int64_t>(m_HighestID) + 2 + 2 * static_cast<int64_t>(count);
    if (count < 0 || end > kLargestID)
        return false;
    AdvanceHighestID(2);
    first = m_HighestID;
    AdvanceHighestID(2 * count);
    last = m_HighestID;
    m_BlockFirst = first;
    m_BlockLast = last;
    m_BlockFileIndex = fileIndex;
    return true;
}

void Remapper::ClearIDBlock()
{
    m_BlockFirst = 0;
    m_BlockLast = 0;
    m_BlockFileIndex = -1;
}

bool Remapper::AdvanceHighestID(int32_t n)
{
    // Compares by subtraction because m_HighestID + n could itself overflow.
    if (kLargestID - m_HighestID < n)
    {
        SubmitLogEntry(MakeLogEntry("The highest instance ID in the Remapper has overflown. The application will now exit.",
                                    kLogModeError, kSourceFile, __LINE__));
        ProduceFatalError(kFatalErrorExitImmediately);
        return false;
    }
    m_HighestID += n;
    return true;
}
