// The root domain, its settings, opening assemblies, profiler hooks and the
// engine's callback table.
#include <cstring>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexGC.h"
#include "Platform/Kavex/KavexMetadataFile.h"
#include "Platform/Kavex/KavexOutOfMemory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/CStringCopy.h"

// Keeps the one domain of the process in static storage, together with the settings around it.
// KavexSetDirectories has to come before KavexDomainInit, which loads the metadata from the data
// folder, then starts the collector and sets aside the out-of-memory reserve. gDomainRunning
// decides whether the domain is handed out; shutdown clears it last. Text settings are copied into
// fixed buffers or owned duplicates, so callers keep their own strings.
struct KavexDomain
{
    char m_Name[128];
};

namespace
{
const char kSourceFile[] = "Platform/Kavex/KavexDomain";
constexpr int32_t kMaxCommandLineArguments = 64;

KavexDomain gDomain{};
bool gDomainRunning = false;
int32_t gUnhandledExceptionPolicy = 1;
char gConfigFolder[1024];
char gDataFolder[1024];
char gConfigFileName[256];
char gDebuggerOptions[256];
char* gArguments[kMaxCommandLineArguments];
int32_t gArgumentCount = 0;
KavexCallbacks gDomainCallbacks{};

// Null becomes an empty string and longer text is cut: the 128-byte domain name keeps at most 127
// characters. strncpy writes no terminator when the text fills the space, so the last byte is set
// by hand. The capacity must be at least 1, or the subtraction wraps.
void CopyBounded(char* destination, size_t capacity, const char* text)
{
    strncpy(destination, text ? text : "", capacity - 1);
    destination[capacity - 1] = '\0';
}

void FreeArguments()
{
    for (int32_t i = 0; i < gArgumentCount; ++i)
        FreeMemory(gArguments[i], kMemKavex);
    // With the count at zero, a second call frees nothing and the stale pointers can no longer be
    // read through KavexGetCommandLineArgument.
    gArgumentCount = 0;
}
} // namespace

void KavexSetUnhandledExceptionPolicy(int32_t policy) { gUnhandledExceptionPolicy = policy; }
int32_t KavexGetUnhandledExceptionPolicy() { return gUnhandledExceptionPolicy; }

// Replaces the previous list, so pointers handed out earlier become invalid. Arguments past the
// 64th are dropped. A null entry is kept as an empty string so that later ones hold their index,
// and a failed copy ends the list there, leaving the count to cover valid entries only.
void KavexSetCommandLineArguments(int32_t argumentCount, const char* const* arguments, const char*)
{
    FreeArguments();
    for (int32_t i = 0; i < argumentCount && i < kMaxCommandLineArguments && arguments; ++i)
    {
        const char* argument = arguments[i] ? arguments[i] : "";
        char* copy = DuplicateCString(argument, kMemKavex, kSourceFile, __LINE__);
        if (!copy)
            break;
        gArguments[gArgumentCount++] = copy;
    }
}

int32_t KavexGetCommandLineArgumentCount() { return gArgumentCount; }

const char* KavexGetCommandLineArgument(int32_t index)
{
    return index >= 0 && index < gArgumentCount ? gArguments[index] : nullptr;
}

void KavexSetDirectories(const char* configFolder, const char* dataFolder)
{
    CopyBounded(gConfigFolder, sizeof(gConfigFolder), configFolder);
    CopyBounded(gDataFolder, sizeof(gDataFolder), dataFolder);
}

const char* KavexGetConfigFolder() { return gConfigFolder; }
const char* KavexGetDataFolder() { return gDataFolder; }
void KavexSetDebuggerOptions(const char* options) { CopyBounded(gDebuggerOptions, sizeof(gDebuggerOptions), options); }
void KavexSetConfigFileName(const char* fileName) { CopyBounded(gConfigFileName, sizeof(gConfigFileName), fileName); }

KavexDomain* KavexDomainInit(const char* name)
{
    // A repeated call returns the running domain and ignores the new name.
    if (gDomainRunning)
        return &gDomain;
    // The metadata file must describe exactly the classes compiled in; its
    // failures are logged by the reader.
    if (!KavexMetadataLoad(gDataFolder))
        return nullptr;
    if (!KavexGCStart())
    {
        // Undoes the load, the only step taken so far.
        KavexMetadataUnload();
        return nullptr;
    }
    KavexGCAttachMainThread();
    KavexReserveOutOfMemory();
    CopyBounded(gDomain.m_Name, sizeof(gDomain.m_Name), name);
    gDomainRunning = true;
    return &gDomain;
}

KavexDomain* KavexDomainGet()
{
    return gDomainRunning ? &gDomain : nullptr;
}

const char* KavexDomainGetName(const KavexDomain* domain)
{
    return domain ? domain->m_Name : "";
}

void KavexDomainShutdown()
{
    if (!gDomainRunning)
        return;
    // Finalizers are managed methods found through their classes, so they run while the metadata
    // is still loaded.
    KavexRunPendingFinalizers();
    // The collector cannot stop in a running process; the domain drops its roots.
    KavexGCHandlesReset();
    FreeArguments();
    KavexReleaseOutOfMemoryReserve();
    KavexMetadataUnload();
    gDomainRunning = false;
}

KavexImage* KavexDomainAssemblyOpen(KavexDomain* domain, const char* name)
{
    if (!domain || !name)
        return nullptr;
    // Assemblies are opened by file name; a folder in front is ignored.
    const char* slash = strrchr(name, '/');
    // "Managed/Game.dll" is looked up as "Game.dll"; only a forward slash counts as a separator.
    return KavexFindImage(slash ? slash + 1 : name);
}

void KavexProfilerInstall(void*) {}
void KavexProfilerInstallGC(void (*)(void*, int32_t), void*) {}

void KavexSetCallbacks(const KavexCallbacks& callbacks) { gDomainCallbacks = callbacks; }
const KavexCallbacks& KavexGetCallbacks() { return gDomainCallbacks; }
