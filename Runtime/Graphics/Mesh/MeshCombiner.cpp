/*
 * Appends the vertices and triangles of several mesh instances into one target mesh, optionally
 * moving each instance by its own matrix. CombineMeshes filters the input into a list of usable
 * instances, then hands that same list to CombineVertices and afterwards to CombineIndices. The
 * order matters: the vertex pass clears and resizes the target, and the index pass relies on each
 * instance's vertices lying in list order, so both passes add up the same ranges to find an
 * instance's offset. An instance may carry a second mesh whose channels take precedence over those
 * of its main mesh, and the channel helpers resolve that choice in one place.
 */
#include "Runtime/Graphics/Mesh/MeshCombiner.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr const char* kCombinerSource = "Runtime/Graphics/Mesh/MeshCombiner";
// Shared by two tests: the tolerance for classifying a matrix's scale, and the length below which
// a vector counts as zero in RenormalizeCombined.
constexpr float kCombineScaleTolerance = 0.00001f;

// The line is passed in by the caller through __LINE__, so an entry points at the check that
// failed and not at this helper.
void LogCombine(const core::string& message, bool warning, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), warning ? kLogModeWarningWithFileLine : kLogModeError, kCombinerSource, line));
}

// x and y are the scale and z and w the offset, matching how CombineVertices applies them. The
// comparison is exact, so even a tiny deviation counts as a real scale or offset.
bool IsIdentityScaleOffset(const Vector4f& value)
{
    return value.x == 1.0f && value.y == 1.0f && value.z == 0.0f && value.w == 0.0f;
}

// The vertices a source contributes: its sub-mesh's range, base vertex included.
struct CombineRange
{
    uint32_t first = 0;
    uint32_t count = 0;
};

// With firstVertex 100 and baseVertex 200 the range starts at vertex 300 of the source. Both
// passes and the validation use this one definition, so a change here shifts vertices and indices
// together. The sub-mesh index must already be valid.
CombineRange GetCombineRange(const CombineInstance& instance)
{
    const SubMesh& subMesh = instance.mesh->GetSubMesh(instance.subMeshIndex);
    return {subMesh.firstVertex + subMesh.baseVertex, subMesh.vertexCount};
}

// The mesh a channel of the instance is read from.
const Mesh* CombineChannelSource(const CombineInstance& instance, int32_t channel)
{
    // The stream mesh wins channel by channel: one that holds only colors replaces the colors,
    // while positions and the rest still come from the main mesh. Null means neither mesh has the
    // channel, and callers then fill in a default.
    if (instance.vertexStreamsMesh && instance.vertexStreamsMesh->HasChannel(channel))
        return instance.vertexStreamsMesh;
    return instance.mesh->HasChannel(channel) ? instance.mesh : nullptr;
}

// Union of both meshes' channels, so a channel found only in the stream mesh still gets space in
// the target.
uint32_t CombineChannelMask(const CombineInstance& instance)
{
    uint32_t mask = instance.mesh->GetAvailableChannels();
    if (instance.vertexStreamsMesh)
        mask |= instance.vertexStreamsMesh->GetAvailableChannels();
    return mask;
}

// Returns 0 when neither mesh has the channel, which lets callers use the result both as a width
// and as a presence test.
int32_t CombineChannelDimension(const CombineInstance& instance, int32_t channel)
{
    const Mesh* source = CombineChannelSource(instance, channel);
    return source ? int32_t(source->GetVertexData().GetChannel(channel).GetDimension()) : 0;
}

// The sub-range of a whole-mesh extraction as dimension floats per vertex.
dynamic_array<float> ExtractCombineChannel(const Mesh& source, int32_t channel, int32_t dimension)
{
    // The extraction takes no range, so the buffer must hold every vertex of the source. Callers
    // skip to their sub-mesh by adding range.first times the dimension.
    dynamic_array<float> values(size_t(source.GetVertexCount()) * size_t(dimension), kMemTempAlloc);
    source.ExtractChannelFloats(channel, dimension, values.data());
    return values;
}

// Copies tightly packed floats into the target's strided layout. The bytes are copied without
// conversion, so the channel must be stored as 32-bit floats with at least this many components;
// otherwise the copy would run into neighbouring data.
void StoreCombineFloats(const VertexData& data, int32_t channel, uint32_t firstVertex, uint32_t count, const float* values,
                        int32_t dimension)
{
    const StridedChannel out = data.GetChannelPointer(channel, firstVertex);
    if (!out.pointer)
        return;
    for (uint32_t v = 0; v < count; ++v)
        std::memcpy(out.pointer + size_t(v) * out.stride, values + size_t(v) * size_t(dimension), size_t(dimension) * sizeof(float));
}

// How normals and tangents follow an instance's transform.
struct CombineNormalTransform
{
    Matrix3x3f normals = Matrix3x3f::identity;
    Matrix3x3f tangents = Matrix3x3f::identity;
    bool renormalize = false;
};

// Directions ignore translation, so only the upper 3x3 block is used. Without scale, that block
// serves normals and tangents unchanged.
CombineNormalTransform MakeCombineNormalTransform(const Matrix4x4f& transform)
{
    CombineNormalTransform result;
    Matrix3x3f block;
    block.FromMatrix4x4(transform);
    result.normals = block;
    result.tangents = block;
    switch (ClassifyMatrixScale(transform, kCombineScaleTolerance))
    {
        // Under uneven scale a normal needs the inverse transpose to stay perpendicular to its
        // surface, while a tangent lies in the surface and follows the plain matrix. For scale (2,
        // 1, 1), a normal along (1, 1, 0) becomes (0.5, 1, 0). Lengths now differ per vector, so
        // each has to be renormalized.
        case kNonUniformScaleTransform:
            result.normals.InvertTranspose();
            result.renormalize = true;
            break;
        case kUniformScaleTransform:
        {
            // One axis is enough because all three have the same length. A scale of 2 gives a
            // factor of 0.5, which takes the scale out of the matrix once and avoids a square root
            // per vertex. Source vectors that were not unit length keep their length.
            const float scale = 1.0f / Magnitude(transform.GetAxisX());
            result.normals.Scale(Vector3f(scale, scale, scale));
            result.tangents.Scale(Vector3f(scale, scale, scale));
            break;
        }
        default: break;
    }
    return result;
}

// Vectors at or below the tolerance become zero, so a degenerate normal or tangent does not cause
// a division by zero and spread NaNs into the mesh.
Vector3f RenormalizeCombined(const Vector3f& value)
{
    const float length = Magnitude(value);
    return length > kCombineScaleTolerance ? value / length : Vector3f(0, 0, 0);
}

// A negative determinant means handedness flips. Scale (-1, 1, 1) gives -1 and mirrors, while (-1,
// -1, 1) gives 1 because two flips amount to a rotation.
bool IsMirroring(const Matrix4x4f& transform)
{
    Matrix3x3f block;
    block.FromMatrix4x4(transform);
    return block.Determinant() < 0.0f;
}
} // namespace

namespace MeshCombiner
{
// Unusable instances are logged and skipped, and the rest are still combined. Two cases abandon
// the whole call before the target is changed: a target that is not readable, and a target that is
// also one of the inputs.
void CombineMeshes(const CombineInstance* instances, size_t count, Mesh& target, bool mergeSubMeshes, bool useMatrices)
{
    if (!target.GetIsReadable())
    {
        LogCombine(Format("Cannot combine into mesh that does not allow access: %s", target.GetName()), false, __LINE__);
        return;
    }
    dynamic_array<CombineInstance> valid(kMemTempAlloc);
    valid.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& instance = instances[i];
        if (!instance.mesh)
        {
            LogCombine(Format("Combine mesh instance %zu is null.", i), true, __LINE__);
            continue;
        }
        // Clearing the target would pull the source's vertices away mid-read.
        if (instance.mesh == &target || instance.vertexStreamsMesh == &target)
        {
            LogCombine(Format("Cannot combine into a mesh that is also in the CombineInstances input: %s", target.GetName()), false,
                       __LINE__);
            return;
        }
        Mesh& mesh = *instance.mesh;
        if (instance.subMeshIndex < 0 || instance.subMeshIndex >= mesh.GetSubMeshCount())
        {
            LogCombine(Format("Submesh index %d is invalid for mesh %s.", instance.subMeshIndex, mesh.GetName()), true, __LINE__);
            continue;
        }
        if (!mesh.GetIsReadable())
        {
            LogCombine(Format("Cannot combine mesh that does not allow access: %s", mesh.GetName()), true, __LINE__);
            continue;
        }
        const uint32_t vertexCount = mesh.GetVertexCount();
        // Empty meshes are skipped without a log entry. They also get no sub-mesh in the target.
        if (vertexCount == 0)
            continue;
        // The sub-mesh's range must lie inside the vertices that are there.
        const CombineRange range = GetCombineRange(instance);
        const bool inMemory = mesh.GetVertexData().GetDataPointer() != nullptr;
        // Widened to 64 bits so that this sum cannot wrap: 4294967295 + 2 would be 1 in 32 bits
        // and would pass the test.
        const bool rangeFits = uint64_t(range.first) + range.count <= vertexCount;
        const Mesh* streams = instance.vertexStreamsMesh;
        // The sub-mesh's range is applied to the stream mesh as well, so both must have the same
        // vertex count or the reads would address different vertices or run past the end.
        const bool streamsFit = !streams || (streams->GetVertexCount() == vertexCount && streams->GetVertexData().GetDataPointer());
        if (!inMemory || !rangeFits || !streamsFit)
        {
            LogCombine(Format("Cannot combine mesh: %s", mesh.GetName()), true, __LINE__);
            continue;
        }
        valid.push_back(instance);
    }
    // Starts from the target's own format and is only ever raised: one source with 32-bit indices
    // is enough to switch the target to 32-bit.
    int32_t indexFormat = target.GetIndexFormat();
    for (const CombineInstance& instance : valid)
        if (instance.mesh->GetIndexFormat() == kMeshIndexFormat32)
            indexFormat = kMeshIndexFormat32;
    target.SetIndexFormat(indexFormat);
    // A copy is taken because CombineVertices clears and renames the target while it still uses
    // this string.
    const std::string name = target.GetName();
    CombineVertices(valid.data(), valid.size(), name.c_str(), target, useMatrices);
    CombineIndices(valid.data(), valid.size(), target, mergeSubMeshes);
    target.RecalculateBounds();
    // Comes last because the vertex pass writes raw 32-bit floats and depends on the formats it
    // requested itself.
    target.ConvertToDeviceFormats();
}

// Works in three steps: measure all instances to settle the channels and widths, resize the target
// once, then copy instance by instance, with skinning in a separate pass at the end. Instances
// must already be validated as in CombineMeshes, since meshes, sub-mesh indices and ranges are
// used here unchecked.
void CombineVertices(const CombineInstance* instances, size_t count, const char* targetName, Mesh& target, bool useMatrices)
{
    uint32_t vertexCount = 0;
    // Position is requested up front, so the target has that channel even when the list is empty.
    uint32_t channelMask = 1u << kShaderChannelPosition;
    int32_t uvDimensions[8] = {};
    size_t bindPoseCount = 0;
    bool hasSkin = false;
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& instance = instances[i];
        vertexCount += GetCombineRange(instance).count;
        uint32_t mask = CombineChannelMask(instance);
        for (int32_t uv = 0; uv < 8; ++uv)
            uvDimensions[uv] = std::max(uvDimensions[uv], CombineChannelDimension(instance, kShaderChannelTexCoord0 + uv));
        const int32_t uv0 = CombineChannelDimension(instance, kShaderChannelTexCoord0);
        if (uv0 != 0)
        {
            // Lightmap coordinates made from channel 0 when a scale or offset applies.
            const Vector4f* scaleOffsets[2] = {&instance.lightmapScaleOffset, &instance.realtimeLightmapScaleOffset};
            for (int32_t lightmap = 1; lightmap <= 2; ++lightmap)
            {
                const int32_t channel = kShaderChannelTexCoord0 + lightmap;
                // An instance without its own lightmap channel still needs one if its scale or
                // offset would change the coordinates. The new channel takes the width of channel
                // 0, from which its values may be copied.
                if (!(mask >> channel & 1u) && !IsIdentityScaleOffset(*scaleOffsets[lightmap - 1]))
                {
                    mask |= 1u << channel;
                    uvDimensions[lightmap] = std::max(uvDimensions[lightmap], uv0);
                }
            }
        }
        channelMask |= mask;
        const size_t poses = instance.mesh->GetSharedMeshData()->GetBindPoses().size();
        bindPoseCount += poses;
        // Weights count only when the mesh also has bind poses. One such instance makes the whole
        // target skinned.
        hasSkin = hasSkin || (poses != 0 && instance.mesh->GetSharedMeshData()->HasBoneWeights());
    }
    // Each coordinate channel is at least as wide as the one before it.
    int32_t previous = 0;
    for (int32_t uv = 0; uv < 8; ++uv)
    {
        if (!(channelMask >> (kShaderChannelTexCoord0 + uv) & 1u))
            continue;
        // With widths 3 for channel 0 and 2 for channel 1, channel 1 is raised to 3. Channels
        // missing from the mask are passed over and do not affect the running width.
        uvDimensions[uv] = std::clamp(std::max(uvDimensions[uv], previous), 1, 4);
        previous = uvDimensions[uv];
    }
    // The skin channels come with the weights below.
    channelMask &= ~kShaderChannelsSkin;
    // Coordinate channels are forced to 32-bit floats at the widths found above, because
    // StoreCombineFloats copies them byte for byte. The other channels keep their default formats.
    ChannelFormatTable formats = kDefaultChannelFormats;
    for (int32_t uv = 0; uv < 8; ++uv)
        formats.channels[kShaderChannelTexCoord0 + uv] = {kChannelFormatFloat32, uint8_t(std::max(uvDimensions[uv], 1))};

    target.Clear(true);
    // The target's own variable weights would win over the combined ones.
    target.GetSharedMeshData()->GetVariableBoneCountWeights().m_Data.clear_dealloc();
    target.ResizeVertices(vertexCount, channelMask, formats, channelMask);
    target.SetName(targetName);
    SharedMeshData& shared = *target.GetSharedMeshData();
    const VertexData& data = shared.GetVertexData();

    // Index of the next free vertex in the target. It grows by each instance's range, in list
    // order.
    uint32_t at = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& instance = instances[i];
        const CombineRange range = GetCombineRange(instance);
        const CombineNormalTransform normalTransform = MakeCombineNormalTransform(instance.transform);

        const Mesh* positionMesh = CombineChannelSource(instance, kShaderChannelPosition);
        const Mesh& positionSource = positionMesh ? *positionMesh : *instance.mesh;
        dynamic_array<float> positions = ExtractCombineChannel(positionSource, kShaderChannelPosition, 3);
        // Treats the floats as packed Vector3f values and starts at the sub-mesh, so only the
        // vertices that are kept get transformed, in place.
        Vector3f* points = reinterpret_cast<Vector3f*>(positions.data()) + range.first;
        if (useMatrices)
            for (uint32_t v = 0; v < range.count; ++v)
                points[v] = instance.transform.MultiplyPoint3(points[v]);
        StoreCombineFloats(data, kShaderChannelPosition, at, range.count, positions.data() + size_t(range.first) * 3, 3);

        if (data.HasChannel(kShaderChannelNormal))
        {
            dynamic_array<float> normals(size_t(range.count) * 3, kMemTempAlloc);
            Vector3f* out = reinterpret_cast<Vector3f*>(normals.data());
            if (const Mesh* source = CombineChannelSource(instance, kShaderChannelNormal))
            {
                const dynamic_array<float> all = ExtractCombineChannel(*source, kShaderChannelNormal, 3);
                std::memcpy(out, all.data() + size_t(range.first) * 3, size_t(range.count) * sizeof(Vector3f));
                if (useMatrices)
                    for (uint32_t v = 0; v < range.count; ++v)
                    {
                        out[v] = normalTransform.normals.MultiplyVector3(out[v]);
                        if (normalTransform.renormalize)
                            out[v] = RenormalizeCombined(out[v]);
                    }
            }
            else
            {
                // Another instance has normals but this one does not. Its vertices get a fixed up
                // vector, which is not run through the instance's matrix.
                std::fill(out, out + range.count, Vector3f(0, 1, 0));
            }
            StoreCombineFloats(data, kShaderChannelNormal, at, range.count, normals.data(), 3);
        }

        if (data.HasChannel(kShaderChannelTangent))
        {
            dynamic_array<float> tangents(size_t(range.count) * 4, kMemTempAlloc);
            float* out = tangents.data();
            if (const Mesh* source = CombineChannelSource(instance, kShaderChannelTangent))
            {
                const dynamic_array<float> all = ExtractCombineChannel(*source, kShaderChannelTangent, 4);
                std::memcpy(out, all.data() + size_t(range.first) * 4, size_t(range.count) * 4 * sizeof(float));
                if (useMatrices)
                    for (uint32_t v = 0; v < range.count; ++v)
                    {
                        // Only x, y and z are transformed. The fourth component is left as it was
                        // read, so the bitangent sign survives.
                        float* tangent = out + size_t(v) * 4;
                        Vector3f xyz = normalTransform.tangents.MultiplyVector3(Vector3f(tangent[0], tangent[1], tangent[2]));
                        if (normalTransform.renormalize)
                            xyz = RenormalizeCombined(xyz);
                        tangent[0] = xyz.x;
                        tangent[1] = xyz.y;
                        tangent[2] = xyz.z;
                    }
            }
            else
            {
                for (uint32_t v = 0; v < range.count; ++v)
                {
                    const float unit[4] = {1, 0, 0, 1};
                    std::memcpy(out + size_t(v) * 4, unit, sizeof(unit));
                }
            }
            StoreCombineFloats(data, kShaderChannelTangent, at, range.count, tangents.data(), 4);
        }

        for (int32_t uv = 0; uv < 8; ++uv)
        {
            const int32_t channel = kShaderChannelTexCoord0 + uv;
            if (!data.HasChannel(channel))
                continue;
            const int32_t dimension = int32_t(data.GetChannel(channel).GetDimension());
            // Filled with zeros because components the source lacks are never written below, and
            // an instance with no usable channel leaves the whole block at zero.
            dynamic_array<float> values(size_t(range.count) * size_t(dimension), 0.0f, kMemTempAlloc);
            // Falls back to the nearest lower channel that exists. If the target has channel 3 but
            // this instance has only 0 and 1, channel 3 is filled from channel 1. This is also how
            // lightmap coordinates get made from channel 0.
            int32_t from = uv;
            while (from >= 0 && !CombineChannelSource(instance, kShaderChannelTexCoord0 + from))
                --from;
            if (from >= 0)
            {
                const int32_t sourceChannel = kShaderChannelTexCoord0 + from;
                const Mesh& source = *CombineChannelSource(instance, sourceChannel);
                // Reads no more components than the source has or the target can hold. Values are
                // then copied vertex by vertex because the two widths may differ.
                const int32_t sourceDimension = std::min<int32_t>(int32_t(source.GetVertexData().GetChannel(sourceChannel).GetDimension()), dimension);
                const dynamic_array<float> all = ExtractCombineChannel(source, sourceChannel, sourceDimension);
                for (uint32_t v = 0; v < range.count; ++v)
                    std::memcpy(values.data() + size_t(v) * size_t(dimension), all.data() + size_t(range.first + v) * size_t(sourceDimension),
                                size_t(sourceDimension) * sizeof(float));
            }
            const Vector4f* scaleOffset = uv == 1 ? &instance.lightmapScaleOffset : uv == 2 ? &instance.realtimeLightmapScaleOffset : nullptr;
            // At least two components are needed, since value[1] is written. The scale and offset
            // apply to fallback values too: with scale 0.5 and offset 0.25, a coordinate of 0.5
            // becomes 0.25 + 0.5 * 0.5 = 0.5.
            if (scaleOffset && dimension >= 2 && !IsIdentityScaleOffset(*scaleOffset))
                for (uint32_t v = 0; v < range.count; ++v)
                {
                    float* value = values.data() + size_t(v) * size_t(dimension);
                    value[0] = scaleOffset->z + scaleOffset->x * value[0];
                    value[1] = scaleOffset->w + scaleOffset->y * value[1];
                }
            StoreCombineFloats(data, channel, at, range.count, values.data(), dimension);
        }

        if (data.HasChannel(kShaderChannelColor))
        {
            // Colors skip the float path and are copied as four bytes per vertex, so this
            // channel's format has to be exactly that size.
            const StridedChannel out = data.GetChannelPointer(kShaderChannelColor, at);
            if (const Mesh* source = CombineChannelSource(instance, kShaderChannelColor))
            {
                dynamic_array<uint8_t> colors(size_t(source->GetVertexCount()) * 4, kMemTempAlloc);
                source->ExtractColors32(colors.data());
                for (uint32_t v = 0; v < range.count; ++v)
                    std::memcpy(out.pointer + size_t(v) * out.stride, colors.data() + size_t(range.first + v) * 4, 4);
            }
            else
            {
                // Opaque white, which leaves the result unchanged in shaders that multiply by
                // vertex color.
                for (uint32_t v = 0; v < range.count; ++v)
                    std::memset(out.pointer + size_t(v) * out.stride, 0xFF, 4);
            }
        }
        at += range.count;
    }

    if (!hasSkin)
        return;
    // Covers every combined vertex, so instances without weights keep the default entry and later
    // instances still land at the right position.
    dynamic_array<BoneWeights4> weights(vertexCount, BoneWeights4{}, kMemTempAlloc);
    dynamic_array<Matrix4x4f>& bindPoses = shared.GetBindPoses();
    dynamic_array<uint32_t>& hashes = target.GetBoneNameHashes();
    bindPoses.resize_uninitialized(bindPoseCount);
    // Hashes stay 0 for a mesh whose hash count differs from its bind pose count, which keeps this
    // array parallel to the bind poses.
    hashes.resize_filled(bindPoseCount, 0);
    at = 0;
    size_t poseBase = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& instance = instances[i];
        const CombineRange range = GetCombineRange(instance);
        Mesh& mesh = *instance.mesh;
        SharedMeshData& source = *mesh.GetSharedMeshData();
        if (source.HasBoneWeights())
        {
            if (const BoneWeights4* four = static_cast<const BoneWeights4*>(source.GetBoneWeights(4)))
                for (uint32_t v = 0; v < range.count; ++v)
                {
                    BoneWeights4 shifted = four[range.first + v];
                    // Bind poses are laid end to end, so bone indices must move with them. If
                    // earlier instances brought 20 poses, bone 3 becomes bone 23. Poses shared
                    // between instances are not merged.
                    for (int32_t& bone : shifted.boneIndex)
                        bone += int32_t(poseBase);
                    weights[at + v] = shifted;
                }
        }
        const dynamic_array<Matrix4x4f>& poses = source.GetBindPoses();
        std::copy(poses.begin(), poses.end(), bindPoses.begin() + poseBase);
        const dynamic_array<uint32_t>& sourceHashes = mesh.GetBoneNameHashes();
        if (sourceHashes.size() == poses.size())
            std::copy(sourceHashes.begin(), sourceHashes.end(), hashes.begin() + poseBase);
        // Advances even for a mesh without weights, because its poses were copied and counted in
        // bindPoseCount.
        poseBase += poses.size();
        at += range.count;
    }
    target.SetBoneWeightsUnchecked(weights.data(), vertexCount);
    // The combined mesh has a single root bone, and the first instance supplies it. Index 0 exists
    // here because hasSkin can only be set by an instance.
    target.SetRootBoneNameHash(instances[0].mesh->GetRootBoneNameHash());
}

// Must run after CombineVertices with the same list, since the offsets are recomputed here from
// the same ranges. Without merging, sub-mesh i belongs to entry i of the filtered list, so skipped
// inputs leave no gaps and later ones move down.
void CombineIndices(const CombineInstance* instances, size_t count, Mesh& target, bool mergeSubMeshes)
{
    target.SetSubMeshCount(mergeSubMeshes ? 1 : int32_t(count), false);
    dynamic_array<uint32_t> merged(kMemTempAlloc);
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    uint32_t vertexOffset = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& instance = instances[i];
        const CombineRange range = GetCombineRange(instance);
        triangles.clear();
        instance.mesh->AppendSubMeshTriangles(triangles, instance.subMeshIndex, true);
        // Rebases an index from the source mesh to the target. With a range starting at 100 and 30
        // vertices already placed, index 120 becomes 50. The appended indices must include the
        // base vertex, because range.first does.
        for (uint32_t& index : triangles)
            index = index - range.first + vertexOffset;
        // A mirroring transform turns every triangle's winding.
        if (IsMirroring(instance.transform))
            std::reverse(triangles.begin(), triangles.end());
        vertexOffset += range.count;
        if (mergeSubMeshes)
        {
            merged.insert(merged.end(), triangles.data(), triangles.size());
            continue;
        }
        target.SetIndices(reinterpret_cast<const int32_t*>(triangles.data()), uint32_t(triangles.size()), int32_t(i),
                          kMeshTopologyTriangles, true, 0);
    }
    // Written once after the loop, when the indices of all instances have been gathered into the
    // single sub-mesh.
    if (mergeSubMeshes)
        target.SetIndices(reinterpret_cast<const int32_t*>(merged.data()), uint32_t(merged.size()), 0, kMeshTopologyTriangles, true, 0);
}
} // namespace MeshCombiner
