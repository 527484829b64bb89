#include "Modules/QuarnAnalytics/Dispatcher/EventContainer.h"
#include <atomic>
#include <cstdio>
#include <cstring>
#include <xxhash.h>
#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsClock.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringConversion.h"
#include "Runtime/Utilities/dynamic_block_array.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
// Attribute bit 1 and bit 3 (kept out of device backups).
constexpr uint32_t kContainerFileAttributes = 10;
// A leftover folder of every candidate id is not worth more tries.
constexpr int kMaxFolderNameTries = 64;

std::atomic<uint16_t> gContainerCounter{0};

const char kHeaderPrefix[] = "(s)|";
const char kGroupKeyPrefix[] = "(g)|";
constexpr uint64_t kPrefixLength = 4;

// A folder name that stays one level below the archive folder.
bool IsContainerFolderName(const core::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return memchr(name.c_str(), '/', name.size()) == nullptr && memchr(name.c_str(), '\\', name.size()) == nullptr &&
           memchr(name.c_str(), '\0', name.size()) == nullptr;
}

core::string ContainerFilePath(const core::string& folder, const char* name)
{
    return AppendPathName(folder, name);
}

// The content always goes out whole, so the file is truncated: an older,
// longer file of the same name leaves no tail behind.
bool WriteContainerFile(const core::string& folder, const char* name, const char* data, uint64_t size)
{
    const core::string path = ContainerFilePath(folder, name);
    // Opening for writing creates a missing file (and fails on a folder).
    FileAccessor file;
    if (!file.Open(path.c_str(), kFileWrite))
        return false;
    SetFileAttributes(path.c_str(), kContainerFileAttributes, kContainerFileAttributes);
    uint64_t written = 0;
    const bool ok = size == 0 || (file.Write(size, data, &written) && written == size);
    file.Close();
    return ok;
}

bool WriteContainerFile(const core::string& folder, const char* name, const core::string& content)
{
    return WriteContainerFile(folder, name, content.c_str(), content.size());
}

bool WriteContainerNumber(const core::string& folder, const char* name, uint64_t value)
{
    char text[32];
    const int length = snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
    return WriteContainerFile(folder, name, text, static_cast<uint64_t>(length));
}

// The whole file; false (text empty) when it is missing or empty.
bool ReadContainerFile(const core::string& folder, const char* name, core::string& text)
{
    text.clear();
    FileAccessor file;
    if (!file.Open(ContainerFilePath(folder, name).c_str(), kFileRead))
        return false;
    const uint64_t size = file.Size();
    if (size == 0)
        return false;
    text.resize(size);
    uint64_t read = 0;
    if (!file.Read(size, text.data(), &read) || read != size)
    {
        text.clear();
        return false;
    }
    return true;
}

bool BeginsWith(const char* text, uint64_t length, const char* prefix, uint64_t prefixLength)
{
    return length >= prefixLength && memcmp(text, prefix, prefixLength) == 0;
}

// "(<digits>)": the flags and the offset of the text after the first ')'.
bool ParseFlagsPrefix(const char* line, uint64_t length, uint32_t& flags, uint64_t& textStart)
{
    if (length < 3 || line[0] != '(' || line[1] < '0' || line[1] > '9')
        return false;
    const void* close = memchr(line, ')', length);
    if (!close)
        return false;
    uint32_t value = 0;
    for (uint64_t i = 1; i < length && line[i] >= '0' && line[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(line[i] - '0');
    flags = value;
    textStart = static_cast<uint64_t>(static_cast<const char*>(close) - line) + 1;
    return true;
}
} // namespace

uint32_t ComputeEventContainerSessionHash(const core::string& sessionHeader)
{
    return XXH32(sessionHeader.c_str(), sessionHeader.size(), kEventContainerSessionHashSeed);
}

core::string MakeEventContainerFolderName(uint64_t id, uint32_t sessionHash)
{
    char text[40];
    const int length = snprintf(text, sizeof(text), "%llu.%08x", static_cast<unsigned long long>(id), sessionHash);
    return core::string(text, static_cast<uint64_t>(length));
}

EventContainer::EventContainer(MemLabelId label)
    : m_Label(label)
    , m_Root(label)
    , m_FolderName(label)
    , m_GroupKey(label)
    , m_SessionHeader(label)
    , m_HeaderCopy(label)
    , m_GroupKeyCopy(label)
    , m_Events(label)
    , m_EventFlags(label)
{
}

void EventContainer::Reset()
{
    m_FolderName.clear();
    m_GroupKey.clear();
    m_SessionHeader.clear();
    m_HeaderCopy.clear();
    m_GroupKeyCopy.clear();
    m_Events.clear();
    m_EventFlags.clear();
    m_InUse = false;
    m_Dirty = false;
    m_HeaderDirty = false;
    m_Held = false;
    m_Id = 0;
    m_Seconds = 0;
    m_Counter = 0;
    m_ReadPosition = 0;
}

void EventContainer::AssignId()
{
    m_Seconds = static_cast<uint32_t>(GetAnalyticsClockMs() / 1000);
    m_Counter = gContainerCounter.fetch_add(1, std::memory_order_relaxed);
    m_Id = static_cast<uint64_t>(m_Seconds) * kEventContainerIdSecondsFactor + m_Counter;
}

void EventContainer::AddEvent(const char* text, uint64_t length, uint32_t flags)
{
    m_Events.push_back(core::string(text, length, m_Label));
    m_EventFlags.push_back(flags);
    if (m_Id == 0)
        AssignId();
    m_Dirty = true;
}

void EventContainer::SetSessionHeader(const core::string& text)
{
    m_SessionHeader = text;
    m_HeaderCopy = text;
    m_HeaderDirty = true;
}

void EventContainer::SetGroupKey(const core::string& text)
{
    m_GroupKey = text;
    m_GroupKeyCopy = text;
    m_HeaderDirty = true;
}

const core::string& EventContainer::GetSessionHeaderInUse() const
{
    return m_SessionHeader.empty() ? m_HeaderCopy : m_SessionHeader;
}

const core::string& EventContainer::GetGroupKeyInUse() const
{
    return m_GroupKey.empty() ? m_GroupKeyCopy : m_GroupKey;
}

uint32_t EventContainer::GetSessionHash() const
{
    const void* dot = memchr(m_FolderName.c_str(), '.', m_FolderName.size());
    if (!dot)
        return 0;
    const char* digit = static_cast<const char*>(dot) + 1;
    const char* const end = m_FolderName.c_str() + m_FolderName.size();
    uint32_t hash = 0;
    for (int i = 0; i < 8 && digit < end; ++i, ++digit)
    {
        const char c = *digit;
        uint32_t value;
        if (c >= '0' && c <= '9')
            value = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value = static_cast<uint32_t>(c - 'A' + 10);
        else
            break;
        hash = (hash << 4) | value;
    }
    return hash;
}

core::string EventContainer::FolderPath() const
{
    return AppendPathName(m_Root, m_FolderName);
}

bool EventContainer::CreateFolder()
{
    if (!m_FolderName.empty())
        return CreateDirectoryAtPath(FolderPath().c_str(), false);
    if (m_Id == 0)
        AssignId();
    const uint32_t hash = ComputeEventContainerSessionHash(GetSessionHeaderInUse());
    for (int attempt = 0; attempt < kMaxFolderNameTries; ++attempt)
    {
        const core::string name = MakeEventContainerFolderName(m_Id, hash);
        const core::string path = AppendPathName(m_Root, name);
        FileEntryData entry(path.c_str());
        if (entry.CreateDir())
        {
            m_FolderName = name;
            return true;
        }
        // Anything but a folder of that name already there is a real failure.
        if (!entry.Exists())
            return false;
        AssignId();
    }
    return false;
}

core::string EventContainer::BuildEventLines() const
{
    core::string lines(kMemTempAlloc);
    const core::string& header = GetSessionHeaderInUse();
    const core::string& groupKey = GetGroupKeyInUse();
    uint64_t size = 0;
    for (const core::string& event : m_Events)
        size += event.size() + 13;
    lines.reserve(size + header.size() + groupKey.size() + 10);
    if (!header.empty())
    {
        lines.append(kHeaderPrefix, kPrefixLength);
        lines.append(header);
        lines.push_back('\n');
    }
    if (!groupKey.empty())
    {
        lines.append(kGroupKeyPrefix, kPrefixLength);
        lines.append(groupKey);
        lines.push_back('\n');
    }
    char flagsText[16];
    for (uint64_t i = 0; i < m_Events.size(); ++i)
    {
        // An event without flags goes out as it is unless a reader would take
        // it for something else: an empty line is skipped and a leading "(" is
        // read as flags or a header, so those two carry their "(0)".
        const core::string& event = m_Events[i];
        if (m_EventFlags[i] != 0 || event.empty() || event[0] == '(')
        {
            const int length = snprintf(flagsText, sizeof(flagsText), "(%u)", m_EventFlags[i]);
            lines.append(flagsText, static_cast<uint64_t>(length));
        }
        lines.append(m_Events[i]);
        lines.push_back('\n');
    }
    return lines;
}

bool EventContainer::Save()
{
    if (!CreateFolder())
        return false;
    const core::string folder = FolderPath();
    bool headerWritten = true;
    if (m_HeaderDirty)
    {
        headerWritten = WriteContainerFile(folder, "s", GetSessionHeaderInUse());
        const core::string& groupKey = GetGroupKeyInUse();
        if (!groupKey.empty())
            WriteContainerFile(folder, "g", groupKey);
    }
    if (m_ReadPosition != 0)
        WriteContainerNumber(folder, "p", m_ReadPosition);
    WriteContainerNumber(folder, "c", m_Events.size());
    const core::string lines = BuildEventLines();
    const bool eventsWritten = WriteContainerFile(folder, "e", lines) && !m_Events.empty();
    if (!headerWritten && !eventsWritten)
        return false;
    m_Dirty = false;
    m_HeaderDirty = false;
    return true;
}

bool EventContainer::SavePosition()
{
    if (m_FolderName.empty())
        return false;
    return WriteContainerNumber(FolderPath(), "p", m_ReadPosition);
}

void EventContainer::ParseLine(const char* line, uint64_t length)
{
    if (length == 0)
        return;
    if (BeginsWith(line, length, kHeaderPrefix, kPrefixLength))
    {
        m_HeaderCopy.assign(line + kPrefixLength, length - kPrefixLength);
        return;
    }
    if (BeginsWith(line, length, kGroupKeyPrefix, kPrefixLength))
    {
        m_GroupKeyCopy.assign(line + kPrefixLength, length - kPrefixLength);
        return;
    }
    uint32_t flags = 0;
    uint64_t textStart = 0;
    if (!ParseFlagsPrefix(line, length, flags, textStart))
    {
        flags = 0;
        textStart = 0;
    }
    m_Events.push_back(core::string(line + textStart, length - textStart, m_Label));
    m_EventFlags.push_back(flags);
}

bool EventContainer::LoadEventLines(const core::string& folder, char* buffer, uint64_t bufferSize)
{
    m_Events.clear();
    m_EventFlags.clear();
    if (!buffer || bufferSize == 0)
        return false;
    FileAccessor file;
    if (!file.Open(ContainerFilePath(folder, "e").c_str(), kFileRead))
        return false;
    const uint64_t size = file.Size();
    if (size == 0)
        return false;
    // The unfinished line of the blocks read so far.
    core::string pending(kMemTempAlloc);
    uint64_t total = 0;
    while (total < size)
    {
        const uint64_t want = size - total < bufferSize ? size - total : bufferSize;
        uint64_t read = 0;
        if (!file.Read(want, buffer, &read) || read == 0)
            return false;
        total += read;
        const char* cursor = buffer;
        const char* const end = buffer + read;
        while (cursor < end)
        {
            const char* const feed = static_cast<const char*>(memchr(cursor, '\n', static_cast<size_t>(end - cursor)));
            if (!feed)
            {
                pending.append(cursor, static_cast<uint64_t>(end - cursor));
                break;
            }
            if (pending.empty())
                ParseLine(cursor, static_cast<uint64_t>(feed - cursor));
            else
            {
                pending.append(cursor, static_cast<uint64_t>(feed - cursor));
                ParseLine(pending.c_str(), pending.size());
                pending.clear();
            }
            cursor = feed + 1;
        }
    }
    // A last line without its line feed was never finished and is dropped.
    return true;
}

bool EventContainer::Load(const core::string& folderName, char* buffer, uint64_t bufferSize)
{
    m_Id = StringToUInt64(folderName);
    m_Seconds = static_cast<uint32_t>(m_Id / kEventContainerIdSecondsFactor);
    m_Counter = static_cast<uint16_t>(m_Id % kEventContainerIdSecondsFactor);
    m_FolderName = folderName;
    if (!IsContainerFolderName(folderName))
    {
        m_Events.clear();
        m_EventFlags.clear();
        return false;
    }
    const core::string folder = FolderPath();
    const bool eventsRead = LoadEventLines(folder, buffer, bufferSize);
    const bool headerRead = ReadContainerFile(folder, "s", m_SessionHeader);
    ReadContainerFile(folder, "g", m_GroupKey);
    core::string position(kMemTempAlloc);
    m_ReadPosition = 0;
    if (ReadContainerFile(folder, "p", position))
    {
        // A damaged position never goes below nothing delivered nor past the events held.
        const int32_t value = StringToInt(position);
        const uint64_t clamped = value > 0 ? static_cast<uint64_t>(value) : 0;
        m_ReadPosition = clamped < m_Events.size() ? clamped : m_Events.size();
    }
    if (!eventsRead && !headerRead)
        return false;
    m_Dirty = false;
    m_HeaderDirty = false;
    return true;
}

dynamic_array<core::string> ListArchive(const core::string& root)
{
    dynamic_array<core::string> names(kMemCloudService);
    VirtualFileSystem* fileSystem = GetFileSystem();
    if (!fileSystem || root.empty())
        return names;
    FileEntryInfoList entries(kMemTempAlloc);
    if (!fileSystem->Enumerate(root.c_str(), entries, false, 10))
        return names;
    for (uint64_t i = 0; i < entries.size(); ++i)
        names.push_back(GetLastPathNameComponent(entries[i].path));
    return names;
}

bool HasDeletionMark(const core::string& root, const core::string& folderName)
{
    if (!IsContainerFolderName(folderName))
        return false;
    return IsFileCreated(ContainerFilePath(AppendPathName(root, folderName), "d").c_str());
}

bool MarkForDeletion(const core::string& root, const core::string& folderName)
{
    if (!IsContainerFolderName(folderName))
        return false;
    return CreateFileAtPath(ContainerFilePath(AppendPathName(root, folderName), "d").c_str());
}

bool DeleteContainerFolder(const core::string& root, const core::string& folderName)
{
    // Never the archive folder itself nor anything outside it.
    if (root.empty() || !IsContainerFolderName(folderName))
        return false;
    return DeleteFileOrDirectory(AppendPathName(root, folderName).c_str(), true);
}
