#pragma once
// What a batched builder hands a renderer along with the node to write: the
// geometry part and the callbacks, so that the renderer writes the whole node
// once, field by field in the node's order, onto a slot that may be raw memory.
#include <cstdint>
#include "Runtime/Graphics/RenderNode.h"

struct RenderNodeGeometryPart
{
    uint32_t meshValue = 0;
    uint8_t lodMask = 0;
    // The single geometry (rendererData.mesh and geometry; its reference is the caller's).
    SharedMeshData* mesh = nullptr;
    SharedMeshData* additionalStreams = nullptr;
    uint32_t geometrySubMeshCount = 0;
    void* customData = nullptr;
    RenderNodeDrawCallback drawCallback = nullptr;
    RenderNodeBatchDrawCallback batchDrawCallback = nullptr;
    RenderNodeCleanupCallback cleanupCallback = nullptr;
    uint32_t nodeFlags = 0;
};
