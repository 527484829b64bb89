/*
 * Forwards engine requests to the application shell through one table of function pointers held by
 * value here. Registering overwrites the whole table, so a caller that wants to change a single
 * slot has to start from the copy that the getter returns. Each forwarder tests its slot on every
 * call; those with a result fall back to 0 or null.
 */
#include "Runtime/Core/Callbacks/ShellCallbacks.h"

namespace
{
ShellCallbackTable gTable;
} // namespace

void RegisterShellCallbacks(const ShellCallbackTable& table)
{
    gTable = table;
}

ShellCallbackTable GetShellCallbacks()
{
    return gTable;
}

int ShellSelectedRenderingAPI()
{
    return gTable.selectedRenderingAPI ? gTable.selectedRenderingAPI() : 0;
}

void ShellGfxInitedCallback()
{
    if (gTable.gfxInited)
        gTable.gfxInited();
}

void ShellPresentCallback(const void* frameStatistics)
{
    if (gTable.present)
        gTable.present(frameStatistics);
}

void ShellFramerateChangeCallback(int targetFramesPerSecond)
{
    if (gTable.framerateChange)
        gTable.framerateChange(targetFramesPerSecond);
}

void ShellInitMainScreenRendering()
{
    if (gTable.initMainScreenRendering)
        gTable.initMainScreenRendering();
}

void* ShellMetalBundle()
{
    return gTable.metalBundle ? gTable.metalBundle() : nullptr;
}

void* ShellMetalDevice()
{
    return gTable.metalDevice ? gTable.metalDevice() : nullptr;
}

ShellGLContext* ShellEAGLContext()
{
    return gTable.glContext ? gTable.glContext() : nullptr;
}

void AppControllerQuit()
{
    if (gTable.quit)
        gTable.quit();
}

void AppControllerDestroyDisplayLink()
{
    if (gTable.destroyDisplayLink)
        gTable.destroyDisplayLink();
}
