/*
 * Opens plug-in libraries from a single folder and, separately, passes render and device events to
 * a list of function-pointer records. Loading a library adds no record, so the dispatchers do not
 * reach it through LoadPluginLibrary alone. The list and the test folder share one lazily created
 * object: the dispatchers look at it through Records() and treat a missing one as empty, while the
 * test setters create it.
 */
#include "Runtime/GfxDevice/Plugins.h"
#include <dlfcn.h>
#include <unistd.h>
#include <climits>
#include <cstring>
#include "Platform/CrashReporter/CrashImages.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char* const kSourceFile = "Runtime/Misc/Plugins";

struct PluginList
{
    dynamic_array<NativePluginRecord> records{kMemManager};
    core::string folderForTests{kMemManager};
};

RuntimeStatic<PluginList> gPlugins(kMemManager, "Misc", "Plugins", RuntimeStaticCreation::kOnFirstUse);

// The dispatchers read the list without creating it: no list, no plug-ins.
const dynamic_array<NativePluginRecord>* Records()
{
    return gPlugins.IsCreated() ? &gPlugins->records : nullptr;
}

// The folder that holds the executable; empty when the system cannot say.
core::string ExecutableFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for the one added below.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return core::string(kMemTempAlloc);
    path[length] = '\0';
    char* slash = strrchr(path, '/');
    if (slash)
        *slash = '\0';
    return core::string(path, kMemTempAlloc);
}

core::string PluginFolder()
{
    if (gPlugins.IsCreated() && !gPlugins->folderForTests.empty())
        return core::string(gPlugins->folderForTests.c_str(), kMemTempAlloc);
    core::string folder = ExecutableFolder();
    folder += "/Plugins";
    return folder;
}

void WarnCouldNotOpen(const char* name, const char* error)
{
    // A null must not reach %s, so both strings get a substitute.
    const core::string message = Format("Plugins: Couldn't open %s, error: %s", name ? name : "(null)", error ? error : "");
    // __LINE__ is evaluated here, so all these warnings carry the same line, whichever check
    // failed.
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kSourceFile, __LINE__));
}
} // namespace

bool IsPlainFileName(const char* name)
{
    // The null test comes first because strchr and strstr need a valid string. Two dots are
    // refused anywhere in the name, so "a..b" fails as well.
    return name && name[0] != '\0' && !strchr(name, '/') && !strstr(name, "..");
}

void* LoadPluginLibrary(const char* fileName, bool logError)
{
    if (!IsPlainFileName(fileName))
    {
        if (logError)
            WarnCouldNotOpen(fileName, "only a plain file name of the Plugins folder is accepted");
        return nullptr;
    }
    core::string path = PluginFolder();
    path += "/";
    path += fileName;
    // RTLD_NOW makes a library with an unresolved symbol fail here, where it can be reported, and
    // not at a later call.
    void* library = dlopen(path.c_str(), RTLD_NOW);
    // dlerror describes the latest failure of the dl functions, so it is read before any other dl
    // call.
    if (!library && logError)
        WarnCouldNotOpen(fileName, dlerror());
    // A crash inside the new library is then placed in it.
    if (library)
        RefreshCrashImages();
    return library;
}

void* FindPluginSymbol(void* library, const char* name)
{
    // dlsym can take a null handle as a request to search the libraries already loaded, which
    // would find a symbol from the wrong one.
    if (!library || !name)
        return nullptr;
    return dlsym(library, name);
}

int32_t GetPluginCount()
{
    const dynamic_array<NativePluginRecord>* records = Records();
    return records ? static_cast<int32_t>(records->size()) : 0;
}

void PluginsIssueRenderEvent(int32_t eventID)
{
    const dynamic_array<NativePluginRecord>* records = Records();
    if (!records || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    for (const NativePluginRecord& record : *records)
    {
        // Skipped before the brackets, so a record without a render function causes no device
        // calls.
        if (!record.renderEventFunction)
            continue;
        device.BeforePluginRender();
        record.renderEventFunction(eventID);
        device.AfterPluginRender();
    }
}

int32_t PluginsCallRenderEvent(int32_t index, int32_t eventID)
{
    const dynamic_array<NativePluginRecord>* records = Records();
    if (!records || index < 0 || static_cast<uint64_t>(index) >= records->size())
        return 0;
    const NativePluginRecord& record = (*records)[static_cast<uint64_t>(index)];
    // A result of 0 can also be the function's own answer, so it does not prove that nothing was
    // called.
    return record.eventFunction ? record.eventFunction(eventID) : 0;
}

void PluginsCallDeviceEventFunctions(void* device, int32_t deviceType, int32_t eventType)
{
    const dynamic_array<NativePluginRecord>* records = Records();
    if (!records)
        return;
    // Unlike the render event, this needs no graphics device: the pointer is passed on unread. A
    // callback must not add or clear records during the walk.
    for (const NativePluginRecord& record : *records)
    {
        if (record.deviceEventFunction)
            record.deviceEventFunction(device, deviceType, eventType);
    }
}

void SetPluginFolderForTests(const char* folder)
{
    // The access creates the list if needed, yet GetPluginCount stays 0. PluginFolder takes the
    // empty string stored for null as no override.
    gPlugins->folderForTests = folder ? folder : "";
}

void AddPluginRecordForTests(const NativePluginRecord& record)
{
    gPlugins->records.push_back(record);
}

void ResetPluginsForTests()
{
    // Returns early so that a reset does not create the list merely to empty it.
    if (!gPlugins.IsCreated())
        return;
    gPlugins->records.clear_dealloc();
    gPlugins->folderForTests = "";
}
