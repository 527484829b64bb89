#pragma once
// The volume texture (class 117): width × height × depth texels of one
// GraphicsFormat with an optional mip chain in which every level halves all
// three sizes, uploaded as one 3D device texture. Its stored form (version 3)
// keeps the texels inline or in the resource file m_StreamData names.
#include "Runtime/Graphics/LayeredTexture.h"

struct ColorRGBAf;

class Texture3D : public LayeredTexture
{
public:
    static constexpr int32_t kVersion = 3;
    static constexpr int32_t kMaxSize = 2048;

    Texture3D(MemLabelId label, ObjectCreationMode mode);

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    DECLARE_OBJECT_TRANSFER();

    int32_t GetImageCount() const override { return m_Depth; }
    int32_t GetTextureDimension() const override { return kTexDim3D; }
    using Texture::FillAsyncUploadRequest;
    void FillAsyncUploadRequest(TextureUploadInstruction& request, int32_t skipMipLevels) override;

    // Checks in order: power-of-two sizes for a chain on a device without
    // full support, the format, compression, the sizes (at most 2048), then
    // 2 GB; logs the first failure. A new block reads 0xCD in every byte.
    // Creation flag bit 0 asks for a mip chain; a count above 0 and below
    // the full chain is kept.
    bool InitializeStorage(int32_t width, int32_t height, int32_t depth, uint32_t format, uint32_t creationFlags, int32_t mipCount);
    void RegenerateMipLevels() override;
    // Nothing on a device without 3D textures.
    void UploadPixelsToDevice() override;
    // The level's slices stacked as one image: width × (height × depth) colours.
    bool GetPixels(ColorRGBAf* out, int32_t mip) const;

private:
    // The bytes of the stored shape, and whether it is one the engine can walk.
    uint64_t ShapeByteSize(bool& valid) const;
};
