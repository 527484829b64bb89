/*
 * Answers the application's folder queries from platform calls, turning a null path into an empty
 * string, and narrows attribute changes down to the backup mark.
 */
#include "Platform/Device/PlatformPaths.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"

namespace
{
core::string TextOrEmpty(const char* text) { return core::string(text ? text : "", kMemFile); }
}

bool LocalFileSystemiPhone::SetAttributes(FileEntryData& entry, uint32_t mask, uint32_t value)
{
    const bool maskTouchesBackup = (mask & (1u | 8u)) != 0;
    const bool valueExcludes = (value & (1u | 8u)) != 0;
    // Either bit can set the mark, but clearing it needs bit 8 in the mask: mask 8 with value 0
    // lifts it, while mask 1 with value 0 returns true with nothing done.
    if (!maskTouchesBackup || !(valueExcludes || (mask & 8u)))
        return true;
    return SetExcludedFromBackup(entry.m_Path, valueExcludes);
}

core::string LocalFileSystemiPhone::GetApplicationContentsPath() { return TextOrEmpty(PlatformBundlePath()); }
core::string LocalFileSystemiPhone::GetApplicationPath() { return GetApplicationContentsPath(); }
core::string LocalFileSystemiPhone::GetCachesPath() { return TextOrEmpty(PlatformCachesPath()); }
core::string LocalFileSystemiPhone::GetLibraryPath() { return TextOrEmpty(PlatformLibraryPath()); }
