/*
 * Gives the platform shell plain functions to create, bind, present and destroy OpenGL ES render
 * surfaces. Surfaces are made by the GLES device, and a framebuffer registered for them is looked
 * up again when a frame is copied to the system surface. Target changes pass through one helper
 * that first corrects load and store actions for memoryless surfaces. Device calls that need a
 * context run inside a GfxDeviceContextScope, which has to be open before them.
 */
#include "PlatformDependent/iPhonePlayer/RenderSurfaceBridge.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceContextScope.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/TextureIdAllocator.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Threads/CurrentThread.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// EngineCopyToSystemSurface puts the address of this object into the texture ID map, so it needs
// static storage and must outlive the call. Each copy overwrites it.
GLESBlitTexture gBlitTextureGLES;

// The device the calling thread talks to: the real one on the render thread
// (the present runs there), else the current one.
GfxDevice& DeviceForThisThread()
{
    return GfxDeviceWorker::GetCurrentThreadWorker() ? GetRealGfxDevice() : GetGfxDevice();
}

void WarnOnce(const char* message)
{
    LogStringOnce(message, kLogModeLog | kLogModeAssetWarning, 0);
}

// Corrects the actions in place through the references. A memoryless surface has no backing memory
// to load from or store to, so those two requests become don't-care, each with its own warning;
// other actions pass unchanged.
void ValidateAttachment(const RenderSurfaceBase* surface, uint8_t& load, uint8_t& store, const char* loadText, const char* storeText)
{
    // An empty attachment slot is null and is left alone, as are surfaces with storage.
    if (!surface || !IsMemorylessSurface(*surface))
        return;
    if (load == kLoadActionLoad)
    {
        WarnOnce(loadText);
        load = kLoadActionDontCare;
    }
    if (store == kStoreActionStore)
    {
        WarnOnce(storeText);
        store = kStoreActionDontCare;
    }
}

void BindTargets(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint8_t load)
{
    RenderTargetSetup setup;
    setup.color[0] = color;
    // Without a color surface the count is 0, which makes this a depth-only setup.
    setup.colorCount = color ? 1 : 0;
    setup.depth = depth;
    setup.colorLoad[0] = load;
    setup.depthLoad = load;
    // Has to come before SetRenderTargets, which should see the corrected actions. It needs no
    // device, so the warnings appear even when the binding is dropped below.
    ValidateMemorylessActions(setup);
    if (!IsGfxDeviceCreated())
        return;
    GfxDeviceContextScope deviceContext;
    DeviceForThisThread().SetRenderTargets(setup);
}
} // namespace

RenderSurfaceBase* EngineCreateRenderSurfaceGLES(RenderSurfaceBase* previous, bool color, uint32_t textureName, uint32_t renderbufferName,
                                                 uint32_t internalFormat, const RenderSurfaceDesc& desc)
{
    // Every surface the shell hands in with OpenGL ES was made here.
    return GetGfxDeviceGLES().CreateRenderSurface(static_cast<RenderSurfaceGLES*>(previous), color, textureName, renderbufferName,
                                                  internalFormat, desc);
}

void EngineRegisterFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    GfxDeviceContextScope deviceContext;
    GfxDeviceGLES& device = GetGfxDeviceGLES();
    // Framebuffer names are not shared between OpenGL ES contexts, so the registration includes
    // the context that is current now.
    device.RegisterFramebuffer(color, depth, framebuffer, device.GetCurrentContext());
}

RenderSurfaceBase* EngineCreateDummySurface(RenderSurfaceBase* previous, bool color, const RenderSurfaceDesc& desc)
{
    GfxDeviceContextScope deviceContext;
    // Only the first call creates an object. Later calls rework the old one, so the shell's
    // pointer stays the same and the color argument has no effect.
    if (!previous)
        return GetGfxDeviceGLES().CreateDummySurface(color, desc);
    if (previous->textureID != 0)
    {
        FreeTextureID(previous->textureID);
        // Cleared so that EngineDestroyRenderSurface does not free the same ID a second time.
        previous->textureID = 0;
    }
    // Sizes are kept in 16 bits, so desc must not exceed 65535 either way. The scaled size equals
    // the full size here.
    previous->width = previous->scaledWidth = static_cast<uint16_t>(desc.width);
    previous->height = previous->scaledHeight = static_cast<uint16_t>(desc.height);
    // Assigned, not added: flags from the surface's earlier use are gone.
    previous->flags = kSurfaceNoStorage;
    return previous;
}

void EngineDestroyRenderSurface(RenderSurfaceBase* surface)
{
    if (!surface)
        return;
    GfxDeviceContextScope deviceContext;
    // The ID is read from the surface, so it must be freed before the surface is destroyed.
    if (surface->textureID != 0)
        FreeTextureID(surface->textureID);
    GetGfxDeviceGLES().DestroyRenderSurface(surface);
}

void EngineSetBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDeviceContextScope deviceContext;
    GetGfxDeviceGLES().SetBackBuffer(color, depth);
    // The rendering size follows the color surface; with a depth surface alone it stays as it was.
    if (ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr(); screen && color)
        screen->UpdateRenderingSize(color->width, color->height);
    SetRenderTargetToSurfaces(color, depth);
}

void SetRenderTargetToSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Loads the existing contents, so switching targets in the middle of a frame keeps what was
    // drawn.
    BindTargets(color, depth, kLoadActionLoad);
}

void ValidateMemorylessActions(RenderTargetSetup& setup)
{
    // Bounded by the array size as well, in case colorCount is larger than the arrays.
    for (int32_t i = 0; i < setup.colorCount && i < kMaxColorAttachments; ++i)
    {
        ValidateAttachment(setup.color[i], setup.colorLoad[i], setup.colorStore[i], "Ignoring color surface load action as it is memoryless",
                           "Ignoring color surface store action as it is memoryless");
    }
    ValidateAttachment(setup.depth, setup.depthLoad, setup.depthStore, "Ignoring depth surface load action as it is memoryless",
                       "Ignoring depth surface store action as it is memoryless");
}

void EngineCopyToSystemSurface(RenderSurfaceBase* source, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (!source || !screen)
        return;
    GfxDeviceContextScope deviceContext;
    LowerResBlitTexture* blit = screen->ObtainLowerResBlitTexture();
    if (!blit)
        return;
    // The blit texture stands in for the source: it takes on the source's size, and its ID is then
    // mapped to the source's GL texture, so the blit can read the surface directly.
    blit->SetSize(source->width, source->height);
    // Every surface the shell hands in with OpenGL ES was made by its device.
    gBlitTextureGLES.textureName = static_cast<const RenderSurfaceGLES*>(source)->textureName;
    gBlitTextureGLES.width = source->width;
    gBlitTextureGLES.height = source->height;
    GetTextureIdMap().SetResource(blit->GetTextureID(), &gBlitTextureGLES);

    // The blit supplies the new picture, so the old contents of the system surface need not be
    // loaded.
    BindTargets(systemColor, systemDepth, kLoadActionDontCare);
    GfxDeviceGLES& device = GetGfxDeviceGLES();
    // Uses the framebuffer stored by EngineRegisterFramebufferGLES for this surface. If none is
    // registered, the binding made by BindTargets stands.
    if (const GLESFramebufferRegistration* system = systemColor ? device.FindFramebuffer(systemColor) : nullptr)
        device.BindFramebuffer(kGLESDrawFramebuffer, system->framebuffer, device.GetCurrentContext());
    device.ConfigureBackbufferBlitter(EngineGetPreserveFramebufferAlpha(), EngineGetSRGBRequested());
    device.BlitToBoundTarget(blit->GetTextureID(), systemColor ? systemColor->width : 0, systemColor ? systemColor->height : 0);
}

void EngineDisplayDisconnected(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDeviceContextScope deviceContext;
    // Waits for the GL work already issued before the cameras let go of the surfaces.
    GetGfxDeviceGLES().Finish();
    for (Camera* camera : GetAllCamerasList())
    {
        RenderSurfaceBase* targetColor = camera->GetTargetColorBuffer();
        RenderSurfaceBase* targetDepth = camera->GetTargetDepthBuffer();
        // The null test matters: if the display had no depth surface, depth would be null and
        // equal to the unset target of every camera that has none, and all of those would be
        // reset. Each target is compared with both surfaces.
        const bool targetsColor = targetColor && (targetColor == color || targetColor == depth);
        const bool targetsDepth = targetDepth && (targetDepth == color || targetDepth == depth);
        if (targetsColor || targetsDepth)
            camera->ResetTargetBuffers();
    }
}

// Requests and the frame's rendering belong to the main thread: a present
// step that a render thread runs leaves the capture to the frame's end.
bool EngineIsScreenshotPending()
{
    ICaptureScreenshot* capture = IsMainThread() ? GetCaptureScreenshot() : nullptr;
    return capture && capture->IsScreenshotRequested();
}

void EngineCaptureScreenshot()
{
    // The same thread condition as in EngineIsScreenshotPending, so off the main thread, or
    // without a capture module, nothing happens.
    if (ICaptureScreenshot* capture = IsMainThread() ? GetCaptureScreenshot() : nullptr)
        capture->CaptureRequestedScreenshot();
}

bool EngineGLESHasExtension(const char* name)
{
    return GetGfxDeviceGLES().HasExtension(name);
}

void EngineBindFramebufferGLES(int32_t target, uint32_t framebuffer)
{
    GfxDeviceContextScope deviceContext;
    GfxDeviceGLES& device = GetGfxDeviceGLES();
    device.BindFramebuffer(target, framebuffer, device.GetCurrentContext());
}

void EngineSetCurrentContextGLES(void* context)
{
    GfxDeviceContextScope deviceContext;
    GetGfxDeviceGLES().SetCurrentContext(context);
}

// OpenGL ES may give a deleted texture name out again, so the device has to hear of deletions made
// outside it.
void EngineTextureDeletedGLES(uint32_t textureName)
{
    GfxDeviceContextScope deviceContext;
    GetGfxDeviceGLES().TextureDeleted(textureName);
}

void ResetRenderSurfaceBridgeForTests()
{
    // Empties the record but leaves its address in the texture ID map if a copy has put it there.
    gBlitTextureGLES = GLESBlitTexture();
}
