#pragma once
// The abstract base of every texture kind (class 27): the sampling settings
// and their application to the device texture, the device texture id with
// the process-wide map from ids back to textures, the fallback fields, texel
// size and mip count, the pixel data streamed from a resource file and its
// asynchronous upload, and the global texture controls (texture quality,
// anisotropic mode, reloading every texture). Renderers, materials, uploads
// and streaming reach the texture kinds only through its virtual operations.
#include <atomic>
#include <cstdint>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/File/StreamedResource.h"
#include "Runtime/Graphics/AsyncUploadTypes.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Math/Vector2.h"

struct ImageReference;
struct TextureUploadInstruction;

enum TextureDimension : int32_t
{
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6,
};

// Transfer option: readers always allocate a texture's image storage, even
// for a texture that is not readable.
constexpr uint32_t kTransferAlwaysAllocateImageData = 1u << 24;

enum AnisotropicMode : int32_t
{
    kAnisotropicDisabled = 0,
    kAnisotropicPerTexture = 1,
    kAnisotropicForced = 2,
};

class Texture : public NamedObject
{
public:
    static constexpr int32_t kForcedAnisoMinimum = 9;
    static constexpr int32_t kAnisoMaximum = 16;
    static constexpr int32_t kDefaultFallbackFormat = 4;

    Texture(MemLabelId label, ObjectCreationMode mode);
    ~Texture() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Drops the id from the texture map, clears global shader properties
    // that hold it and gives it back to the device.
    void CleanupBeforeDelete() override;
    void CheckConsistency() override;
    void Reset() override;
    // Tells the device a changed name.
    void SetName(const char* name) override;
    // Every texture kind answers true.
    bool QueryClassFlag() const override { return true; }
    DECLARE_OBJECT_TRANSFER();

    // The operations every kind implements or keeps.
    virtual void ApplySamplerSettings();
    virtual TextureID GetOwnSizeTextureID() const { return m_TextureID; }
    virtual int32_t GetDeviceWidth() const { return GetDataWidth(); }
    virtual int32_t GetDeviceHeight() const { return GetDataHeight(); }
    virtual Vector2f GetTexelSize() const { return m_TexelSize; }
    // (1 / width, 1 / height) of the data; 0 for an empty side.
    Vector2f GetDataTexelSize() const;
    virtual bool HasMipLevels() const { return m_MipCount != 1; }
    virtual int32_t GetStoredMipCount() const { return m_MipCount; }
    virtual int32_t GetShadowSamplingMode() const { return 2; }
    virtual bool IsDepthTexture() const { return false; }
    virtual bool IsRenderTexture() const { return false; }
    virtual bool AllowsNonPowerOfTwoSize() const { return false; }
    virtual bool CanReuploadData() const { return true; }
    virtual bool IsMemoryless() const { return false; }
    virtual bool IsBindMS() const { return false; }
    virtual bool IsRandomWriteEnabled() const { return false; }
    virtual int32_t GetDataWidth() const = 0;
    virtual int32_t GetDataHeight() const = 0;
    virtual int32_t GetImageCount() const { return 1; }
    virtual int32_t GetTextureDimension() const = 0;
    virtual int32_t GetXRUsage() const { return 0; }
    // The kind's part of an asynchronous upload request.
    virtual void FillAsyncUploadRequest(TextureUploadInstruction& /*request*/, int32_t /*skipMipLevels*/) {}
    // Completes the upload of the streamed pixels: true once they are on the device.
    virtual bool UploadStreamedPixels();
    virtual bool IsReadable() const { return true; }
    virtual bool IsExemptFromTextureQuality() const { return false; }
    virtual void SetExemptFromTextureQuality(bool /*exempt*/) {}
    virtual void ReleaseDeviceTexture(bool forceUnloadAll) = 0;
    virtual void RecreateDeviceTexture() = 0;
    // One image level into the view (its format and size chosen by the view).
    virtual bool CopyImageOut(ImageReference& destination, int32_t blitMode, bool pickLevelBySize, int32_t imageIndex) const = 0;

    // Sampler settings: each stores and re-applies only when the value
    // differs (the wrap mode: when any of U, V and W differs).
    const TextureSettings& GetTextureSettings() const { return m_TextureSettings; }
    void SetFilterMode(int32_t mode);
    void SetWrapMode(int32_t mode);
    void SetAnisoLevel(int32_t level);
    // Stored only: ApplySamplerSettings hands it to the device.
    float GetMipMapBias() const { return m_TextureSettings.mipBias; }
    void SetMipMapBias(float bias) { m_TextureSettings.mipBias = bias; }
    void SetLightmapFormat(int32_t format);
    void SetColorSpace(int32_t colorSpace);
    // Without re-applying the settings.
    void SetStoredColorSpace(int32_t colorSpace) { m_ColorSpace = colorSpace; }
    int32_t GetLightmapFormat() const { return m_LightmapFormat; }
    int32_t GetColorSpace() const { return m_ColorSpace; }
    int32_t GetForcedFallbackFormat() const { return m_ForcedFallbackFormat; }
    bool GetDownscaleFallback() const { return m_DownscaleFallback; }

    TextureID GetTextureID() const { return m_TextureID; }
    // Null for an id no texture has put on the device.
    static Texture* LookupByID(TextureID id);
    void* GetNativeTexturePtr();

    // Shared generated textures: the last Release destroys the object.
    void Retain() { ++m_UsageCount; }
    void Release();

    // Top mip levels dropped when mip-mapped textures upload; a change with
    // reloadTextures re-creates every affected texture.
    static int32_t GetTextureQuality();
    static void SetTextureQuality(int32_t level, bool reloadTextures);
    static int32_t GetAnisotropicTexturesMode();
    static void SetAnisotropicTexturesMode(int32_t mode, bool force = false);
    static void ReuploadAll(bool unload, bool upload, bool forceUnloadAll);

    // The streamed pixels: queued for reading on the loading thread, their
    // upload completed on the main thread.
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    void SetStreamData(const StreamingInfo& info) { m_StreamData = info; }
    // The common part of the request, then the kind's.
    void FillAsyncUploadRequest(TextureUploadInstruction& request, int32_t skipMipLevels, bool keepTexture);
    // False without streamed data or when its path leaves the data folder.
    bool StartAsyncUpload(int32_t skipMipLevels, bool keepTexture);
    const AsyncUploadHandle& GetAsyncUploadHandle() const { return m_AsyncUploadHandle; }
    // On the thread that finished the read: the flag, then the shared semaphore.
    void OnAsyncUploadComplete();
    // The streamed read has ended since the last StartAsyncUpload.
    bool IsAsyncReadDone() const { return m_UploadDone.load(std::memory_order_acquire) != 0; }

    bool IsLoadableFromDisk() const;
    bool TryReloadFromDisk(const void* cpuData, bool isReadable);
    int32_t GetImageUpdateCount() const { return m_ImageUpdateCount; }
    // Contents written on the device (a render into a cubemap) count as an update too.
    void IncrementImageUpdateCount() { ++m_ImageUpdateCount; }

    // The reader may leave the image storage unallocated: a texture that is
    // not readable, read without the always-allocate option.
    template <class TransferFunction>
    bool CanSkipImageData(const TransferFunction& transfer) const;

protected:
    // The colour space the device sees: the texture's in linear rendering, else 0.
    int32_t GetActiveTextureColorSpace() const;
    // The settings to the device for one of the texture's ids (none without a device).
    void ApplySamplerSettingsTo(TextureID id, bool nonPowerOfTwo) const;
    // The id into the texture map: its pixels are on the device.
    void RegisterTextureID(TextureID id);
    void UnregisterTextureID(TextureID id);
    static TextureID AcquireTextureID();
    static void ReturnTextureID(TextureID id);
    void LogTextureError(const char* message, const char* file, int32_t line) const;

    TextureSettings m_TextureSettings;
    TextureID m_TextureID = 0;
    int32_t m_LightmapFormat = 0;
    int32_t m_ColorSpace = 0;
    int32_t m_UsageCount = 0;
    int32_t m_ForcedFallbackFormat = kDefaultFallbackFormat;
    bool m_DownscaleFallback = false;
    Vector2f m_TexelSize{1.0f, 1.0f};
    int32_t m_MipCount = 1;
    StreamingInfo m_StreamData;
    AsyncUploadHandle m_AsyncUploadHandle;
    bool m_AsyncUploadKeepsTexture = false;
    std::atomic<int32_t> m_UploadDone{0};
    int32_t m_ImageUpdateCount = 0;
};

// "SetPixels32 can only be called on a RGBA32 or BGRA32 texture but is being
// called on GraphicsFormat %s (%d)", against the texture.
void ReportSetPixels32FormatError(uint32_t format, const Texture* texture);

template <class TransferFunction>
bool Texture::CanSkipImageData(const TransferFunction& transfer) const
{
    return !IsReadable() && (transfer.GetOptions() & kTransferAlwaysAllocateImageData) == 0;
}
