#pragma once
// The colour gamut the display shows: the first of the player settings'
// gamuts the platform supports (0, sRGB, when none is), evaluated once per
// frame. Main thread only.
#include <cstdint>

// The platform's answer is asked unless another judge is given.
using ColorGamutUsableFunction = bool (*)(int32_t gamut);
int32_t PickColorGamut(ColorGamutUsableFunction usable = nullptr);
// Forgets the answer of this frame (tests).
void ResetColorGamutForTests();
