#pragma once
// The vertex writers of dynamic batches: one mesh's vertices to world space,
// with the same float operations, in the same order, as
// TransformBatchVertexKernel, so the bytes are the same. Picked once per
// source layout, so the loop of each writer knows its fields.
#include <cstdint>

struct Matrix4x4f;

// Where one mesh's vertices come from, from its first batched vertex:
// positions (then normals and tangents as the flags say) at the start of each
// vertex, the other batched channels as one run of otherSize bytes per
// vertex. Both advance by stride.
struct BatchVertexSource
{
    const uint8_t* positions = nullptr;
    const uint8_t* others = nullptr;
    uint32_t stride = 0;
    uint32_t otherSize = 0;
};

using BatchVertexWriter = void (*)(uint8_t* destination, const Matrix4x4f& world, const BatchVertexSource& source, uint32_t count);

// The writer for BatchTransformFlags and the other bytes' size.
BatchVertexWriter SelectBatchVertexWriter(uint32_t transformFlags, uint32_t otherSize);
