/*
 * Answers file system calls from a list of path strings, with no file contents behind them.
 * Opening, existence, availability and size go through the same exact match, while claiming a path
 * looks at the prefix alone, so a path can be claimed and still fail to open. Reads, writes and
 * seeks fail unless a subclass overrides them. Tests set results and read call counts through the
 * public fields.
 */
#pragma once
// A handler for the chain and mount tests: it claims paths with its prefix
// (every path when the prefix is empty), knows a fixed list of files, opens
// those for reading, and lists them.
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Utilities/dynamic_block_array.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class FakeFileSystemHandler : public FileSystemHandler
{
public:
    FakeFileSystemHandler(std::string prefix, std::vector<std::string> files) : m_Prefix(std::move(prefix)), m_Files(std::move(files)) {}

    // Compares whole strings, so case and a trailing slash matter: "/a/b" does not match "/a/b/".
    bool Knows(const char* path) const
    {
        for (const std::string& file : m_Files)
        {
            if (file == path)
                return true;
        }
        return false;
    }

    bool Open(FileEntryData& entry, int32_t mode, uint32_t) override
    {
        // Counted before the checks, so refused opens count as well.
        ++m_Opens;
        if (mode != kFileRead || !Knows(entry.m_Path))
            return false;
        BindEntry(entry);
        // There is no descriptor, so the handler's own address serves as the non-null mark of an
        // open entry until Close clears it.
        entry.m_FileHandle = this;
        return true;
    }
    bool ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntryData& entry) override
    {
        entry.m_FileHandle = nullptr;
        return true;
    }
    bool Seek(FileEntryData&, int64_t, int32_t) override { return false; }
    uint64_t Position(FileEntryData&) override { return 0; }
    bool Truncate(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData& entry) override { return Knows(entry.m_Path) ? m_Size : 0; }
    // No separator is checked after the prefix: with "/a", the path "/ab" is claimed too.
    bool Handles(const char* path) override { return strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0; }
    core::string ToAbsolute(const char* path) override { return core::string(path); }
    // The empty prefix is left out here because Handles accepts any path with it, which would make
    // relative names absolute.
    bool IsAbsolute(const char* path) override { return !m_Prefix.empty() && Handles(path); }
    const char* GetName() const override { return "Fake"; }
    bool IsDir(FileEntryData&) override { return false; }
    bool CreateDir(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool) override
    {
        ++m_Deletes;
        return m_DeleteResult;
    }
    bool Lock(FileEntryData&, int32_t) override { return false; }
    bool IsAvailable(FileEntryData& entry, bool) override { return Knows(entry.m_Path); }
    bool GetPhysicalLocation(FileEntryData&, core::string&, uint64_t*, uint64_t*) override { return false; }
    // Ignores the folder, the flags and the total, which stays unwritten; an empty list returns
    // false.
    bool Enumerate(FileEntryData&, FileEntryInfoList& out, bool, uint64_t*, uint32_t) override
    {
        for (const std::string& file : m_Files)
        {
            FileEntryInfo& info = out.emplace_back();
            snprintf(info.path, sizeof(info.path), "%s", file.c_str());
            info.isDirectory = false;
            info.isSymLink = false;
            info.isHidden = false;
        }
        return !m_Files.empty();
    }
    bool Exists(FileEntryData& entry) override { return Knows(entry.m_Path); }

    std::string m_Prefix;
    std::vector<std::string> m_Files;
    uint64_t m_Size = 0;
    int m_Opens = 0;
    int m_Deletes = 0;
    bool m_DeleteResult = false;
};
