#pragma once
// The object model of the OpenGL ES benchmarks, started once per program
// (a second start would register every class again) after the device.
#include "Runtime/Misc/ObjectModelStart.h"

inline bool StartGLESBenchObjectModel()
{
    static const bool sStarted = [] {
        InitializeBaseObjectModule();
        return StartObjectModelClasses(nullptr);
    }();
    return sStarted;
}
