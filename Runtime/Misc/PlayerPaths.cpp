/*
 * Builds the data folder path once, in a lazily created static, and hands out references to it.
 * The virtual file system should exist before the first call, since nothing here recomputes the
 * path.
 */
#include "Runtime/Misc/PlayerPaths.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
struct DataFolder
{
    DataFolder()
    {
        VirtualFileSystem* fileSystem = GetFileSystem();
        const core::string contents = fileSystem ? fileSystem->GetApplicationContentsPath() : core::string(kMemTempAlloc);
        path = AppendPathName(contents, "Data");
    }
    core::string path{kMemUtility};
};

RuntimeStatic<DataFolder> gDataFolder(kMemUtility, "Player", "DataFolder", RuntimeStaticCreation::kOnFirstUse);
} // namespace

const core::string& GetDataFolder()
{
    return gDataFolder->path;
}
