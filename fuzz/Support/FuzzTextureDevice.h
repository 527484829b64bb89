#pragma once
// The texture fuzz targets' surroundings: resource files the data names are
// looked for in an empty folder of their own, and uploads go to a null device
// with its caps.
#include <unistd.h>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

// folderPattern ends in XXXXXX and lives as long as the target.
inline bool StartFuzzTextureDevice(char* folderPattern)
{
    if (!mkdtemp(folderPattern))
        return false;
    SetCurrentDirectory(core::string(folderPattern, kMemTempAlloc));
    FillNullDeviceCaps();
    GfxDeviceNull* device = new GfxDeviceNull();
    SetRealGfxDevice(device);
    SetGfxDevice(device);
    return true;
}
