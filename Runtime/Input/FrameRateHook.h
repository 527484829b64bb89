#pragma once
// The engine's call into the platform layer when the target frame rate
// changes: the application controller's frame-rate callback, which sets the
// display link's rate (its default of 30 frames per second below 1).
// Declared here, defined by PlatformDependent/iPhonePlayer.
#include <cstdint>

void PlatformTargetFrameRateChanged(int32_t frameRate);
