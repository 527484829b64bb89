#pragma once
// A stack of 2D textures of one size and GraphicsFormat (class 187) that
// shaders sample by slice: slice after slice, each its own mip chain,
// uploaded as one array device texture. Stored form version 2.
#include "Runtime/Graphics/LayeredTexture.h"

class Texture2DArray : public LayeredTexture
{
public:
    static constexpr int32_t kVersion = 2;

    Texture2DArray(MemLabelId label, ObjectCreationMode mode);

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    DECLARE_OBJECT_TRANSFER();

    int32_t GetImageCount() const override { return m_Depth; }
    int32_t GetTextureDimension() const override { return kTexDim2DArray; }
    using Texture::FillAsyncUploadRequest;
    void FillAsyncUploadRequest(TextureUploadInstruction& request, int32_t skipMipLevels) override;

    // Checks in order: device support, the format, YUV2 on Metal, width,
    // height (1 to the device's largest texture), depth (1 to its slice
    // limit), then 2 GB; logs the first failure. A new block reads 0xFF in
    // every byte. Compressed formats and other than power-of-two sizes pass.
    bool InitializeStorage(int32_t width, int32_t height, int32_t depth, uint32_t format, uint32_t creationFlags, int32_t mipCount);
    void RegenerateMipLevels() override;
    // Nothing without device support, CPU data or a slice size.
    void UploadPixelsToDevice() override;
    uint64_t GetSliceSize() const { return m_SliceSize; }

private:
    uint64_t ShapeByteSize(bool& valid) const;

    uint64_t m_SliceSize = 0;
};
