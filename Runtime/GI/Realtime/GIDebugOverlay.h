#pragma once
// The realtime GI's on-screen debug view: which renderer's system is shown
// and what kind of its data, kept in one record for the process. The step
// runs after a camera rendered; while auto-cycle is off (nothing here turns
// it on) and no renderer is selected it draws nothing.
#include <cstdint>
#include "Runtime/Utilities/Hash128.h"

struct GIDebugOverlay
{
    int32_t selectedRenderer = 0;
    Hash128 selectedSystem;
    // A runtime debug texture kind (3, irradiance).
    int32_t textureKind = 3;
    Hash128 textureKey;
    int32_t textureInstanceID = 0;
    // The filter mode the texture is drawn with (0, point).
    int32_t filterMode = 0;
    bool autoCycle = false;
    bool paused = false;
    int32_t currentIndex = 0;
    float cycleInterval = 2.0f;
    double nextCycleTime = 0.0;
};

// Made at start-up under the "GI" label; null before and after.
GIDebugOverlay* GetGIDebugOverlay();
// Nothing unless the world plays and the GI runtime exists. With
// auto-cycle on and not paused it moves to the scene mapping's next
// renderer every interval; the selected renderer's texture of the kind is
// fetched again when its key changed, then drawn with the renderer's bounds.
void RunGIDebugOverlayStep(int32_t screenWidth, int32_t screenHeight);
