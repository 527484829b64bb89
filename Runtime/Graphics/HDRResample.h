#pragma once
// A separable resampler for float images (3 or 4 components): the cubic
// B-spline where an axis grows or stays, and on shrinking axes a non-negative
// Mitchell-Netravali variant that keeps bright HDR texels from ringing below
// zero. Edges clamp; weights are normalised to 1.
#include <cstdint>

void ResampleFloatImage(const float* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceRowBytes,
                        float* destination, int32_t destinationWidth, int32_t destinationHeight,
                        int32_t destinationRowBytes, int32_t channels);
// The kernels, for tests: support 2, unit area.
float CubicBSplineKernel(float x);
float NonNegativeMitchellKernel(float x);
