#pragma once
// Kept so older includes build; the header lives with the atlases.
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
