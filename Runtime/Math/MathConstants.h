#pragma once
// The angle constants every file shares: one definition, so that files
// compiled together in one unit never define them twice.

// π rounded to float (0x40490FDB).
inline constexpr float kPi = 3.14159265358979323846f;
// π / 180 in float arithmetic, the same float as 0.017453292f (0x3C8EFA35).
inline constexpr float kDegreesToRadians = kPi / 180.0f;
