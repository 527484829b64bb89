#pragma once
// The affine inverses of instances' world matrices written straight into
// instancing buffers: eight (with AVX) or four instances at a time, one per
// lane, with the bytes of InvertAffineMatrix.
#include <cstddef>
#include <cstdint>

// Where one matrix property goes: instance k's 64 bytes at
// destination + k * stride (any alignment). A null destination is not written.
struct InstanceMatrixTarget
{
    uint8_t* destination = nullptr;
    size_t stride = 0;
};

// Inverts count affine matrices, matrix i's 64 bytes at worlds + i * worldStride,
// to destination + i * stride (all zeros for a singular one), in order (a
// stride under 64 bytes overlaps instances; the source must not overlap the
// destination).
void InvertInstanceMatrices(const uint8_t* worlds, size_t worldStride, uint32_t count, uint8_t* destination, size_t stride);
// Whether the processor runs the eight-lane (AVX) paths: the build targets
// processors without AVX, so they are chosen at run time.
bool InstanceMatricesHaveEightLanes();
