// The kit's OpenGL ES contexts over EGL on Mesa's surfaceless platform, or
// on the X11 platform with a window surface in a windowed run.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <dlfcn.h>
#include <link.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include "Platform/CrashReporter/CrashImages.h"
#include "Platform/Shell/ShellGLContext.h"
#include "Platform/Shell/ShellScreenshot.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/AddressSpaceLimit.h"
#include "Runtime/Utilities/LogAssert.h"

struct ShellGLContext
{
    EGLContext context;
    int api;
};

namespace
{
const char* const kShellGLContextFile = "Platform/Shell/ShellGLContextEGL";

struct DisplayEGL
{
    bool tried = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    char reason[224] = {};
    // The X11 window drawn on, and its surface once the display is up.
    void* xDisplay = nullptr;
    unsigned long xWindow = 0;
    EGLSurface surface = EGL_NO_SURFACE;
};

DisplayEGL gDisplayEGL;
// EGL makes a context current per thread: the render thread presents with
// the context while the main thread has none.
thread_local ShellGLContext* gCurrentContext = nullptr;
std::atomic<uint64_t> gPresentCount{0};

void LogFailure(const char* message)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kShellGLContextFile, __LINE__));
}

// The window's surface on the first configuration the window's visual takes.
EGLSurface CreateWindowSurface(EGLDisplay display, unsigned long window)
{
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_RED_SIZE, 8,
                             EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, configs, 64, &count))
        return EGL_NO_SURFACE;
    for (EGLint i = 0; i < count; ++i)
    {
        EGLSurface surface = eglCreateWindowSurface(display, configs[i], static_cast<EGLNativeWindowType>(window), nullptr);
        if (surface != EGL_NO_SURFACE)
            return surface;
    }
    return EGL_NO_SURFACE;
}

// The process's one display, initialised on first use: the X11 window's
// display when one is set, else the surfaceless one.
EGLDisplay GetDisplay()
{
    DisplayEGL& egl = gDisplayEGL;
    if (egl.tried)
        return egl.display;
    egl.tried = true;
    const bool onWindow = egl.xDisplay != nullptr;
    if (!onWindow)
        ShellGLKeepSoftwareRasterizerOnItsCaller();
    const char* const platformName = onWindow ? "X11" : "surfaceless";
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    const char* const platformExtension = onWindow ? "EGL_EXT_platform_x11" : "EGL_MESA_platform_surfaceless";
    if (!clientExtensions || !std::strstr(clientExtensions, platformExtension) || !getPlatformDisplay)
    {
        std::snprintf(egl.reason, sizeof(egl.reason), "EGL has no %s platform (%s)", platformName, platformExtension);
        // The loader names whatever its last try met (a folder that does not
        // exist) when the driver fails to map for want of room.
        AppendAddressSpaceCause(egl.reason, sizeof(egl.reason), "the graphics driver");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = onWindow ? getPlatformDisplay(EGL_PLATFORM_X11_EXT, egl.xDisplay, nullptr)
                                  : getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        std::snprintf(egl.reason, sizeof(egl.reason), "eglInitialize failed on the %s platform (0x%x)", platformName, eglGetError());
        // The loader names whatever its last try met (a folder that does not
        // exist) when the driver fails to map for want of room.
        AppendAddressSpaceCause(egl.reason, sizeof(egl.reason), "the graphics driver");
        return EGL_NO_DISPLAY;
    }
    // The driver's libraries are loaded now: a crash inside them is placed in them.
    RefreshCrashImages();
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!extensions || !std::strstr(extensions, "EGL_KHR_surfaceless_context") || !std::strstr(extensions, "EGL_KHR_no_config_context") ||
        !eglBindAPI(EGL_OPENGL_ES_API))
    {
        std::snprintf(egl.reason, sizeof(egl.reason), "EGL %d.%d cannot make OpenGL ES contexts without a surface", major, minor);
        eglTerminate(display);
        return EGL_NO_DISPLAY;
    }
    if (onWindow)
    {
        egl.surface = CreateWindowSurface(display, egl.xWindow);
        if (egl.surface == EGL_NO_SURFACE)
        {
            std::snprintf(egl.reason, sizeof(egl.reason), "EGL cannot draw on the window (0x%x)", eglGetError());
            eglTerminate(display);
            return EGL_NO_DISPLAY;
        }
    }
    egl.display = display;
    return display;
}

} // namespace

void ShellGLKeepSoftwareRasterizerOnItsCaller()
{
    setenv("LP_NUM_THREADS", "0", 0);
}

namespace
{
// Keeps a loaded library mapped for the rest of the process.
int KeepLibraryLoaded(dl_phdr_info* info, size_t, void*)
{
    if (info->dlpi_name && info->dlpi_name[0] != '\0')
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

bool ListsWord(const char* list, const char* word)
{
    if (!list || !word || !*word)
        return false;
    const size_t length = std::strlen(word);
    for (const char* at = std::strstr(list, word); at; at = std::strstr(at + 1, word))
    {
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    }
    return false;
}

// Reads the bound renderbuffer through a framebuffer of its own; the caller's
// bindings are put back.
void CaptureBoundRenderbuffer()
{
    GLint renderbuffer = 0, width = 0, height = 0, readFramebuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    if (renderbuffer == 0)
        return;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    if (width <= 0 || height <= 0)
        return;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &readFramebuffer);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    uint8_t* pixels = static_cast<uint8_t*>(
        AllocateMemory(rowBytes * static_cast<size_t>(height), 16, kMemDefault, 0, kShellGLContextFile, __LINE__));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glDeleteFramebuffers(1, &framebuffer);
    // GL's first row is the bottom one; the picture's is the top one.
    uint8_t* row = static_cast<uint8_t*>(AllocateMemory(rowBytes, 16, kMemDefault, 0, kShellGLContextFile, __LINE__));
    for (GLint top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    {
        uint8_t* a = pixels + rowBytes * static_cast<size_t>(top);
        uint8_t* b = pixels + rowBytes * static_cast<size_t>(bottom);
        std::memcpy(row, a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row, rowBytes);
    }
    FreeMemory(row, kMemDefault);
    // The screen shows the colours alone: where the camera cleared to a
    // transparent colour a viewer would show its own background instead.
    for (size_t alpha = 3; alpha < rowBytes * static_cast<size_t>(height); alpha += 4)
        pixels[alpha] = 255;
    ShellWritePendingScreenshots(pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    FreeMemory(pixels, kMemDefault);
}

using BlitFramebufferFunction = void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);

// OpenGL ES 3 blits; an OpenGL ES 2 context only through its extension.
BlitFramebufferFunction GetBlitFramebuffer()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version && std::strncmp(version, "OpenGL ES 2", 11) != 0)
        return &glBlitFramebuffer;
    return reinterpret_cast<BlitFramebufferFunction>(ShellGLGetExtensionProc("GL_NV_framebuffer_blit", "glBlitFramebufferNV"));
}

// Scales the bound renderbuffer onto the window's framebuffer and swaps; the
// caller's bindings are put back.
void ShowBoundRenderbufferInWindow()
{
    GLint renderbuffer = 0, width = 0, height = 0, drawFramebuffer = 0, readFramebuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    EGLint windowWidth = 0, windowHeight = 0;
    eglQuerySurface(gDisplayEGL.display, gDisplayEGL.surface, EGL_WIDTH, &windowWidth);
    eglQuerySurface(gDisplayEGL.display, gDisplayEGL.surface, EGL_HEIGHT, &windowHeight);
    const BlitFramebufferFunction blit = renderbuffer != 0 ? GetBlitFramebuffer() : nullptr;
    if (renderbuffer != 0 && !blit)
        LogStringOnce("The window shows no frames: this OpenGL ES 2 context cannot blit (no GL_NV_framebuffer_blit)", kLogModeLog, 0);
    if (blit)
    {
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        if (width > 0 && height > 0 && windowWidth > 0 && windowHeight > 0)
            blit(0, 0, width, height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
        glDeleteFramebuffers(1, &framebuffer);
    }
    if (!eglSwapBuffers(gDisplayEGL.display, gDisplayEGL.surface))
    {
        char message[64];
        std::snprintf(message, sizeof(message), "eglSwapBuffers failed (0x%x)", eglGetError());
        LogStringOnce(message, kLogModeError, 0);
    }
}
} // namespace

ShellGLContext* ShellGLContextCreate(int api, ShellGLContext* share)
{
    if (api != 2 && api != 3)
        return nullptr;
    EGLDisplay display = GetDisplay();
    if (display == EGL_NO_DISPLAY)
    {
        LogStringOnce(gDisplayEGL.reason, kLogModeLog, 0);
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, api, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, share ? share->context : EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
    {
        char message[224];
        const EGLint error = eglGetError();
        std::snprintf(message, sizeof(message), "eglCreateContext for OpenGL ES %d failed (0x%x)", api, error);
        if (error == EGL_BAD_ALLOC)
            AppendAddressSpaceCause(message, sizeof(message), "the context");
        LogFailure(message);
        return nullptr;
    }
    void* memory = AllocateMemory(sizeof(ShellGLContext), alignof(ShellGLContext), kMemDefault, 0, kShellGLContextFile, __LINE__);
    if (!memory)
    {
        eglDestroyContext(display, context);
        return nullptr;
    }
    return new (memory) ShellGLContext{context, api};
}

void ShellGLContextRelease(ShellGLContext* context)
{
    if (!context)
        return;
    if (gCurrentContext == context)
        ShellGLContextSetCurrent(nullptr);
    eglDestroyContext(gDisplayEGL.display, context->context);
    context->~ShellGLContext();
    FreeMemory(context, kMemDefault);
}

int ShellGLContextGetAPI(const ShellGLContext* context)
{
    return context ? context->api : 0;
}

bool ShellGLContextSetCurrent(ShellGLContext* context)
{
    if (context == gCurrentContext)
        return true;
    if (gDisplayEGL.display == EGL_NO_DISPLAY)
        return context == nullptr;
    EGLSurface surface = context ? gDisplayEGL.surface : EGL_NO_SURFACE;
    if (!eglMakeCurrent(gDisplayEGL.display, surface, surface, context ? context->context : EGL_NO_CONTEXT))
    {
        char message[64];
        std::snprintf(message, sizeof(message), "eglMakeCurrent failed (0x%x)", eglGetError());
        LogFailure(message);
        return false;
    }
    gCurrentContext = context;
    return true;
}

ShellGLContext* ShellGLContextGetCurrent()
{
    return gCurrentContext;
}

const char* ShellGLUnavailableReason()
{
    return GetDisplay() == EGL_NO_DISPLAY ? gDisplayEGL.reason : nullptr;
}

bool ShellGLUseX11Window(void* xDisplay, unsigned long xWindow)
{
    DisplayEGL& egl = gDisplayEGL;
    if (egl.tried)
    {
        LogFailure("The OpenGL ES contexts are already made: they cannot move to a window now.");
        return false;
    }
    egl.xDisplay = xDisplay;
    egl.xWindow = xWindow;
    if (GetDisplay() != EGL_NO_DISPLAY)
        return true;
    LogFailure(egl.reason);
    return false;
}

namespace
{
// A new drawable shows opaque black, as a new window does, until something
// is drawn into it. The bindings and states the clear touches come back.
void ClearBoundRenderbufferToBlack(bool es3)
{
    GLint renderbuffer = 0, drawFramebuffer = 0, readFramebuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &drawFramebuffer);
    if (es3)
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    GLfloat clearColor[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (es3)
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    }
    else
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glDeleteFramebuffers(1, &framebuffer);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}
} // namespace

void ShellGLContextRenderbufferStorage(ShellGLContext* context, uint32_t width, uint32_t height)
{
    if (!context || context != gCurrentContext)
        return;
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    if (width > 0 && height > 0)
        ClearBoundRenderbufferToBlack(ShellGLContextGetAPI(context) >= 3);
}

bool ShellGLContextPresentRenderbuffer(ShellGLContext* context)
{
    if (!context || context != gCurrentContext)
        return false;
    ++gPresentCount;
    if (ShellHasPendingScreenshots())
        CaptureBoundRenderbuffer();
    if (gDisplayEGL.surface != EGL_NO_SURFACE)
        ShowBoundRenderbufferInWindow();
    return true;
}

void ShellGLTerminate()
{
    DisplayEGL& egl = gDisplayEGL;
    if (egl.display == EGL_NO_DISPLAY)
        return;
    ShellGLContextSetCurrent(nullptr);
    // Terminating the display also unloads the driver; the blocks its statics
    // keep for the process would then be reached from nowhere, so every
    // library stays mapped until the process ends, as it was going to.
    dl_iterate_phdr(&KeepLibraryLoaded, nullptr);
    eglTerminate(egl.display);
    eglReleaseThread();
    egl.display = EGL_NO_DISPLAY;
    egl.surface = EGL_NO_SURFACE;
    std::snprintf(egl.reason, sizeof(egl.reason), "EGL has been shut down for the end of the process");
}

uint64_t ShellGLGetPresentCount()
{
    return gPresentCount;
}

bool ShellGLHasExtension(const char* extension)
{
    return gCurrentContext && ListsWord(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), extension);
}

void* ShellGLGetExtensionProc(const char* extension, const char* function)
{
    if (!ShellGLHasExtension(extension))
        return nullptr;
    return reinterpret_cast<void*>(eglGetProcAddress(function));
}
