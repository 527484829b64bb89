// Render surfaces as the base device makes them: the common record filled,
// the back end asked for its API objects, dynamically scaled surfaces
// registered for scaling.
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/ScalableSurfaceRegistry.h"
#include "Runtime/GfxDevice/MipLevels.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr const char* kGfxSurfacesSourceFile = "Runtime/GfxDevice/GfxDevice";

// Fills the fields common to colour and depth surfaces; it has to run before the mip count and the
// platform creation, which work from the record. Width, height and depth are kept in 16 bits and
// have to fit. A sample count below 1 becomes 1.
void FillSurface(RenderSurfaceBase& surface, TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth,
                 int32_t dimension, uint32_t flags)
{
    surface.textureID = texture;
    surface.width = surface.scaledWidth = static_cast<uint16_t>(width);
    surface.height = surface.scaledHeight = static_cast<uint16_t>(height);
    surface.depth = static_cast<uint16_t>(depth);
    surface.samples = static_cast<uint8_t>(samples < 1 ? 1 : samples);
    surface.flags = flags;
    surface.dimension = dimension;
    surface.backBuffer = false;
    // A memoryless surface keeps no contents between uses, so there is nothing to load or to
    // store.
    if (flags & kSurfaceColorMemoryless)
    {
        surface.loadAction = kLoadActionDontCare;
        surface.storeAction = kStoreActionDontCare;
    }
}

// Volumes count their depth in the mip chain.
int32_t FullMipCount(const RenderSurfaceBase& surface)
{
    // Only dimension 3 passes its depth on; for other dimensions the depth is not a size that
    // shrinks with the mips, so 1 is passed.
    return GetMipLevelCount(surface.width, surface.height, surface.dimension == 3 ? surface.depth : 1);
}
} // namespace

RenderSurfaceHandle GfxDevice::CreateRenderColorSurfaceFullMips(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                                                int32_t depth, int32_t dimension, GraphicsFormat format, uint32_t flags)
{
    // A limit of -1 means none, as limits count only from 0 upwards.
    return CreateRenderColorSurface(texture, width, height, samples, depth, -1, dimension, format, flags);
}

// Returns an empty handle only when the record cannot be allocated. If the back end fails to make
// its objects, the caller still gets a surface, marked as having no storage.
RenderSurfaceHandle GfxDevice::CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth,
                                                        int32_t mipLimit, int32_t dimension, GraphicsFormat format, uint32_t flags)
{
    RenderSurfaceBase* surface = AllocRenderSurface(true);
    if (!surface)
        return {};
    FillSurface(*surface, texture, width, height, samples, depth, dimension, flags);
    if (flags & kSurfaceHasMips)
    {
        int32_t mips = FullMipCount(*surface);
        // The limit can only shorten the chain, and only where the device supports a highest mip
        // level. For a full chain of 9, a limit of 4 gives 4 and a limit of 12 leaves 9.
        if (mipLimit >= 0 && GetGraphicsCaps().hasMipMaxLevel && mipLimit < mips)
            mips = mipLimit;
        surface->mipCount = static_cast<uint8_t>(mips);
    }
    if (!CreateColorRenderSurfacePlatform(surface, format))
        MarkSurfaceWithoutStorage(*surface);
    // Tests the flags the surface holds after creation, not the argument, so the decision follows
    // the record as it now stands.
    if (IsScalableSurface(LoadSurfaceFlags(*surface), true))
        GetScalableSurfaceRegistry().Register(surface);
    // Set last, so it replaces whatever load action the earlier steps left.
    surface->loadAction = kLoadActionDontCare;
    return {surface};
}

// Follows the same steps as the colour version but takes no mip limit: with kSurfaceHasMips the
// chain is always full.
RenderSurfaceHandle GfxDevice::CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth,
                                                        int32_t dimension, DepthBufferFormat format, uint32_t flags)
{
    RenderSurfaceBase* surface = AllocRenderSurface(false);
    if (!surface)
        return {};
    FillSurface(*surface, texture, width, height, samples, depth, dimension, flags);
    if (flags & kSurfaceHasMips)
        surface->mipCount = static_cast<uint8_t>(FullMipCount(*surface));
    if (!CreateDepthRenderSurfacePlatform(surface, format))
        MarkSurfaceWithoutStorage(*surface);
    if (IsScalableSurface(LoadSurfaceFlags(*surface), false))
        GetScalableSurfaceRegistry().Register(surface);
    surface->loadAction = kLoadActionDontCare;
    return {surface};
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle& handle)
{
    RenderSurfaceBase* surface = handle.object;
    // Back buffer surfaces are not destroyed here, and their handle keeps its pointer.
    if (!surface || surface->backBuffer)
        return;
    // Jobs still pending may refer to the surface, so they are finished before anything is taken
    // apart. The wait is on the current device, which need not be this one.
    if (IsGfxDeviceCreated())
        GetGfxDevice().SyncPendingJobs();
    // Has to happen before the memory is freed, or the registry would keep a pointer to a dead
    // surface.
    if (IsScalableSurface(LoadSurfaceFlags(*surface), surface->colorSurface))
        GetScalableSurfaceRegistry().Unregister(surface);
    DestroyRenderSurfacePlatform(surface);
    DeallocRenderSurface(surface);
    // Makes a second call with this handle do nothing. Copies of the handle are not cleared and
    // must not be used again.
    handle.object = nullptr;
}

// Makes a second surface record with the source's description but its own texture id. It is a
// separate allocation and is destroyed through its own handle.
RenderSurfaceHandle GfxDevice::AliasRenderSurface(TextureID texture, const RenderSurfaceBase* source)
{
    if (!source)
        return {};
    RenderSurfaceBase* surface = AllocRenderSurface(source->colorSurface);
    if (!surface)
        return {};
    // Overwrites the whole record, so the id and the back buffer flag have to be set afterwards.
    // An alias of a back buffer that kept the flag would be ignored by DestroyRenderSurface.
    CopyRenderSurfaceDesc(surface, source);
    surface->textureID = texture;
    surface->backBuffer = false;
    AliasRenderSurfacePlatform(surface, source->textureID);
    if (IsScalableSurface(surface->flags, surface->colorSurface))
        GetScalableSurfaceRegistry().Register(surface);
    return {surface};
}

// Allocates the size the back end asks for, which may exceed the base record. A size too small for
// the base record gives null.
RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool colorSurface)
{
    const size_t size = GetRenderSurfaceStructSize(colorSurface);
    if (size < sizeof(RenderSurfaceBase))
        return nullptr;
    void* memory = AllocateMemory(size, 16, kMemGfxDevice, 0, kGfxSurfacesSourceFile, __LINE__);
    // Zeroes the back end's part too, which the base constructor does not touch. It must come
    // before the constructor, or it would wipe the defaults set there.
    std::memset(memory, 0, size);
    RenderSurfaceBase* surface = new (memory) RenderSurfaceBase();
    surface->colorSurface = colorSurface;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (!surface)
        return;
    surface->~RenderSurfaceBase();
    FreeMemory(surface, kMemGfxDevice);
}

// Copies the back end's fields along with the common ones. The size follows the source's kind, so
// both must be colour or both depth. Null pointers and copying onto itself do nothing.
void GfxDevice::CopyRenderSurfaceDesc(RenderSurfaceBase* dst, const RenderSurfaceBase* src)
{
    if (dst && src && dst != src)
        std::memcpy(static_cast<void*>(dst), src, GetRenderSurfaceStructSize(src->colorSurface));
}

// Either pointer may be null to leave that part out; with both null this just gives the count. The
// colors array needs room for every active target.
int32_t GfxDevice::GetActiveRenderTargets(RenderSurfaceBase** colors, RenderSurfaceBase** depth)
{
    const int32_t count = GetActiveRenderTargetCount();
    for (int32_t i = 0; i < count && colors; ++i)
        colors[i] = GetActiveRenderColorSurface(i);
    if (depth)
        *depth = GetActiveRenderDepthSurface();
    return count;
}

// Gives the full width, not the scaled one, and 0 without a first colour surface.
int32_t GfxDevice::GetCurrentTargetWidth()
{
    const RenderSurfaceBase* color = GetActiveRenderColorSurface(0);
    return color ? color->width : 0;
}

int32_t GfxDevice::GetCurrentTargetHeight()
{
    const RenderSurfaceBase* color = GetActiveRenderColorSurface(0);
    return color ? color->height : 0;
}

bool GfxDevice::IsRenderingToBackBuffer()
{
    const RenderSurfaceBase* color = GetActiveRenderColorSurface(0);
    return color && color->backBuffer;
}

void GfxDevice::SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    if (color && m_BackBufferColor)
        CopyRenderSurfaceDesc(m_BackBufferColor, color);
    if (depth && m_BackBufferDepth)
        CopyRenderSurfaceDesc(m_BackBufferDepth, depth);
    // The copies above brought the source's flag with them, so it is set again; without it
    // DestroyRenderSurface would accept the back buffer.
    if (m_BackBufferColor)
        m_BackBufferColor->backBuffer = true;
    if (m_BackBufferDepth)
        m_BackBufferDepth->backBuffer = true;
}

// Swaps the records themselves, where SetBackBufferColorDepthSurface copies into the present ones.
// The previous records are not freed here.
void GfxDevice::SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    m_BackBufferColor = color;
    m_BackBufferDepth = depth;
    if (color)
        color->backBuffer = true;
    if (depth)
        depth->backBuffer = true;
}

void GfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t /*dimension*/)
{
    GetTextureIdMap().SetResource(texture, reinterpret_cast<void*>(nativeTexture));
}

// Replaces the resource behind the id, so whatever refers to the texture by id reaches the new one
// without a change.
void GfxDevice::UpdateNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    GetTextureIdMap().SetResource(texture, reinterpret_cast<void*>(nativeTexture));
}

// The id stays with the texture that registered it: that texture gives it
// back when it goes, and a second free would let two later textures share it.
void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    // The id maps to nothing by the time DeleteTexture runs.
    GetTextureIdMap().SetResource(texture, nullptr);
    DeleteTexture(texture);
}
