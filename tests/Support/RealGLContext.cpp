/*
 * Keeps one software-rendered OpenGL ES context for the whole test program. The first
 * AcquireRealGLContext creates it and later calls make it current again. The environment must be
 * constructed before that, as its constructor chooses the driver.
 */
#include "tests/Support/RealGLContext.h"
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <cstdlib>
#include <cstring>
#include "Platform/Shell/ShellGLContext.h"

namespace
{
const char* const kMissingGLPackages = "no OpenGL ES driver; install libegl1 libegl-mesa0 libgles2 libgl1-mesa-dri";

struct RealGLContextState
{
    // Set even when creation fails, so later calls return the stored reason without trying again.
    bool tried = false;
    ShellGLContext* context = nullptr;
    std::string reason;
};

RealGLContextState gRealGL;

class RealGLContextEnvironment : public testing::Environment
{
public:
    RealGLContextEnvironment()
    {
        // Before anything starts EGL: the software rasteriser, whatever GPU
        // the machine has, so a developer's GPU changes no result.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    }
    void TearDown() override
    {
        if (!gRealGL.context)
            return;
        // Detached first, so the context is not current when it is released.
        if (ShellGLContextGetCurrent() == gRealGL.context)
            ShellGLContextSetCurrent(nullptr);
        ShellGLContextRelease(gRealGL.context);
        // Clears the tried mark too, so a later acquire starts afresh.
        gRealGL = RealGLContextState();
    }
};

void CreateRealGLContext()
{
    gRealGL.tried = true;
    if (const char* unavailable = ShellGLUnavailableReason())
    {
        gRealGL.reason = std::string(kMissingGLPackages) + " (" + unavailable + ")";
        return;
    }
    gRealGL.context = ShellGLContextCreate(3, nullptr);
    if (!gRealGL.context || !ShellGLContextSetCurrent(gRealGL.context))
    {
        gRealGL.reason = kMissingGLPackages;
        return;
    }
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // Fails the running test but keeps the context.
    if (!renderer || !std::strstr(renderer, "llvmpipe"))
        ADD_FAILURE() << "the GL tests expect Mesa's llvmpipe, the driver runs on " << (renderer ? renderer : "(none)");
}
} // namespace

testing::Environment* CreateRealGLContextEnvironment()
{
    return new RealGLContextEnvironment;
}

bool AcquireRealGLContext(std::string* reason)
{
    if (!gRealGL.tried)
        CreateRealGLContext();
    if (!gRealGL.context)
    {
        if (reason)
            *reason = gRealGL.reason;
        return false;
    }
    // A test may have left another context current, or none.
    ShellGLContextSetCurrent(gRealGL.context);
    return true;
}
