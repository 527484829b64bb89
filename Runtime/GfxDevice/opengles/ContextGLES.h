#pragma once
// What the OpenGL ES device asks of the platform layer: the master context
// it shares objects with, the context current on the main thread, and the
// present of a finished frame. The shell defines them.
#include <cstdint>

struct GLESBackbufferBlitter;

// What a present hands to the shell's present callback.
struct GLESFrameStatistics
{
    uint64_t presentedFrames = 0; // presents before this one
    int32_t engineFrame = 0;      // the time manager's frame count
    float frameTime = 0.0f;       // the frame's delta time in seconds
};

// Once, while the device is made: the main display's surface and context
// exist and are current afterwards; false without a master context.
bool CreateMasterGraphicsContext();
// The current graphics context (the main display's when none is known) becomes current.
bool MakeCurrentGraphicsContext();
void ClearCurrentGraphicsContext();
void* CurrentGraphicsContext();
void* MasterGraphicsContext();
void ReleaseMasterGraphicsContext();
// Sends the device's statistics and the frame timing to the present callback.
void PresentGraphicsContext();
// Configured with the player's alpha and sRGB-write settings.
GLESBackbufferBlitter* BackbufferBlitter();

// The device's part of the statistics and the frame timing.
GLESFrameStatistics GetGLESFrameStatistics();
