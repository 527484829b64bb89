#include "Runtime/Misc/PlayerInitEngine.h"
#include "Runtime/BaseClasses/GameManagerLoading.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Misc/DebuggerPrompts.h"
#include "Runtime/Misc/EngineInitialize.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
constexpr const char* kArchiveName = "data.quarn3d";
constexpr const char* kGlobalManagersFileName = "globalgamemanagers";

void MountArchive(const core::string& dataPath)
{
    // Its result is ignored: a missing or broken archive surfaces in the check.
    if (VirtualFileSystem* fileSystem = GetFileSystem())
        fileSystem->MountPlayerDataArchive(dataPath, AppendPathName(dataPath, kArchiveName));
}

// Under the mount point: the archive's node, else the file on disk.
bool RequireGlobalGameManagers(const core::string& dataPath)
{
    FileEntryData managers(AppendPathName(dataPath, kGlobalManagersFileName).c_str());
    if (managers.Exists())
        return true;
    ConsolePrintf("No GlobalGameManagers file was found at %s, quitting player!\n", dataPath.c_str());
    return false;
}
} // namespace

bool PlayerInitEngineNoGraphics(const core::string& dataPath, const core::string&)
{
    WaitForNativeDebugger();
    SetCurrentDirectory(dataPath);
    if (!InitializeEngineNoGraphics())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    MountArchive(dataPath);
    if (!RequireGlobalGameManagers(dataPath))
        return false;
    const core::string error = LoadGlobalGameManagersNoGraphics(kGlobalManagersFileName);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    GlobalCallbacks::Get().initializedEngineNoGraphics.Invoke();
    return true;
}

bool PlayerInstallDataFolder(const core::string& dataPath)
{
    SetCurrentDirectory(dataPath);
    MountArchive(dataPath);
    // Before any asynchronous read.
    CreateAsyncReadManager();
    return RequireGlobalGameManagers(dataPath);
}

void PlayerShutdownEngineNoGraphics()
{
    DestroyAsyncUploadManager();
    DestroyAsyncReadManager();
}
