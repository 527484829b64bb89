#include "Platform/Device/DeviceUniqueIdentifier.h"
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Platform/Device/PlatformPaths.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/RandomBytes.h"

namespace
{
constexpr const char* kFileName = "vendor-id";
constexpr size_t kIdentifierPathSize = 4096;

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void FormatIdentifier(const GUID& guid, char (&out)[kVendorIdentifierLength + 1])
{
    unsigned char bytes[16];
    std::memcpy(bytes, guid.data, sizeof(bytes));
    std::snprintf(out, sizeof(out), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0], bytes[1],
                  bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], bytes[11], bytes[12],
                  bytes[13], bytes[14], bytes[15]);
}

// The kept identifier, when the file holds one (a trailing newline allowed).
bool ReadKept(const char* path, char (&out)[kVendorIdentifierLength + 1])
{
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return false;
    char text[kVendorIdentifierLength + 2];
    const ssize_t length = read(descriptor, text, sizeof(text));
    close(descriptor);
    unsigned used = length > 0 ? static_cast<unsigned>(length) : 0;
    if (used == kVendorIdentifierLength + 1 && text[kVendorIdentifierLength] == '\n')
        --used;
    if (!IsVendorIdentifierText(text, used))
        return false;
    std::memcpy(out, text, kVendorIdentifierLength);
    out[kVendorIdentifierLength] = '\0';
    return true;
}

// Writes the identifier beside the final path, then links it into place
// (never over another process's file) or, when `replace`, renames it over a
// malformed one. False when it could not be kept.
bool Keep(const char* path, const char (&text)[kVendorIdentifierLength + 1], bool replace)
{
    char temporary[kIdentifierPathSize];
    if (std::snprintf(temporary, sizeof(temporary), "%s.%d", path, static_cast<int>(getpid())) >= static_cast<int>(sizeof(temporary)))
        return false;
    const int descriptor = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (descriptor < 0)
        return false;
    const bool written = write(descriptor, text, kVendorIdentifierLength) == static_cast<ssize_t>(kVendorIdentifierLength) &&
                         fsync(descriptor) == 0;
    close(descriptor);
    bool kept = false;
    if (written)
        kept = replace ? rename(temporary, path) == 0 : link(temporary, path) == 0;
    unlink(temporary);
    return kept;
}
} // namespace

bool IsVendorIdentifierText(const char* text, unsigned length)
{
    if (!text || length != kVendorIdentifierLength)
        return false;
    for (unsigned i = 0; i < length; ++i)
    {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !IsHexDigit(text[i]))
            return false;
    }
    return true;
}

bool LoadOrCreateVendorIdentifier(const char* folder, char (&out)[kVendorIdentifierLength + 1])
{
    out[0] = '\0';
    char path[kIdentifierPathSize];
    const bool havePath = folder && folder[0] &&
                          std::snprintf(path, sizeof(path), "%s/%s", folder, kFileName) < static_cast<int>(sizeof(path));
    if (havePath && ReadKept(path, out))
        return true;

    const GUID guid = CreateGUID();
    if (!guid.IsValid())
        return false;
    FormatIdentifier(guid, out);
    if (!havePath)
        return false;
    if (!IsDirectoryCreated(folder) && !CreateDirectoryRecursive(folder))
        return false;
    // A file that is there but malformed is replaced; a new one never
    // replaces what another process kept first.
    struct stat info;
    const bool present = lstat(path, &info) == 0;
    if (Keep(path, out, present))
        return true;
    return ReadKept(path, out);
}

const char* GetDeviceUniqueIdentifier()
{
    static char sIdentifier[kVendorIdentifierLength + 1];
    static const bool sLoaded = LoadOrCreateVendorIdentifier(PlatformLibraryPath(), sIdentifier);
    (void)sLoaded;
    return sIdentifier;
}
