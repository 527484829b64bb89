#pragma once
// The native bodies of QuarnEngine.SystemInfo (device facts and the graphics
// formats the device supports) and of QuarnEngine.Display (sizes of a
// display by its native handle, relative mouse positions).
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace SystemInfoBindings
{
// "<system name> <system version>".
ScriptingStringPtr GetOperatingSystem();
int32_t GetOperatingSystemFamily();
// Null when the device gives none.
ScriptingStringPtr GetDeviceUniqueIdentifier();
ScriptingStringPtr GetDeviceName();
ScriptingStringPtr GetDeviceModel();
int32_t GetDeviceType();
bool SupportsTextureFormatNative(int32_t textureFormat);
bool IsFormatSupported(int32_t format, int32_t usage);
int32_t GetCompatibleFormat(int32_t format, int32_t usage);
int32_t GetGraphicsFormat(int32_t defaultFormat);
} // namespace SystemInfoBindings

namespace DisplayBindings
{
// A null handle leaves both sizes 0.
void GetRenderingExtImpl(void* nativeDisplay, int32_t* width, int32_t* height);
void GetSystemExtImpl(void* nativeDisplay, int32_t* width, int32_t* height);
// The display index; on this platform always 0 with both outputs 0.
int32_t RelativeMouseAtImpl(int32_t x, int32_t y, int32_t* relativeX, int32_t* relativeY);
} // namespace DisplayBindings
