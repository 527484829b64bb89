#pragma once
// The vertex layout of a dynamic batch and the scalar kernel that writes a
// mesh's vertices into it in world space.
#include <cstdint>
#include "Runtime/GfxDevice/VertexChannelsInfo.h"

struct Matrix4x4f;

// The batch's channel records for the channels of the mask that the first
// mesh has, packed in channel order in stream 0 with the mesh's formats; the
// vertex stride.
uint32_t BuildBatchVertexLayout(VertexChannelsInfo& out, const VertexChannelsInfo& firstMesh, uint32_t channelMask);

enum BatchTransformFlags : uint32_t
{
    kBatchTransformNormals = 1,
    kBatchTransformTangents = 2,
};

// Where one mesh's vertices come from: positions (then normals and tangents
// as the flags say) at the start of each position-stream vertex, the other
// batched channels as one run of bytes per vertex.
struct BatchTransformSource
{
    const uint8_t* positions = nullptr;
    uint32_t positionStride = 0;
    const uint8_t* others = nullptr;
    uint32_t otherSize = 0;
    uint32_t otherStride = 0;
};

// Writes count vertices: the position by the matrix, normals and tangents
// (xyz) by its rotation and scale, the tangent's w and the other bytes
// copied. The vertices written.
uint32_t TransformBatchVertexKernel(uint8_t* destination, const Matrix4x4f& world, uint32_t count, const BatchTransformSource& source,
                                    uint32_t flags);
