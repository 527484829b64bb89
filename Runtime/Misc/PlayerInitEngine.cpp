#include "Runtime/Misc/PlayerInitEngine.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Misc/DebuggerPrompts.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
constexpr const char* kArchiveName = "data.quarn3d";
constexpr const char* kGlobalGameManagers = "globalgamemanagers";
}

bool PlayerInitEngineNoGraphics(const core::string& dataPath, const core::string&)
{
    WaitForNativeDebugger();
    SetCurrentDirectory(dataPath);
    if (VirtualFileSystem* fileSystem = GetFileSystem())
        fileSystem->MountPlayerDataArchive(dataPath, AppendPathName(dataPath, kArchiveName));

    // Before any asynchronous read.
    CreateAsyncReadManager();

    // Under the mount point: the archive's node, else the file on disk.
    FileEntryData managers(AppendPathName(dataPath, kGlobalGameManagers).c_str());
    if (!managers.Exists())
    {
        ConsolePrintf("No GlobalGameManagers file was found at %s, quitting player!\n", dataPath.c_str());
        return false;
    }
    return true;
}

void PlayerShutdownEngineNoGraphics() { DestroyAsyncReadManager(); }
