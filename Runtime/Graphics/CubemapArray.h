#pragma once
// An array of cube maps with square faces (class 188, "TextureCubeArray" in
// its messages): cube after cube, each its six faces, each face its mip
// chain, uploaded as one cube-array device texture. Stored form version 2.
#include "Runtime/Graphics/LayeredTexture.h"

class CubemapArray : public LayeredTexture
{
public:
    static constexpr int32_t kVersion = 2;
    static constexpr int32_t kFacesPerCube = 6;

    CubemapArray(MemLabelId label, ObjectCreationMode mode);

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    DECLARE_OBJECT_TRANSFER();

    // A stored count need not be valid: six faces each, never past int32_t.
    int32_t GetImageCount() const override;
    int32_t GetTextureDimension() const override { return kTexDimCubeArray; }
    using Texture::FillAsyncUploadRequest;
    void FillAsyncUploadRequest(TextureUploadInstruction& request, int32_t skipMipLevels) override;

    // Checks in order: device support, the format, width and height (1 to
    // the device's largest texture; the height is only checked), the cube
    // count (its six faces within the layer limit), then 2 GB; logs the
    // first failure. A new block reads 0xFF in every byte.
    bool InitializeStorage(int32_t width, int32_t height, int32_t cubemapCount, uint32_t format, uint32_t creationFlags, int32_t mipCount);
    void RegenerateMipLevels() override;
    // Nothing without device support, CPU data or a face size.
    void UploadPixelsToDevice() override;
    // The CPU data and the device texture go.
    void DropPixels();
    int32_t GetCubemapCount() const { return m_Depth; }
    uint64_t GetFaceDataSize() const { return m_FaceDataSize; }

private:
    uint64_t ShapeByteSize(bool& valid) const;

    uint64_t m_FaceDataSize = 0;
};
