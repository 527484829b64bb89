/*
 * Answers questions about the system by asking the shell's device functions, uname, the list of
 * loaded images and the file system. Only the version number is cached; the other answers are
 * worked out again at each call.
 */
#include "PlatformDependent/iPhonePlayer/SystemInfo.h"
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/utsname.h>
#include "Platform/Shell/ShellDevice.h"
#include "PlatformDependent/iPhonePlayer/LoadedImages.h"
#include "Platform/Device/PlatformPaths.h"

core::string systeminfo::GetOperatingSystemString()
{
    char text[256];
    std::snprintf(text, sizeof(text), "%s %s", ShellDeviceSystemName(), ShellDeviceSystemVersion());
    return core::string(text, kMemString);
}

// "17.4.1" gives 170401 and "6.1.0-18-amd64" gives 60100: reading stops at the first character
// that does not fit. Null text gives 0.
int32_t systeminfo::OSVersionNumberFromText(const char* version)
{
    int major = 0, minor = 0, patch = 0;
    if (version)
        std::sscanf(version, "%d.%d.%d\n", &major, &minor, &patch);
    return major * 10000 + minor * 100 + patch;
}

int32_t systeminfo::GetOSVersionNumber()
{
    static const int32_t sNumber = OSVersionNumberFromText(ShellDeviceSystemVersion());
    return sNumber;
}

core::string systeminfo::GetProcessorType()
{
    utsname names;
    if (uname(&names) != 0 || names.machine[0] == '\0')
        return core::string("UNKNOWN", kMemString);
    return core::string(names.machine, kMemString);
}

bool systeminfo::IsARKitLoaded()
{
    for (const core::string& path : GetLoadedImagePaths())
    {
        // Case-sensitive, and a match in a folder name of the path counts too.
        if (std::strstr(path.c_str(), "ARKit"))
            return true;
    }
    return false;
}

core::string systeminfo::GetPluginBundlePath(const char* name)
{
    const char* application = PlatformBundlePath();
    if (name && application)
    {
        core::string path(application, kMemString);
        path += "/Frameworks/";
        path += name;
        path += ".bundle";
        struct stat info;
        if (stat(path.c_str(), &info) == 0)
            return path;
    }
    // Reached when the bundle does not exist, but also without an application folder or with a
    // null name, which gives an empty string.
    return core::string(name ? name : "", kMemString);
}
