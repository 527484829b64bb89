#include "Modules/ScreenCapture/ScriptBindings/ScreenCaptureBindings.h"
#include "Modules/ScreenCapture/Screenshot.h"
#include "Runtime/Scripting/ManagedStringArgument.h"

void ScreenCaptureBindings::CaptureScreenshot(ScriptingStringPtr filename, int32_t superSize, int32_t stereoMode)
{
    ManagedStringArgument name(filename);
    // A null name reaches the request as null, which refuses it.
    ::CaptureScreenshot(name.ToCStringOrNull(), superSize, stereoMode);
}
