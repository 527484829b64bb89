#pragma once
// The engine's default texture of each texture dimension: what a shader
// reads where nothing usable is bound. The textures subsystem registers them
// once it has made them; until then every dimension answers 0.
#include <cstdint>

// Dimension codes 2 to 7 (1, "any", answers the two-dimensional one); 0 for
// other codes and for dimensions nothing was registered for.
uint32_t GetDefaultTextureForDimension(int32_t dimension);
// Texture id 0 forgets the dimension's default.
void SetDefaultTextureForDimension(int32_t dimension, uint32_t textureID);
