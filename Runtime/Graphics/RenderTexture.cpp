// The render texture object: construction and clean-up, the global list, the
// descriptor's setters and the Texture operations it answers.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/RenderTexture.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/CameraTargets.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ScalableSurfaceRegistry.h"
#include "Runtime/GfxDevice/TextureIdAllocator.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/MipLevels.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTextureList.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/RenderTexture.cpp";
Type gRenderTextureType;

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}
} // namespace

// Joins the neighbours to each other and then points the node at itself, the state IsLinked reads
// as unlinked. On a node that is already alone all the writes land on the node, so calling it
// twice, or on a texture that never awoke, changes nothing.
void RenderTextureListNode::Unlink()
{
    prev->next = next;
    next->prev = prev;
    prev = next = this;
}

// The node must be unlinked first, as its old neighbours are not updated here. position.prev is
// still needed to hook this node behind the old predecessor, so it is overwritten last. Inserting
// before the head appends: from head, A the list becomes head, A, this.
void RenderTextureListNode::InsertBefore(RenderTextureListNode& position)
{
    prev = position.prev;
    next = &position;
    position.prev->next = this;
    position.prev = this;
}

RenderTextureListNode& GetRenderTextureList()
{
    static RenderTextureListNode sHead;
    return sHead;
}

void RenderTextureDesc::Normalize()
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    volumeDepth = std::max(volumeDepth, 1);
    antiAliasing = std::clamp(antiAliasing, 1, 32);
    if (IsDepthFormat(uint32_t(colorFormat)))
        SetFlag(kRenderTextureMipMap, false);
    // Cube faces are square and the width wins: 256 x 128 becomes 256 x 256.
    if (dimension == kTexDimCube)
        height = width;
}

// CreateInternal takes both the surface's sRGB flag and the stored colour space from this answer,
// so the two agree. The descriptor's flag alone is not enough: in gamma space, or with a float
// format, the result is false.
bool RenderTextureDesc::UsesSRGBWrite() const
{
    return HasFlag(kRenderTextureSRGB) && IsLinearColorSpace() && !IsFloatFormat(uint32_t(colorFormat));
}

bool operator==(const RenderTextureDesc& a, const RenderTextureDesc& b)
{
    return std::memcmp(&a, &b, sizeof(RenderTextureDesc)) == 0;
}

// The secondary id is taken here and kept until clean-up, so it stays the same through any number
// of Create and Release calls. CreateInternal puts it on the depth surface when the depth can be
// sampled beside a colour texture.
RenderTexture::RenderTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode), m_SecondaryTextureID(AcquireTextureID())
{
    // List walks such as ReleaseEveryRenderTexture reach the texture through this pointer; the
    // link itself joins the list in AwakeFromLoad.
    m_ListLink.owner = this;
    m_TextureSettings.wrapU = m_TextureSettings.wrapV = m_TextureSettings.wrapW = kTexWrapClamp;
    m_NotFlipped = !GetGraphicsCaps().renderTexturesUnflipped;
}

RenderTexture::~RenderTexture()
{
    // Only when the clean-up never ran; the id allocator takes any thread.
    if (m_SecondaryTextureID != 0)
        ::FreeTextureID(m_SecondaryTextureID);
}

QUARN_IMPLEMENT_CLASS(RenderTexture, Texture, 84)

void RenderTexture::CleanupBeforeDelete()
{
    // The surfaces go first, while the texture ids they were created under are still held and the
    // object can still be unbound and named in a warning.
    Release();
    CameraReleaseTargetTexture(this);
    if (m_TempBufferEntry)
    {
        if (RenderBufferManager* manager = GetRenderBufferManager())
            manager->ForgetTempBuffer(*this);
        m_TempBufferEntry = nullptr;
    }
    m_ListLink.Unlink();
    if (m_SecondaryTextureID != 0)
    {
        UnregisterTextureID(m_SecondaryTextureID);
        ReturnTextureID(m_SecondaryTextureID);
        // Zero tells the destructor that the id has been given back, so it is not freed a second
        // time.
        m_SecondaryTextureID = 0;
    }
    Texture::CleanupBeforeDelete();
}

void RenderTexture::PrepareForReuse(bool fromScript)
{
    m_TextureSettings.Reset();
    m_TextureSettings.filterMode = kTexFilterBilinear;
    m_TextureSettings.anisoLevel = 0;
    m_TextureSettings.mipBias = 0.0f;
    m_TextureSettings.wrapU = m_TextureSettings.wrapV = m_TextureSettings.wrapW = kTexWrapClamp;
    // A texture that kept its surfaces needs the new settings on the device now; without surfaces
    // this call does nothing.
    ApplySamplerSettings();
    m_Desc.SetFlag(kRenderTextureDescFromScript, fromScript);
    if (fromScript)
        DropSurfaceContents(true, true);
    SetTexelHeightSign(true);
}

void RenderTexture::Reset()
{
    Texture::Reset();
    m_TextureSettings.wrapU = m_TextureSettings.wrapV = m_TextureSettings.wrapW = kTexWrapClamp;
}

RenderTexture* NewRenderTextureObject(int32_t awakeMode, MemLabelId label)
{
    RenderTexture* texture = NewRegisteredObject<RenderTexture>(label);
    texture->Reset();
    // Awakes with the default descriptor, which is normalised here. Values set afterwards are
    // stored without that clamping, so a width of 0 set later stays 0 until CheckDescForCreation
    // refuses it.
    texture->AwakeFromLoad(awakeMode);
    return texture;
}

void RenderTexture::AwakeFromLoad(int32_t mode)
{
    Texture::AwakeFromLoad(mode);
    m_Desc.Normalize();
    // Should the texture awake a second time, its node is still in the list and has to leave it
    // before InsertBefore, which then puts it at the newest end.
    m_ListLink.Unlink();
    m_ListLink.InsertBefore(GetRenderTextureList());
    UpdateMipCountAndTexelSize(m_Desc.HasFlag(kRenderTextureMipMap));
}

void RenderTexture::LogError(const char* message, int32_t line) const
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, kSourceFile, line);
    entry.instanceID = GetInstanceID();
    SubmitLogEntry(entry);
}

void RenderTexture::LogWarning(const char* message, int32_t line) const
{
    LogEntry entry = MakeLogEntry(message, kLogModeWarningWithFileLine, kSourceFile, line);
    entry.instanceID = GetInstanceID();
    SubmitLogEntry(entry);
}

// True means refused: the caller returns with the descriptor untouched. Setters that first compare
// with the current value skip this call, so repeating a value on a created texture is silent;
// SetWidth, SetHeight, SetMipCount and some others have no such test and log an error even then.
bool RenderTexture::RefuseWhenCreated(const char* message, int32_t line) const
{
    if (!HasSurfaces())
        return false;
    LogError(message, line);
    return true;
}

bool RenderTexture::IsDepthColorFormat() const
{
    return IsDepthFormat(uint32_t(m_Desc.colorFormat));
}

bool RenderTexture::IsDepthTexture() const
{
    return IsDepthColorFormat();
}

// A depth-format texture answers from the depth bit and any other from the colour bit; the bit for
// multisampled storage is not consulted.
bool RenderTexture::IsMemoryless() const
{
    const uint32_t bit = IsDepthTexture() ? kRenderTextureMemorylessDepth : kRenderTextureMemorylessColor;
    return (m_Desc.memoryless & bit) != 0;
}

int32_t RenderTexture::GetImageCount() const
{
    switch (m_Desc.dimension)
    {
        case kTexDim3D:
        case kTexDim2DArray:
        // A cube array gives volumeDepth as it stands, without a factor of 6 for the faces.
        case kTexDimCubeArray: return m_Desc.volumeDepth;
        case kTexDimCube: return 6;
        default: return 1;
    }
}

// Makes the same choice as creation, with the same log messages, so it is not a silent query: a
// format that needs a fallback warns here too.
int32_t RenderTexture::GetGraphicsFormat() const
{
    return SelectSupportedColorFormat(m_Desc.colorFormat, !m_Desc.HasFlag(kRenderTextureDisableCompatibleFormat));
}

bool RenderTexture::IsInvertingProjection(const RenderTexture* texture)
{
    return texture && texture->m_Desc.HasFlag(kRenderTextureInvertProjectionWhenActive) && !GetGraphicsCaps().renderTexturesUnflipped;
}

bool RenderTexture::IsDynamicallyScaled() const
{
    return m_Desc.HasFlag(kRenderTextureUseDynamicScale) && GetGraphicsCaps().hasDynamicResolution;
}

int32_t RenderTexture::GetDynamicWidth() const
{
    if (!IsDynamicallyScaled())
        return m_Desc.width;
    // Rounded up, so a positive scale never gives 0: a width of 101 at scale 0.5 is 50.5 and
    // becomes 51.
    return int32_t(std::ceil(float(m_Desc.width) * GetScalableSurfaceRegistry().GetWidthScale()));
}

int32_t RenderTexture::GetDynamicHeight() const
{
    if (!IsDynamicallyScaled())
        return m_Desc.height;
    return int32_t(std::ceil(float(m_Desc.height) * GetScalableSurfaceRegistry().GetHeightScale()));
}

void RenderTexture::SetTexelHeightSign(bool positive)
{
    if (GetGraphicsCaps().renderTexturesUnflipped)
        return;
    // Takes the absolute value first, so repeated calls with the same argument do not toggle the
    // sign.
    m_TexelSize.y = positive ? std::fabs(m_TexelSize.y) : -std::fabs(m_TexelSize.y);
}

void RenderTexture::UpdateMipCountAndTexelSize(bool mipmapped)
{
    m_MipCount = 1;
    // A zero size keeps one mip and the old texel size, which avoids the division by zero below.
    if (m_Desc.width == 0 || m_Desc.height == 0)
        return;
    m_TexelSize = Vector2f(1.0f / float(m_Desc.width), 1.0f / float(m_Desc.height));
    m_MipCount = mipmapped ? GetMipLevelCount(m_Desc.width, m_Desc.height, 1) : 1;
    // A negative mipCount means the full chain. With 256 x 256 the chain has 9 levels: mipCount 4
    // cuts it to 4, while 12 or -1 leaves 9.
    if (m_Desc.mipCount >= 0 && m_Desc.mipCount < m_MipCount)
        m_MipCount = m_Desc.mipCount;
}

void* RenderTexture::GetNativeTexturePtr()
{
    if (m_DepthUsesSecondaryID && IsGfxDeviceCreated())
        return GetGfxDevice().GetNativeTexturePointer(m_SecondaryTextureID);
    return Texture::GetNativeTexturePtr();
}

void RenderTexture::ApplySamplerSettings()
{
    if (!HasSurfaces() || !IsGfxDeviceCreated())
        return;
    // Works on a copy: the restrictions below shape what the device gets, while the texture keeps
    // the settings it was given.
    TextureSettings settings = m_TextureSettings;
    if (!GetGraphicsCaps().IsFormatSupported(uint32_t(GetGraphicsFormat()), FormatUsage::kLinear))
        settings.filterMode = kTexFilterPoint;
    // A depth under the secondary id shares one settings block with the colour, so the colour is
    // clamped and loses anisotropy too.
    if (IsDepthTexture() || m_DepthUsesSecondaryID)
    {
        settings.wrapU = settings.wrapV = settings.wrapW = kTexWrapClamp;
        settings.anisoLevel = 0;
    }
    if (m_Desc.HasFlag(kRenderTextureEyeTexture))
        settings.anisoLevel = 0;
    const bool nonPowerOfTwo = !IsPowerOfTwoSize(GetDeviceWidth()) || !IsPowerOfTwoSize(GetDeviceHeight());
    GfxDevice& device = GetGfxDevice();
    const int32_t colorSpace = IsLinearColorSpace() ? m_ColorSpace : 0;
    settings.Apply(device, m_TextureID, int32_t(m_Desc.dimension), HasMipLevels(), colorSpace, GetShadowSamplingMode(), nonPowerOfTwo);
    if (m_DepthUsesSecondaryID)
        settings.Apply(device, m_SecondaryTextureID, int32_t(m_Desc.dimension), HasMipLevels(), colorSpace, GetShadowSamplingMode(),
                       nonPowerOfTwo);
}

void SetRenderTextureProperty(const RenderTexture* texture, int32_t nameID, ShaderPropertySheet& sheet)
{
    if (!texture)
        return;
    const ShaderPropertyID name{nameID};
    sheet.SetTextureByID(name, int32_t(texture->GetTextureID()), texture->GetTextureDimension(), 0);
    FastTexturePropertyName names(name);
    sheet.SetTextureScaleOffset(names, 1.0f, 1.0f, 0.0f, 0.0f);
}

// ---- Setters ----

void RenderTexture::SetWidth(int32_t width)
{
    if (RefuseWhenCreated("Setting width of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.width = width;
    UpdateMipCountAndTexelSize(m_Desc.HasFlag(kRenderTextureMipMap));
}

void RenderTexture::SetHeight(int32_t height)
{
    if (RefuseWhenCreated("Setting height of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.height = height;
    UpdateMipCountAndTexelSize(m_Desc.HasFlag(kRenderTextureMipMap));
}

void RenderTexture::SetVolumeDepth(int32_t depth)
{
    if (depth == m_Desc.volumeDepth || RefuseWhenCreated("Setting volume depth of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.volumeDepth = depth;
}

void RenderTexture::SetAntiAliasing(int32_t samples)
{
    if (samples <= 0)
        return LogError("Invalid antiAliasing value (must be at least 1)", __LINE__);
    if (samples == m_Desc.antiAliasing ||
        RefuseWhenCreated("Setting anti-aliasing of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.antiAliasing = samples;
}

void RenderTexture::SetMipCount(int32_t count)
{
    if (RefuseWhenCreated("Setting mipmap count of already created render texture is not supported!", __LINE__))
        return;
    // 0 is turned into -1, the full chain, because a stored 0 would pass the cap in
    // UpdateMipCountAndTexelSize and give a texture with no mips at all.
    m_Desc.mipCount = count == 0 ? -1 : count;
    UpdateMipCountAndTexelSize(m_Desc.HasFlag(kRenderTextureMipMap));
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (RefuseWhenCreated("Setting mipmap mode of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.SetFlag(kRenderTextureMipMap, mipMap);
    UpdateMipCountAndTexelSize(mipMap);
}

void RenderTexture::SetAutoGenerateMips(bool autoGenerate)
{
    if (autoGenerate == m_Desc.HasFlag(kRenderTextureAutoGenerateMips) ||
        RefuseWhenCreated("Setting mipmap generation of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.SetFlag(kRenderTextureAutoGenerateMips, autoGenerate);
}

void RenderTexture::SetColorFormat(int32_t format)
{
    // As unsigned numbers, negative formats become huge, so one comparison rejects both ends: -1
    // is 4294967295.
    if (uint32_t(format) > uint32_t(kGraphicsFormatLast))
        return LogError("Invalid format used to a RenderTexture object", __LINE__);
    if (RefuseWhenCreated("Setting color format of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.colorFormat = format;
}

void RenderTexture::SetDepthFormat(uint32_t format)
{
    if (format >= kDepthFormatCount)
        return LogError("Invalid DepthBufferFormat!", __LINE__);
    if (format == m_Desc.depthFormat ||
        RefuseWhenCreated("Setting depth format of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.depthFormat = format;
}

void RenderTexture::SetDimension(int32_t dimension)
{
    if (dimension < kTexDim2D || dimension > kTexDimCubeArray)
    {
        const core::string message =
            Format("Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are supported)", dimension);
        return LogError(message.c_str(), __LINE__);
    }
    if (uint32_t(dimension) == m_Desc.dimension ||
        RefuseWhenCreated("Setting dimension of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.dimension = uint32_t(dimension);
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (RefuseWhenCreated("Setting sRGB mode of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.SetFlag(kRenderTextureSRGB, sRGB);
    const uint32_t format = uint32_t(m_Desc.colorFormat);
    // Flag and format have to agree, so the format moves to the matching variant of the same
    // layout: with sRGB on, RGBA8 UNorm becomes RGBA8 sRGB, and back with it off.
    m_Desc.colorFormat = int32_t(sRGB ? GetSRGBFormat(format) : GetLinearFormat(format));
}

void RenderTexture::SetBindMS(bool bindMS)
{
    // Only switching it on is limited to 2D and 2D arrays; switching it off is accepted for any
    // dimension.
    if (bindMS && m_Desc.dimension != kTexDim2D && m_Desc.dimension != kTexDim2DArray)
        return LogError("Invalid operation for this texture type", __LINE__);
    if (bindMS == m_Desc.HasFlag(kRenderTextureBindMS) ||
        RefuseWhenCreated("Setting bind as Texture2DMS of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.SetFlag(kRenderTextureBindMS, bindMS);
}

void RenderTexture::SetXRUsage(int32_t usage)
{
    if (usage == m_Desc.xrUsage || RefuseWhenCreated("Setting XR usage of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.xrUsage = usage;
}

void RenderTexture::SetEyeTexture(bool eyeTexture)
{
    if (eyeTexture == m_Desc.HasFlag(kRenderTextureEyeTexture) ||
        RefuseWhenCreated("Setting eye texture of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.SetFlag(kRenderTextureEyeTexture, eyeTexture);
}

// The two halves are judged apart: with one unchanged, only the other can be refused. Neither
// value is part of the descriptor, so SetRenderTextureDesc leaves both alone.
void RenderTexture::SetAllocateWithVRDevice(bool color, bool depth)
{
    if (color != m_AllocateColorWithVRDevice &&
        !RefuseWhenCreated("Setting allocate color with VR device of already created render texture is not supported!", __LINE__))
        m_AllocateColorWithVRDevice = color;
    if (depth != m_AllocateDepthWithVRDevice &&
        !RefuseWhenCreated("Setting allocate depth with VR device of already created render texture is not supported!", __LINE__))
        m_AllocateDepthWithVRDevice = depth;
}

void RenderTexture::SetUseDynamicScale(bool dynamicScale)
{
    if (dynamicScale == m_Desc.HasFlag(kRenderTextureUseDynamicScale) ||
        RefuseWhenCreated("Setting dynamic scaling of already created render texture is not supported!", __LINE__))
        return;
    m_Desc.SetFlag(kRenderTextureUseDynamicScale, dynamicScale);
}

void RenderTexture::SetShadowSamplingMode(int32_t mode)
{
    if (m_Desc.colorFormat != kGraphicsFormatShadowAuto || mode == m_Desc.shadowSamplingMode)
        return;
    m_Desc.shadowSamplingMode = mode;
    // Only sampler state changes, not the surfaces, which is why no created check is needed.
    ApplySamplerSettings();
}

void RenderTexture::SetRenderTextureDesc(const RenderTextureDesc& desc)
{
    // Tested once for the whole block, so none of the setters below can meet a created texture.
    if (RefuseWhenCreated("Setting render texture desc of already created render texture is not supported!", __LINE__))
        return;
    // The words as given, then each setter on its own value: the colour
    // format in the variant the sRGB flag chooses, fresh mips and texel size,
    // and each invalid value's error (the value stays).
    m_Desc = desc;
    // After the copy, setters that compare first find their value already in place and return;
    // those that validate still log a bad one.
    SetWidth(desc.width);
    SetHeight(desc.height);
    SetColorFormat(desc.colorFormat);
    SetDepthFormat(desc.depthFormat);
    SetMipMap(desc.HasFlag(kRenderTextureMipMap));
    SetMipCount(desc.mipCount);
    // Has to follow SetColorFormat, which would put the given variant back: an sRGB format with
    // the flag clear must end as its linear variant.
    SetSRGBReadWrite(desc.HasFlag(kRenderTextureSRGB));
    m_Desc.SetFlag(kRenderTextureBindDepthWhenMultisampled, desc.HasFlag(kRenderTextureBindDepthWhenMultisampled));
    SetUseDynamicScale(desc.HasFlag(kRenderTextureUseDynamicScale));
    SetAntiAliasing(desc.antiAliasing);
    SetBindMS(desc.HasFlag(kRenderTextureBindMS));
    SetShadowSamplingMode(desc.shadowSamplingMode);
    SetDimension(int32_t(desc.dimension));
}

void RenderTexture::SetRenderTextureDescFromScript(const RenderTextureDesc& desc)
{
    SetRenderTextureDesc(desc);
    // Set last, since copying the descriptor replaces the flags.
    SetDescFromScript();
}
