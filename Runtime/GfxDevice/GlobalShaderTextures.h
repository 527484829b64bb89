#pragma once
// Textures set as global shader properties: every shader that reads the
// property name gets the texture unless its material sets its own. They are
// the 2D textures of the global property sheet; main thread.
#include <cstdint>

struct FastPropertyName;

// 0 clears the property.
void SetGlobalShaderTexture(const FastPropertyName& name, uint32_t textureID);
// 0 when not set.
uint32_t GetGlobalShaderTexture(const FastPropertyName& name);
// Empties the global property sheet.
void ClearGlobalShaderTexturesForTests();
