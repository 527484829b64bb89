#include "Runtime/GfxDevice/opengles/GfxDeviceGLESShell.h"
#include "PlatformDependent/iPhonePlayer/EngineServices.h"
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

const GfxDeviceGLESShell* gShellForTests = nullptr;
} // namespace

const GfxDeviceGLESShell& GetGfxDeviceGLESShell()
{
    return gShellForTests ? *gShellForTests : kShellFunctions;
}

void SetGfxDeviceGLESShellForTests(const GfxDeviceGLESShell* shell)
{
    gShellForTests = shell;
}
