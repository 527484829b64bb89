#include "Runtime/File/ApplicationDataFolders.h"
#include "Platform/Device/PlatformPaths.h"
#include "Runtime/File/FileUtilities.h"

namespace
{
// The platform gives each application folders of its own, so the
// application-specific folder is the platform folder itself.
core::string EnsureFolder(const char* platformFolder)
{
    if (!platformFolder || platformFolder[0] == '\0')
        return core::string();
    core::string folder(platformFolder);
    if (IsDirectoryCreated(folder.c_str()) || CreateDirectoryRecursive(folder.c_str()))
        return folder;
    return core::string();
}
}

core::string GetPersistentDataPathApplicationSpecific()
{
    return EnsureFolder(PlatformDocumentsPath());
}

core::string GetTemporaryCachePathApplicationSpecific()
{
    return EnsureFolder(PlatformCachesPath());
}
