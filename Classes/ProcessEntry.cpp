#include "Classes/ProcessEntry.h"
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <link.h>
#include "Classes/QuarnWebRequestDelegate.h"
#include "Classes/RenderingGLES.h"
#include "Classes/RunLibraryFolder.h"
#include "Classes/ShellSetup.h"
#include "Platform/Audio/KitOutputSelection.h"
#include "Platform/Net/NetSettings.h"
#include "Platform/Shell/Desktop/DesktopRun.h"
#include "Platform/Shell/Desktop/DesktopWindow.h"
#include "Platform/Shell/Headless/EventScript.h"
#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellBundle.h"
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellCommandLine.h"
#include "Platform/Shell/ShellGLContext.h"
#include "Platform/Shell/ShellLog.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "PlatformDependent/iPhonePlayer/BlockingAlert.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "PlatformDependent/iPhonePlayer/EngineSaving.h"
#include "PlatformDependent/iPhonePlayer/OpenURL.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr size_t kErrorSize = 512;

// What the command line chose for the engine start.
struct Launch
{
    const char* dataFolder = nullptr;
    int engineArgumentCount = 0;
    const char* const* engineArguments = nullptr;
    bool hasSeed = false;
    uint32_t seed = 0;
};
Launch gLaunch;

// The kit keeps no autorelease pools: its objects are freed by their owners.
void PushAutoreleasePool() {}
void PopAutoreleasePool() {}

void StartEngineRuntime(int argumentCount, char** arguments)
{
    // The engine's clock is the kit's, which a headless run steps per frame.
    EngineSetTimeSource(&ShellClockNow);
    if (gLaunch.engineArguments)
        EngineStartRuntime(gLaunch.engineArgumentCount, gLaunch.engineArguments, gLaunch.dataFolder);
    else
        EngineStartRuntime(argumentCount, arguments, gLaunch.dataFolder);
    if (gLaunch.hasSeed)
        EngineSetRandomSeed(gLaunch.seed);
    ShellSetRunLoopTurnEndCall([](void*) { EngineEndOfTurn(); }, nullptr);
}

void LogRegisteredModules()
{
    ShellLog("-> registered kavex modules %p\n", GetReadOnlyDataStart());
}

void IgnoreBrokenPipes()
{
    // A write to a closed socket or pipe then fails instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
}

constexpr ProcessEntrySteps kSteps{
    .pushAutoreleasePool = &PushAutoreleasePool,
    .shellInitialize =
        []() {
            ShellInitialize();
            InstallWebRequestShellFunctions();
        },
    .startEngineRuntime = &StartEngineRuntime,
    .registerManagedModules = &RegisterManagedModules,
    .logRegisteredModules = &LogRegisteredModules,
    .configureOptionalFeatures = &ConfigureOptionalFeatures,
    .ignoreBrokenPipes = &IgnoreBrokenPipes,
    .applicationMain = &ShellApplication::Run,
    .popAutoreleasePool = &PopAutoreleasePool,
};

int UsageError(const char* message)
{
    std::fprintf(stderr, "quarn-player: %s\n%s", message, GetShellUsage());
    return kShellUsageExitCode;
}

uint32_t ReadLittleEndian(const unsigned char* bytes, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// The WAV file the run's mix went to, with the length its header gives, once
// the audio kit has closed it; nothing when no such file was written.
void ReportWrittenSound(const char* path)
{
    if (!path)
        return;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return;
    unsigned char header[44];
    const bool read = std::fread(header, 1, sizeof(header), file) == sizeof(header);
    std::fclose(file);
    if (!read || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return;
    const uint32_t channels = ReadLittleEndian(header + 22, 2), rate = ReadLittleEndian(header + 24, 4);
    const uint32_t frameBytes = ReadLittleEndian(header + 32, 2), dataBytes = ReadLittleEndian(header + 40, 4);
    if (channels == 0 || rate == 0 || frameBytes == 0)
        return;
    ConsoleLogPrintf("Sound %s (%.2f s, %u Hz, %u channels)\n", path, static_cast<double>(dataBytes / frameBytes) / rate, rate, channels);
}

// The first read-only segment after the executable one: the constant data.
int FindReadOnlyData(dl_phdr_info* info, size_t, void* out)
{
    const void** start = static_cast<const void**>(out);
    bool afterCode = false;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        if (header.p_flags & PF_X)
            afterCode = true;
        else if (!(header.p_flags & PF_W) && (afterCode || !*start))
        {
            *start = reinterpret_cast<const void*>(info->dlpi_addr + header.p_vaddr);
            if (afterCode)
                break;
        }
    }
    return 1; // the first object is the program itself
}
} // namespace

const ProcessEntrySteps& GetProcessEntrySteps()
{
    return kSteps;
}

int RunProcessEntry(int argumentCount, char** arguments, const ProcessEntrySteps& steps)
{
    steps.pushAutoreleasePool();
    steps.shellInitialize();
    steps.startEngineRuntime(argumentCount, arguments);
    steps.registerManagedModules();
    steps.logRegisteredModules();
    steps.configureOptionalFeatures();
    steps.ignoreBrokenPipes();
    steps.applicationMain(argumentCount, arguments, nullptr, "QuarnAppController");
    steps.popAutoreleasePool();
    return 0;
}

const void* GetReadOnlyDataStart()
{
    const void* start = nullptr;
    dl_iterate_phdr(&FindReadOnlyData, &start);
    return start;
}

int QuarnPlayerMain(int argumentCount, char** arguments)
{
    char error[kErrorSize];
    static ShellOptions sOptions;
    if (!ParseShellCommandLine(argumentCount, arguments, sOptions, error, sizeof(error)))
        return UsageError(error);
    if (sOptions.help)
    {
        std::printf("%s%s", GetShellUsage(), GetShellOptionsHelp());
        return 0;
    }
    ShellSetConsoleVerbose(sOptions.verbose);
    // Before any thread starts: the environment is not changed beside readers.
    if (!sOptions.window)
        ShellGLKeepSoftwareRasterizerOnItsCaller();
    static char sDataFolder[PATH_MAX];
    if (!ResolveShellDataFolder(sOptions.data, sDataFolder, sizeof(sDataFolder), error, sizeof(error)))
        return UsageError(error);

    static ShellEventScript sScript;
    if (sOptions.inputPath && !sScript.LoadFile(sOptions.inputPath, error, sizeof(error)))
    {
        std::fprintf(stderr, "%s\n", error);
        return kShellUsageExitCode;
    }

    if (sOptions.caBundlePath)
        Net::SetCABundlePath(sOptions.caBundlePath);

    if (!ChooseRunLibraryFolder(sOptions.libraryPath, sOptions.window, error, sizeof(error)))
    {
        std::fprintf(stderr, "quarn-player: %s\n", error);
        return 1;
    }

    // The bundle is the folder that holds the Data folder.
    char bundle[PATH_MAX];
    std::snprintf(bundle, sizeof(bundle), "%s", sDataFolder);
    if (char* slash = std::strrchr(bundle, '/'); slash && slash != bundle)
        *slash = '\0';
    ShellSetMainBundlePath(bundle);

    ShellRunConfiguration run;
    run.frameTime = sOptions.fixedDeltaTime;
    run.frames = sOptions.frames;
    run.script = sOptions.inputPath ? &sScript : nullptr;
    run.screenshots = sOptions.screenshots.data();
    run.screenshotCount = static_cast<uint32_t>(sOptions.screenshots.size());
    if (sOptions.window)
    {
        if (!ShellDesktopOpenWindow(error, sizeof(error)))
        {
            std::fprintf(stderr, "quarn-player: %s\n", error);
            return 1;
        }
        run.run = &ShellDesktopRun::RunInWindow;
        SetBlockingAlertHandler(&ShellDesktopShowAlert);
        // A person is at the window: web addresses may open in their browser.
        SetOpenURLHasWindow(true);
    }
    // Headless frames follow the virtual clock: background loads complete at
    // the same frame in every run. A window's loads follow the real clock.
    PreloadManager::SetLockstep(!sOptions.window);
    // The audio kit's automatic output: SDL in a window, else the WAV sink or no sound.
    SetKitAutomaticOutput(sOptions.window, sOptions.audioOutPath);
    ShellApplication::Configure(run);
    // The kit's OpenGL ES contexts: EGL on the window, else without one.
    InstallShellGLContextFactoryEGL();

    gLaunch.dataFolder = sDataFolder;
    gLaunch.engineArgumentCount = static_cast<int>(sOptions.engineArguments.size());
    gLaunch.engineArguments = sOptions.engineArguments.data();
    gLaunch.hasSeed = sOptions.hasSeed;
    gLaunch.seed = sOptions.seed;
    const int status = RunProcessEntry(argumentCount, arguments, kSteps);
    EndRenderingGLES();
    EngineWillExit();
    ReportWrittenSound(sOptions.audioOutPath);
    RemoveTemporaryRunLibraryFolder();
    return status;
}
