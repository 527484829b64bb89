/*
 * Turns channel weights into a short list of blend shape frames with their shares, then adds those
 * frames' deltas to vertices. Both apply functions build the list first and resolve each entry
 * through FrameShape, so a damaged frame is skipped and the others still count. One walks all
 * deltas of a frame, the other looks up just four vertices. Deltas are added to what the arrays
 * already hold, so callers must fill in the base positions and normals beforehand; normals are not
 * renormalised here.
 */
#include "Runtime/Graphics/Mesh/BlendShapeSampling.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Graphics/Mesh/MeshTypes.h"
#include "Runtime/Math/Vector3.h"

void CalculateBlendShapeFrameWeights(const float* weights, int32_t weightCount, const BlendShapeData& data, float minimum, float maximum,
                                     dynamic_array<BlendShapeFrameWeight>& out)
{
    out.clear();
    const int32_t channels = std::min<int32_t>(weightCount, int32_t(data.channels.size()));
    for (int32_t i = 0; i < channels; ++i)
    {
        const MeshBlendShapeChannel& channel = data.channels[size_t(i)];
        const int32_t first = channel.frameIndex;
        const int32_t frames = channel.frameCount;
        // A channel whose frames do not all lie in fullWeights adds nothing. The sign test comes
        // first, since a negative first would turn huge in the size_t cast.
        if (frames < 1 || first < 0 || size_t(first) + size_t(frames) > data.fullWeights.size())
            continue;
        const float* full = data.fullWeights.data() + first;
        const float e = std::max(weights[i], minimum);
        // Below the first frame, or with a single frame, there is no pair to blend, so that frame
        // is scaled alone: weight 25 against a full weight of 50 gives 0.5. A full weight of 0
        // gives no share instead of a division by zero.
        if (e < full[0] || frames == 1)
        {
            const float w = full[0] != 0.0f ? std::clamp(e / full[0], minimum, maximum) : 0.0f;
            if (std::fabs(w) > 0.000001f)
                out.push_back({first, w});
            continue;
        }
        int32_t j = 0;
        // Stops at the last pair at the latest, so j + 1 stays a valid frame. With full weights
        // 10, 50, 100 and e = 75, j becomes 1 and t is 25 / 50, giving frames 1 and 2 half each.
        while (j + 1 < frames - 1 && full[j + 1] < e)
            ++j;
        const float span = full[j + 1] - full[j];
        const float t = span != 0.0f ? (e - full[j]) / span : 1.0f;
        if (t < 0.999999f)
            out.push_back({first + j, 1.0f - t});
        // Past the last frame t exceeds 1: full weights 50, 100 and e = 150 give t = 2, so only
        // the last frame is listed, with its share capped at maximum.
        if (t > 0.000001f)
            out.push_back({first + j + 1, std::min(t, maximum)});
    }
}

namespace
{
// The vertices of a listed frame; null when the frame or its range lies outside the data.
const MeshBlendShape* FrameShape(const BlendShapeData& data, const BlendShapeFrameWeight& frame)
{
    if (frame.frame < 0 || size_t(frame.frame) >= data.shapes.size())
        return nullptr;
    const MeshBlendShape& shape = data.shapes[size_t(frame.frame)];
    return size_t(shape.firstVertex) + shape.vertexCount > data.vertices.size() ? nullptr : &shape;
}
} // namespace

void ApplyBlendShapesToVertices(const float* weights, int32_t weightCount, const BlendShapeData& data, float minimum, float maximum,
                                Vector3f* positions, Vector3f* normals, uint32_t vertexCount)
{
    dynamic_array<BlendShapeFrameWeight> frames(kMemTempAlloc);
    CalculateBlendShapeFrameWeights(weights, weightCount, data, minimum, maximum, frames);
    for (const BlendShapeFrameWeight& frame : frames)
    {
        const MeshBlendShape* shape = FrameShape(data, frame);
        if (!shape)
            continue;
        const BlendShapeVertex* begin = data.vertices.data() + shape->firstVertex;
        const bool withNormals = normals && shape->hasNormals;
        for (const BlendShapeVertex* vertex = begin; vertex != begin + shape->vertexCount; ++vertex)
        {
            if (vertex->index >= vertexCount)
                continue;
            positions[vertex->index] += vertex->vertex * frame.weight;
            if (withNormals)
                normals[vertex->index] += vertex->normal * frame.weight;
        }
    }
}

void ApplyBlendShapesToSampledVertices(const float* weights, int32_t weightCount, const BlendShapeData& data, float minimum, float maximum,
                                       bool wantNormals, const uint32_t vertexIndices[4], float positions[3][4], float normals[3][4])
{
    dynamic_array<BlendShapeFrameWeight> frames(kMemTempAlloc);
    CalculateBlendShapeFrameWeights(weights, weightCount, data, minimum, maximum, frames);
    for (const BlendShapeFrameWeight& frame : frames)
    {
        const MeshBlendShape* found = FrameShape(data, frame);
        if (!found)
            continue;
        const MeshBlendShape& shape = *found;
        const BlendShapeVertex* begin = data.vertices.data() + shape.firstVertex;
        const BlendShapeVertex* end = begin + shape.vertexCount;
        for (int v = 0; v < 4; ++v)
        {
            // The binary search needs the frame's deltas sorted by vertex index, which the full
            // walk above does not.
            const BlendShapeVertex* found = std::lower_bound(
                begin, end, vertexIndices[v], [](const BlendShapeVertex& vertex, uint32_t index) { return vertex.index < index; });
            if (found == end || found->index != vertexIndices[v])
                continue;
            positions[0][v] += found->vertex.x * frame.weight;
            positions[1][v] += found->vertex.y * frame.weight;
            positions[2][v] += found->vertex.z * frame.weight;
            if (wantNormals && shape.hasNormals)
            {
                normals[0][v] += found->normal.x * frame.weight;
                normals[1][v] += found->normal.y * frame.weight;
                normals[2][v] += found->normal.z * frame.weight;
            }
        }
    }
}
