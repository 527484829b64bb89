#include "Modules/ScreenCapture/ScriptBindings/ScreenCaptureBindings.h"
#include "Modules/ScreenCapture/Screenshot.h"
#include "Runtime/Scripting/ManagedStringArgument.h"

void ScreenCaptureBindings::CaptureScreenshot(ScriptingStringPtr filename, int32_t superSize, int32_t stereoMode)
{
    // A null name is the empty one: the Documents folder itself, whose store fails.
    ManagedStringArgument name(filename);
    ::CaptureScreenshot(name.ToCoreString(), superSize, stereoMode);
}
