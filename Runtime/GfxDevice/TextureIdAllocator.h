#pragma once
// Process-wide ids of every device: texture ids (the first is 11; a freed id
// is handed out again only after 1024 further frees) and compute buffer ids
// (1, 2, 3 ...). Any thread.
#include <cstdint>
#include "Runtime/GfxDevice/RenderSurface.h"

constexpr TextureID kFirstTextureID = 11;
constexpr uint32_t kTextureIDReuseDelay = 1024;

TextureID CreateTextureID();
// 0 is ignored.
void FreeTextureID(TextureID id);
// Every id free again, the next one 11 (tests).
void ResetTextureIDsForTests();

// One atomic increment; the first id is 1.
int32_t CreateBufferID();
