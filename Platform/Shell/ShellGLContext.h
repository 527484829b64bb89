#pragma once
// The kit's OpenGL ES contexts. On Linux they stand on EGL over Mesa's
// surfaceless platform: a context is current without a window, and the
// drawable of a view is a plain renderbuffer of its pixel size. A windowed
// run puts EGL on the X11 platform instead, where contexts are current on
// the window's surface and a present shows the drawable in the window. A
// context is current on one thread at a time, and what is current is each
// thread's own: the render thread presents with the context it was handed.
#include <cstdint>

struct ShellGLContext;
// 2 OpenGL ES 2, 3 OpenGL ES 3; null when the API is not available.
using ShellGLContextFactory = ShellGLContext* (*)(int api);

// Null removes the factory.
void SetShellGLContextFactory(ShellGLContextFactory factory);
// A new context of the API made by the installed factory, or null.
ShellGLContext* ShellCreateGLContext(int api);
// Installs the EGL contexts as the factory.
void InstallShellGLContextFactoryEGL();

// A new context of the API (2 or 3) sharing the objects of `share` (may be
// null); null, with the reason logged once, when EGL cannot make one.
ShellGLContext* ShellGLContextCreate(int api, ShellGLContext* share);
// A context that is current stops being current first.
void ShellGLContextRelease(ShellGLContext* context);
int ShellGLContextGetAPI(const ShellGLContext* context);
// Null makes no context current; false when EGL refuses.
bool ShellGLContextSetCurrent(ShellGLContext* context);
ShellGLContext* ShellGLContextGetCurrent();
// Why no context can be made on this machine; null when one can.
const char* ShellGLUnavailableReason();
// Before the surfaceless display is made: Mesa's software rasteriser draws
// on the thread that flushes, with no rasteriser threads of its own, unless
// LP_NUM_THREADS already says otherwise. Its threads can signal a fence the
// render thread has already freed, writing into the C library's heap; a
// headless run gives up their speed for that.
void ShellGLKeepSoftwareRasterizerOnItsCaller();

// Draws on an X11 window (an Xlib `Display*` and window id) from now on:
// EGL on the X11 platform with a window surface. Only before the first
// context is made; false, with the reason logged, when EGL cannot draw there.
bool ShellGLUseX11Window(void* xDisplay, unsigned long xWindow);

// The drawable's storage on the bound renderbuffer: RGBA8 of the size,
// opaque black until drawn into; a size of 0 detaches the drawable.
void ShellGLContextRenderbufferStorage(ShellGLContext* context, uint32_t width, uint32_t height);
// Shows the bound renderbuffer: counts the present and writes the pending
// screenshots of it; on a window it is then scaled onto the window's
// framebuffer, which is swapped.
bool ShellGLContextPresentRenderbuffer(ShellGLContext* context);
uint64_t ShellGLGetPresentCount();
// For the end of the process, once nothing draws any more: no context is
// current on this thread and the display is terminated, so the driver frees
// the storage it holds. The contexts made before are void; none is made again.
void ShellGLTerminate();

// Whether the current context's extension string lists the name (a whole word).
bool ShellGLHasExtension(const char* extension);
// An extension's entry point, only when the current context lists the extension.
void* ShellGLGetExtensionProc(const char* extension, const char* function);
