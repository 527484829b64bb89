#pragma once
// The native bodies of QuarnEngine.Mathf's internal calls.

namespace MathScripting
{
// sRGB decoding: linear below 0.04045, the 2.4 power curve up to 1, exactly 1
// at 1, and the plain 2.2 power above (for values brighter than white).
float GammaToLinearSpace(float value);
// The engine's gradient noise at (x, y) moved into about [0, 1]; not clamped.
float PerlinNoise(float x, float y);
} // namespace MathScripting
