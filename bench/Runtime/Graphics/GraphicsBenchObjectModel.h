#pragma once
// The object model the graphics benchmarks share, started once per program
// (a second start would register every class again) with the null device's
// caps.
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/ObjectModelStart.h"

inline bool StartGraphicsBenchObjectModel()
{
    static const bool sStarted = [] {
        InitializeBaseObjectModule();
        FillNullDeviceCaps();
        return StartObjectModelClasses();
    }();
    return sStarted;
}
