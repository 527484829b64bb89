/*
 * Presents a list of file system handlers as one handler, so code that works with a
 * FileSystemHandler need not know how many stand behind it. Handlers join through AddHandler and
 * are kept as plain pointers in one array, whose order decides who is asked first. Calls that
 * carry an entry can be matched to a handler by ServingHandler, while calls with just a path have
 * no entry to match. A chain is a handler itself, so one chain can be added to another.
 */
#pragma once
// A handler that asks a list of handlers in turn, the last added first.
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class HandlerChain : public FileSystemHandler
{
public:
    explicit HandlerChain(MemLabelId label);

    // Not owned; the chain asks it before the handlers added earlier.
    void AddHandler(FileSystemHandler* handler);
    // Counts the direct members; a chain added to this one counts as one.
    uint64_t HandlerCount() const { return m_Handlers.size(); }

    bool Open(FileEntryData& entry, int32_t mode, uint32_t behaviour) override;
    bool ReadAt(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntryData& entry, uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, int32_t origin) override;
    uint64_t Position(FileEntryData& entry) override;
    bool Truncate(FileEntryData& entry, uint64_t length) override;
    uint64_t Size(FileEntryData& entry) override;

    bool Handles(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void BindEntry(FileEntryData& entry) override;
    void ReleaseEntry(FileEntryData& entry) override;
    // The same text for each chain, so the name cannot tell nested chains apart.
    const char* GetName() const override { return "Chain"; }
    bool ParentDirectory(const char* path, core::string& out) override;
    const char* LastPathComponent(const char* path) override;
    bool IsDir(FileEntryData& entry) override;
    bool HasAttribute4(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData& entry) override;
    DateTime LastModified(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool GetAttributes(FileEntryData& entry, uint32_t& bits) override;
    bool SetAttributes(FileEntryData& entry, uint32_t mask, uint32_t value) override;
    bool CreateFile(FileEntryData& entry) override;
    bool CreateDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool DeleteRecursive(FileEntryData& entry) override;
    bool ResolveLinks(FileEntryData& entry, FileEntryData& out) override;
    bool Lock(FileEntryData& entry, int32_t mode) override;
    // Source and target are separate entries, and ServingHandler takes one entry at a time, so the
    // two need not have the same handler.
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool Move(FileEntryData& from, FileEntryData& to) override;
    Hash128 GetHash(FileEntryData& entry) override;
    bool IsAvailable(FileEntryData& entry, bool flag) override;
    bool GetPhysicalLocation(FileEntryData& entry, core::string& file, uint64_t* offset, uint64_t* size) override;
    bool Enumerate(FileEntryData& entry, FileEntryInfoList& out, bool recursive, uint64_t* totalSize, uint32_t flags) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(FileEntryData& entry) override;

private:
    // The first handler, last added first, that has the entry.
    FileSystemHandler* ServingHandler(FileEntryData& entry);

    // Destroying the array frees the pointers and not the handlers, so a handler has to outlive
    // the chain it was added to.
    dynamic_array<FileSystemHandler*> m_Handlers;
};
