#pragma once
// The base of the textures whose pixels are one CPU block of several layers
// uploaded as one device texture: Texture3D (depth slices), Texture2DArray
// (slices) and CubemapArray (six faces per cube). The block holds every
// layer's mip chain in one GraphicsFormat. It is replaced only whole, after
// the new block has been made, so that the stored shape and the block agree
// whatever fails on the way.
#include <cstddef>
#include <cstdint>
#include "Runtime/Graphics/Texture.h"

class LayeredTexture : public Texture
{
public:
    LayeredTexture(MemLabelId label, ObjectCreationMode mode);
    ~LayeredTexture() override;

    void CleanupBeforeDelete() override;
    // The CPU copy goes up; without one the streamed upload is completed.
    void AwakeFromLoad(int32_t mode) override;
    // On the loading thread: the streamed pixels of a texture without a CPU
    // copy are queued for the device.
    void AfterDataRead() override;
    void Reset() override;
    uint64_t GetRuntimeMemorySize() const override { return m_Data ? m_DataSize : 0; }

    // Point filtering when the device cannot filter the format linearly.
    void ApplySamplerSettings() override;
    bool CanReuploadData() const override;
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    bool IsReadable() const override { return m_IsReadable; }
    void ReleaseDeviceTexture(bool forceUnloadAll) override;
    void RecreateDeviceTexture() override;
    // Level 0 of the first layer, blitted into the view.
    bool CopyImageOut(ImageReference& destination, int32_t blitMode, bool pickLevelBySize, int32_t imageIndex) const override;

    // The mips rebuilt when asked, then the upload.
    void Apply(bool updateMipmaps);
    virtual void RegenerateMipLevels() = 0;
    virtual void UploadPixelsToDevice() = 0;

    uint32_t GetGraphicsFormat() const { return m_Format; }
    // The format's TextureFormat (0 for formats without one).
    int32_t GetTextureFormat() const;
    int32_t GetDepth() const { return m_Depth; }
    const uint8_t* GetPixelData() const { return m_Data; }
    uint8_t* GetPixelDataForWrite() { return m_Data; }
    uint64_t GetDataSize() const { return m_DataSize; }
    bool IsUploaded() const { return m_IsUploaded; }
    void SetReadable(bool readable) { m_IsReadable = readable; }

    // Where new pixel blocks come from: null restores the memory manager
    // (tests install an allocator that fails). Blocks are freed with
    // FreeMemory under the Texture label.
    using PixelAllocator = void* (*)(size_t bytes);
    static void SetPixelAllocatorForTests(PixelAllocator allocator);

protected:
    // Size plus extra bytes under the Texture label, 32-byte aligned; null
    // when memory ran out.
    static uint8_t* AllocatePixels(uint64_t bytes);
    static void FreePixels(uint8_t* block);
    // The old block goes (the device texture with it), the new one stays.
    void ReplacePixels(uint8_t* block, uint64_t size);
    // A shape that passed its checks gets a new block of size bytes (plus
    // padding) that reads fill everywhere; the shape is stored only once the
    // block exists, so a failed allocation leaves the texture as it was.
    bool StoreNewShape(int32_t width, int32_t height, int32_t depth, uint32_t format, int32_t mipCount, uint64_t size, uint64_t padding,
                       uint8_t fill);
    void DeleteDeviceTexture();
    // After the device has the pixels: texture map, sampler settings, name
    // and uploaded flag; a texture that is not readable lets its CPU copy go.
    void CompleteUpload();
    // The request fields every layered kind fills alike; marks the texture uploaded.
    void FillLayeredUploadRequest(TextureUploadInstruction& request, uint64_t imageSize, int32_t imageCount);
    void LogError(const char* message, const char* file, int32_t line) const;
    // The first checks of the array kinds, kind naming them in the messages:
    // device support, then a valid format.
    bool CheckArraySupportAndFormat(const char* kind, bool supported, uint32_t format) const;
    // 1 to maximum, else "<kind> has out of range <side> (got %i max supported %i)".
    bool CheckArraySide(const char* kind, const char* side, int32_t value, int32_t maximum) const;
    // A crunched TextureFormat carries its bytes as streamed.
    bool IsCrunched() const;

    // "m_ColorSpace" and "m_Format": stored as a TextureFormat in tolerant
    // reads of data up to lastTextureFormatVersion; after a read, the
    // format's twin for the active colour space.
    template <class TransferFunction>
    void TransferColorSpaceAndFormat(TransferFunction& transfer, int32_t lastTextureFormatVersion);
    // "image data" and "m_StreamData" after the other fields. The pixels are
    // kept only when the shape is valid and the stored size and the bytes
    // that came with it cover it; otherwise they are dropped with one error.
    template <class TransferFunction>
    void TransferPixels(TransferFunction& transfer, uint32_t storedDataSize, uint64_t shapeBytes, bool shapeValid);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    // Depth, slices or cubes.
    int32_t m_Depth = 0;
    uint32_t m_Format = 0;
    uint8_t* m_Data = nullptr;
    // The stored size: also without a CPU copy while the pixels wait in the file.
    uint64_t m_DataSize = 0;
    bool m_IsUploaded = false;
    bool m_IsReadable = true;
    // Set, uploads are skipped and only forced unloads delete the device texture.
    bool m_DataDiscarded = false;
};
