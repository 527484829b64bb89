#pragma once
// Textures of several slices: 3D textures (class 117), 2D texture arrays
// (class 187) and cube arrays (class 188). Each checks its size against the
// device's maxima and keeps a zero-filled CPU copy of its mip chains.
#include <cstdint>
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/dynamic_array.h"

// The storage the three share; each registers as a class of Texture.
class TextureVolume : public Texture
{
public:
    TextureVolume(MemLabelId label, ObjectCreationMode mode);
    ~TextureVolume() override = default;

    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    bool IsReadable() const override { return m_IsReadable; }
    Vector2f GetTexelSize() const override { return GetDataTexelSize(); }
    // Their pixels have no device texture yet: nothing to release or make again.
    void ReleaseDeviceTexture(bool /*forceUnloadAll*/) override {}
    void RecreateDeviceTexture() override {}
    bool CopyImageOut(ImageReference&, int32_t, bool, int32_t) const override { return false; }
    int32_t GetDepth() const { return m_Depth; }
    int32_t GetTextureFormat() const { return m_TextureFormat; }
    int32_t GetMipCount() const { return m_MipCount; }
    size_t GetDataSize() const { return m_Pixels.size(); }

protected:
    // Stores the size and makes the images; false (logged) past 2 GB.
    bool Allocate(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, uint32_t flags, int32_t mipCount,
                  bool shrinkDepth, const char* tooLarge);
    void LogError(const char* message, int32_t line) const;

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    int32_t m_TextureFormat = 0;
    bool m_IsReadable = false;
    dynamic_array<uint8_t> m_Pixels{kMemTexture};
};

class Texture3D : public TextureVolume
{
public:
    Texture3D(MemLabelId label, ObjectCreationMode mode);
    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    int32_t GetTextureDimension() const override { return kTexDim3D; }
    bool InitTexture(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, uint32_t flags, int32_t mipCount);
};

class Texture2DArray : public TextureVolume
{
public:
    Texture2DArray(MemLabelId label, ObjectCreationMode mode);
    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    int32_t GetTextureDimension() const override { return kTexDim2DArray; }
    bool InitTexture(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, uint32_t flags, int32_t mipCount);
};

class CubemapArray : public TextureVolume
{
public:
    CubemapArray(MemLabelId label, ObjectCreationMode mode);
    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    int32_t GetTextureDimension() const override { return kTexDimCubeArray; }
    // cubemapCount cubes of six extent × extent faces.
    bool InitTexture(int32_t extent, int32_t cubemapCount, int32_t textureFormat, uint32_t flags, int32_t mipCount);
};
