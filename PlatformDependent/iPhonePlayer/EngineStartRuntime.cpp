/*
 * Brings the process from its raw arguments to an initialized runtime. The Data folder is settled
 * first, because the boot configuration is looked up in it, and it stays in a static buffer that
 * GetDataFolderPath hands out afterwards. Boot configuration and command line are both in place
 * before the runtime services start.
 */
#include "PlatformDependent/iPhonePlayer/EngineStartRuntime.h"
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include "Platform/Shell/ShellLog.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/PlayerServices.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/QuarnVersion.h"

namespace
{
constexpr const char* kSourceFile = "PlatformDependent/iPhonePlayer/LibEntryPoint";
constexpr size_t kDataFolderPathSize = 4096;

char gDataFolder[kDataFolderPathSize];

// "Data" in the executable's folder; false when the executable cannot be found.
bool DataFolderBesideExecutable(char* out, size_t size)
{
    char executable[kDataFolderPathSize];
    // readlink writes no terminator, so one byte is held back for it.
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    if (length <= 0)
        return false;
    executable[length] = '\0';
    char* slash = strrchr(executable, '/');
    if (!slash)
        return false;
    *slash = '\0';
    const int written = snprintf(out, size, "%s/Data", executable);
    // snprintf returns the length it wanted to write; a value of size or more means the path was
    // cut, and a cut path is refused.
    return written > 0 && static_cast<size_t>(written) < size;
}

// Splits "/a/b/Data" into the holding folder "/a/b" and the name "Data".
// A bare name is held by ".".
void SplitFolder(char* path, const char** holder, const char** name)
{
    // Works in place: both results point into path, or at the literal ".". Trailing slashes go
    // first, so "/a/b/Data/" splits like "/a/b/Data". "/Data" gives an empty holder, which still
    // joins to "/Data/boot.config".
    size_t length = strlen(path);
    while (length > 1 && path[length - 1] == '/')
        path[--length] = '\0';
    char* slash = strrchr(path, '/');
    if (!slash)
    {
        *holder = ".";
        *name = path;
        return;
    }
    *slash = '\0';
    *holder = path;
    *name = slash + 1;
}
}

void EngineStartRuntime(int argumentCount, const char* const* arguments, const char* dataFolder)
{
    if (argumentCount < 0 || !arguments)
        argumentCount = 0;
    ShellLog("Built from '%s' branch, Version '%s', Build type '%s', Scripting Backend '%s'", GetQuarnBuildBranch(),
             GetQuarnVersionWithChangeset(), "Release", "kavex");
    RegisterSettingsBundleDefaults();

    gDataFolder[0] = '\0';
    if (dataFolder)
        snprintf(gDataFolder, sizeof(gDataFolder), "%s", dataFolder);
    else if (!DataFolderBesideExecutable(gDataFolder, sizeof(gDataFolder)))
        snprintf(gDataFolder, sizeof(gDataFolder), "Data");

    // SplitFolder writes terminators into its input, so it gets a copy and gDataFolder stays
    // whole.
    char split[kDataFolderPathSize];
    snprintf(split, sizeof(split), "%s", gDataFolder);
    const char* holder = "";
    const char* name = "";
    SplitFolder(split, &holder, &name);

    // The program name is skipped: 3 arguments become 2 starting at arguments + 1, while 1 or 0
    // become none with a null list.
    const int bootArgumentCount = argumentCount > 1 ? argumentCount - 1 : 0;
    const char* const* bootArguments = bootArgumentCount ? arguments + 1 : nullptr;
    if (!LoadGlobalBootConfig(bootArguments, bootArgumentCount, "%s/%s/%s", holder, name, "boot.config"))
    {
        SubmitLogEntry(MakeLogEntry("no boot config - using default values", kLogModeAssetWarning, kSourceFile, 167));
        GetBootConfig().InitFromArgs(bootArguments, bootArgumentCount);
    }

    SetupCommandLine(argumentCount, arguments);
    GetPlayerServices().initializeRuntime();
}

const char* GetDataFolderPath() { return gDataFolder; }
void ResetDataFolderPathForTests() { gDataFolder[0] = '\0'; }
