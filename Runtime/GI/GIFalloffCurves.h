#pragma once
// The realtime GI's light falloff curves for the shared falloff tables: the
// default table (zeros, 1.0 in the last entry), the thirteen normalised
// sample distances of entries 2 to 14, and the windowed and plain inverse
// square curves of falloff models 0 and 1.
#include "Runtime/Camera/LightFalloffTable.h"

const GIFalloffCurves& GetGIFalloffCurves();
