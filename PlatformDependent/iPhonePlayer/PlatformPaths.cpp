/*
 * Works out the bundle, library, caches and documents folders on first request and keeps each text
 * in static storage. Kept runs the compute function once and remembers a failure as well as a
 * success. A folder given to SetPlatformLibraryFolder takes the place of the XDG lookup, and
 * setting it drops the kept paths that depend on it. The documents folder is built from the
 * library folder. Paths are only computed: no folder is created here.
 */
#include "Platform/Device/PlatformPaths.h"
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include "PlatformDependent/iPhonePlayer/EngineStartRuntime.h"

namespace
{
constexpr size_t kPathSize = PATH_MAX;

struct KeptPath
{
    char text[kPathSize];
    // Separate from `available`, so that a failed computation is remembered and gives null without
    // another try.
    bool computed;
    bool available;
};

KeptPath gBundle;
KeptPath gLibrary;
KeptPath gCaches;
KeptPath gDocuments;
// Empty: the XDG folders.
char gLibraryFolder[kPathSize];

// The folder that holds `path` ("/a/b/Data" -> "/a/b"), made absolute.
bool HolderOf(const char* path, char* out, size_t size)
{
    char absolute[kPathSize];
    // Resolving needs the path to exist. When it fails, the path is made absolute as text only, so
    // links and ".." parts stay in it.
    if (!realpath(path, absolute))
    {
        if (path[0] == '/')
            snprintf(absolute, sizeof(absolute), "%s", path);
        else
        {
            char current[kPathSize];
            if (!getcwd(current, sizeof(current)))
                return false;
            // snprintf returns the length it needed, so a result as large as the buffer means the
            // text was cut.
            if (snprintf(absolute, sizeof(absolute), "%s/%s", current, path) >= static_cast<int>(sizeof(absolute)))
                return false;
        }
    }
    size_t length = strlen(absolute);
    // "/a/b/Data/" would otherwise give "/a/b/Data" as its own holder. The test on the length
    // keeps "/" itself whole.
    while (length > 1 && absolute[length - 1] == '/')
        absolute[--length] = '\0';
    char* slash = strrchr(absolute, '/');
    if (!slash)
        return false;
    // For "/Data" the slash found is the root and must stay, or the result would be empty.
    if (slash == absolute)
        slash[1] = '\0';
    else
        *slash = '\0';
    return snprintf(out, size, "%s", absolute) < static_cast<int>(size);
}

bool ComputeBundle(char* out, size_t size)
{
    const char* data = GetDataFolderPath();
    if (data && data[0])
        return HolderOf(data, out, size);
    char executable[kPathSize];
    // readlink writes no terminator, so one byte is held back for the one set below.
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    if (length <= 0)
        return false;
    executable[length] = '\0';
    return HolderOf(executable, out, size);
}

bool InLibraryFolder(const char* name, char* out, size_t size)
{
    // A null name asks for the library folder itself, "Caches" for the folder inside it.
    const int written = name ? snprintf(out, size, "%s/%s", gLibraryFolder, name) : snprintf(out, size, "%s", gLibraryFolder);
    return written > 0 && static_cast<size_t>(written) < size;
}

// $variable/quarn3d, else $HOME/fallback/quarn3d; inside the run's own
// library folder when it has one.
bool ComputeUserFolder(const char* variable, const char* fallback, const char* nameInLibrary, char* out, size_t size)
{
    if (gLibraryFolder[0])
        return InLibraryFolder(nameInLibrary, out, size);
    const char* base = getenv(variable);
    int written;
    // XDG variables count only when absolute: "/data" gives "/data/quarn3d", while "data" falls
    // back to HOME.
    if (base && base[0] == '/')
        written = snprintf(out, size, "%s/quarn3d", base);
    else
    {
        const char* home = getenv("HOME");
        if (!home || !home[0])
            return false;
        written = snprintf(out, size, "%s/%s/quarn3d", home, fallback);
    }
    return written > 0 && static_cast<size_t>(written) < size;
}

template <class Compute>
const char* Kept(KeptPath& kept, Compute compute)
{
    if (!kept.computed)
    {
        // A compute function that fails may leave cut text behind; `available` keeps it from being
        // handed out.
        kept.available = compute(kept.text, sizeof(kept.text));
        kept.computed = true;
    }
    return kept.available ? kept.text : nullptr;
}
}

const char* PlatformBundlePath() { return Kept(gBundle, ComputeBundle); }

const char* PlatformLibraryPath()
{
    return Kept(gLibrary, [](char* out, size_t size) { return ComputeUserFolder("XDG_DATA_HOME", ".local/share", nullptr, out, size); });
}

const char* PlatformCachesPath()
{
    return Kept(gCaches, [](char* out, size_t size) { return ComputeUserFolder("XDG_CACHE_HOME", ".cache", "Caches", out, size); });
}

const char* PlatformDocumentsPath()
{
    // The application's own Documents folder, never the user's.
    return Kept(gDocuments, [](char* out, size_t size) {
        // This nested request fills gLibrary while gDocuments is still being computed, which works
        // because they are separate records.
        const char* library = PlatformLibraryPath();
        if (!library)
            return false;
        const int written = snprintf(out, size, "%s/Documents", library);
        return written > 0 && static_cast<size_t>(written) < size;
    });
}

void SetPlatformLibraryFolder(const char* path)
{
    snprintf(gLibraryFolder, sizeof(gLibraryFolder), "%s", path ? path : "");
    // Clearing also empties the storage behind pointers handed out earlier, so callers should ask
    // again after a change of folder.
    gLibrary = KeptPath();
    gCaches = KeptPath();
    gDocuments = KeptPath();
}

namespace
{
BackupExclusionRecorder gBackupExclusionRecorder = nullptr;
}

bool SetExcludedFromBackup(const char* path, bool exclude)
{
    // No backup service exists here: nothing is marked.
    return gBackupExclusionRecorder ? gBackupExclusionRecorder(path, exclude) : true;
}

void SetBackupExclusionRecorderForTests(BackupExclusionRecorder recorder)
{
    gBackupExclusionRecorder = recorder;
}

void ResetPlatformPathsForTests()
{
    gBundle = KeptPath();
    gLibrary = KeptPath();
    gCaches = KeptPath();
    gDocuments = KeptPath();
}
