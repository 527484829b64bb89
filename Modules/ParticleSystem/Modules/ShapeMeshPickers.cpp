/*
 * Does the arithmetic that turns a counter or random numbers into a point on a cached mesh.
 * ChoosePrimitiveByWeight finds a primitive and the fraction inside it, using the table built with
 * the cache; EdgePointWeights or TrianglePointWeights give corner weights, which can then blend
 * corner values such as the colours in BlendCornerColors. The functions share no state, so their
 * results depend on the arguments alone.
 */
#include "Modules/ParticleSystem/Modules/ShapeMeshPickers.h"
#include <cmath>
#include <cstring>
#include "Modules/ParticleSystem/Modules/MultiModeParameter.h"
#include "Modules/ParticleSystem/Modules/ShapeTextureSampler.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/MeshTypes.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
float Clamp01(float x)
{
    // Not a number gives 0.
    return x >= 0.0f ? (x <= 1.0f ? x : 1.0f) : 0.0f;
}

void AddWeighted(Matrix4x4f& sum, const Matrix4x4f& bone, float weight)
{
    for (int i = 0; i < 16; ++i)
        sum.m_Data[i] += bone.m_Data[i] * weight;
}
} // namespace

uint32_t SequentialMeshVertex(int32_t mode, uint32_t counter, uint32_t vertexCount)
{
    if (vertexCount == 0)
        return 0;
    if (mode == kShapeModeLoop)
        return counter % vertexCount;
    // One full trip there and back is twice the count, doubled in 64 bits to avoid overflow. For
    // three vertices, counters 0 to 5 give 0, 1, 2, 2, 1, 0.
    const uint64_t twice = uint64_t(vertexCount) * 2;
    const uint64_t x = uint64_t(counter) % twice;
    return uint32_t(x < vertexCount ? x : twice - 1 - x);
}

uint32_t ChoosePrimitiveByWeight(const dynamic_array<MeshPrimitive>& primitives, const dynamic_array<MeshPrimitiveLookup>& lookup,
                                 float totalWeight, float u, float& fraction)
{
    const uint32_t count = uint32_t(primitives.size());
    const float target = u * totalWeight;
    float s = 0.0f;
    uint32_t j = 0;
    if (const uint32_t entries = uint32_t(lookup.size()); entries > 0)
    {
        // Rounding to the nearest entry can land beyond the target, which is why a backward walk
        // exists. With weights 1, 1, 2 and u = 0.2 the target is 0.8, but 0.6 rounds to entry 1,
        // where s = 1; stepping back gives primitive 0 at fraction 0.8.
        const float at = std::nearbyint(u * float(entries));
        // u = 1 would give an index one past the end, so it is held at the last entry.
        const uint32_t k = at >= 0.0f ? (at < float(entries - 1) ? uint32_t(at) : entries - 1) : 0;
        s = lookup[k].weightBefore;
        j = lookup[k].firstPrimitive < count ? lookup[k].firstPrimitive : count;
    }
    if (s <= target)
    {
        for (uint32_t i = j; i < count; ++i)
        {
            const float w = primitives[i].weight;
            s += w;
            // A primitive without weight has no point to give.
            if (w > 0.0f && target <= s)
            {
                fraction = Clamp01((target - (s - w)) / w);
                return i;
            }
        }
    }
    else
    {
        // Here s is the weight before primitive i once w is taken off, whereas in the forward walk
        // it is the weight after it; the two fractions differ for that reason.
        for (uint32_t i = j; i-- > 0;)
        {
            const float w = primitives[i].weight;
            s -= w;
            if (w > 0.0f && s < target)
            {
                fraction = Clamp01((target - s) / w);
                return i;
            }
        }
    }
    fraction = 0.0f;
    return 0;
}

void EdgePointWeights(float f, int32_t kind, float weights[3])
{
    // A triangle's t runs from 0 to 3, one unit per edge. f = 0.5 gives t = 1.5 and the weights 0,
    // 0.5, 0.5, the middle of edge 1-2. On a segment t stays within 1, so the third weight is 0.
    const float t = kind == kMeshPrimitiveTriangles ? f * 3.0f : f;
    weights[0] = Clamp01(t - 2.0f) + Clamp01(1.0f - t);
    weights[1] = Clamp01(t) - Clamp01(t - 1.0f);
    weights[2] = Clamp01(t - 1.0f) - Clamp01(t - 2.0f);
}

void TrianglePointWeights(float a, float b, float weights[3])
{
    // Folded back into the triangle when the pair lands in the other half of the square.
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    weights[0] = a;
    weights[1] = b;
    weights[2] = 1.0f - a - b;
}

ColorRGBA BlendCornerColors(const ColorRGBA corners[3], const float weights[3])
{
    uint32_t sum[4] = {0, 0, 0, 0};
    for (int c = 0; c < 3; ++c)
    {
        // Truncated to a byte, so 0.5 becomes 127. Each corner is clamped by itself, so the three
        // can add up to more than 255 and the sums are saturated at the end.
        const uint32_t k = uint32_t(Clamp01(weights[c]) * 255.0f);
        const uint8_t bytes[4] = {corners[c].r, corners[c].g, corners[c].b, corners[c].a};
        for (int i = 0; i < 4; ++i)
            sum[i] += MultiplyColorBytes(bytes[i], k);
    }
    auto saturate = [](uint32_t x) { return uint8_t(x < 255u ? x : 255u); };
    return ColorRGBA(saturate(sum[0]), saturate(sum[1]), saturate(sum[2]), saturate(sum[3]));
}

float WrapMeshTexCoord(float c)
{
    // The floor also brings negative coordinates into range: -0.25 gives about 0.75.
    const float g = c * 0.9999f;
    return g - std::floor(g);
}

// bonesPerVertex decides how boneWeights is laid out. Bone numbers are used as they stand, so they
// must lie within cachedPose. When it returns false, out has not been touched.
bool BlendSkinMatrices(const MeshSkinningData& skin, uint32_t v, Matrix4x4f& out)
{
    const Matrix4x4f* bones = skin.cachedPose;
    const int32_t perVertex = skin.bonesPerVertex;
    if (skin.boneCount <= 0 || perVertex == 0 || !skin.boneWeights || !bones)
        return false;
    std::memset(out.m_Data, 0, sizeof(out.m_Data));
    switch (perVertex)
    {
    // A single bone has no stored weight, so its matrix is taken whole.
    case 1: out = bones[static_cast<const int32_t*>(skin.boneWeights)[v]]; return true;
    case 2:
    {
        const BoneWeights2& w = static_cast<const BoneWeights2*>(skin.boneWeights)[v];
        for (int i = 0; i < 2; ++i)
            AddWeighted(out, bones[w.boneIndex[i]], w.weight[i]);
        return true;
    }
    case 4:
    {
        const BoneWeights4& w = static_cast<const BoneWeights4*>(skin.boneWeights)[v];
        for (int i = 0; i < 4; ++i)
            AddWeighted(out, bones[w.boneIndex[i]], w.weight[i]);
        return true;
    }
    default:
    {
        // Variable: vertex v's words run from offset[v] to offset[v + 1]; a
        // word is the bone in its low half and the weight (of 65535) in its high half.
        const uint32_t* words = static_cast<const uint32_t*>(skin.boneWeights);
        // The factor stands for 1 / 65535, since 65535 * 65537 is 2^32 - 1; a full weight of 65535
        // thus rounds to 1. Equal offsets mean no influences and leave the matrix zero.
        for (uint32_t i = words[v]; i < words[v + 1]; ++i)
            AddWeighted(out, bones[words[i] & 0xFFFFu], float(words[i] >> 16) * (65537.0f / 4294967296.0f));
        return true;
    }
    }
}
