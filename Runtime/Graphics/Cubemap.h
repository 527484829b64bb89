#pragma once
// A cube texture (class 89): a Texture2D of six square faces, each with the
// same mip chain, uploaded as one cube device texture with clamped
// addressing on every axis. Its stored form adds the six source textures.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/dynamic_array.h"

class Cubemap : public Texture2D
{
public:
    static constexpr int32_t kFaceCount = 6;

    Cubemap(MemLabelId label, ObjectCreationMode mode);
    ~Cubemap() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    DECLARE_OBJECT_TRANSFER();

    int32_t GetImageCount() const override { return kFaceCount; }
    int32_t GetTextureDimension() const override { return kTexDimCube; }
    using Texture::FillAsyncUploadRequest;
    void FillAsyncUploadRequest(TextureUploadInstruction& request, int32_t skipMipLevels) override;
    // All six faces in one upload, crunched data decompressed first; data
    // of fewer than six faces is reported and not uploaded.
    void UploadPixelsToDevice(int32_t mipsToSkip) override;
    // Face by face.
    void RegenerateMipLevels() override;

    // Checks in order: power-of-two sizes for a requested chain on a device
    // without full support, square faces; then the Texture2D checks.
    bool InitializeStorage(int32_t width, int32_t height, uint32_t graphicsFormat, uint32_t creationFlags, int32_t mipCount,
                           intptr_t nativeTexture = 0);
    const dynamic_array<PPtr<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }

protected:
    // Stored pixels hold all six faces.
    bool HoldsImageCount(int32_t count) const override { return count == kFaceCount; }

private:
    // A cube is made by its own checks; the Texture2D forms stay out of reach.
    using Texture2D::InitializeStorage;
    // Clamp on U, V and W.
    void ClampWraps();

    dynamic_array<PPtr<Texture2D>> m_SourceTextures;
};
