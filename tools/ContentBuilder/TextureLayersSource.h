#pragma once
// The sources of textures of several images, one PNG per layer in "images":
// a Cubemap's six faces, a Texture3D's depth slices, a Texture2DArray's
// slices and a CubemapArray's faces (six per cube). Every layer has the size
// of the first; each becomes the top level of its layer in the texture's
// format, mips built when asked. Only a Cubemap's pixels may be streamed.
#include <string>
#include <vector>
#include "tools/ContentBuilder/JsonSource.h"

class Texture;
struct TextureImageSource;

// The classes that take "images".
bool IsLayeredTextureClass(const char* className);
// How many layers the class takes: an error message when the count is wrong.
bool CheckTextureLayerCount(const char* className, size_t count, std::string& message);

bool BuildTextureLayers(Texture& texture, const TextureImageSource& image, const std::string& contentFolder, const std::string& sourceName,
                        const std::string& resourceName, std::vector<uint8_t>& resource, ContentError& error);
