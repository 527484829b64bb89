#pragma once
// The texture the platform layer presents a reduced-resolution render surface
// through: an id and a size the platform fills, no data of its own, nothing
// stored. The screen manager owns the one instance.
#include "Runtime/Graphics/Texture.h"

class LowerResBlitTexture : public Texture
{
public:
    LowerResBlitTexture(MemLabelId label, ObjectCreationMode mode);
    ~LowerResBlitTexture() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Clears only its own entry of the device's resource-id map.
    void CleanupBeforeDelete() override;
    void ApplySamplerSettings() override {}
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetImageCount() const override { return 1; }
    int32_t GetTextureDimension() const override { return kTexDim2D; }
    void FillAsyncUploadRequest(TextureUploadInstruction&, int32_t) override {}
    bool IsReadable() const override { return true; }
    void ReleaseDeviceTexture(bool) override {}
    void RecreateDeviceTexture() override {}
    bool CopyImageOut(ImageReference&, int32_t, bool, int32_t) const override { return false; }

    // The presented surface's size; the texel size follows.
    void SetSize(int32_t width, int32_t height);

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};
