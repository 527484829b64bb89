/*
 * Routes the OpenGL ES device's context work through one table of functions: a constant default
 * bound to the platform's context calls, and a pointer that can put another table in front of it.
 * Each lookup reads the pointer afresh, so a swapped table counts from the next lookup on.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESShell.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"

namespace
{
int32_t ShellSelectedAPI()
{
    return EngineGetSelectedRenderingAPIGLES();
}

// The shell makes the context of the API it selected.
bool ShellCreateMasterContext(int32_t /*api*/)
{
    return CreateMasterGraphicsContext();
}

bool ShellMakeMasterContextCurrent()
{
    return MakeCurrentGraphicsContext();
}

// This shell never loses its context.
bool ShellContextLost()
{
    return false;
}

bool ShellContextValid()
{
    return true;
}

const GfxDeviceGLESShell kShellFunctions = {
    &ShellSelectedAPI,   &ShellCreateMasterContext,    &ShellMakeMasterContextCurrent, &ClearCurrentGraphicsContext,
    &CurrentGraphicsContext, &ReleaseMasterGraphicsContext, &PresentGraphicsContext,   &ShellContextLost,
    &ShellContextValid,
};

const GfxDeviceGLESShell* gShellOverride = nullptr;
} // namespace

const GfxDeviceGLESShell& GetGfxDeviceGLESShell()
{
    return gShellOverride ? *gShellOverride : kShellFunctions;
}

// Only the pointer is kept, so the table must outlive its use here. Handing the returned pointer
// back restores the earlier choice.
const GfxDeviceGLESShell* SetGfxDeviceGLESShell(const GfxDeviceGLESShell* shell)
{
    const GfxDeviceGLESShell* previous = gShellOverride;
    gShellOverride = shell;
    return previous;
}
