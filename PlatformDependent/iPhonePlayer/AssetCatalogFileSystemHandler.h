#pragma once
// Serves the application's asset catalog, read-only, for paths that begin
// with its prefix ("res:Sprites/icon" and "res:/Sprites/icon" both name
// Sprites/icon). On Linux the catalog is the AssetCatalog folder of the
// bundle. Names with "..", backslashes, or links that lead out of the
// catalog are refused. Reads and seeks stay within the asset's length as
// read at opening; reading at or past the end reads nothing and succeeds.
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"

class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    // Without a folder, the bundle's AssetCatalog folder.
    explicit AssetCatalogFileSystemHandler(const char* prefix, const char* catalogFolder = nullptr);

    // Only kFileRead opens; the entry then holds the asset's record.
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
    const char* GetName() const override { return "AssetCatalog"; }
    bool IsDir(FileEntryData& entry) override;
    bool CreateDir(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool Lock(FileEntryData& entry, int32_t mode) override;
    // Both answer kFileErrorNotSupported: no plain file stands behind a path.
    bool IsAvailable(FileEntryData& entry, bool flag) override;
    bool GetPhysicalLocation(FileEntryData& entry, core::string& file, uint64_t* offset, uint64_t* size) override;
    bool Enumerate(FileEntryData& entry, FileEntryInfoList& out, bool recursive, uint64_t* totalSize, uint32_t flags) override;
    bool Exists(FileEntryData& entry) override;

    // The file inside the catalog that a path names; empty when refused.
    core::string ResolveAsset(const char* path) const;

private:
    core::string m_Prefix;
    core::string m_Folder;
    LocalFileSystemPosix m_Files; // reads the resolved files
};

// The platform's "res:" handler, created under the label "Permanent" and
// mounted once by the engine's start without graphics; unmounting destroys
// it, first thing at engine shutdown.
bool MountAssetCatalogHandler();
void UnmountAssetCatalogHandler();
AssetCatalogFileSystemHandler* GetAssetCatalogHandler();
