#pragma once
// QuarnEngine.Texture, QuarnEngine.Texture2D and
// QuarnEngine.Experimental.Rendering.GraphicsFormatUtility as script code
// calls them. Script code reaches a texture's members through TextureApi
// (Texture2DApi), whose layout is the wrapper's.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
struct Texture : Object {};
struct Texture2D : Texture {};
struct Cubemap : Texture {};
struct Texture3D : Texture {};
struct Texture2DArray : Texture {};
struct CubemapArray : Texture {};

struct TextureApi : Texture
{
    int32_t get_width();
    int32_t get_height();
    // Only render textures take a new size: raise NotImplementedException.
    void set_width(int32_t value);
    void set_height(int32_t value);
    bool get_isReadable();
    int32_t get_wrapMode();
    void set_wrapMode(int32_t mode);
    void set_filterMode(int32_t mode);
    void set_anisoLevel(int32_t level);
    Vector2 get_texelSize();
    // True when the device supports the format; a compressed one warns (the
    // engine decompresses it) and passes; otherwise logs an error, false.
    bool ValidateFormat(int32_t textureFormat);
    bool ValidateFormat(int32_t graphicsFormat, int32_t usage);
    static KavexException* CreateNonReadableException(Texture* texture);
};

struct Texture2DApi : Texture2D
{
    // (width, height): format 4 with a full mip chain.
    void ctor(int32_t width, int32_t height);
    void ctorMipChain(int32_t width, int32_t height, int32_t textureFormat, bool mipChain);
    // A failed format check leaves the wrapper without a texture; refused
    // parameters raise QuarnException.
    void ctorFull(int32_t width, int32_t height, int32_t textureFormat, int32_t mipCount, bool linear, void* nativeTexture);
    int32_t get_format();
    static Texture2D* get_whiteTexture();
    bool get_isReadable();
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void Apply(bool updateMipmaps);
    void Apply();
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, KavexArrayOf<Color>* colors, int32_t mipLevel);
    void SetPixels(KavexArrayOf<Color>* colors);
    KavexArrayOf<Color>* GetPixels(int32_t mipLevel);
    KavexArrayOf<Color>* GetPixels();
    Color GetPixelBilinear(float u, float v);
    void ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps);
    KavexArrayOf<uint8_t>* GetRawTextureData();
};

// The constructors of the other texture classes. A failed format check
// leaves the wrapper without a texture; refused parameters raise
// QuarnException. Texture-format forms take the sRGB variant only for arrays
// (not linear), never for cubemaps and 3D textures.
struct CubemapApi : Cubemap
{
    void ctorDefault(int32_t width, int32_t defaultFormat, int32_t flags);
    void ctorGraphics(int32_t width, int32_t graphicsFormat, int32_t flags);
    void ctorGraphicsMips(int32_t width, int32_t graphicsFormat, int32_t flags, int32_t mipCount);
    void ctorMips(int32_t width, int32_t textureFormat, int32_t mipCount);
    void ctorChain(int32_t width, int32_t textureFormat, bool mipChain);
    void ctorNative(int32_t width, int32_t textureFormat, bool mipChain, void* nativeTexture);

private:
    void ctorNativeMips(int32_t width, int32_t textureFormat, int32_t mipCount, void* nativeTexture);
};

struct Texture3DApi : Texture3D
{
    void ctorDefault(int32_t width, int32_t height, int32_t depth, int32_t defaultFormat, int32_t flags);
    void ctorGraphics(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t flags);
    void ctorGraphicsMips(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t flags, int32_t mipCount);
    void ctorMips(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, int32_t mipCount);
    void ctorChain(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, bool mipChain);
};

struct Texture2DArrayApi : Texture2DArray
{
    void ctorDefault(int32_t width, int32_t height, int32_t depth, int32_t defaultFormat, int32_t flags);
    void ctorGraphics(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t flags);
    void ctorGraphicsMips(int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat, int32_t flags, int32_t mipCount);
    void ctorMips(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, int32_t mipCount, bool linear);
    void ctorChainLinear(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, bool mipChain, bool linear);
    void ctorChain(int32_t width, int32_t height, int32_t depth, int32_t textureFormat, bool mipChain);
};

struct CubemapArrayApi : CubemapArray
{
    void ctorDefault(int32_t width, int32_t cubemapCount, int32_t defaultFormat, int32_t flags);
    void ctorGraphics(int32_t width, int32_t cubemapCount, int32_t graphicsFormat, int32_t flags);
    void ctorGraphicsMips(int32_t width, int32_t cubemapCount, int32_t graphicsFormat, int32_t flags, int32_t mipCount);
    void ctorMips(int32_t width, int32_t cubemapCount, int32_t textureFormat, int32_t mipCount, bool linear);
    void ctorChainLinear(int32_t width, int32_t cubemapCount, int32_t textureFormat, bool mipChain, bool linear);
    void ctorChain(int32_t width, int32_t cubemapCount, int32_t textureFormat, bool mipChain);
};

inline TextureApi* Api(Texture* texture)
{
    return static_cast<TextureApi*>(texture);
}
inline Texture2DApi* Api(Texture2D* texture)
{
    return static_cast<Texture2DApi*>(texture);
}

struct GraphicsFormatUtility : KavexObject
{
    static int32_t GetGraphicsFormat(int32_t textureFormat, bool isSRGB);
    static int32_t GetRenderTextureGraphicsFormat(int32_t renderTextureFormat, bool isSRGB);
    // readWrite 0 follows the colour space, 2 is sRGB, others linear.
    static int32_t GetGraphicsFormatForReadWrite(int32_t renderTextureFormat, int32_t readWrite);
    static bool IsSRGBFormat(int32_t graphicsFormat);
    static bool IsCompressedTextureFormat(int32_t textureFormat);
};
} // namespace QuarnEngine
