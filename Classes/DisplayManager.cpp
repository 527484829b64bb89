// The connected screens' engine render surfaces. No display owns engine
// render surfaces yet, so there is nothing to release.
#include "PlatformDependent/iPhonePlayer/ShellCallbacks.h"

void DestroyDisplayRenderBuffers() {}
