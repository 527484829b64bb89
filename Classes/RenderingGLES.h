#pragma once
#include <optional>
#include "Runtime/GfxDevice/GfxDeviceContextScope.h"
// The shell's OpenGL ES rendering state: the feature flags read once when
// graphics are ready, the contexts that share the master context's objects,
// and the scopes that make a context current around GL work. Main thread only.

struct QuarnDisplaySurfaceBase;
struct ShellGLContext;

// From the selected API: OpenGL ES 2 asks the device for each extension, 3 has all.
void InitRenderingGLES();
void InitRenderingGLES(int api);
bool IsDiscardSupportedGLES();
bool IsMSAASupportedGLES();
bool IsPackedDepthStencilSupportedGLES();

// A new context of the given one's API sharing its objects; API 0 and no
// sharing (so no context) when given null.
ShellGLContext* CreateSharedContextGLES(ShellGLContext* context);
// Releases a surface's context; when it was the current graphics context the
// main display's is taken next time.
void ReleaseSharedContextGLES(ShellGLContext* context);

// At the process's end, after the engine has shut down (its device and render
// thread gone): the contexts and the display go, so the driver frees the
// storage of what was drawn.
void EndRenderingGLES();

// Makes the wanted context current and tells the engine's GL device; puts the
// caller's context back on exit. Scopes nest strictly. While the render thread
// owns the device, the scope first takes the device's context from it (EGL
// makes a context current on one thread at a time) and hands it back last.
class ContextScopeGLES
{
public:
    explicit ContextScopeGLES(ShellGLContext* wanted);
    // A Metal surface, or one without a context (or none), opens an empty scope.
    explicit ContextScopeGLES(const QuarnDisplaySurfaceBase* surface);
    ~ContextScopeGLES();
    ContextScopeGLES(const ContextScopeGLES&) = delete;
    ContextScopeGLES& operator=(const ContextScopeGLES&) = delete;

private:
    void Enter(ShellGLContext* wanted);

    std::optional<GfxDeviceContextScope> m_Device;
    ShellGLContext* m_Previous = nullptr;
    bool m_Switched = false;
};

void ResetRenderingGLESForTests();
