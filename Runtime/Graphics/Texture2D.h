#pragma once
// The two-dimensional texture (class 28) and the base of Cubemap. Its pixels
// are one reference-counted SharedTextureData holding every image with its
// mip chain, shared copy-on-write with pending uploads. It decides the size
// its device texture gets, reads and writes its serialized form (the pixels
// inline or in the resource file that m_StreamData names) and rebuilds mips.
#include <cstdint>
#include "Runtime/Graphics/Texture.h"
#include <cstddef>
#include "Runtime/Math/Color.h"

struct SharedTextureData;

// Creation flags.
constexpr uint32_t kTextureCreationMipChain = 1 << 0;
constexpr uint32_t kTextureCreationDontClear = 1 << 2;
constexpr uint32_t kTextureCreationKeepDeviceTexture = 1 << 3;
constexpr uint32_t kTextureCreationNativeTexture = 1 << 4;
constexpr uint32_t kTextureCreationUploadFlag = 1 << 5;
constexpr uint32_t kTextureCreationCrunched = 1 << 6;
constexpr int32_t kTextureFormatUnset = -1;
constexpr int32_t kMaxTexture2DSize = 16384;

class Texture2D : public Texture
{
public:
    static constexpr int32_t kVersion = 2;

    Texture2D(MemLabelId label, ObjectCreationMode mode);
    ~Texture2D() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void CleanupBeforeDelete() override;
    // Unless the mode has bit 0x20: the CPU copy goes up, else the streamed
    // upload is completed.
    void AwakeFromLoad(int32_t mode) override;
    // On the loading thread: the streamed pixels of a texture without a CPU
    // copy are queued for the device, keeping the texture in the request.
    void AfterDataRead() override;
    void Reset() override;
    uint64_t GetRuntimeMemorySize() const override;
    DECLARE_OBJECT_TRANSFER();

    // Texture.
    void ApplySamplerSettings() override;
    TextureID GetOwnSizeTextureID() const override;
    int32_t GetDeviceWidth() const override { return m_DeviceWidth; }
    int32_t GetDeviceHeight() const override { return m_DeviceHeight; }
    Vector2f GetTexelSize() const override;
    bool AllowsNonPowerOfTwoSize() const override;
    bool CanReuploadData() const override;
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetImageCount() const override { return m_ImageCount; }
    int32_t GetTextureDimension() const override { return m_TextureDimension; }
    using Texture::FillAsyncUploadRequest;
    void FillAsyncUploadRequest(TextureUploadInstruction& request, int32_t skipMipLevels) override;
    // The unscaled id into the texture map when the data has its own size,
    // then the base; the CPU copy of a texture that is not readable goes.
    bool UploadStreamedPixels() override;
    bool IsReadable() const override { return m_IsReadable; }
    bool IsExemptFromTextureQuality() const override { return m_ExemptFromTextureQuality; }
    void SetExemptFromTextureQuality(bool exempt) override { m_ExemptFromTextureQuality = exempt; }
    void ReleaseDeviceTexture(bool forceUnloadAll) override;
    void RecreateDeviceTexture() override;
    bool CopyImageOut(ImageReference& destination, int32_t blitMode, bool pickLevelBySize, int32_t imageIndex) const override;

    // Texture2D's own.
    // The CPU data to the texture id and, when the data size differs from
    // the device size, to the unscaled id; images the device holds by
    // reference until it drops them.
    virtual void UploadPixelsToDevice(int32_t mipsToSkip);
    // The images to upload: the data itself when its size is whole blocks,
    // else a converted copy at the device size and a padded one (only the
    // padded one for lightmap format 6). Each holds a reference for the caller.
    void PrepareUploadCopies(SharedTextureData*& uploadImage, SharedTextureData*& unscaledImage);
    // A cleared block at the device size for the format, with the data's
    // image count and the chain when the texture has mips.
    SharedTextureData* AllocateDeviceSizedCopy(int32_t textureFormat) const;
    // Pixels made elsewhere for a texture without CPU data, of its size and
    // format: a whole upload, or level 0 updated in place once uploaded.
    bool UploadExternalImage(const ImageReference& image, uint32_t uploadFlags);
    // The streaming system's hooks. False when the texture has no stream data to load from.
    bool RestartAsyncUpload(int32_t mip);
    bool IsAsyncUploadDone() const;
    virtual int32_t GetStoredFormat() const { return m_TextureFormat; }
    // Checks in order: the size (at most 16384), the format, whether the
    // device can sample it, the mip request, the byte size; logs the first
    // failure (an overflowing size fails silently, and so does pixel memory
    // that cannot be had, which leaves the texture without pixel data). A
    // native texture is registered with the device and gets no CPU data.
    virtual bool InitializeStorage(int32_t width, int32_t height, int32_t textureFormat, uint32_t creationFlags, int32_t imageCount,
                                   int32_t mipCount, intptr_t nativeTexture = 0, int32_t nativeTextureKind = 0);
    virtual void UploadWithMipRebuild();
    virtual void UploadWithoutMipRebuild();
    virtual void RegenerateMipLevels();
    // By the format's description; the colour space follows its sRGB flag.
    bool InitializeStorageFromGraphicsFormat(int32_t width, int32_t height, uint32_t graphicsFormat, uint32_t creationFlags,
                                             int32_t imageCount, int32_t mipCount, intptr_t nativeTexture = 0, int32_t nativeTextureKind = 0);

    // The format of the data, else the stored one (unset reads as ARGB32).
    int32_t GetTextureFormat() const;
    uint32_t GetGraphicsFormat() const;
    int32_t GetCompleteImageSize() const { return m_CompleteImageSize; }
    uint32_t GetCreationFlags() const { return m_CreationFlags; }
    bool IsUploaded() const { return m_IsUploaded; }
    bool IsDataDiscarded() const { return m_DataDiscarded; }
    int32_t GetStreamingIndex() const { return m_StreamingIndex; }
    void SetStreamingIndex(int32_t index) { m_StreamingIndex = index; }
    bool GetStreamingMipmaps() const { return m_StreamingMipmaps; }
    void SetStreamingMipmaps(bool streaming) { m_StreamingMipmaps = streaming; }
    int32_t GetStreamingMipmapsPriority() const { return m_StreamingMipmapsPriority; }
    void SetStreamingMipmapsPriority(int32_t priority) { m_StreamingMipmapsPriority = priority; }

    // Pixels that another thread writes between uploads (under a lock the
    // uploader holds): each upload hands the device a copy made at once, so
    // a render thread never reads them later, outside that lock.
    void SetUploadsPixelsByValue(bool byValue) { m_UploadsPixelsByValue = byValue; }
    bool UploadsPixelsByValue() const { return m_UploadsPixelsByValue; }

    // The CPU data: null when there is none.
    const SharedTextureData* GetPixelData() const { return m_TexData; }
    // Fails (keeping the current data) for a block of another layout.
    bool AdoptPixelData(SharedTextureData* data);
    // Copy-on-write: the data becomes this texture's alone.
    void MakePixelDataPrivate();
    // The data made private, for writing (null when there is none).
    SharedTextureData* GetPrivatePixelData()
    {
        MakePixelDataPrivate();
        return m_TexData;
    }
    // A writable view of one level of one image (the data made private first).
    bool GetPixelsToBuffer(ImageReference& out, int32_t imageIndex, int32_t mip);
    // Drops the CPU data and the device textures.
    void DropPixelData();
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    // Scripts may no longer read it; the CPU copy goes once uploaded.
    void MarkNoLongerReadable()
    {
        m_IsReadable = false;
        m_DataDiscarded = true;
    }

    // Pixel access for scripts: the checks run in order and the first that
    // fails logs; the messages of the access gate come once per texture.
    // True with image data of a non-zero size.
    bool EnsureScriptAccess() const;
    void SetPixels(int32_t x, int32_t y, int32_t width, int32_t height, const ColorRGBAf* colors, size_t count, int32_t mip,
                   int32_t imageIndex);
    // Fills out (width × height colours); an empty rectangle is true and writes nothing.
    bool GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, ColorRGBAf* out, int32_t imageIndex) const;
    bool GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, ColorRGBA* out, int32_t imageIndex) const;
    // Level 0 with the wrap modes; white when it cannot be read.
    ColorRGBAf GetPixelBilinear(int32_t imageIndex, float u, float v) const;
    // The level of image 0 as RGBA32 rows; block formats are decoded.
    bool GetPixels32(int32_t mip, ColorRGBA* out, size_t count) const;
    void SetPixels32(int32_t mip, const ColorRGBA* colors, size_t count);
    // Copies from the current render target into the image at destX, destY;
    // flags byte 0 flips the written rectangle, byte 1 rebuilds the mips.
    void ReadPixels(int32_t imageIndex, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t destX, int32_t destY,
                    uint32_t flags);

protected:
    // The size a device texture gets: whole blocks, and a power of two for
    // a mip chain on a device that restricts other sizes.
    static void DeviceSizeFor(int32_t width, int32_t height, int32_t format, bool wantsMips, int32_t& deviceWidth, int32_t& deviceHeight);
    // After the fields: the device size, the mip count and the data block;
    // false when the block's memory cannot be had.
    bool StoreLayout(int32_t textureFormat, uint64_t imageSize, uint32_t creationFlags, int32_t imageCount, int32_t mipCount);
    void ComputeDeviceSize(int32_t textureFormat, bool wantsMips);
    void DeleteDeviceTextures();
    void ReleasePixelData();
    template <class TransferFunction>
    void ReadImageData(TransferFunction& transfer);
    template <class TransferFunction>
    void WriteImageData(TransferFunction& transfer);
    // Checks the stored shape against the bytes that came with it.
    uint64_t ShapeByteSize(bool& valid) const;
    // Whether a stored shape of that many images is one this kind can upload.
    virtual bool HoldsImageCount(int32_t count) const { return count >= 0; }
    void LogDroppedPixels(uint64_t needed, uint64_t available, bool shapeValid) const;
    // "Invalid mip level" or the operation's undefined-image text, else true.
    bool CheckLevelAndImage(int32_t mip, int32_t imageIndex, const char* operation) const;
    template <class Color, class Reader>
    bool ReadPixelRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, Color* out, int32_t imageIndex, Reader reader) const;
    int32_t MipWidth(int32_t mip) const;
    int32_t MipHeight(int32_t mip) const;

    SharedTextureData* m_TexData = nullptr;
    int32_t m_TextureDimension = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_TextureFormat = kTextureFormatUnset;
    int32_t m_CompleteImageSize = 0;
    int32_t m_ImageCount = 0;
    int32_t m_DeviceWidth = 0;
    int32_t m_DeviceHeight = 0;
    uint32_t m_CreationFlags = 0;
    bool m_IsPowerOfTwo = false;
    bool m_IsUploaded = false;
    bool m_HasUnscaledCopy = false;
    bool m_IsReadable = true;
    bool m_StreamingMipmaps = false;
    int32_t m_StreamingMipmapsPriority = 0;
    bool m_DataDiscarded = false;
    TextureID m_UnscaledTextureID = 0;
    int32_t m_StreamingIndex = -1;
    bool m_ExemptFromTextureQuality = false;
    bool m_UploadsPixelsByValue = false;
};

// A new registered Texture2D under the label, reset, then awoken with the mode.
Texture2D* NewTexture2DObject(int32_t awakeMode, MemLabelId label);
