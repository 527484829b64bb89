#pragma once
// QuarnEngine.SystemInfo and QuarnEngine.Display as script code calls them.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
struct SystemInfo : KavexObject
{
    static KavexString* get_operatingSystem();
    static int32_t get_operatingSystemFamily();
    static KavexString* get_deviceUniqueIdentifier();
    static KavexString* get_deviceName();
    static KavexString* get_deviceModel();
    static int32_t get_deviceType();
    // A value that no texture format has raises ArgumentException.
    static bool SupportsTextureFormat(int32_t textureFormat);
    static bool IsFormatSupported(int32_t graphicsFormat, int32_t usage);
    static int32_t GetCompatibleFormat(int32_t graphicsFormat, int32_t usage);
    static int32_t GetGraphicsFormat(int32_t defaultFormat);
};

// One display by its native handle (null for a display without one).
struct Display : KavexObject
{
    void* nativeDisplay;

    int32_t get_renderingWidth();
    int32_t get_renderingHeight();
    int32_t get_systemWidth();
    int32_t get_systemHeight();
    // (relative x, relative y, display index).
    static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates);
    static Display* get_main();
    // The current list: one display with a null handle until the engine reports its displays.
    static KavexArrayOf<Display*>* GetDisplays();
    // Called by the engine: one display per handle, the first the main one;
    // an empty array changes nothing, a null one raises NullReferenceException.
    static void RecreateDisplayList(KavexArrayOf<void*>* nativeDisplays);
    static void FireDisplaysUpdated();
};
} // namespace QuarnEngine
