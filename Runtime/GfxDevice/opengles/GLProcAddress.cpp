/*
 * Resolves GL and EGL functions by name, through a test resolver if one is set, else through EGL
 * and then the process's own symbols.
 */
#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
#include <EGL/egl.h>
#include <dlfcn.h>
#include <mutex>

namespace
{
GLProcAddressResolver gGLProcAddressResolver = nullptr;

void* ProcessHandle()
{
    static std::once_flag opened;
    static void* handle = nullptr;
    std::call_once(opened, [] { handle = dlopen(nullptr, RTLD_LAZY); });
    return handle;
}
} // namespace

void* GetGLProcAddress(const char* name)
{
    if (gGLProcAddressResolver)
        return gGLProcAddressResolver(name);
    if (void* proc = reinterpret_cast<void*>(eglGetProcAddress(name)))
        return proc;
    void* handle = ProcessHandle();
    // Needed because EGL before 1.5 need not return core functions from eglGetProcAddress.
    return handle ? dlsym(handle, name) : nullptr;
}

void SetGLProcAddressResolverForTests(GLProcAddressResolver resolver)
{
    gGLProcAddressResolver = resolver;
}
