/*
 * Holds the single listener list, constant-initialized so that it is ready before any dynamic
 * initializer runs.
 */
#include "Runtime/GfxDevice/DeviceContentLostCallbacks.h"

namespace
{
constinit DeviceContentLostCallbacks gDeviceContentLostCallbacks;
}

DeviceContentLostCallbacks& GetDeviceContentLostCallbacks()
{
    return gDeviceContentLostCallbacks;
}
