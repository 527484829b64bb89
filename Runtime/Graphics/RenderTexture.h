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
    kRenderTextureDynamicallyScaled = 1 << 10,
};

struct RenderSurfaceBase;

class RenderTexture : public Texture
{
public:
    RenderTexture(MemLabelId label, ObjectCreationMode mode);
    ~RenderTexture() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    int32_t GetDataWidth() const override { return m_Desc.width; }
    int32_t GetDataHeight() const override { return m_Desc.height; }
    int32_t GetTextureDimension() const override { return m_Desc.dimension; }
    Vector2f GetTexelSize() const override { return GetDataTexelSize(); }
    int32_t GetShadowSamplingMode() const override { return m_Desc.shadowSamplingMode; }
    bool IsRenderTexture() const override { return true; }
    // The device surfaces go; they are made again on the next request.
    void ReleaseDeviceTexture(bool forceUnloadAll) override;
    void RecreateDeviceTexture() override;
    // Read back through the device, not here.
    bool CopyImageOut(ImageReference&, int32_t, bool, int32_t) const override { return false; }
    const RenderTextureDesc& GetDesc() const { return m_Desc; }
    int32_t GetMipCount() const { return m_MipCount; }
    bool IsCreated() const { return m_ColorCreated || m_DepthCreated; }
    void SetCreatedFromScript() { m_Desc.flags |= kRenderTextureCreatedFromScript; }

    // Makes the surfaces that do not exist yet; true once they exist.
    bool Create();
    // The device's colour surface (and, with more than one sample, the one it
    // resolves into), made on the current device on first request; null
    // when the device has none to give.
    RenderSurfaceBase* GetColorSurface();
    RenderSurfaceBase* GetResolvedColorSurface();
    // Gives the device surfaces back (the texture may make them again).
    void ReleaseDeviceSurfaces();
    // The live render texture that holds the id (made with its surfaces), or null.
    static RenderTexture* FindByTextureID(TextureID id);
    // Lives in tile memory only: nothing can read it outside its render pass.
    bool IsMemoryless() const override { return m_Desc.memoryless != 0; }
    bool UsesDynamicScale() const { return (m_Desc.flags & kRenderTextureDynamicallyScaled) != 0; }
    bool IsFlipped() const { return m_Flipped; }
    void SetFlipped(bool flipped) { m_Flipped = flipped; }
    // Copies the rectangle of the device's current target, clamped to the
    // texture, into the colour surface.
    void GrabPixels(int32_t x, int32_t y, int32_t width, int32_t height);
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
    bool m_Flipped = true;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_ResolvedSurface = nullptr;
};
