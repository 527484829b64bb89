#pragma once
// A render target (class 84): its description, fixed once a surface exists,
// and whether its colour and depth surfaces were made. The surfaces stand
// for the device's: Create marks them made, SetActive records the target.
#include <cstdint>
#include "Runtime/Graphics/Texture.h"

// Twelve i32 fields in the order scripts copy them whole.
struct RenderTextureDesc
{
    int32_t width = 256;
    int32_t height = 256;
    int32_t msaaSamples = 1;
    int32_t volumeDepth = 1;
    int32_t mipCount = -1;
    int32_t colorFormat = 8;
    int32_t depthBufferIndex = 2;
    int32_t dimension = 2;
    int32_t shadowSamplingMode = 2;
    int32_t vrUsage = 0;
    int32_t flags = 130;
    int32_t memoryless = 0;
};
static_assert(sizeof(RenderTextureDesc) == 48);

enum RenderTextureFlags : int32_t
{
    kRenderTextureMipMap = 1 << 0,
    kRenderTextureSRGB = 1 << 2,
    kRenderTextureCreatedFromScript = 1 << 5,
};

class RenderTexture : public Texture
{
public:
    RenderTexture(MemLabelId label, ObjectCreationMode mode);
    ~RenderTexture() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    int32_t GetDataWidth() const override { return m_Desc.width; }
    int32_t GetDataHeight() const override { return m_Desc.height; }
    const RenderTextureDesc& GetDesc() const { return m_Desc; }
    int32_t GetMipCount() const { return m_MipCount; }
    bool IsCreated() const { return m_ColorCreated || m_DepthCreated; }
    void SetCreatedFromScript() { m_Desc.flags |= kRenderTextureCreatedFromScript; }

    // Makes the surfaces that do not exist yet; true once they exist.
    bool Create();
    // Each refuses (logged with the instance id) once a surface exists.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    void SetColorFormat(uint32_t format);
    // 0, 1 or 2: no depth, 16 or 24 bits.
    void SetDepthFormat(int32_t index);
    void SetMipMap(bool mipMap);
    void SetSRGBReadWrite(bool sRGB);
    void SetRenderTextureDesc(const RenderTextureDesc& desc);

    // The texture (made on demand) or, for null, the back buffer becomes the target.
    static bool SetActive(RenderTexture* texture, int32_t mip, int32_t face, int32_t depthSlice, uint32_t flags);
    // The active target's instance id; 0 for the back buffer.
    static int32_t GetActiveInstanceID();

private:
    void RefreshMipCount();
    bool RefuseWhenCreated(const char* message, int32_t line) const;
    void LogError(const char* message, int32_t line) const;

    RenderTextureDesc m_Desc;
    int32_t m_MipCount = 1;
    bool m_ColorCreated = false;
    bool m_DepthCreated = false;
};
