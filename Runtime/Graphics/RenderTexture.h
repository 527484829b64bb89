#pragma once
// A texture the GPU renders into (class 84). Its shape is a RenderTextureDesc,
// fixed while it is created; its GPU side is up to three render surfaces: the
// colour surface rendered to (multisampled with more than one sample), a
// single-sample resolved surface that receives resolves, and a depth surface.
// It is created exactly when its colour or depth surface exists. Every live
// render texture is in one global list. Main thread only.
#include <cstdint>
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Graphics/Texture.h"

struct GraphicsCaps;
struct RenderSurfaceBase;
struct TempTextureEntry;
class ShaderPropertySheet;

// A link of the global list of render textures (the head has no owner).
struct RenderTextureListNode
{
    RenderTextureListNode* prev = this;
    RenderTextureListNode* next = this;
    class RenderTexture* owner = nullptr;

    bool IsLinked() const { return next != this; }
    void Unlink();
    void InsertBefore(RenderTextureListNode& position);
};

class RenderTexture : public Texture
{
public:
    // Bit 0x1 of Create's flags: skip CheckDescForCreation.
    static constexpr int32_t kCreateSkipChecks = 0x1;

    RenderTexture(MemLabelId label, ObjectCreationMode mode);
    ~RenderTexture() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Releases the surfaces, drops the texture as a camera's target, leaves
    // the global list and gives the secondary id back.
    void CleanupBeforeDelete() override;
    // Normalises the descriptor, joins the list at its newest end and
    // computes the mip count and texel size.
    void AwakeFromLoad(int32_t mode) override;
    // Keeps the clamp wrap of a new render texture.
    void Reset() override;
    uint64_t GetRuntimeMemorySize() const override { return EstimateMemoryBytes(); }
    DECLARE_OBJECT_TRANSFER();

    // The Texture operations as a render texture answers them.
    void ApplySamplerSettings() override;
    int32_t GetShadowSamplingMode() const override { return m_Desc.shadowSamplingMode; }
    bool IsDepthTexture() const override;
    bool IsRenderTexture() const override { return true; }
    bool IsMemoryless() const override;
    bool IsBindMS() const override { return m_Desc.HasFlag(kRenderTextureBindMS); }
    bool IsRandomWriteEnabled() const override { return m_Desc.HasFlag(kRenderTextureEnableRandomWrite); }
    int32_t GetDataWidth() const override { return m_Desc.width; }
    int32_t GetDataHeight() const override { return m_Desc.height; }
    int32_t GetImageCount() const override;
    int32_t GetTextureDimension() const override { return int32_t(m_Desc.dimension); }
    int32_t GetXRUsage() const override { return m_Desc.xrUsage; }
    void FillAsyncUploadRequest(TextureUploadInstruction&, int32_t) override {}
    bool IsReadable() const override { return true; }
    // The surfaces are made on the next use, never here.
    void ReleaseDeviceTexture(bool) override {}
    void RecreateDeviceTexture() override {}
    bool CopyImageOut(ImageReference&, int32_t, bool, int32_t) const override { return false; }
    bool IsDepthBindableMS() const { return m_DepthBindableMS; }

    // Creation and release.
    bool Create(int32_t createFlags = 0);
    // Override surfaces that did not fail are aliased under this texture's id.
    bool CreateInternal(RenderSurfaceBase* colorOverride, RenderSurfaceBase* depthOverride, int32_t createFlags);
    // The texture when it is created afterwards; null for null.
    static RenderTexture* CreateIfNeeded(RenderTexture* texture);
    // Created: both surfaces exist (a failed creation leaves none).
    bool HasSurfaces() const { return m_Created; }
    bool IsCreated() const { return m_Created; }
    // The sample count the device gave the surfaces (1 while not created).
    int32_t GetSampleCount() const { return m_SampleCount; }
    // A texture still bound is unbound (the back buffer is bound) first.
    void Release();
    void FreeSurfaces();
    // Binds the back buffer, then releases every render texture, oldest first.
    static void ReleaseEveryRenderTexture();

    // Render targets. A null texture is the back buffer; a texture is created
    // when needed (one that cannot be is treated as the back buffer).
    static bool SetActive(RenderTexture* texture, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice, uint32_t flags);
    static bool SetActiveMRT(int32_t count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, RenderTexture* viewportSource,
                             int32_t mipLevel, int32_t cubeFace, int32_t depthSlice, uint32_t flags);
    // The owner of the device's active colour target at the index, else of
    // the active depth target; null when neither belongs to a render texture.
    static RenderTexture* GetActiveTargetOwner(int32_t index);
    // The active target's instance id; 0 for the back buffer.
    static int32_t GetActiveInstanceID();
    static bool IsInvertingProjection(const RenderTexture* texture);

    // The descriptor and its setters. A created texture refuses a change
    // with an error naming the property; see the .cpp for each one's rule.
    const RenderTextureDesc& GetRenderTextureDesc() const { return m_Desc; }
    int32_t GetGraphicsFormat() const;
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    void SetVolumeDepth(int32_t depth);
    void SetAntiAliasing(int32_t samples);
    void SetMipCount(int32_t count);
    void SetMipMap(bool mipMap);
    void SetAutoGenerateMips(bool autoGenerate);
    void SetColorFormat(int32_t format);
    void SetDepthFormat(uint32_t format);
    void SetDimension(int32_t dimension);
    void SetSRGBReadWrite(bool sRGB);
    void SetBindMS(bool bindMS);
    void SetXRUsage(int32_t usage);
    void SetEyeTexture(bool eyeTexture);
    void SetAllocateWithVRDevice(bool color, bool depth);
    void SetUseDynamicScale(bool dynamicScale);
    // Only for ShadowAuto; allowed while created.
    void SetShadowSamplingMode(int32_t mode);
    void SetRenderTextureDesc(const RenderTextureDesc& desc);
    void SetRenderTextureDescFromScript(const RenderTextureDesc& desc);
    void SetDescFromScript() { m_Desc.SetFlag(kRenderTextureDescFromScript, true); }

    // Validation, in order; only the first failure is reported, corrections
    // made by earlier steps stay in the descriptor.
    static bool CheckDescForCreation(RenderTextureDesc& desc, const GraphicsCaps& caps, const RenderTexture* owner);
    // The format the device renders for the request; see the .cpp.
    int32_t SelectSupportedColorFormat(int32_t format, bool allowFallback) const;
    static int32_t GetDepthPlaceholderColorFormat();

    // Pixels and mips.
    void GenerateMips();
    void GrabPixels(int32_t x, int32_t y, int32_t width, int32_t height);
    void ClampRectToSize(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;
    void ResolveAA();
    void ResolveAAInto(RenderTexture* destination);
    // In bytes; 0 while not created.
    uint64_t EstimateMemoryBytes() const;

    // Surfaces (null while not created).
    RenderSurfaceBase* GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceBase* GetResolvedColorSurface() const { return m_ResolvedColorSurface; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthSurface; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTextureID; }
    bool DepthUsesSecondaryID() const { return m_DepthUsesSecondaryID; }
    void* GetNativeTexturePtr();

    int32_t GetDynamicWidth() const;
    int32_t GetDynamicHeight() const;
    bool IsDynamicallyScaled() const;
    void SetTexelHeightSign(bool positive);
    void UpdateMipCountAndTexelSize(bool mipmapped);
    // The pending load action becomes "don't care"; bound surfaces are not stored.
    void DropSurfaceContents(bool color, bool depth);
    // Pass-throughs to device hooks the platform's devices leave empty.
    void SurfaceHook(bool flag);
    void SurfaceRegionHook(uint32_t mask, int32_t a, int32_t b, int32_t c, float d);
    bool IsNotFlipped() const { return m_NotFlipped; }
    void SetNotFlipped(bool notFlipped) { m_NotFlipped = notFlipped; }

    // A parked temporary handed out again: sampler settings back to bilinear,
    // no anisotropy, clamp; the script flag as requested (contents dropped
    // when set); the texel height for rendering into it.
    void PrepareForReuse(bool fromScript);

    // The temporary pool's record of this texture (null for other textures).
    TempTextureEntry* GetTempBufferEntry() const { return m_TempBufferEntry; }
    void SetTempBufferEntry(TempTextureEntry* entry) { m_TempBufferEntry = entry; }

private:
    bool RefuseWhenCreated(const char* message, int32_t line) const;
    void LogError(const char* message, int32_t line) const;
    void LogWarning(const char* message, int32_t line) const;
    bool IsDepthColorFormat() const;
    int32_t NegotiateSampleCount(int32_t format) const;
    // The stored colour format (converted from the old numbers when asked,
    // then to the variant of the colour space), depth format and dimension;
    // out-of-range values are refused with the setters' messages.
    void ReadStoredFormats(int32_t colorFormat, int32_t depthFormat, int32_t dimension, bool oldFormatNumbers);
    // Destroys whatever surfaces exist, each dropped by the cameras first.
    void DestroySurfaces();

    RenderTextureDesc m_Desc;
    TextureID m_SecondaryTextureID = 0;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_ResolvedColorSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr;
    RenderTextureListNode m_ListLink;
    TempTextureEntry* m_TempBufferEntry = nullptr;
    bool m_DepthBindableMS = false;
    bool m_DepthUsesSecondaryID = false;
    bool m_AllocateColorWithVRDevice = false;
    bool m_AllocateDepthWithVRDevice = false;
    bool m_NotFlipped = true;
    bool m_Created = false;
    int32_t m_SampleCount = 1;
};

// Sets the sheet's texture property to the render texture, scale (1, 1), offset (0, 0).
void SetRenderTextureProperty(const RenderTexture* texture, int32_t nameID, ShaderPropertySheet& sheet);
// The memoryless check, the device's grab and its grab counter.
void GrabPixelsIntoSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x, int32_t y, int32_t width, int32_t height,
                           const RenderTexture* owner = nullptr);
// DepthAuto and ShadowAuto where the device has native depth textures or shadow maps.
bool IsNativeDepthFormat(int32_t format, const GraphicsCaps& caps);
// A new registered render texture under the label: given a runtime id, reset
// and awoken with the mode, its descriptor still open for setting.
RenderTexture* NewRenderTextureObject(int32_t awakeMode, MemLabelId label);
