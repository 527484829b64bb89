// Emission from a mesh shape's cache, four particles at a time: the vertex
// channels read once per call, the vertex, edge or triangle point of each
// lane picked (deformed by a skinned source's blend shapes and bones), the
// samples finished, and the start colours multiplied by the picked colours.
#include <cmath>
#include <cstring>
#include "Modules/ParticleSystem/Modules/ShapeMeshPickers.h"
#include "Modules/ParticleSystem/Modules/ShapeModule.h"
#include "Modules/ParticleSystem/Modules/ShapeSampleFinishing.h"
#include "Modules/ParticleSystem/Modules/ShapeTextureSampler.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/Mesh/BlendShapeSampling.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"

namespace ShapeMeshSamplerDetail
{
using ShapeLaneMath::Vec4x3;
using math4::float4;

// Float steps near 100 are about 0.0000076, so this literal is stored as the first value above
// 100. A particle given it therefore has an agePercent past 100, not equal to it.
constexpr float kMeshDeadAge = 100.00001f;
// Stands in when the mesh has no readable normals: directions then point along +Z and the normal
// offset moves points along Z. It must hold at least the three floats that Read copies for a
// Vector3f.
const float kConstantNormal[3] = {0.0f, 0.0f, 1.0f};
const float kConstantTexCoord[2] = {0.0f, 0.0f};
const float kWhiteFloats[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const uint8_t kWhiteBytes[4] = {255, 255, 255, 255};

// A channel of every vertex, or one constant value (stride 0).
struct MeshStream
{
    const uint8_t* base;
    uint32_t stride;

    template <class T>
    T Read(uint32_t v) const
    {
        // Copied bytewise because a channel's offset and stride need not suit the alignment of T,
        // which has to be trivially copyable. With stride 0 any v yields the bytes at base;
        // otherwise v must already be below the vertex count.
        T value;
        std::memcpy(&value, base + size_t(v) * stride, sizeof(T));
        return value;
    }
};

MeshStream StreamOrConstant(const StridedChannel& channel, const void* constant)
{
    // Stride 0 is also the mark the pickers test on colors to learn that the mesh brings no
    // colours of its own. The stream keeps just the pointer, so the constant must outlive it, as
    // the static arrays above do.
    return channel.pointer ? MeshStream{channel.pointer, channel.stride} : MeshStream{static_cast<const uint8_t*>(constant), 0};
}

// Ties a vertex colour type to the channel format asked for, a white constant and a reader giving
// byte colours. White() goes through the same Read as mesh data, so its layout has to match: four
// floats for ColorRGBAf, four bytes for ColorRGBA.
template <class VertexColor>
struct ColorFormat;

template <>
struct ColorFormat<ColorRGBAf>
{
    static constexpr uint8_t kFormat = kChannelFormatFloat32;
    static const void* White() { return kWhiteFloats; }
    static ColorRGBA Read(const MeshStream& s, uint32_t v) { return ToColorBytes(s.Read<ColorRGBAf>(v)); }
};

template <>
struct ColorFormat<ColorRGBA>
{
    static constexpr uint8_t kFormat = kChannelFormatUNorm8;
    static const void* White() { return kWhiteBytes; }
    static ColorRGBA Read(const MeshStream& s, uint32_t v) { return s.Read<ColorRGBA>(v); }
};

// Four vertices as read (and deformed).
struct Corners
{
    // Indexed by axis, then lane, exactly as in GroupPoints, so TakeCorners can copy whole arrays
    // and SampleMesh can load one axis of the group as a four-wide value.
    float position[3][4];
    float normal[3][4];
    float uv[2][4];
    ColorRGBA color[4];
};

// One group's results: shape-space positions and directions, and colours.
struct GroupPoints
{
    float position[3][4];
    float normal[3][4];
    ColorRGBA color[4];
};

template <class VertexColor>
struct ShapeMeshPickers
{
    // SampleMesh fills this struct with a brace list, so the order of the members must match the
    // order of the values there.
    const ShapeModule& shape;
    // A reference, so the draws made by the pickers advance the same state that FinishShapeSamples
    // is handed afterwards.
    RandomLanes& random;
    MeshStream positions, normals, texCoords, colors;
    const MeshSkinningData* skin;
    ShapeTextureSampler tint;
    uint32_t vertexCount;

    // Deformation runs in a fixed order, blend shapes first and bones second, because the bone
    // matrix has to act on the already morphed vertex. Colours and texture coordinates are left as
    // read.
    void FetchVertices(const uint32_t index[4], Corners& out) const
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            const Vector3f p = positions.Read<Vector3f>(index[lane]);
            const Vector3f n = normals.Read<Vector3f>(index[lane]);
            for (int a = 0; a < 3; ++a)
            {
                out.position[a][lane] = (&p.x)[a];
                out.normal[a][lane] = (&n.x)[a];
            }
            out.color[lane] = ColorFormat<VertexColor>::Read(colors, index[lane]);
            // Finish looks at the coordinates only when the texture is active, so the read is
            // skipped otherwise and zeros fill the array.
            const Vector2f uv = tint.IsActive() ? texCoords.Read<Vector2f>(index[lane]) : Vector2f(0.0f, 0.0f);
            out.uv[0][lane] = uv.x;
            out.uv[1][lane] = uv.y;
        }
        if (!skin)
            return;
        if (skin->blendShapeCount > 0 && skin->blendShapes && skin->blendShapeWeights)
            ApplyBlendShapesToSampledVertices(skin->blendShapeWeights, skin->blendShapeCount, *skin->blendShapes, 0.0f, 1.0f, true, index,
                                              out.position, out.normal);
        for (int lane = 0; lane < 4; ++lane)
        {
            Matrix4x4f m;
            // When no matrix can be made the loop stops: this lane and the later ones keep their
            // values from before skinning, while the lanes already done stay skinned.
            if (!BlendSkinMatrices(*skin, index[lane], m))
                return;
            // The point takes the matrix's translation as well, while the normal below takes its
            // rotation and scale alone.
            const Vector3f p = m.MultiplyPoint3(Vector3f(out.position[0][lane], out.position[1][lane], out.position[2][lane]));
            // The normal is not made unit again.
            const Vector3f n = m.MultiplyVector3(Vector3f(out.normal[0][lane], out.normal[1][lane], out.normal[2][lane]));
            for (int a = 0; a < 3; ++a)
            {
                out.position[a][lane] = (&p.x)[a];
                out.normal[a][lane] = (&n.x)[a];
            }
        }
    }

    ColorRGBA SubMeshColor(const MeshPrimitive& primitive) const
    {
        // A slot beyond the colour list gives white, which leaves the particle's colour as it was.
        const size_t slot = size_t(primitive.subMeshSlot);
        return slot < shape.m_SubMeshColors.size() ? shape.m_SubMeshColors[slot] : ColorRGBA(255, 255, 255, 255);
    }

    // Texture, then normal offset: the last steps of every picker.
    void Finish(GroupPoints& points, const float (&uv)[2][4]) const
    {
        if (tint.IsActive())
        {
            float u[4], v[4];
            for (int lane = 0; lane < 4; ++lane)
            {
                // Wrapped after the corners are blended, not before. Corners at 0.9 and 1.1 meet
                // at 1.0 halfway, whereas corners wrapped first to 0.9 and 0.1 would meet at 0.5,
                // in the wrong part of the texture.
                u[lane] = WrapMeshTexCoord(uv[0][lane]);
                v[lane] = WrapMeshTexCoord(uv[1][lane]);
            }
            ColorRGBA texels[4];
            tint.Fetch4(u, v, texels);
            for (int lane = 0; lane < 4; ++lane)
                points.color[lane] = MultiplyColors(points.color[lane], texels[lane]);
        }
        // The distance moved is the offset times the length of the normal, which may not be 1
        // after skinning or blending. Two perpendicular unit normals blended half and half have
        // length 0.707, so an offset of 1 moves the point 0.707.
        const float offset = shape.m_MeshNormalOffset;
        for (int a = 0; a < 3; ++a)
            for (int lane = 0; lane < 4; ++lane)
                points.position[a][lane] += points.normal[a][lane] * offset;
    }

    void TakeCorners(const Corners& corners, GroupPoints& points, float (&uv)[2][4]) const
    {
        // Colours are not copied here: the caller must set points.color before Finish, which
        // multiplies the texels into it.
        std::memcpy(points.position, corners.position, sizeof(points.position));
        std::memcpy(points.normal, corners.normal, sizeof(points.normal));
        std::memcpy(uv, corners.uv, sizeof(uv));
    }

    // Picks a primitive, then one of its corners, so a vertex shared by many primitives comes up
    // more often. Among 10 triangles, a vertex used by 6 has a chance of 6/10 * 1/3 = 0.2, one
    // used once 1/30. The remainder divides by the primitive count, so the cache must not be
    // empty.
    void PickRandomVertex(GroupPoints& points) const
    {
        uint32_t words[4];
        uint32_t primitive[4], index[4];
        const uint32_t count = uint32_t(shape.m_Primitives.size());
        StepRandomLanes(random, words);
        for (int lane = 0; lane < 4; ++lane)
            primitive[lane] = words[lane] % count;
        // Fresh words keep the corner independent of the primitive. With 6 triangles, word % 6
        // already fixes word % 3, so reusing the first words would tie each triangle to one
        // corner.
        StepRandomLanes(random, words);
        for (int lane = 0; lane < 4; ++lane)
        {
            const MeshPrimitive& p = shape.m_Primitives[primitive[lane]];
            const uint32_t corners[3] = {p.index0, p.index1, p.index2};
            // A segment has two ends, so its third index is left out: word 8 gives corner 2 of a
            // triangle but corner 0 of a segment.
            index[lane] = corners[words[lane] % uint32_t(shape.m_PrimitiveKind == kMeshPrimitiveSegments ? 2 : 3)];
        }
        Corners corners;
        FetchVertices(index, corners);
        float uv[2][4];
        TakeCorners(corners, points, uv);
        for (int lane = 0; lane < 4; ++lane)
            points.color[lane] = colors.stride == 0 ? SubMeshColor(shape.m_Primitives[primitive[lane]]) : corners.color[lane];
        Finish(points, uv);
    }

    void PickSequentialVertex(const uint32_t vertex[4], GroupPoints& points) const
    {
        Corners corners;
        FetchVertices(vertex, corners);
        float uv[2][4];
        TakeCorners(corners, points, uv);
        // No primitive is known for a vertex taken by number, so without a colour channel the
        // colour is the white constant and not a sub-mesh colour.
        for (int lane = 0; lane < 4; ++lane)
            points.color[lane] = corners.color[lane];
        Finish(points, uv);
    }

    // The three corners of each lane's primitive blended by the weights.
    void BlendCorners(const uint32_t primitive[4], const float (&weights)[4][3], GroupPoints& points) const
    {
        Corners corner[3];
        for (int c = 0; c < 3; ++c)
        {
            uint32_t index[4];
            for (int lane = 0; lane < 4; ++lane)
            {
                const MeshPrimitive& p = shape.m_Primitives[primitive[lane]];
                // The third corner is fetched for segments too, so index2 must name a valid vertex
                // there as well.
                index[lane] = c == 0 ? p.index0 : c == 1 ? p.index1 : p.index2;
            }
            FetchVertices(index, corner[c]);
        }
        float uv[2][4];
        for (int lane = 0; lane < 4; ++lane)
        {
            const float* w = weights[lane];
            for (int a = 0; a < 3; ++a)
            {
                // Weights 0.5, 0.25, 0.25 over corner x values 0, 4, 8 give 0 + 1 + 2 = 3. The
                // blended normal is not made unit again.
                points.position[a][lane] = corner[0].position[a][lane] * w[0] + corner[1].position[a][lane] * w[1] + corner[2].position[a][lane] * w[2];
                points.normal[a][lane] = corner[0].normal[a][lane] * w[0] + corner[1].normal[a][lane] * w[1] + corner[2].normal[a][lane] * w[2];
            }
            for (int a = 0; a < 2; ++a)
                uv[a][lane] = corner[0].uv[a][lane] * w[0] + corner[1].uv[a][lane] * w[1] + corner[2].uv[a][lane] * w[2];
            // The three corners share one primitive and so one sub-mesh colour, which needs no
            // blending.
            if (colors.stride == 0)
            {
                points.color[lane] = SubMeshColor(shape.m_Primitives[primitive[lane]]);
                continue;
            }
            const ColorRGBA blended[3] = {corner[0].color[lane], corner[1].color[lane], corner[2].color[lane]};
            points.color[lane] = BlendCornerColors(blended, w);
        }
        Finish(points, uv);
    }

    void PickEdgePoint(const float u[4], GroupPoints& points) const
    {
        uint32_t primitive[4];
        float weights[4][3];
        for (int lane = 0; lane < 4; ++lane)
        {
            float f;
            // One number does two jobs: it selects the primitive, and what is left over, returned
            // in f, places the point along that primitive's edges. No further random draw is
            // needed, so the loop modes can walk along the edges.
            primitive[lane] = ChoosePrimitiveByWeight(shape.m_Primitives, shape.m_PrimitiveLookup, shape.m_TotalWeight, u[lane], f);
            EdgePointWeights(f, shape.m_PrimitiveKind, weights[lane]);
        }
        BlendCorners(primitive, weights, points);
    }

    void PickTrianglePoint(const float u[4], GroupPoints& points) const
    {
        uint32_t primitive[4];
        float fraction;
        // The leftover fraction is dropped, since a point inside a triangle needs two coordinates;
        // these come from two fresh draws. Changing the order of the draws would change the points
        // a given seed produces.
        for (int lane = 0; lane < 4; ++lane)
            primitive[lane] = ChoosePrimitiveByWeight(shape.m_Primitives, shape.m_PrimitiveLookup, shape.m_TotalWeight, u[lane], fraction);
        float a[4], b[4];
        math4::Store(a, DrawRandomLanes(random));
        math4::Store(b, DrawRandomLanes(random));
        float weights[4][3];
        for (int lane = 0; lane < 4; ++lane)
            TrianglePointWeights(a[lane], b[lane], weights[lane]);
        BlendCorners(primitive, weights, points);
    }
};

float Floor(float x)
{
    return std::floor(x);
}

// The edge fraction of particle k of the call in the Loop, PingPong and
// EvenSpread modes, from the mesh spawn loop positions.
float LoopedEdgeFraction(const ShapeModule& shape, const EmissionTiming& timing, size_t k)
{
    const double current = shape.m_LoopPosition[kShapeLoopMeshSpawn][0];
    const double previous = shape.m_LoopPosition[kShapeLoopMeshSpawn][1];
    const float f = std::fmin(std::fmax(timing.fractionStep * (timing.fractionOffset + float(k)), 0.0f), 1.0f);
    // Runs from the current loop position at f = 0 back to the previous one at f = 1. With current
    // 1.3, previous 0.9, step 0.25 and offset 0, particle 2 has f = 0.5 and v = 1.1.
    float v = float(current + (previous - current) * double(f));
    const float s = shape.m_MeshSpawn.spread;
    // Snaps down to a multiple of the spread: with 0.25, v = 1.1 becomes 1.0. A spread of 0 skips
    // this and so avoids the division.
    if (s > 0.0f)
        v = s * Floor(v / s);
    if (shape.m_MeshSpawn.mode == kShapeModeLoop)
    {
        // Truncation keeps the sign, so a negative position needs 1 added: -0.25 becomes 0.75.
        float fraction = v - std::trunc(v);
        return fraction < 0.0f ? fraction + 1.0f : fraction;
    }
    // Folds the position into a cycle of length 2, rising over the first half and falling over the
    // second: 0.3 stays 0.3, and 1.1 becomes about 0.9.
    float p = std::fabs(v - 2.0f * std::trunc(v * 0.5f));
    if (p >= 1.0f)
        p = 2.0f - p - 0.000001f;
    return p - Floor(p);
}

ShapeFinishAmounts FinishAmountsOf(const ShapeModule& shape, bool deriveAxis)
{
    return {shape.randomDirectionAmount, shape.sphericalDirectionAmount, shape.randomPositionAmount,
            uint16_t((shape.alignToDirection ? kShapeFinishAlign : 0) | (deriveAxis ? kShapeFinishDeriveAxis : 0))};
}
} // namespace ShapeMeshSamplerDetail

template <class VertexColor>
void ShapeModule::SampleMesh(ParticleSystemParticles& particles, const EmissionTiming& timing, const Matrix3x3f& emitter, const ShapeMatrix& matrix,
                             size_t first, bool deriveAxisFromDirection)
{
    using namespace ShapeMeshSamplerDetail;
    // PrepareEmission has to have taken this snapshot before the call; it stays held until
    // FinishEmission.
    const SharedMeshData& data = *m_MeshDataSnapshot;
    const VertexData& vertices = data.GetVertexData();
    const uint32_t vertexCount = vertices.GetVertexCount();
    const StridedChannel position = ReadableMeshChannel(vertices, kShaderChannelPosition, kChannelFormatFloat32, 3);
    // The cache was built for this data; without readable positions it cannot be.
    if (!position.pointer || vertexCount != m_CachedVertexCount)
        return;
    const StridedChannel color =
        m_UseMeshColors ? ReadableMeshChannel(vertices, kShaderChannelColor, ColorFormat<VertexColor>::kFormat, 4) : StridedChannel{nullptr, 0};
    // A skin made for other data than the emission's is not used.
    const MeshSkinningData* skin =
        m_SkinningSnapshot && uint32_t(m_SkinningSnapshot->vertexCount) == vertexCount ? m_SkinningSnapshot : nullptr;
    ShapeMeshPickers<VertexColor> pickers{*this,
                                          random,
                                          MeshStream{position.pointer, position.stride},
                                          StreamOrConstant(ReadableMeshChannel(vertices, kShaderChannelNormal, kChannelFormatFloat32, 3), kConstantNormal),
                                          StreamOrConstant(ReadableMeshChannel(vertices, kShaderChannelTexCoord0 + (m_TextureUVChannel & 7),
                                                                               kChannelFormatFloat32, 2),
                                                           kConstantTexCoord),
                                          StreamOrConstant(color, ColorFormat<VertexColor>::White()),
                                          skin,
                                          {},
                                          vertexCount};
    // Must run before the first pick, because FetchVertices and Finish both ask the sampler
    // whether it is active.
    pickers.tint.Init(*this);
    const ShapeFinishAmounts amounts = FinishAmountsOf(*this, deriveAxisFromDirection);
    const uint32_t counter = m_EmitCounter;
    const int32_t mode = m_MeshSpawn.mode;
    const size_t end = size_t(particles.count);
    // Whole groups are written even when fewer particles remain: first 8 and count 10 touch
    // entries 8 to 11. The particle arrays must have room up to the end of the last group.
    for (size_t group = first; group < end; group += 4)
    {
        const size_t k = group - first;
        GroupPoints points;
        if (placementMode == kShapePlacementVertex)
        {
            if (mode == kShapeModeRandom)
            {
                pickers.PickRandomVertex(points);
            }
            else
            {
                uint32_t vertex[4];
                // Numbering goes on from the emit counter, so successive particles of the call
                // take successive steps. With counter 10, the second group uses 14 to 17.
                for (int lane = 0; lane < 4; ++lane)
                    vertex[lane] = SequentialMeshVertex(mode, counter + uint32_t(k) + uint32_t(lane), vertexCount);
                pickers.PickSequentialVertex(vertex, points);
            }
        }
        else if (placementMode == kShapePlacementEdge)
        {
            float u[4];
            if (mode == kShapeModeRandom)
            {
                math4::Store(u, DrawRandomLanes(random));
                const float s = m_MeshSpawn.spread;
                // Random positions gather at multiples of the spread: with 0.25, a draw of 0.6
                // becomes 0.5.
                if (s > 0.0f)
                    for (float& lane : u)
                        lane = s * Floor(lane / s);
            }
            else
            {
                for (int lane = 0; lane < 4; ++lane)
                    u[lane] = LoopedEdgeFraction(*this, timing, k + size_t(lane));
            }
            pickers.PickEdgePoint(u, points);
        }
        else
        {
            float u[4];
            math4::Store(u, DrawRandomLanes(random));
            pickers.PickTrianglePoint(u, points);
        }
        Vec4x3 positions{math4::Load(points.position[0]), math4::Load(points.position[1]), math4::Load(points.position[2])};
        Vec4x3 directions{math4::Load(points.normal[0]), math4::Load(points.normal[1]), math4::Load(points.normal[2])};
        FinishShapeSamples(emitter, matrix, particles, group, positions, directions, random, amounts);
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const size_t i = group + lane;
            // The start colour is a factor, not replaced, so it must already be in the particle
            // when this runs.
            const ColorRGBA colour = MultiplyColors(ColorRGBA::FromUInt32(particles.color[i]), points.color[lane]);
            particles.color[i] = colour.GetUInt32();
            // Alpha 0 from the mesh or the texture kills, whatever the clip threshold.
            if (colour.a == 0)
                particles.agePercent[i] = kMeshDeadAge;
        }
    }
}

// The template body lives in this source file, so other files can link only against the colour
// types instantiated here.
template void ShapeModule::SampleMesh<ColorRGBAf>(ParticleSystemParticles&, const EmissionTiming&, const Matrix3x3f&, const ShapeMatrix&, size_t,
                                                  bool);
template void ShapeModule::SampleMesh<ColorRGBA>(ParticleSystemParticles&, const EmissionTiming&, const Matrix3x3f&, const ShapeMatrix&, size_t,
                                                 bool);
