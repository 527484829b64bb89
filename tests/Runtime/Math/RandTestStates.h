#pragma once
// Generator states whose next draw is a chosen word: with x = 0 the draw is
// w ^ (w >> 19), and that shift is undone by applying it once more.
#include <cstdint>
#include "Runtime/Math/Random/Rand.h"

inline Rand RandStateDrawingNext(uint32_t word)
{
    return Rand{0u, 0x9E3779B9u, 0x7F4A7C15u, word ^ (word >> 19)};
}
