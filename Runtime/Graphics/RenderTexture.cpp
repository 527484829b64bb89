#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
Type gRenderTextureType;
int32_t gActiveRenderTargetID = 0;
// Render textures that have a texture id, for lookups by id.
dynamic_array<RenderTexture*> gRenderTexturesWithIDs{kMemTexture};
constexpr uint32_t kShadowMapFormat = 143;
constexpr int32_t kFlagBits9To11 = (1 << 9) | (1 << 10) | (1 << 11);

// 2D, 3D, cube, 2D array and cube array.
bool IsSupportedDimension(int32_t dimension)
{
    return dimension >= 2 && dimension <= 6;
}
} // namespace

RenderTexture::RenderTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
}

RenderTexture::~RenderTexture()
{
    ReleaseDeviceSurfaces();
    RenderTexture** found = std::find(gRenderTexturesWithIDs.begin(), gRenderTexturesWithIDs.end(), this);
    if (found != gRenderTexturesWithIDs.end())
        gRenderTexturesWithIDs.erase(found);
    if (RenderBufferManager* manager = RenderBufferManager::Get())
        manager->ForgetTempBuffer(this);
}

RenderSurfaceBase* RenderTexture::GetColorSurface()
{
    if (!m_ColorSurface && IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        if (std::find(gRenderTexturesWithIDs.begin(), gRenderTexturesWithIDs.end(), this) == gRenderTexturesWithIDs.end())
            gRenderTexturesWithIDs.push_back(this);
        const uint32_t flags = UsesDynamicScale() ? kSurfaceDynamicallyScaled : 0u;
        m_ColorSurface = device.CreateRenderColorSurface(m_TextureID, m_Desc.width, m_Desc.height, m_Desc.msaaSamples, m_Desc.volumeDepth,
                                                         m_Desc.mipCount, m_Desc.dimension, m_Desc.colorFormat, flags)
                             .object;
    }
    return m_ColorSurface;
}

RenderTexture* RenderTexture::FindByTextureID(TextureID id)
{
    for (RenderTexture* texture : gRenderTexturesWithIDs)
    {
        if (texture->m_TextureID == id)
            return texture;
    }
    return nullptr;
}

RenderSurfaceBase* RenderTexture::GetResolvedColorSurface()
{
    if (m_Desc.msaaSamples <= 1)
        return nullptr;
    if (!m_ResolvedSurface && GetColorSurface())
    {
        const uint32_t flags = UsesDynamicScale() ? kSurfaceDynamicallyScaled : 0u;
        m_ResolvedSurface = GetGfxDevice()
                                .CreateRenderColorSurface(m_TextureID, m_Desc.width, m_Desc.height, 1, m_Desc.volumeDepth, m_Desc.mipCount,
                                                          m_Desc.dimension, m_Desc.colorFormat, flags)
                                .object;
    }
    return m_ResolvedSurface;
}

void RenderTexture::ReleaseDeviceTexture(bool)
{
    ReleaseDeviceSurfaces();
}

// The surfaces are made again when they are next asked for.
void RenderTexture::RecreateDeviceTexture()
{
}

void RenderTexture::ReleaseDeviceSurfaces()
{
    if (!IsGfxDeviceCreated())
        return;
    for (RenderSurfaceBase** surface : {&m_ResolvedSurface, &m_ColorSurface})
    {
        if (!*surface)
            continue;
        RenderSurfaceHandle handle{*surface};
        GetGfxDevice().DestroyRenderSurface(handle);
        *surface = nullptr;
    }
}

void RenderTexture::GrabPixels(int32_t x, int32_t y, int32_t width, int32_t height)
{
    ClipRectToPositiveOrigin(x, y, width, height);
    width = std::min(width, m_Desc.width);
    height = std::min(height, m_Desc.height);
    RenderSurfaceBase* target = GetColorSurface();
    if (!target || width <= 0 || height <= 0)
        return;
    GetGfxDevice().GrabIntoRenderTexture(RenderSurfaceHandle{target}, RenderSurfaceHandle{}, x, y, width, height);
}

const Type* RenderTexture::GetClassType()
{
    return &gRenderTextureType;
}

const Type* RenderTexture::GetType() const
{
    return &gRenderTextureType;
}

void RenderTexture::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gRenderTextureType, Texture::GetClassType(), "RenderTexture", "", 84, sizeof(RenderTexture), false);
    desc.init.factory = &ProduceObjectOfClass<RenderTexture>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

void RenderTexture::LogError(const char* message, int32_t line) const
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, "Runtime/Graphics/RenderTexture.cpp", line);
    entry.instanceID = GetInstanceID();
    SubmitLogEntry(entry);
}

bool RenderTexture::RefuseWhenCreated(const char* message, int32_t line) const
{
    if (!IsCreated())
        return false;
    LogError(message, line);
    return true;
}

void RenderTexture::RefreshMipCount()
{
    int32_t count = 1;
    if (m_Desc.flags & kRenderTextureMipMap)
    {
        count = ComputeMipLevelCount(m_Desc.width, m_Desc.height, 1, m_Desc.colorFormat);
        if (m_Desc.mipCount >= 0 && count > m_Desc.mipCount)
            count = m_Desc.mipCount;
    }
    m_MipCount = count < 1 ? 1 : count;
}

bool RenderTexture::Create()
{
    if (IsCreated())
        return true;
    m_ColorCreated = true;
    m_DepthCreated = m_Desc.depthBufferIndex != 0;
    return true;
}

void RenderTexture::SetWidth(int32_t width)
{
    if (RefuseWhenCreated("Setting width of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.width = width;
    RefreshMipCount();
}

void RenderTexture::SetHeight(int32_t height)
{
    if (RefuseWhenCreated("Setting height of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.height = height;
    RefreshMipCount();
}

void RenderTexture::SetColorFormat(uint32_t format)
{
    if (format >= kGraphicsFormatCount)
        return LogError("Invalid format used to a RenderTexture object", __LINE__);
    if (RefuseWhenCreated("Setting color format of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.colorFormat = int32_t(format);
}

void RenderTexture::SetDepthFormat(int32_t index)
{
    if (index < 0 || index >= 3)
        return LogError("Invalid DepthBufferFormat!", __LINE__);
    if (index == m_Desc.depthBufferIndex)
        return;
    if (RefuseWhenCreated("Setting depth format of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.depthBufferIndex = index;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (RefuseWhenCreated("Setting mipmap mode of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.flags = mipMap ? (m_Desc.flags | kRenderTextureMipMap) : (m_Desc.flags & ~kRenderTextureMipMap);
    RefreshMipCount();
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    const bool current = (m_Desc.flags & kRenderTextureSRGB) != 0;
    if (sRGB != current && RefuseWhenCreated("Setting sRGB mode of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.flags = sRGB ? (m_Desc.flags | kRenderTextureSRGB) : (m_Desc.flags & ~kRenderTextureSRGB);
    m_Desc.colorFormat = int32_t(sRGB ? GetSRGBFormat(m_Desc.colorFormat) : GetLinearFormat(m_Desc.colorFormat));
}

void RenderTexture::SetRenderTextureDesc(const RenderTextureDesc& desc)
{
    if (RefuseWhenCreated("Setting render texture desc of already created render texture is not supported!", __LINE__))
        return;
    const int32_t oldShadowMode = m_Desc.shadowSamplingMode;
    const int32_t oldDimension = m_Desc.dimension;
    m_Desc = desc;
    SetWidth(desc.width);
    SetHeight(desc.height);
    SetColorFormat(uint32_t(desc.colorFormat));
    SetDepthFormat(desc.depthBufferIndex);
    SetMipMap((desc.flags & kRenderTextureMipMap) != 0);
    m_Desc.mipCount = desc.mipCount;
    RefreshMipCount();
    SetSRGBReadWrite((desc.flags & kRenderTextureSRGB) != 0);
    m_Desc.flags = (m_Desc.flags & ~kFlagBits9To11) | (desc.flags & kFlagBits9To11);
    m_Desc.msaaSamples = desc.msaaSamples;
    if (uint32_t(m_Desc.colorFormat) == kShadowMapFormat && desc.shadowSamplingMode != oldShadowMode)
        ApplySamplerSettings();
    if (!IsSupportedDimension(desc.dimension))
    {
        m_Desc.dimension = oldDimension;
        LogError("Setting unsupported RenderTexture dimension", __LINE__);
    }
}

bool RenderTexture::SetActive(RenderTexture* texture, int32_t /*mip*/, int32_t /*face*/, int32_t /*depthSlice*/, uint32_t /*flags*/)
{
    if (texture && !texture->Create())
        return false;
    gActiveRenderTargetID = texture ? texture->GetInstanceID() : 0;
    return true;
}

int32_t RenderTexture::GetActiveInstanceID()
{
    return gActiveRenderTargetID;
}
