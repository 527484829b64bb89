#pragma once
// One container of queued analytics events: the events of one session
// header and one group key, in arrival order, each with its flags word. A
// container is kept on disk in a folder of its own under the archive folder
// ("<id>.<session hash>"), so that its events survive a crash, a quit or a
// failed upload until the dispatcher has delivered them and deletes it.
//
// Files of a container folder, each a plain byte file:
//   "s" the session header, "g" the group key (absent when empty),
//   "p" the number of leading events already delivered, "c" the event count,
//   "e" the event lines, "d" (empty) the mark of a folder about to be deleted.
// Lines of "e", each ended by a line feed: "(s)|" and the header, "(g)|" and
// the key, then one line per event, "(<flags>)<text>" or the text alone
// when its flags are 0.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class EventContainer
{
public:
    explicit EventContainer(MemLabelId label = kMemCloudService);
    EventContainer(const EventContainer&) = delete;
    EventContainer& operator=(const EventContainer&) = delete;

    // The archive folder the container's folder lives in; kept by Reset.
    void SetRoot(const core::string& root) { m_Root = root; }
    const core::string& GetRoot() const { return m_Root; }

    // Empty again (no id, no folder, no events, every flag clear).
    void Reset();
    // Appends the event; the first one gives the container its id.
    void AddEvent(const char* text, uint64_t length, uint32_t flags);
    void AddEvent(const core::string& text, uint32_t flags) { AddEvent(text.c_str(), text.size(), flags); }
    void SetSessionHeader(const core::string& text);
    void SetGroupKey(const core::string& text);

    // Writes the container into its folder; the first save creates the
    // folder (under a fresh id when a folder of that name is already there,
    // so a leftover of an earlier run is never overwritten). True when "s"
    // or "e" was written; a failed save keeps the container dirty.
    bool Save();
    // Reads the container of that folder; "e" in blocks of at most
    // bufferSize bytes through buffer. True when "s" or "e" was read.
    bool Load(const core::string& folderName, char* buffer, uint64_t bufferSize);
    // Writes "p" with the read position.
    bool SavePosition();

    // The hexadecimal number after the first '.' of the folder name; 0 without one.
    uint32_t GetSessionHash() const;
    // The session header when set, else the one read from the "(s)|" line;
    // the group key likewise.
    const core::string& GetSessionHeaderInUse() const;
    const core::string& GetGroupKeyInUse() const;

    const core::string& GetFolderName() const { return m_FolderName; }
    const core::string& GetSessionHeader() const { return m_SessionHeader; }
    const core::string& GetGroupKey() const { return m_GroupKey; }
    const core::string& GetHeaderCopy() const { return m_HeaderCopy; }
    const core::string& GetGroupKeyCopy() const { return m_GroupKeyCopy; }
    const dynamic_array<core::string>& GetEvents() const { return m_Events; }
    const dynamic_array<uint32_t>& GetEventFlags() const { return m_EventFlags; }
    uint64_t GetEventCount() const { return m_Events.size(); }
    uint64_t GetId() const { return m_Id; }
    uint32_t GetSeconds() const { return m_Seconds; }
    uint16_t GetCounter() const { return m_Counter; }
    uint64_t GetReadPosition() const { return m_ReadPosition; }
    void SetReadPosition(uint64_t position) { m_ReadPosition = position; }
    bool IsDirty() const { return m_Dirty; }
    bool IsHeaderDirty() const { return m_HeaderDirty; }
    bool IsInUse() const { return m_InUse; }
    void SetInUse(bool inUse) { m_InUse = inUse; }
    bool IsHeld() const { return m_Held; }
    void SetHeld(bool held) { m_Held = held; }

    // The "e" text the container would write now.
    core::string BuildEventLines() const;

private:
    void AssignId();
    core::string FolderPath() const;
    bool CreateFolder();
    void ParseLine(const char* line, uint64_t length);
    bool LoadEventLines(const core::string& folder, char* buffer, uint64_t bufferSize);

    MemLabelId m_Label;
    core::string m_Root;
    core::string m_FolderName;
    core::string m_GroupKey;
    core::string m_SessionHeader;
    core::string m_HeaderCopy;
    core::string m_GroupKeyCopy;
    dynamic_array<core::string> m_Events;
    dynamic_array<uint32_t> m_EventFlags;
    bool m_InUse = false;
    bool m_Dirty = false;
    bool m_HeaderDirty = false;
    bool m_Held = false;
    uint64_t m_Id = 0;
    uint32_t m_Seconds = 0;
    uint16_t m_Counter = 0;
    uint64_t m_ReadPosition = 0;
};

// The container id of creation time S (whole seconds) and counter C:
// S × 100000 + C.
constexpr uint64_t kEventContainerIdSecondsFactor = 100000;
// XXH32 of the session header with this seed names a container's folder.
constexpr uint32_t kEventContainerSessionHashSeed = 0x8F37154Bu;
uint32_t ComputeEventContainerSessionHash(const core::string& sessionHeader);
// "%llu.%08x" of the id and the session hash.
core::string MakeEventContainerFolderName(uint64_t id, uint32_t sessionHash);

// The archive folder's operations, on folder names (last path components).
// Every entry directly inside the archive folder, not recursive.
dynamic_array<core::string> ListArchive(const core::string& root);
bool HasDeletionMark(const core::string& root, const core::string& folderName);
bool MarkForDeletion(const core::string& root, const core::string& folderName);
bool DeleteContainerFolder(const core::string& root, const core::string& folderName);
