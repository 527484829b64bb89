#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
const char* const kGfxDeviceGLESFile = "Runtime/GfxDevice/opengles/GfxDeviceGLES";

GfxDeviceGLES* gGfxDeviceGLES = nullptr;

void SetSurfaceSize(RenderSurfaceBase& surface, const RenderSurfaceDesc& desc)
{
    surface.width = surface.scaledWidth = static_cast<uint16_t>(desc.width);
    surface.height = surface.scaledHeight = static_cast<uint16_t>(desc.height);
    surface.samples = static_cast<uint8_t>(desc.samples < 1 ? 1 : desc.samples);
}
} // namespace

GfxDeviceGLES::GfxDeviceGLES() : m_Framebuffers(kMemGfxDevice), m_Extensions(kMemGfxDevice) {}

GfxDeviceGLES::~GfxDeviceGLES() = default;

RenderSurfaceGLES* GfxDeviceGLES::CreateRenderSurface(RenderSurfaceGLES* previous, bool color, uint32_t textureName,
                                                      uint32_t renderbufferName, uint32_t internalFormat, const RenderSurfaceDesc& desc)
{
    RenderSurfaceGLES* surface = previous;
    if (!surface)
    {
        void* memory = AllocateMemory(sizeof(RenderSurfaceGLES), alignof(RenderSurfaceGLES), kMemGfxDevice, 0, kGfxDeviceGLESFile, __LINE__);
        surface = new (memory) RenderSurfaceGLES();
    }
    surface->colorSurface = color;
    surface->textureName = textureName;
    surface->renderbufferName = renderbufferName;
    surface->internalFormat = internalFormat;
    surface->desc = desc;
    surface->flags = desc.flags & ~kSurfaceNoStorage;
    SetSurfaceSize(*surface, desc);
    return surface;
}

RenderSurfaceGLES* GfxDeviceGLES::CreateDummySurface(bool color, const RenderSurfaceDesc& desc)
{
    RenderSurfaceGLES* surface = CreateRenderSurface(nullptr, color, 0, 0, 0, desc);
    surface->flags = kSurfaceNoStorage;
    return surface;
}

void GfxDeviceGLES::DestroyRenderSurface(RenderSurfaceBase* surface)
{
    if (!surface)
        return;
    size_t kept = 0;
    for (size_t i = 0; i < m_Framebuffers.size(); ++i)
    {
        if (m_Framebuffers[i].color != surface && m_Framebuffers[i].depth != surface)
            m_Framebuffers[kept++] = m_Framebuffers[i];
    }
    m_Framebuffers.resize(kept);
    if (m_BackBufferColor == surface)
        m_BackBufferColor = nullptr;
    if (m_BackBufferDepth == surface)
        m_BackBufferDepth = nullptr;
    // Every surface of this device is a RenderSurfaceGLES.
    RenderSurfaceGLES* gles = static_cast<RenderSurfaceGLES*>(surface);
    gles->~RenderSurfaceGLES();
    FreeMemory(gles, kMemGfxDevice);
}

void GfxDeviceGLES::RegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer, void* context)
{
    for (GLESFramebufferRegistration& entry : m_Framebuffers)
    {
        if (entry.color == color)
        {
            entry = GLESFramebufferRegistration{color, depth, framebuffer, context};
            return;
        }
    }
    m_Framebuffers.push_back(GLESFramebufferRegistration{color, depth, framebuffer, context});
}

const GLESFramebufferRegistration* GfxDeviceGLES::FindFramebuffer(const RenderSurfaceBase* color) const
{
    for (const GLESFramebufferRegistration& entry : m_Framebuffers)
    {
        if (entry.color == color)
            return &entry;
    }
    return nullptr;
}

void GfxDeviceGLES::SetBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (m_BackBufferColor && m_BackBufferColor != color)
        m_BackBufferColor->backBuffer = false;
    if (m_BackBufferDepth && m_BackBufferDepth != depth)
        m_BackBufferDepth->backBuffer = false;
    m_BackBufferColor = color;
    m_BackBufferDepth = depth;
    if (color)
        color->backBuffer = true;
    if (depth)
        depth->backBuffer = true;
}

bool GfxDeviceGLES::BindFramebuffer(int32_t target, uint32_t framebuffer, void* context)
{
    const int32_t slot = target == kGLESReadFramebuffer ? kGLESReadFramebuffer : kGLESDrawFramebuffer;
    m_CurrentContext = context;
    if (m_BoundFramebuffer[slot] == framebuffer)
        return false;
    m_BoundFramebuffer[slot] = framebuffer;
    return true;
}

uint32_t GfxDeviceGLES::GetBoundFramebuffer(int32_t target) const
{
    return m_BoundFramebuffer[target == kGLESReadFramebuffer ? kGLESReadFramebuffer : kGLESDrawFramebuffer];
}

void GfxDeviceGLES::BindTexture(int32_t unit, uint32_t textureName)
{
    if (unit >= 0 && unit < kGLESTextureUnitCount)
        m_BoundTextures[unit] = textureName;
}

uint32_t GfxDeviceGLES::GetBoundTexture(int32_t unit) const
{
    return unit >= 0 && unit < kGLESTextureUnitCount ? m_BoundTextures[unit] : 0;
}

void GfxDeviceGLES::TextureDeleted(uint32_t textureName)
{
    for (uint32_t& bound : m_BoundTextures)
    {
        if (bound == textureName)
            bound = 0;
    }
}

bool GfxDeviceGLES::HasExtension(const char* name) const
{
    if (HasCommandLineArgument("no-extensions") || !name || !*name)
        return false;
    const size_t length = std::strlen(name);
    const char* extensions = m_Extensions.c_str();
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name))
    {
        const bool startsWord = at == extensions || at[-1] == ' ';
        const char after = at[length];
        if (startsWord && (after == ' ' || after == '\0'))
            return true;
    }
    return false;
}

void GfxDeviceGLES::ConfigureBackbufferBlitter(bool preserveAlpha, bool srgbWrite)
{
    m_Blitter.configured = true;
    m_Blitter.preserveAlpha = preserveAlpha;
    m_Blitter.srgbWrite = srgbWrite;
}

void GfxDeviceGLES::BlitToBoundTarget(TextureID texture)
{
    m_Blitter.lastTexture = texture;
    ++m_Blitter.blitCount;
}

GfxDeviceGLES& GetGfxDeviceGLES()
{
    if (!gGfxDeviceGLES)
    {
        void* memory = AllocateMemory(sizeof(GfxDeviceGLES), alignof(GfxDeviceGLES), kMemGfxDevice, 0, kGfxDeviceGLESFile, __LINE__);
        gGfxDeviceGLES = new (memory) GfxDeviceGLES();
    }
    return *gGfxDeviceGLES;
}

void ResetGfxDeviceGLESForTests()
{
    if (!gGfxDeviceGLES)
        return;
    gGfxDeviceGLES->~GfxDeviceGLES();
    FreeMemory(gGfxDeviceGLES, kMemGfxDevice);
    gGfxDeviceGLES = nullptr;
}
