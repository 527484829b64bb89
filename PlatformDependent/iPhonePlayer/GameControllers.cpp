// The game controllers the platform reports: none yet.
#include <cstdio>
#include "Runtime/Misc/PlatformLayer.h"

int GetGameControllerCount()
{
    return 0;
}

void GetGameControllerName(int, char* buffer, size_t size)
{
    if (buffer && size)
        snprintf(buffer, size, "%s", "unknown");
}
