#pragma once
// The platform's answers about the system that the engine asks by name:
// the operating system's text and version number, the processor type, the
// loaded augmented-reality kit and the folder of a plug-in bundle. (The
// memory sizes are in DeviceInfo, the language in SystemLanguage.)
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

namespace systeminfo
{
// The system name and version joined by a blank ("Linux 6.1.0-18-amd64").
core::string GetOperatingSystemString();
// major * 10000 + minor * 100 + patch of the system version (missing parts
// 0); read once.
int32_t GetOSVersionNumber();
int32_t OSVersionNumberFromText(const char* version);
// The machine's architecture name as the system reports it, else "UNKNOWN".
core::string GetProcessorType();
// Whether a loaded library other than the executable has "ARKit" in its path.
bool IsARKitLoaded();
// The application folder's "Frameworks/<name>.bundle" when it exists, else
// the name itself.
core::string GetPluginBundlePath(const char* name);
} // namespace systeminfo
