#pragma once
// The CPU transform of dynamic batching: interleaved source vertices (the
// position, then the normal and tangent where there are such, at fixed
// offsets) go to world space packed one after another, optionally with a
// generated normal and tangent, a constant colour, the other channels copied
// and 8 zero bytes, and optionally mirrored. Pure function of its inputs.
//
// Output vertex: position; normal (transformed or generated); tangent
// (transformed or generated); colour; the extra bytes (whole 4-byte words;
// below 4 bytes nothing); 8 zero bytes.
#include <cstdint>

struct Matrix4x4f;

enum BatchedTransformFlags : uint32_t
{
    kBatchedTransformNormal = 0x1,
    kBatchedTransformTangent = 0x2,
    // With only the tangent transformed: it sits at offset 24 after a normal, not at 12.
    kBatchedSourceHasNormal = 0x4,
    kBatchedGenerateNormal = 0x8,
    // The colour is the flag word's high 32 bits.
    kBatchedWriteColor = 0x10,
    kBatchedAppendZeroPair = 0x20,
    kBatchedGenerateTangent = 0x40,
    kBatchedNormalInverseTranspose = 0x80,
    // Generated normal negated, generated tangent w -1.
    kBatchedNegateGeneratedAxes = 0x100,
    kBatchedMirrorX = 0x200,
    kBatchedMirrorY = 0x400,
};

// Packs flags and a colour (its bytes r, g, b, a in memory order) into a flag word.
inline uint64_t MakeBatchedTransformFlags(uint32_t flags, uint32_t packedColor)
{
    return static_cast<uint64_t>(flags) | (static_cast<uint64_t>(packedColor) << 32);
}
// Bytes of one output vertex for these flags and extra size.
uint32_t GetBatchedTransformOutputStride(uint64_t flagWord, uint32_t extraSize);

// The entry dynamic batching uses: the specialised kernels where they give
// the same bytes, else the generic loop. extraSource null: no extra data.
void TransformVerticesForBatching(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source,
                                  uint32_t sourceStride, const void* extraSource, uint32_t extraStride, uint32_t extraSize,
                                  uint64_t flagWord);
// The loop every flag word can take.
void TransformVerticesGeneric(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source,
                              uint32_t sourceStride, const void* extraSource, uint32_t extraStride, uint32_t extraSize,
                              uint64_t flagWord);
