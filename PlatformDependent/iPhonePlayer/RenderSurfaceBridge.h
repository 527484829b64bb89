#pragma once
// How the display surfaces of the shell turn their OpenGL ES buffers into the
// engine's render surfaces, hand the main pair to the engine as its back
// buffer, copy the engine's picture to the screen buffer and tell the engine
// when buffers go away. Main thread only.
#include <cstdint>
#include "Runtime/GfxDevice/RenderSurface.h"

// Makes (previous null) or updates the OpenGL ES surface over the texture
// name, else the renderbuffer name.
RenderSurfaceBase* EngineCreateRenderSurfaceGLES(RenderSurfaceBase* previous, bool color, uint32_t textureName, uint32_t renderbufferName,
                                                 uint32_t internalFormat, const RenderSurfaceDesc& desc);
// The pair draws through the framebuffer in the current context.
void EngineRegisterFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
// A surface without storage of the description's size: the previous surface
// (its texture id freed) or a new one.
RenderSurfaceBase* EngineCreateDummySurface(RenderSurfaceBase* previous, bool color, const RenderSurfaceDesc& desc);
void EngineDestroyRenderSurface(RenderSurfaceBase* surface);
// The pair becomes the back buffer, the screen's rendering size the colour
// surface's, and the pair the render target.
void EngineSetBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void SetRenderTargetToSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Memoryless attachments neither load nor store: load action 0 becomes 2,
// store action 0 becomes 3, each first time with a warning.
void ValidateMemorylessActions(RenderTargetSetup& setup);
// Draws the source into the system pair through the screen manager's blit texture.
void EngineCopyToSystemSurface(RenderSurfaceBase* source, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth);
// After all GL work, every camera that renders into either buffer renders
// into the default target again.
void EngineDisplayDisconnected(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// The screen-capture module's request and its capture from the bound read
// framebuffer; neither does anything while the module has published none, or
// off the main thread (a render thread's present leaves it to the frame's end).
bool EngineIsScreenshotPending();
void EngineCaptureScreenshot();

// The OpenGL ES device's helpers.
bool EngineGLESHasExtension(const char* name);
// Target 0 draws, 1 reads.
void EngineBindFramebufferGLES(int32_t target, uint32_t framebuffer);
void EngineSetCurrentContextGLES(void* context);
void EngineTextureDeletedGLES(uint32_t textureName);

void ResetRenderSurfaceBridgeForTests();
