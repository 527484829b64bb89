#pragma once
// QuarnEngine.RenderTexture and QuarnEngine.RenderTextureDescriptor as
// script code uses them.
#include <cstdint>
#include "managed/CoreModule/CoreTexture.h"

namespace QuarnEngine
{
// The engine's render-texture description, field for field.
struct RenderTextureDescriptor
{
    int32_t width;
    int32_t height;
    int32_t msaaSamples;
    int32_t volumeDepth;
    int32_t mipCount;
    int32_t graphicsFormat;
    int32_t depthBufferBitsIndex;
    int32_t dimension;
    int32_t shadowSamplingMode;
    int32_t vrUsage;
    int32_t flags;
    int32_t memoryless;

    // msaa 1, volume depth 1, dimension 2, shadow sampling 2, flags 130 (134 for an sRGB format).
    static RenderTextureDescriptor Make(int32_t width, int32_t height, int32_t graphicsFormat, int32_t depthBufferBits, int32_t mipCount);
    // 0, 16 or 24; an index outside raises IndexOutOfRangeException.
    int32_t get_depthBufferBits() const;
    void set_depthBufferBits(int32_t bits);
};
static_assert(sizeof(RenderTextureDescriptor) == 48);

struct RenderTexture : Texture {};

struct RenderTextureApi : RenderTexture
{
    // The first step of every constructor: no native render texture yet.
    void ctor();
    void ctorDescriptor(RenderTextureDescriptor desc);
    void ctorCopy(RenderTexture* textureToCopy);
    // A format the device cannot render to logs an error and leaves no native texture.
    void ctorGraphicsFormat(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat);
    void ctorGraphicsFormatMips(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t mipCount);
    void ctorDefaultFormat(int32_t width, int32_t height, int32_t depth, int32_t defaultFormat);
    void ctorFormat(int32_t width, int32_t height, int32_t depth, int32_t renderTextureFormat, int32_t readWrite);
    void ctorFormatDefault(int32_t width, int32_t height, int32_t depth, int32_t renderTextureFormat);
    void ctorSize(int32_t width, int32_t height, int32_t depth);
    void ctorFormatMips(int32_t width, int32_t height, int32_t depth, int32_t renderTextureFormat, int32_t mipCount);

    int32_t get_width();
    int32_t get_height();
    void set_width(int32_t width);
    void set_height(int32_t height);
    void set_useMipMap(bool mipMap);
    void set_depth(int32_t bits);
    void set_graphicsFormat(int32_t format);
    static void set_active(RenderTexture* texture);
    bool Create();
    RenderTextureDescriptor get_descriptor();
    void set_ignoredFlag(bool) {}
    // The compatible format for render targets; a different one warns.
    static int32_t GetCompatibleFormat(int32_t renderTextureFormat, int32_t readWrite);
    // Raises ArgumentException at the first failing test.
    static void ValidateRenderTextureDesc(RenderTextureDescriptor desc);
    void SetRenderTextureDescriptor(RenderTextureDescriptor desc);

private:
    // Validates the format for render targets, then makes the native texture of that size.
    bool CreateSized(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat);
};

inline RenderTextureApi* Api(RenderTexture* texture)
{
    return static_cast<RenderTextureApi*>(texture);
}
} // namespace QuarnEngine
