/*
 * Gives render surfaces their GL storage, wraps storage made elsewhere, and lets go of both. A
 * surface draws into a texture, reached through its TextureID and the record in TextureIdMapGLES,
 * or into a renderbuffer with an optional stencil renderbuffer beside it. For the device's own
 * surfaces PrepareRenderSurface makes the record and CreateRenderSurfaceStorage later looks it up
 * and allocates; external surfaces only have their names, sizes and format recorded. The counter
 * behind sharedReferences decides in DestroyRenderSurfaceGLES whether the GL objects go or just
 * this surface's hold on them.
 */
#include "Runtime/GfxDevice/opengles/RenderSurfacesGLES.h"
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceContextScope.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
const char* const kRenderSurfacesGLESFile = "Runtime/GfxDevice/opengles/RenderSurfacesGLES";
constexpr uint32_t kSurfaceFlagMultisampledTexture = 0x4000;
constexpr uint32_t kSurfaceFlagContentsNotKept = 0x2000;
constexpr uint32_t kStencilRenderbufferFormat = 95;

// Returns null for a surface without a texture id or with a renderbuffer, so callers must test the
// result. The target is worked out from the surface's flags, dimension and samples, which must be
// final by now.
GLESTexture* MakeSurfaceTexture(GfxDeviceGLES& device, const RenderSurfaceGLES& surface)
{
    if (surface.textureID == 0 || surface.renderbufferName != 0)
        return nullptr;
    return TextureIdMapGLES::GetOrCreate(device.GetApi(),
                                         GetRenderSurfaceTextureTarget(surface, device.GetApi().capsGLES->hasMultiviewMultisample),
                                         surface.textureID);
}
} // namespace

// Dimension 5 with 4 samples becomes a multisample array unless the context has multiview
// multisampling, in which case it keeps its ordinary target. Dimension 2 is judged by the flag
// alone: 4 samples without it still give the ordinary target.
uint32_t GetRenderSurfaceTextureTarget(const RenderSurfaceGLES& surface, bool hasMultiviewMultisample)
{
    const bool multisampled =
        (surface.flags & kSurfaceFlagMultisampledTexture) || (surface.dimension == 5 && surface.samples >= 2 && !hasMultiviewMultisample);
    if (multisampled && surface.dimension == 2)
        return GL_TEXTURE_2D_MULTISAMPLE;
    if (multisampled && surface.dimension == 5)
        return GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
    return TranslateGLES::GetTextureTarget(surface.dimension);
}

void PrepareRenderSurface(GfxDeviceGLES& device, RenderSurfaceGLES& surface)
{
    // A new counter is made without looking for an old one, so the surface must not hold one yet.
    void* memory = AllocateMemory(sizeof(int32_t), alignof(int32_t), kMemGfxDevice, 0, kRenderSurfacesGLESFile, __LINE__);
    surface.sharedReferences = new (memory) int32_t(1);
    const int32_t maxSamples = device.GetApi().capsGLES->maxAASamples < 1 ? 1 : device.GetApi().capsGLES->maxAASamples;
    // Clamping comes before the texture record is made, because the sample count can change the
    // target: dimension 5 asking for 4 samples where 1 is the limit must not become a multisample
    // array.
    if (surface.samples > maxSamples)
        surface.samples = static_cast<uint8_t>(maxSamples);
    if (GLESTexture* texture = MakeSurfaceTexture(device, surface))
        texture->format = surface.graphicsFormat;
}

// Allocates the texture's storage when the id has a record with a GL name, and otherwise falls
// through to renderbuffers. The sample count is used as it stands, so PrepareRenderSurface should
// have limited it.
void CreateRenderSurfaceStorage(GfxDeviceGLES& device, RenderSurfaceGLES& surface)
{
    ApiGLES& api = device.GetApi();
    surface.internalFormat = api.translate.GetFormat(surface.graphicsFormat).internalFormat;
    GLESTexture* texture = surface.textureID != 0 ? TextureIdMapGLES::Find(surface.textureID) : nullptr;
    if (texture && texture->name != 0)
    {
        const bool volume = surface.dimension == 3;
        // Depth counts towards the levels for volumes only, since the layers of an array do not
        // shrink from level to level.
        const int32_t mipCount =
            (surface.flags & kSurfaceHasMips) ? ComputeMipLevelCount(surface.width, surface.height, volume ? surface.depth : 1, surface.graphicsFormat) : 1;
        DeviceStateGLES& state = device.GetDeviceState();
        // The storage call is given a target and no name, so the texture has to be bound first.
        // Unit 0 is bound with the sampler code it already has.
        state.SetTexture(texture->name, texture->target, 0, state.GetUnitSamplerCode(0));
        const bool cube = texture->target == GL_TEXTURE_CUBE_MAP;
        // A cube is recorded with 6 layers, while the storage call below is given a depth of 1 for
        // it.
        const int32_t layers = cube ? 6 : surface.depth;
        const int32_t allocated = api.TextureStorage(texture->target, surface.graphicsFormat, mipCount, surface.width, surface.height,
                                                     cube ? 1 : surface.depth, surface.samples);
        texture->format = surface.graphicsFormat;
        texture->width = surface.width;
        texture->height = surface.height;
        texture->depth = layers;
        // A positive result is the number of levels allocated as immutable storage; otherwise the
        // computed count stands and the texture stays marked mutable.
        texture->mipCount = allocated > 0 ? allocated : mipCount;
        texture->immutable = allocated > 0;
        surface.textureName = texture->name;
        // Render textures sample bilinear, clamped, until a material says otherwise.
        if (surface.dimension == 2)
            api.TextureSampler(texture->target, surface.graphicsFormat, 1, 1, 1, 1, texture->mipCount > 1);
        return;
    }
    // Names that are already set are kept, so a second call does not replace a live renderbuffer.
    if (surface.renderbufferName == 0)
        surface.renderbufferName = api.CreateRenderbuffer(surface.samples, surface.internalFormat, surface.width, surface.height);
    const GraphicsCapsGLES& caps = *api.capsGLES;
    const uint32_t properties = GetGraphicsFormatDesc(surface.graphicsFormat).flags;
    // A depth or stencil format gets a separate stencil renderbuffer unless the driver rules
    // forbid it. It takes the same size and sample count, as attachments of one framebuffer must
    // agree in samples.
    if (surface.stencilRenderbufferName == 0 && !caps.noStencilWithDepthSurfaces && !caps.noStencilRenderbuffers &&
        (properties & (kFormatPropertyDepth | kFormatPropertyStencil)))
        surface.stencilRenderbufferName = api.CreateRenderbuffer(
            surface.samples, api.translate.GetFormat(kStencilRenderbufferFormat).internalFormat, surface.width, surface.height);
}

void DestroyRenderSurfaceGLES(GfxDeviceGLES& device, RenderSurfaceGLES& surface)
{
    // With two surfaces sharing, the first call brings the counter from 2 to 1 and leaves the GL
    // objects alone; the second reaches 0 and goes on to delete them. The decrement is atomic, so
    // just one caller sees 0. A surface without a counter is treated as the sole owner.
    if (surface.sharedReferences && __atomic_sub_fetch(surface.sharedReferences, 1, __ATOMIC_ACQ_REL) > 0)
    {
        // Another surface still draws into the storage: only this id lets go of it.
        TextureIdMapGLES::Release(surface.textureID);
        surface.sharedReferences = nullptr;
        return;
    }
    if (surface.sharedReferences)
        FreeMemory(surface.sharedReferences, kMemGfxDevice);
    surface.sharedReferences = nullptr;
    if (surface.textureID != 0)
        device.DeleteTexture(surface.textureID);
    surface.textureName = 0;
    ApiGLES& api = device.GetApi();
    // Renderbuffers passed in through CreateExternalRenderSurface are deleted here as well;
    // nothing marks them as foreign.
    if (surface.renderbufferName != 0)
        api.DeleteRenderbuffer(surface.renderbufferName);
    if (surface.stencilRenderbufferName != 0)
        api.DeleteRenderbuffer(surface.stencilRenderbufferName);
    surface.renderbufferName = surface.stencilRenderbufferName = 0;
}

// Gives the surface a size and description but no GL objects. The flags are replaced as a whole,
// so earlier ones are gone afterwards.
void InitPlaceholderSurface(RenderSurfaceGLES& surface, const RenderSurfaceDesc& desc)
{
    surface.width = surface.scaledWidth = static_cast<uint16_t>(desc.width);
    surface.height = surface.scaledHeight = static_cast<uint16_t>(desc.height);
    surface.flags = kSurfaceNoStorage;
    surface.desc = desc;
    // A surface that is set up again keeps its counter, which other surfaces may point to as well.
    if (!surface.sharedReferences)
    {
        void* memory = AllocateMemory(sizeof(int32_t), alignof(int32_t), kMemGfxDevice, 0, kRenderSurfacesGLESFile, __LINE__);
        surface.sharedReferences = new (memory) int32_t(1);
    }
}

RenderSurfaceGLES* CreatePlaceholderSurface(GfxDeviceGLES& device, bool isColour, const RenderSurfaceDesc& desc)
{
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(device.AllocRenderSurface(isColour));
    if (surface)
        InitPlaceholderSurface(*surface, desc);
    return surface;
}

// Wraps an existing texture or renderbuffer, filling the given surface again or taking a new one
// from the device when it is null. Returns null only when that allocation fails. Without a
// description the RenderSurfaceDesc defaults are used.
RenderSurfaceGLES* CreateExternalRenderSurface(GfxDeviceGLES& device, RenderSurfaceGLES* surface, bool isColour, int32_t dimension,
                                               TextureID texture, uint32_t renderbuffer, uint32_t format, uint32_t flags,
                                               const RenderSurfaceDesc* desc)
{
    // The shell may call from a thread that does not own the device.
    GfxDeviceContextScope context;
    // A surface made again may keep the levels it had; a new one had none.
    const uint8_t previousMips = surface ? surface->mipCount : 0;
    if (!surface)
        surface = static_cast<RenderSurfaceGLES*>(device.AllocRenderSurface(isColour));
    if (!surface)
        return nullptr;
    const RenderSurfaceDesc given = desc ? *desc : RenderSurfaceDesc();
    // Leaves before texture, renderbuffer and format are stored, so those arguments have no effect
    // on a placeholder.
    if (flags & kSurfaceNoStorage)
    {
        InitPlaceholderSurface(*surface, given);
        return surface;
    }
    surface->textureID = texture;
    surface->width = surface->scaledWidth = static_cast<uint16_t>(given.width);
    surface->height = surface->scaledHeight = static_cast<uint16_t>(given.height);
    surface->depth = 1;
    surface->samples = static_cast<uint8_t>(given.samples < 1 ? 1 : given.samples);
    surface->flags = flags;
    surface->dimension = dimension;
    surface->backBuffer = false;
    surface->desc = given;
    // Without the flag the actions stay as they were, which matters for a surface used again.
    if (flags & kSurfaceFlagContentsNotKept)
    {
        surface->loadAction = kLoadActionDontCare;
        surface->storeAction = kStoreActionDontCare;
    }
    if (flags & kSurfaceHasMips)
    {
        int32_t mips = ComputeMipLevelCount(surface->width, surface->height, dimension == 3 ? surface->depth : 1, format);
        mips = mips < 1 ? 1 : mips;
        // Where levels can be limited, the count the surface had stays.
        if (device.GetApi().caps->hasMipMaxLevel && previousMips > 0 && previousMips < mips)
            mips = previousMips;
        // With a full chain of 9 levels, a surface that had 5 stays at 5 if the level limit is
        // supported and goes to 9 if not; a new surface, which had 0, gets 9.
        surface->mipCount = static_cast<uint8_t>(mips);
    }
    if (!surface->sharedReferences)
    {
        void* memory = AllocateMemory(sizeof(int32_t), alignof(int32_t), kMemGfxDevice, 0, kRenderSurfacesGLESFile, __LINE__);
        surface->sharedReferences = new (memory) int32_t(1);
    }
    // Has to precede MakeSurfaceTexture, whose choice of target reads the sample count.
    const int32_t maxSamples = device.GetApi().capsGLES->maxAASamples < 1 ? 1 : device.GetApi().capsGLES->maxAASamples;
    if (surface->samples > maxSamples)
        surface->samples = static_cast<uint8_t>(maxSamples);
    // Set before the record is asked for, because a surface with a renderbuffer must get none.
    surface->renderbufferName = renderbuffer;
    surface->graphicsFormat = format;
    surface->internalFormat = device.GetApi().translate.GetFormat(format).internalFormat;
    surface->stencilRenderbufferName = 0;
    if (GLESTexture* record = MakeSurfaceTexture(device, *surface))
    {
        surface->textureName = record->name;
        record->format = format;
        // Without a description the record says 1 x 1, whatever size the surface took from the
        // defaults.
        record->width = desc ? given.width : 1;
        record->height = desc ? given.height : 1;
        record->depth = 1;
        record->mipCount = 1;
    }
    return surface;
}

RenderSurfaceGLES* CreateExternalRenderSurfaceFromGLFormat(GfxDeviceGLES& device, RenderSurfaceGLES* surface, bool isColour,
                                                           int32_t dimension, TextureID texture, uint32_t renderbuffer,
                                                           uint32_t internalFormat, uint32_t flags, const RenderSurfaceDesc* desc)
{
    // An internal format that is not recognised arrives here as format 8.
    return CreateExternalRenderSurface(device, surface, isColour, dimension, texture, renderbuffer,
                                       GraphicsFormatFromGLInternalFormat(device.GetApi().translate, internalFormat), flags, desc);
}

// Ties a GL texture name to an id and returns the id, or 0 on failure. The surface's own id is
// used if it has one; a new id is made only for a nonzero name. Passing name 0 with an existing id
// therefore clears the name in its record.
uint32_t RegisterExternalTexture(GfxDeviceGLES& device, const RenderSurfaceGLES* surface, uint32_t textureName)
{
    TextureID id = surface ? surface->textureID : 0;
    if (textureName != 0 && id == 0)
        id = device.CreateTextureID();
    if (id == 0)
        return 0;
    GLESTexture* texture = TextureIdMapGLES::GetOrCreateRecord(id);
    if (!texture)
        return 0;
    texture->name = textureName;
    texture->format = surface ? surface->graphicsFormat : 8;
    texture->width = surface ? surface->width : 1;
    texture->height = surface ? surface->height : 1;
    texture->depth = 1;
    texture->mipCount = 1;
    return id;
}

// The search runs upwards and stops at the first hit, so where several formats share an internal
// format the lowest number wins.
uint32_t GraphicsFormatFromGLInternalFormat(const TranslateGLES& translate, uint32_t internalFormat)
{
    for (uint32_t format = 0; format < static_cast<uint32_t>(TranslateGLES::kFormatCount); ++format)
        if (translate.GetFormat(format).internalFormat == internalFormat)
            return format;
    // Reached only when the context's table has no such internal format, for example BGRA8 where
    // format 59 is translated to something else.
    switch (internalFormat)
    {
    case GL_SRGB_ALPHA_EXT:
        return 4;
    case GL_ETC1_RGB8_OES:
        return 120;
    case GL_BGRA8_EXT:
        return 59;
    default:
        return 8;
    }
}
