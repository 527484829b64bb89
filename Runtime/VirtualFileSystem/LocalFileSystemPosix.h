#pragma once
// The local handler: the device's files through POSIX calls, and the
// application's folders. LocalFileSystemiPhone is the one the virtual file
// system creates; it takes the folders from the platform layer.
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual core::string GetApplicationContentsPath() = 0;
    virtual core::string GetApplicationPath() = 0;
    virtual core::string GetManagedPath() = 0;
    virtual core::string GetDataPath() = 0;
    virtual core::string GetContentsPathAlias() = 0;
    virtual core::string GetCachesPath() = 0;
    virtual core::string GetLibraryPath() = 0;
    virtual core::string GetUserConfigPath() = 0;
    virtual core::string ReservedPath() = 0;
    virtual core::string GetLastErrorText() = 0;
    virtual uint64_t ReservedValue() = 0;
    virtual bool GetAvailableSpace(const char* path, uint64_t* bytes) = 0;
};

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    LocalFileSystemPosix();

    // Maps errno to a FileErrorCode and keeps it as this thread's last
    // system error (its text is GetLastErrorText).
    static int32_t MapSystemError(int systemError);
    static void ClearLastError();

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
    const char* GetName() const override { return "Local"; }
    bool ParentDirectory(const char* path, core::string& out) override;
    const char* LastPathComponent(const char* path) override;
    bool IsDir(FileEntryData& entry) override;
    bool HasAttribute4(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData& entry) override;
    bool IsReadOnly(FileEntryData& entry) override;
    DateTime LastModified(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool GetAttributes(FileEntryData& entry, uint32_t& bits) override;
    bool SetAttributes(FileEntryData& entry, uint32_t mask, uint32_t value) override;
    bool CreateFile(FileEntryData& entry) override;
    bool CreateDir(FileEntryData& entry) override;
    // Links are removed, never their targets; a directory already on the
    // path being deleted is not entered again.
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool ResolveLinks(FileEntryData& entry, FileEntryData& out) override;
    bool Lock(FileEntryData& entry, int32_t mode) override;
    bool SetReadOnly(FileEntryData& entry, bool readOnly) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool Move(FileEntryData& from, FileEntryData& to) override;
    bool IsAvailable(FileEntryData& entry, bool flag) override;
    bool GetPhysicalLocation(FileEntryData& entry, core::string& file, uint64_t* offset, uint64_t* size) override;
    bool Enumerate(FileEntryData& entry, FileEntryInfoList& out, bool recursive, uint64_t* totalSize, uint32_t flags) override;
    bool Touch(FileEntryData& entry) override;
    bool SetLastModified(FileEntryData& entry, const DateTime& time) override;
    bool Exists(FileEntryData& entry) override;
    bool ResolvesRelativePaths() const override { return true; }

    core::string GetApplicationContentsPath() override;
    core::string GetApplicationPath() override;
    core::string GetManagedPath() override;
    core::string GetDataPath() override;
    core::string GetContentsPathAlias() override;
    core::string GetCachesPath() override;
    core::string GetLibraryPath() override;
    // HOME/.config/quarn3d, created (0700) when missing; empty without HOME.
    core::string GetUserConfigPath() override;
    core::string ReservedPath() override;
    // The system's text for this thread's last mapped error; empty when none.
    core::string GetLastErrorText() override;
    uint64_t ReservedValue() override;
    bool GetAvailableSpace(const char* path, uint64_t* bytes) override;

private:
    const core::string& HomeFolder();

    core::string m_HomeFolder;
};

class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    // Mask and value bits 1 and 8 change the backup mark of the item.
    bool SetAttributes(FileEntryData& entry, uint32_t mask, uint32_t value) override;
    core::string GetApplicationContentsPath() override;
    core::string GetApplicationPath() override;
    core::string GetCachesPath() override;
    core::string GetLibraryPath() override;
};
