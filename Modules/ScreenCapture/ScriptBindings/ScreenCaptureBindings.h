#pragma once
// The native body of QuarnEngine.ScreenCapture: a script's screenshot request.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"

namespace ScreenCaptureBindings
{
// Keeps the request for the end of the frame; failures are logged, never raised.
void CaptureScreenshot(ScriptingStringPtr filename, int32_t superSize, int32_t stereoMode);
} // namespace ScreenCaptureBindings
