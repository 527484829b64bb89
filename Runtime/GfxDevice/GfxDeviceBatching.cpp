// Dynamic batching: many small meshes transformed on the CPU into one chunk
// of the dynamic vertex buffer and drawn with one call.
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceErrors.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Indices a quad-list mesh becomes as triangles: a, b, c, d -> a, b, c, a, c, d.
uint32_t QuadListTriangleIndexCount(uint32_t indexCount)
{
    // Dividing first drops an incomplete quad: 10 indices give 2 * 6 = 12, which matches the loop
    // in DynamicBatchMesh that stops before a partial group.
    return indexCount / 4 * 6;
}

uint32_t BatchPrimitiveCount(GfxPrimitiveType topology, uint32_t indices)
{
    // The counts are unsigned, so the strip cases test for short input before subtracting; one
    // index in a triangle strip gives 0 instead of wrapping round.
    switch (topology)
    {
        case kPrimitiveTriangleStrip: return indices >= 2 ? indices - 2 : 0;
        case kPrimitiveLines: return indices / 2;
        case kPrimitiveLineStrip: return indices ? indices - 1 : 0;
        case kPrimitivePoints: return indices;
        case kPrimitiveTriangles:
        // A quad batch already holds triangle indices when it is counted, so it divides by 3 as
        // well: one quad is 6 indices and 2 primitives.
        case kPrimitiveQuads:
        default: return indices / 3;
    }
}
} // namespace

// Starts a batch and reserves its chunk; the meshes and EndDynamicBatching that follow work from
// m_Batch. Both budgets cover the whole batch, and for triangle strips the index budget must also
// hold the 2 or 3 joining indices before each non-empty mesh after the first indices.
void GfxDevice::BeginDynamicBatching(int32_t drawValue0, int32_t drawValue1, uint32_t stride, void* userData, uint32_t vertexBudget,
                                     uint32_t indexBudget, GfxPrimitiveType topology)
{
    m_Batch = DynamicBatchState();
    m_Batch.startTicks = GetTimeTicks();
    m_Batch.stride = stride;
    m_Batch.vertexBudget = vertexBudget;
    // Kept in triangle indices, the unit that DynamicBatchMesh counts in: a caller's budget of 8
    // quad indices becomes 12.
    m_Batch.indexBudget = topology == kPrimitiveQuads ? QuadListTriangleIndexCount(indexBudget) : indexBudget;
    m_Batch.topology = topology;
    m_Batch.drawValues[0] = drawValue0;
    m_Batch.drawValues[1] = drawValue1;
    m_Batch.userData = userData;
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    const GfxPrimitiveType chunkTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    if (!GetDynamicVBO().GetChunkUInt16Indices(stride, vertexBudget, m_Batch.indexBudget, chunkTopology, &vertices, &indices))
        return;
    m_Batch.vertexWrite = static_cast<uint8_t*>(vertices);
    m_Batch.indexWrite = indices;
    // Set only once the chunk is held. After a failed reservation the mesh and end calls return
    // early, so callers need not check.
    m_Batch.chunkOpen = true;
}

// Appends one mesh to the open batch. The indices count from the start of the vertices array, not
// from firstVertex, and must lie within the range of vertexCount vertices that gets copied.
void GfxDevice::DynamicBatchMesh(const Matrix4x4f& transform, const void* vertices, uint32_t firstVertex, uint32_t vertexCount,
                                 const uint16_t* indices, uint32_t indexCount, uint32_t channelMask, uint32_t stride)
{
    if (!m_Batch.chunkOpen)
        return;
    const GfxPrimitiveType topology = m_Batch.topology;
    const bool quads = topology == kPrimitiveQuads;
    const uint32_t meshIndices = quads ? QuadListTriangleIndexCount(indexCount) : indexCount;
    const bool joinStrip = topology == kPrimitiveTriangleStrip && m_Batch.indicesWritten > 0 && meshIndices > 0;
    // Two repeated indices join the strips through triangles of no area. An odd count needs a
    // third so that the new mesh starts at an even position and keeps its winding: after 5 indices
    // the join fills 5, 6 and 7, and the mesh starts at 8.
    const uint32_t joinIndices = joinStrip ? 2 + (m_Batch.indicesWritten & 1) : 0;
    // The chunk was reserved for the budgets: a mesh that would pass them is
    // not written at all.
    if (stride != m_Batch.stride || m_Batch.verticesWritten + vertexCount > m_Batch.vertexBudget ||
        m_Batch.indicesWritten + joinIndices + meshIndices > m_Batch.indexBudget)
    {
        const core::string message =
            Format("Dynamic batch mesh does not fit the open batch (%u vertices, %u indices of stride %u; room for %u and %u of stride %u)",
                   vertexCount, meshIndices, stride, m_Batch.vertexBudget - m_Batch.verticesWritten,
                   m_Batch.indexBudget - m_Batch.indicesWritten, m_Batch.stride);
        LogGfxDeviceError(message.c_str(), __LINE__);
        return;
    }

    const uint32_t rebase = m_Batch.verticesWritten;
    // Moves an index from the source array to the chunk: with firstVertex 100 and 40 vertices
    // already written, index 105 becomes 45.
    auto rebased = [&](uint16_t index) { return static_cast<uint16_t>(index - firstVertex + rebase); };
    uint16_t* write = m_Batch.indexWrite + m_Batch.indicesWritten;
    if (joinStrip)
    {
        // joinStrip guarantees that an earlier index exists here and that the mesh has an
        // indices[0].
        const uint16_t previous = write[-1];
        const uint16_t first = rebased(indices[0]);
        *write++ = previous;
        *write++ = first;
        if (joinIndices == 3)
            *write++ = first;
    }
    if (quads)
    {
        for (uint32_t quad = 0; quad + 4 <= indexCount; quad += 4)
        {
            const uint16_t a = rebased(indices[quad]), b = rebased(indices[quad + 1]);
            const uint16_t c = rebased(indices[quad + 2]), d = rebased(indices[quad + 3]);
            const uint16_t triangles[6] = {a, b, c, a, c, d};
            std::memcpy(write, triangles, sizeof(triangles));
            write += 6;
        }
    }
    else
    {
        for (uint32_t i = 0; i < indexCount; ++i)
            *write++ = rebased(indices[i]);
    }

    // Positions (channel 0) are transformed; every other byte is copied.
    const uint8_t* source = static_cast<const uint8_t*>(vertices) + static_cast<size_t>(firstVertex) * stride;
    uint8_t* destination = m_Batch.vertexWrite + static_cast<size_t>(m_Batch.verticesWritten) * stride;
    std::memcpy(destination, source, static_cast<size_t>(vertexCount) * stride);
    // The position is taken from the first bytes of each vertex. It goes through memcpy because
    // the stride need not keep vertices aligned for Vector3f.
    if ((channelMask & 1u) && stride >= sizeof(Vector3f))
    {
        for (uint32_t vertex = 0; vertex < vertexCount; ++vertex)
        {
            Vector3f position;
            std::memcpy(&position, source + static_cast<size_t>(vertex) * stride, sizeof(position));
            const Vector3f moved = transform.MultiplyPoint3(position);
            std::memcpy(destination + static_cast<size_t>(vertex) * stride, &moved, sizeof(moved));
        }
    }

    // Advanced only after the writes, which use the old counts as offsets. A refused mesh never
    // gets here, so the batch stays usable for the next one.
    m_Batch.verticesWritten += vertexCount;
    m_Batch.indicesWritten += joinIndices + meshIndices;
    ++m_Batch.meshCount;
}

void GfxDevice::EndDynamicBatching(int32_t transformType)
{
    if (!m_Batch.chunkOpen)
        return;
    DynamicVBO& vbo = GetDynamicVBO();
    // Hands back the counts really written, which may be below the budgets, before the chunk is
    // drawn.
    vbo.ReleaseChunk(m_Batch.verticesWritten, m_Batch.indicesWritten);
    Matrix4x4f identity;
    identity.SetIdentity();
    // The positions were already transformed on the CPU, so a world matrix other than identity
    // would move them twice.
    SetWorldMatrixAndType(identity, static_cast<uint32_t>(transformType));
    vbo.DrawChunk(nullptr);
    m_FrameStats.dynamicBatches += 1;
    m_FrameStats.dynamicBatchedDrawCalls += m_Batch.meshCount;
    // Measured from BeginDynamicBatching, so it includes whatever the caller did between the
    // calls.
    m_FrameStats.dynamicBatchingTime += TicksToSeconds(GetTimeTicks() - m_Batch.startTicks);
    m_FrameStats.vertices += m_Batch.verticesWritten;
    m_FrameStats.primitives += BatchPrimitiveCount(m_Batch.topology, m_Batch.indicesWritten);
    // Closes the batch, so a second end call returns at once and does not draw again.
    m_Batch = DynamicBatchState();
}
