/*
 * Keeps up to ten files open by path, so that repeated reads of one path reuse the same File.
 * OpenFile stamps a hit or a successful open with a rising counter, and a miss replaces the slot
 * with the smallest stamp. An empty path with stamp 0 marks a free slot, which is the state
 * CloseSlot restores.
 */
#include "Runtime/File/OpenFileCache.h"
#include <cstdio>
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/File/OpenFileCache";
}

OpenFileCache::OpenFileCache(MemLabelId label) : m_MemLabel(label), m_LastUsed(), m_Counter(0)
{
    for (core::string& path : m_Paths)
        path = core::string(label);
}

OpenFileCache::~OpenFileCache() { CloseAll(); }

void OpenFileCache::CloseSlot(uint32_t slot)
{
    if (m_Files[slot].IsOpen())
        m_Files[slot].Close();
    m_Paths[slot].clear();
    m_LastUsed[slot] = 0;
}

File* OpenFileCache::OpenFile(const core::string& path)
{
    // Raised before a stamp is written, so the first stamp is 1 and 0 can mark a free slot.
    ++m_Counter;
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (!m_Paths[slot].empty() && m_Paths[slot] == path)
        {
            m_LastUsed[slot] = m_Counter;
            return &m_Files[slot];
        }
    }
    uint32_t chosen = 0;
    for (uint32_t slot = 1; slot < kSlotCount; ++slot)
    {
        // Strictly less keeps the lowest index on ties: stamps 4, 0, 0 choose slot 1, so free
        // slots fill before a file is evicted.
        if (m_LastUsed[slot] < m_LastUsed[chosen])
            chosen = slot;
    }
    // The old file goes before the open is tried, so a failed open leaves this slot free.
    CloseSlot(chosen);
    // One attempt: a missing file fails the read at once instead of after retries.
    if (!path.empty() && m_Files[chosen].Open(path.c_str(), kFileRead, kFileBehaviourSingleAttempt))
    {
        m_LastUsed[chosen] = m_Counter;
        m_Paths[chosen] = path;
        return &m_Files[chosen];
    }
    char message[64 + kMaxFilePathSize];
    snprintf(message, sizeof(message), "Could not open file %s for read", path.c_str());
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
    return nullptr;
}

void OpenFileCache::ForceCloseFile(const core::string& path)
{
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (!m_Paths[slot].empty() && m_Paths[slot] == path)
        {
            CloseSlot(slot);
            return;
        }
    }
}

void OpenFileCache::CloseAll()
{
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        CloseSlot(slot);
}

bool OpenFileCache::IsCached(const core::string& path) const
{
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (!m_Paths[slot].empty() && m_Paths[slot] == path)
            return true;
    }
    return false;
}
