/*
 * Builds textures that take one PNG per layer. BuildTextureLayers first decodes all the images
 * into a Layers value, then hands it to BuildCubemap or BuildLayered according to the texture's
 * class. Both pick a format, allocate storage under ScopedPlayerFormatCaps, blit each layer into
 * its top level and build mips last. The two class-name functions work on the name and image count
 * alone, and the builders rely on the count rules they state.
 */
#include "tools/ContentBuilder/TextureLayersSource.h"
#include <cstring>
#include "Runtime/Graphics/Blitter/Blitter.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "tools/ContentBuilder/TextureImageSource.h"

namespace
{
constexpr int32_t kCubeFaces = 6;

// Decoded RGBA32 images in the order of the source's list, all sharing one width and height. The
// index in pixels is the face, slice or depth index in the texture.
struct Layers
{
    std::vector<std::vector<uint8_t>> pixels;
    int32_t width = 0;
    int32_t height = 0;
};

// Every layer's PNG, all of the first one's size.
bool ReadLayers(const TextureImageSource& image, const std::string& contentFolder, const std::string& sourceName, Layers& layers,
                ContentError& error)
{
    // Stops at the first image that fails to read or differs in size. An empty list passes and
    // leaves layers empty, so the count has to be checked elsewhere.
    for (const std::string& path : image.layers)
    {
        std::vector<uint8_t> pixels;
        int32_t width = 0, height = 0;
        std::string message;
        if (!ReadTexturePng(contentFolder + "/" + path, pixels, width, height, message))
            return FailTextureSource(error, sourceName, image.line, "cannot read the image '" + path + "': " + message);
        // The first image has nothing to be compared with and sets the size; for later ones the
        // assignments below only store the same values again.
        if (!layers.pixels.empty() && (width != layers.width || height != layers.height))
            return FailTextureSource(error, sourceName, image.line,
                                     "the image '" + path + "' is " + std::to_string(width) + "x" + std::to_string(height) + ", the first layer " +
                                         std::to_string(layers.width) + "x" + std::to_string(layers.height));
        layers.width = width;
        layers.height = height;
        layers.pixels.push_back(std::move(pixels));
    }
    return true;
}

// Accepts a format the blitter has a nonzero index for and that is not compressed. The error text
// names the first layer, so image.layers must not be empty.
bool CheckFormat(int32_t textureFormat, const TextureImageSource& image, const std::string& sourceName, ContentError& error)
{
    if (BlitFormatIndex(textureFormat) != 0 && !IsCompressedTextureFormat(textureFormat))
        return true;
    return FailTextureSource(error, sourceName, image.line,
                             "texture format " + std::to_string(textureFormat) + " cannot be built from the images of '" + image.layers[0] +
                                 "': the builder writes the blitter's uncompressed formats");
}

// Copies one decoded layer into a destination of the same size, with the blitter converting from
// RGBA32 to the destination's format. The const_cast is needed because ImageReference is given a
// non-const pointer; the layer here is the source of the blit.
void BlitLayer(const Layers& layers, size_t layer, ImageReference& destination)
{
    destination.BlitImage(ImageReference(layers.width, layers.height, layers.width * 4, kTexFormatRGBA32,
                                         const_cast<uint8_t*>(layers.pixels[layer].data())),
                          kScaleNone);
}

// Needs exactly six layers, because the face loop indexes 0 to 5 without looking at the count. The
// result may be streamed, as a Cubemap can be passed to StreamTexturePixels as a Texture2D.
bool BuildCubemap(Cubemap& cube, const TextureImageSource& image, const Layers& layers, const std::string& sourceName,
                  const std::string& resourceName, std::vector<uint8_t>& resource, ContentError& error)
{
    const int32_t format = cube.GetStoredFormat() == kTextureFormatUnset ? int32_t(kTexFormatRGBA32) : cube.GetStoredFormat();
    if (!CheckFormat(format, image, sourceName, error))
        return false;
    const std::string what = "the faces of '" + image.layers[0] + "'";
    {
        const ScopedPlayerFormatCaps caps;
        // With mipmaps the call passes the chain flag and a mip count of 0; without them, no flag
        // and a count of 1. BuildLayered follows the same convention.
        if (!cube.InitializeStorage(layers.width, layers.height, GetGraphicsFormat(format, false), image.mipmaps ? kTextureCreationMipChain : 0,
                                    image.mipmaps ? 0 : 1))
            return FailTextureSource(error, sourceName, image.line, what + " do not fit a cubemap of format " + std::to_string(format));
    }
    for (int32_t face = 0; face < kCubeFaces; ++face)
    {
        ImageReference level;
        if (!cube.GetPixelsToBuffer(level, face, 0))
            return FailTextureSource(error, sourceName, image.line, what + " have no level to fill");
        BlitLayer(layers, size_t(face), level);
    }
    // All six faces are filled by now, and streaming follows, so the bytes copied to the resource
    // include the generated levels.
    if (image.mipmaps)
        cube.RegenerateMipLevels();
    return !image.stream || StreamTexturePixels(cube, image, what, sourceName, resourceName, resource, error);
}

// Texture3D, Texture2DArray and CubemapArray: one block, each layer's top
// level at its own stride.
bool BuildLayered(LayeredTexture& texture, const TextureImageSource& image, const Layers& layers, const std::string& sourceName,
                  ContentError& error)
{
    // These classes hold a graphics format, where 0 counts as unset and becomes RGBA32. The
    // blitter works with texture formats, so the value is converted back for the check and for the
    // destination images.
    const uint32_t graphicsFormat = texture.GetGraphicsFormat() != 0 ? texture.GetGraphicsFormat() : GetGraphicsFormat(kTexFormatRGBA32, false);
    const int32_t format = ::GetTextureFormat(graphicsFormat);
    if (!CheckFormat(format, image, sourceName, error))
        return false;
    const int32_t count = int32_t(layers.pixels.size());
    const uint32_t flags = image.mipmaps ? kTextureCreationMipChain : 0;
    const int32_t mipCount = image.mipmaps ? 0 : 1;
    const int32_t rowBytes = int32_t(GetRowPitch(uint32_t(layers.width), graphicsFormat));
    // Stays false when the texture is none of the three classes below, which then ends in the same
    // error as a failed allocation.
    bool made = false;
    uint64_t stride = 0;
    {
        const ScopedPlayerFormatCaps caps;
        if (texture.Is<Texture3D>())
        {
            made = static_cast<Texture3D&>(texture).InitializeStorage(layers.width, layers.height, count, graphicsFormat, flags, mipCount);
            // A depth slice is its rows back to back: with rowBytes 20 and height 4 the stride is
            // 80, so layer 2 starts at byte 160. The array classes report their own stride
            // instead, and are asked only after their storage is set up.
            stride = uint64_t(rowBytes) * uint64_t(layers.height);
        }
        else if (texture.Is<Texture2DArray>())
        {
            Texture2DArray& array = static_cast<Texture2DArray&>(texture);
            made = array.InitializeStorage(layers.width, layers.height, count, graphicsFormat, flags, mipCount);
            stride = array.GetSliceSize();
        }
        else if (texture.Is<CubemapArray>())
        {
            CubemapArray& cubes = static_cast<CubemapArray&>(texture);
            // The storage call counts cubes, not faces: 12 images make 2 cubes, while the copy
            // loop below still visits all 12 faces.
            made = cubes.InitializeStorage(layers.width, layers.height, count / kCubeFaces, graphicsFormat, flags, mipCount);
            stride = cubes.GetFaceDataSize();
        }
    }
    if (!made || !texture.GetPixelData())
        return FailTextureSource(error, sourceName, image.line,
                                 "the images of '" + image.layers[0] + "' do not fit a " + texture.GetType()->GetName() + " of format " +
                                     std::to_string(graphicsFormat));
    for (int32_t layer = 0; layer < count; ++layer)
    {
        // Wraps the layer's top level in place, so the blit writes straight into the texture's
        // block; the 64-bit product keeps large offsets from overflowing.
        ImageReference level(layers.width, layers.height, rowBytes, format, texture.GetPixelDataForWrite() + uint64_t(layer) * stride);
        BlitLayer(layers, size_t(layer), level);
    }
    if (image.mipmaps)
        texture.RegenerateMipLevels();
    return true;
}
} // namespace

// Exact, case-sensitive comparison; className must not be null.
bool IsLayeredTextureClass(const char* className)
{
    for (const char* name : {"Cubemap", "Texture3D", "Texture2DArray", "CubemapArray"})
    {
        if (std::strcmp(className, name) == 0)
            return true;
    }
    return false;
}

// Writes message only when it returns false. For a Cubemap, 0 images already fail the first test.
// For a CubemapArray, 12 pass, while 8 fail because 8 % 6 is 2. Other names only need a count
// above zero.
bool CheckTextureLayerCount(const char* className, size_t count, std::string& message)
{
    if (std::strcmp(className, "Cubemap") == 0 && count != size_t(kCubeFaces))
        message = "a Cubemap takes six \"images\", one per face";
    else if (std::strcmp(className, "CubemapArray") == 0 && (count == 0 || count % kCubeFaces != 0))
        message = "a CubemapArray takes six \"images\" per cube";
    else if (count == 0)
        message = std::string("a ") + className + " takes at least one of its \"images\"";
    else
        return true;
    return false;
}

bool BuildTextureLayers(Texture& texture, const TextureImageSource& image, const std::string& contentFolder, const std::string& sourceName,
                        const std::string& resourceName, std::vector<uint8_t>& resource, ContentError& error)
{
    Layers layers;
    if (!ReadLayers(image, contentFolder, sourceName, layers, error))
        return false;
    if (texture.Is<Cubemap>())
        return BuildCubemap(static_cast<Cubemap&>(texture), image, layers, sourceName, resourceName, resource, error);
    // The cast is unchecked: a texture that is not a Cubemap must be a LayeredTexture. No resource
    // is passed on, so these pixels stay in the texture.
    return BuildLayered(static_cast<LayeredTexture&>(texture), image, layers, sourceName, error);
}
