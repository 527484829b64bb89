#pragma once
// The textures that exist without any asset: plain colours, a flat normal
// map, a random rotation pattern, the light falloff and specular lookups, a
// halo, and one default texture per texture dimension with the default
// property values shader sheets fall back to. Made once at graphics
// start-up; the objects die with all others, Reset only forgets them.
#include <cstdint>
#include "Runtime/Graphics/TextureSettings.h"

class Texture;
class Texture2D;
class Cubemap;
struct ShaderTextureProperty;

namespace GeneratedTextures
{
// A second Init resets first; the random sequence continues.
void Init();
void Reset();
// Tests start the random sequence again as a fresh process would.
void RestartRandomForTests();
} // namespace GeneratedTextures

Texture2D* GetBuiltinWhiteTexture();
Texture2D* GetBuiltinBlackTexture();
Texture2D* GetBuiltinAttenuationTexture();
Texture2D* GetBuiltinHaloTexture();
Cubemap* GetBuiltinBlackCubeTexture();
TextureID GetBuiltinBlackTextureID();
TextureID GetBuiltinBlackCubeTextureID();
// Any generated texture by its name ("QuarnWhite" …, the dither masks); null when not made.
Texture* FindGeneratedTexture(const char* name);
// 0 for dimensions without a default (0, and the optional kinds the device lacks).
TextureID GetDefaultTextureIDForDimension(int32_t dimension);
// With alternate, dimension 5 gives its own alternate and every other the 2D one.
const ShaderTextureProperty& GetDefaultTexturePropertyValue(int32_t dimension, bool alternate);

