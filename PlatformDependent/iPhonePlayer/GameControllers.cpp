// The game controllers the platform reports: the shell's joysticks.
#include "PlatformDependent/iPhonePlayer/Joysticks.h"
#include "Runtime/Input/PlatformLayer.h"

int GetGameControllerCount()
{
    return QueryJoystickCount();
}

void GetGameControllerName(int index, char* buffer, size_t size)
{
    QueryJoystickName(index, buffer, size);
}
