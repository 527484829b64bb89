#pragma once
// The fixed answers of the platform about itself that scripts read: the
// runtime platform code and the language of the device.
#include <cstdint>

namespace systeminfo
{
// The runtime platform code of this player: always 8.
int32_t GetRuntimePlatform();
// The engine's language number of the first preferred language; 42 (unknown)
// without one.
int32_t GetSystemLanguage();
} // namespace systeminfo
