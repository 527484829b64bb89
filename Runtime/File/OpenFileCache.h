#pragma once
// A few files kept open between reads, the least recently used replaced.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/File/File.h"

class OpenFileCache
{
public:
    static constexpr uint32_t kSlotCount = 10;

    explicit OpenFileCache(MemLabelId label);
    ~OpenFileCache();
    OpenFileCache(const OpenFileCache&) = delete;
    OpenFileCache& operator=(const OpenFileCache&) = delete;

    // The open file of path, opened for reading in the least recently used
    // slot when it is not cached. Null (after "Could not open file %s for
    // read") when it cannot be opened.
    File* OpenFile(const core::string& path);
    // Closes the first slot that holds path.
    void ForceCloseFile(const core::string& path);
    void CloseAll();
    bool IsCached(const core::string& path) const;
    MemLabelId GetMemLabel() const { return m_MemLabel; }

private:
    void CloseSlot(uint32_t slot);

    MemLabelId m_MemLabel;
    File m_Files[kSlotCount];
    core::string m_Paths[kSlotCount];
    uint32_t m_LastUsed[kSlotCount];
    uint32_t m_Counter;
};
