#pragma once
// Texture ids for every device: from 1 up, freed ids handed out again first.
// Any thread.
#include "Runtime/GfxDevice/RenderSurface.h"

TextureID CreateTextureID();
// 0 is ignored.
void FreeTextureID(TextureID id);
// Every id free again, the next one 1 (tests).
void ResetTextureIDsForTests();
