#include "PlatformDependent/iPhonePlayer/DeviceUniqueIdentifier.h"
#include <cstdio>

namespace
{
constexpr const char* kMachineIdPath = "/etc/machine-id";
constexpr unsigned kIdentifierCapacity = 128;

bool IsTrailingSpace(char c)
{
    return c == '\n' || c == '\r' || c == ' ' || c == '\t';
}
} // namespace

unsigned ReadDeviceUniqueIdentifier(const char* path, char* out, unsigned capacity)
{
    if (capacity == 0)
        return 0;
    out[0] = '\0';
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return 0;
    size_t length = std::fread(out, 1, capacity - 1, file);
    std::fclose(file);
    while (length > 0 && IsTrailingSpace(out[length - 1]))
        --length;
    out[length] = '\0';
    return static_cast<unsigned>(length);
}

const char* GetDeviceUniqueIdentifier()
{
    static char sIdentifier[kIdentifierCapacity];
    static const bool sRead = [] {
        ReadDeviceUniqueIdentifier(kMachineIdPath, sIdentifier, kIdentifierCapacity);
        return true;
    }();
    (void)sRead;
    return sIdentifier;
}
