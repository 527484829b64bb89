/*
 * Picks the folder a run keeps its library in, makes it where needed and passes its path to
 * SetPlatformLibraryFolder. The static path buffer ties creation to removal: it is filled once a
 * temporary folder exists and emptied after removal, so the exit handler finds nothing to do after
 * an explicit call.
 */
#include "Classes/RunLibraryFolder.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Platform/Device/PlatformPaths.h"

namespace
{
char gTemporaryFolder[PATH_MAX];

int RemoveEntry(const char* path, const struct stat*, int, FTW*)
{
    // A failed removal is passed over, because a non-zero result would stop nftw and leave the
    // remaining entries.
    remove(path);
    return 0;
}


bool MakeTemporaryFolder(char* error, size_t errorSize)
{
    const char* base = getenv("TMPDIR");
    // A relative TMPDIR is ignored, as its meaning would change with the working directory before
    // the removal.
    if (!base || base[0] != '/')
        base = "/tmp";
    char pattern[PATH_MAX];
    if (snprintf(pattern, sizeof(pattern), "%s/quarn-library-XXXXXX", base) >= static_cast<int>(sizeof(pattern)) || !mkdtemp(pattern))
    {
        snprintf(error, errorSize, "cannot make a temporary library folder in '%s': %s", base, strerror(errno));
        return false;
    }
    // By now mkdtemp has replaced the X characters in place, so pattern holds the real name.
    snprintf(gTemporaryFolder, sizeof(gTemporaryFolder), "%s", pattern);
    atexit(&RemoveTemporaryRunLibraryFolder);
    return true;
}

// Makes the folder and its missing parents.
bool MakeFolders(const char* path)
{
    char partial[PATH_MAX];
    if (snprintf(partial, sizeof(partial), "%s", path) >= static_cast<int>(sizeof(partial)))
        return false;
    // Starting after the first character keeps a leading slash from being cut to an empty path.
    // For /a/b/c the loop makes /a and /a/b, and the last mkdir makes /a/b/c.
    for (char* at = partial + 1; *at; ++at)
    {
        if (*at != '/')
            continue;
        *at = '\0';
        if (mkdir(partial, 0700) != 0 && errno != EEXIST)
            return false;
        *at = '/';
    }
    return mkdir(partial, 0700) == 0 || errno == EEXIST;
}
} // namespace

bool ChooseRunLibraryFolder(const char* named, bool window, char* error, size_t errorSize)
{
    if (!named)
    {
        if (window)
            return true;
        if (!MakeTemporaryFolder(error, errorSize))
            return false;
        SetPlatformLibraryFolder(gTemporaryFolder);
        return true;
    }
    char absolute[PATH_MAX];
    struct stat info;
    const bool found = MakeFolders(named) && realpath(named, absolute) && stat(absolute, &info) == 0;
    // MakeFolders accepts a plain file too, since mkdir reports EEXIST for it; this check turns it
    // down.
    if (!found || !S_ISDIR(info.st_mode))
    {
        snprintf(error, errorSize, "--library: cannot use the folder '%s': %s", named, strerror(found ? ENOTDIR : errno));
        return false;
    }
    SetPlatformLibraryFolder(absolute);
    return true;
}

void RemoveTemporaryRunLibraryFolder()
{
    if (!gTemporaryFolder[0])
        return;
    // Depth first, never following a link out of the folder.
    nftw(gTemporaryFolder, &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    gTemporaryFolder[0] = '\0';
}
