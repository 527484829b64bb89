#pragma once
// What the OpenGL ES device asks of the application shell, as one table of
// functions: the selected rendering API, the master context (made, current,
// not current, released), the present, and whether the context is usable or
// was lost. The default table calls the shell; tests and the content
// builder put in their own.
#include <cstdint>

struct GfxDeviceGLESShell
{
    // 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal.
    int32_t (*getSelectedRenderingAPI)();
    // Makes the master context for the API (2 or 3) and makes it current;
    // false when there is none.
    bool (*createMasterContext)(int32_t api);
    bool (*makeMasterContextCurrent)();
    void (*clearCurrentContext)();
    // The current context or null.
    void* (*getCurrentContext)();
    void (*releaseMasterContext)();
    void (*presentFrame)();
    // True when the context was lost since the last ask.
    bool (*checkContextLost)();
    bool (*isContextValid)();
};

const GfxDeviceGLESShell& GetGfxDeviceGLESShell();
// Another table (tests, the content builder); null puts the shell's own back.
// Answers the table set before (null: the shell's own).
const GfxDeviceGLESShell* SetGfxDeviceGLESShell(const GfxDeviceGLESShell* shell);
