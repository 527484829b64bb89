#pragma once
// A Texture2D source's pixels: the PNG it names beside its fields, read with
// libpng, converted into the texture's format by the engine's blitter, rows
// bottom-up, mips built when asked, and stored inline or in the serialized
// file's resource node.
#include <cstdint>
#include <string>
#include <vector>
#include "tools/ContentBuilder/JsonSource.h"

class Texture2D;

struct TextureImageSource
{
    // Relative to the content folder.
    std::string path;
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
