#pragma once
// Kept so older includes build; the header lives with the sprite data.
#include "Runtime/Graphics/SpriteRenderData.h"
