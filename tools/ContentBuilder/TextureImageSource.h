#pragma once
// A Texture2D source's pixels: the PNG it names beside its fields, read with
// libpng, converted into the texture's format by the engine's blitter, rows
// bottom-up, mips built when asked, and stored inline or in the serialized
// file's resource node. The readers and the resource writer serve the
// layered sources too (TextureLayersSource.h).
#include <cstdint>
#include <string>
#include <vector>
#include "tools/ContentBuilder/JsonSource.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

class Texture2D;

struct TextureImageSource
{
    // Relative to the content folder: "image", or the layers of "images".
    std::string path;
    std::vector<std::string> layers;
    int32_t line = 0;
    bool stream = false;
    bool mipmaps = false;
};

// Fields a texture with an image takes from it, not from its source.
bool IsTextureImageField(const std::string& name);

// Gives the texture the image's size and pixels in its format (RGBA32 when
// the fields leave it unset). With stream, the pixels go to the end of
// resource (16-aligned) and m_StreamData names resourceName. False with the
// source's file and line.
bool BuildTextureImage(Texture2D& texture, const TextureImageSource& image, const std::string& contentFolder, const std::string& sourceName,
                       const std::string& resourceName, std::vector<uint8_t>& resource, ContentError& error);

// The player's formats, whatever device the build runs beside.
class ScopedPlayerFormatCaps
{
public:
    ScopedPlayerFormatCaps();
    ~ScopedPlayerFormatCaps();
    ScopedPlayerFormatCaps(const ScopedPlayerFormatCaps&) = delete;
    ScopedPlayerFormatCaps& operator=(const ScopedPlayerFormatCaps&) = delete;

private:
    GraphicsCaps m_Previous;
};

// RGBA32 rows, the image's last row first; false with libpng's reason.
bool ReadTexturePng(const std::string& path, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height, std::string& message);

// The texture's CPU pixels move to the end of resource (16-aligned) and
// m_StreamData names them in resourceName.
bool StreamTexturePixels(Texture2D& texture, const TextureImageSource& image, const std::string& what, const std::string& sourceName,
                         const std::string& resourceName, std::vector<uint8_t>& resource, ContentError& error);
bool FailTextureSource(ContentError& error, const std::string& file, int32_t line, const std::string& message);
