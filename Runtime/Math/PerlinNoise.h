#pragma once
// Two-dimensional gradient noise for the scripting API.

// Improved gradient noise in the plane z = 0, mirrored about both axes; 0 at
// every lattice point; signed, within [-1, 1]. Non-finite
// input gives 0.
float PerlinNoise2D(float x, float y);
