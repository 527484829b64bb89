#include "Runtime/Export/Graphics/SystemInfoBindings.h"
#include "PlatformDependent/iPhonePlayer/DeviceFacts.h"
#include "Platform/Device/DeviceUniqueIdentifier.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/Core/Callbacks/ShellCallbacks.h"
#include "PlatformDependent/iPhonePlayer/SystemInfo.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/GfxDevice/FormatSupportQueries.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
ScriptingStringPtr StringOrNull(const char* text)
{
    return text ? Scripting::NewString(text) : nullptr;
}
} // namespace

ScriptingStringPtr SystemInfoBindings::GetOperatingSystem()
{
    return Scripting::NewString(systeminfo::GetOperatingSystemString().c_str());
}

int32_t SystemInfoBindings::GetOperatingSystemFamily()
{
    return 0;
}

ScriptingStringPtr SystemInfoBindings::GetDeviceUniqueIdentifier()
{
    return StringOrNull(::GetDeviceUniqueIdentifier());
}

ScriptingStringPtr SystemInfoBindings::GetDeviceName()
{
    return StringOrNull(::GetDeviceName());
}

ScriptingStringPtr SystemInfoBindings::GetDeviceModel()
{
    return StringOrNull(::GetDeviceModel());
}

int32_t SystemInfoBindings::GetDeviceType()
{
    return 1;
}

bool SystemInfoBindings::SupportsTextureFormatNative(int32_t textureFormat)
{
    return SystemInfo::SupportsTextureFormatNative(textureFormat);
}

bool SystemInfoBindings::IsFormatSupported(int32_t format, int32_t usage)
{
    return SystemInfo::IsFormatSupported(uint32_t(format), usage);
}

int32_t SystemInfoBindings::GetCompatibleFormat(int32_t format, int32_t usage)
{
    return int32_t(SystemInfo::GetCompatibleFormat(uint32_t(format), usage));
}

int32_t SystemInfoBindings::GetGraphicsFormat(int32_t defaultFormat)
{
    return int32_t(SystemInfo::GetGraphicsFormat(defaultFormat));
}

void DisplayBindings::GetRenderingExtImpl(void* nativeDisplay, int32_t* width, int32_t* height)
{
    *width = 0;
    *height = 0;
    QueryDisplayRenderingResolution(static_cast<ShellScreen*>(nativeDisplay), width, height);
}

void DisplayBindings::GetSystemExtImpl(void* nativeDisplay, int32_t* width, int32_t* height)
{
    *width = 0;
    *height = 0;
    QueryDisplaySystemResolution(static_cast<ShellScreen*>(nativeDisplay), width, height);
}

int32_t DisplayBindings::RelativeMouseAtImpl(int32_t x, int32_t y, int32_t* relativeX, int32_t* relativeY)
{
    *relativeX = x;
    *relativeY = y;
    return EngineRelativeMouseAt(nullptr, relativeX, relativeY);
}
