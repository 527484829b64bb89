/*
 * Writes mesh particles as geometry: each particle gets a transform, and then either the mesh's
 * vertices and indices are copied out through it or a single instance record is written. The
 * alignment decides the basis, fixed for the whole draw or worked out per particle, and one shared
 * function adds rotation, size, flip and pivot to it. Mesh channels pass through readers, so a
 * missing one is read as a constant. The per-particle stream block must be filled before vertices
 * are written, because the vertex loop copies finished records from it.
 */
#include "Modules/ParticleSystem/ParticleMeshParticles.h"
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include "Modules/ParticleSystem/Modules/ShapeEmissionCache.h"
#include "Modules/ParticleSystem/ParticleScopedTempArray.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Simd/Float4.h"

namespace
{
using math4::float4;

// Limit on a squared length, so vectors shorter than about 1e-15 count as having no direction.
constexpr float kTinySquare = 1e-30f;

// cos(2 pi t) from the turn's distance to its nearest whole turn.
float CosTurns(float t)
{
    // Folds t into a in [-0.25, 0.25], where cos(2 pi t) equals sin(2 pi a), and the polynomial
    // below is that sine. For t = 0, a = 0.25 gives 1; for t = 0.25, a = 0 gives 0; for t = 0.5, a
    // = -0.25 gives -1.
    const float a = 0.25f - std::fabs(t - std::nearbyint(t));
    const float a2 = a * a;
    const float a4 = a2 * a2;
    return a * (6.2831850f - 41.341660f * a2 + a4 * (81.601822f - 76.568619f * a2) + 39.657032f * a4 * a4);
}

struct SinCos
{
    float s, c;
};

SinCos SinCosOf(float angle)
{
    // 0.15915494 is 1 / (2 pi), which turns radians into turns. The sine is the cosine a quarter
    // turn earlier: an angle of pi / 2 is t = 0.25, so s = CosTurns(0) = 1 and c = CosTurns(0.25)
    // = 0.
    const float t = angle * 0.15915494f;
    return {CosTurns(t - 0.25f), CosTurns(t)};
}

float InverseLength(float squared)
{
    const float4 r = math4::Rsqrt(math4::Splat(squared));
    return math4::GetLane<0>(r);
}

// v normalised, or fallback when its squared length is at most 1e-30.
Vector3f NormalizeOr(const Vector3f& v, const Vector3f& fallback)
{
    const float squared = Dot(v, v);
    return squared > kTinySquare ? v * InverseLength(squared) : fallback;
}

// Hamilton product: the result rotates by b first and then by a, so the order of the factors
// matters to the callers.
Quaternionf Multiply(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                       a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// The columns of q's rotation matrix.
void RotationColumns(const Quaternionf& q, Vector3f out[3])
{
    // Expects a unit quaternion; nothing here divides by the length, so another length would
    // distort the columns.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out[0] = Vector3f(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y);
    out[1] = Vector3f(2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x);
    out[2] = Vector3f(2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y);
}

// The three flip draws of a seed's xorshift128 generator, as signs.
Vector3f FlipSigns(uint32_t seed, const Vector3f& flip)
{
    // The state depends on nothing but the seed, so a particle keeps its flips from frame to
    // frame. The multiplier steps derive the other three state words from the first.
    uint32_t x = seed + kMeshParticleFlipSeed;
    uint32_t y = 1812433253u * x + 1u;
    uint32_t z = 1812433253u * y + 1u;
    uint32_t w = 1812433253u * z + 1u;
    float signs[3];
    for (int i = 0; i < 3; ++i)
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        // A draw below flip[i] mirrors that axis. The draw is made for each axis even when its
        // flip is 0, so changing one axis does not shift the draws of the others.
        signs[i] = flip[i] > ParticleRandomToFloat(w) ? -1.0f : 1.0f;
    }
    return Vector3f(signs[0], signs[1], signs[2]);
}

Vector3f Position(const ParticleSystemParticles& particles, uint32_t p)
{
    return Vector3f(particles.position[0][p], particles.position[1][p], particles.position[2][p]);
}

Vector3f Velocity(const ParticleSystemParticles& particles, uint32_t p)
{
    return Vector3f(particles.velocity[0][p] + particles.animatedVelocity[0][p], particles.velocity[1][p] + particles.animatedVelocity[1][p],
                    particles.velocity[2][p] + particles.animatedVelocity[2][p]);
}

Vector4f Lanes(const Vector3f& v)
{
    return Vector4f(v.x, v.y, v.z, 0.0f);
}

// Steps 1-5 and 7-9 around the basis of step 6.
MeshParticleTransform ComposeTransform(uint32_t p, const ParticleSystemParticles& particles, const MeshParticleTransformInputs& in,
                                       const Vector3f& centre, const MeshParticleBasis& basis)
{
    const Vector3f signs = FlipSigns(particles.randomSeed[p], in.flip);
    const float sx = in.sizes[0][p];
    const Vector3f size = particles.uses3DSize ? Vector3f(sx, in.sizes[1][p], in.sizes[2][p]) : Vector3f(sx, sx, sx);
    Vector3f perAxis = Scale(signs, size);
    // An expired particle keeps its place in the output but shrinks to a point: zero axes put its
    // vertices at the centre, so the vertex and index counts need not change.
    if (particles.agePercent[p] >= 100.0f)
        perAxis = Vector3f(0, 0, 0);

    Quaternionf q;
    if (particles.uses3DRotation)
    {
        // The roll is taken off the z angle before the optional negation: a z of 2 with a roll of
        // 0.5 gives 1.5, or -1.5 when negated.
        Vector3f angles(particles.rotation[0][p], particles.rotation[1][p], particles.rotation[2][p] - in.roll);
        if (in.negate3DRotation)
            angles = -angles;
        const SinCos hx = SinCosOf(angles.x * 0.5f), hy = SinCosOf(angles.y * 0.5f), hz = SinCosOf(angles.z * 0.5f);
        // Half angles, as a quaternion holds the sine and cosine of half the turn. The product Y *
        // X * Z turns about z first, then x, then y.
        q = Multiply(Multiply(Quaternionf(0, hy.s, 0, hy.c), Quaternionf(hx.s, 0, 0, hx.c)), Quaternionf(0, 0, hz.s, hz.c));
    }
    else
    {
        const Vector3f axisOfRotation = particles.usesAxisOfRotation ? Vector3f(particles.axisOfRotation[0][p], particles.axisOfRotation[1][p],
                                                                                 particles.axisOfRotation[2][p])
                                                                       : Vector3f(0, 0, 0);
        // Without a usable axis the particle spins about y.
        const Vector3f axis = NormalizeOr(axisOfRotation, Vector3f(0, 1, 0));
        const SinCos half = SinCosOf(particles.rotation[2][p] * 0.5f);
        const SinCos roll = SinCosOf(-in.roll * 0.5f);
        // The roll is a separate turn about z placed on the right, so it applies before the turn
        // about the particle's axis.
        q = Multiply(Quaternionf(axis.x * half.s, axis.y * half.s, axis.z * half.s, half.c), Quaternionf(0, 0, roll.s, roll.c));
    }
    Vector3f rotation[3];
    RotationColumns(q, rotation);

    auto toBasis = [&basis](const Vector3f& v) { return basis.right * v.x + basis.up * v.y + basis.forward * v.z; };
    MeshParticleTransform out;
    Vector3f axes[3];
    for (int i = 0; i < 3; ++i)
    {
        // Normals take the rotation and the basis but leave out in.scale, size and flip; the axes
        // take them all. Read as matrices the axes are basis * scale * rotation * size, so size
        // and flip act in the mesh's own space and in.scale acts after the rotation.
        out.normals[i] = Lanes(toBasis(rotation[i]));
        axes[i] = toBasis(Scale(in.scale, rotation[i])) * perAxis[i];
        out.axes[i] = Lanes(axes[i]);
    }
    // The pivot moves along the finished axes, so it follows size, flip and rotation. With size 2,
    // scale 1, no rotation and a pivot offset of 0.5 in x, the centre moves by 1 along the basis's
    // right vector.
    out.translation = Lanes(centre + axes[0] * in.pivotOffset.x + axes[1] * in.pivotOffset.y + axes[2] * in.pivotOffset.z);
    return out;
}
} // namespace

MeshParticleTransform ComputeMeshParticleTransform(uint32_t p, const ParticleSystemParticles& particles, const MeshParticleTransformInputs& in,
                                                   const MeshParticleBasis& basis)
{
    return ComposeTransform(p, particles, in, in.simulationToWorld.MultiplyPoint3(Position(particles, p)), basis);
}

MeshParticleTransform ComputeFacingMeshTransform(uint32_t p, const ParticleSystemParticles& particles, const MeshParticleTransformInputs& in,
                                                 const Matrix4x4f& viewToWorld)
{
    const Vector3f centre = in.simulationToWorld.MultiplyPoint3(Position(particles, p));
    const Vector3f viewPosition(viewToWorld.Get(0, 3), viewToWorld.Get(1, 3), viewToWorld.Get(2, 3));
    const Vector3f viewUp(viewToWorld.Get(0, 1), viewToWorld.Get(1, 1), viewToWorld.Get(2, 1));
    MeshParticleBasis basis;
    // Points from the view to the particle, so particles away from the middle of the screen are
    // turned individually. With the view at the origin, up on y and the particle at (0, 0, 5),
    // forward is (0, 0, 1), right is (1, 0, 0) and up is (0, 1, 0).
    basis.forward = NormalizeOr(centre - viewPosition, Vector3f(0, 0, 1));
    // When the particle lies straight along the view's up vector the cross product vanishes and x
    // takes over. Otherwise forward and right are unit vectors at a right angle, so up needs no
    // normalising.
    basis.right = NormalizeOr(Cross(viewUp, basis.forward), Vector3f(1, 0, 0));
    basis.up = Cross(basis.forward, basis.right);
    return ComposeTransform(p, particles, in, centre, basis);
}

MeshParticleTransform ComputeVelocityAlignedMeshTransform(uint32_t p, const ParticleSystemParticles& particles,
                                                          const MeshParticleTransformInputs& in)
{
    const Vector3f centre = in.simulationToWorld.MultiplyPoint3(Position(particles, p));
    MeshParticleBasis basis;
    // The velocity is transformed as a direction, without the translation. A particle at rest gets
    // z as forward.
    basis.forward = NormalizeOr(in.simulationToWorld.MultiplyVector3(Velocity(particles, p)), Vector3f(0, 0, 1));
    // Moving straight up or down leaves no cross product with the y axis, so right becomes x; for
    // forward (0, 1, 0) that makes up (0, 0, -1).
    basis.right = NormalizeOr(Cross(Vector3f(0, 1, 0), basis.forward), Vector3f(1, 0, 0));
    basis.up = Cross(basis.forward, basis.right);
    return ComposeTransform(p, particles, in, centre, basis);
}

namespace
{
// A mesh channel read element by element: pointer and stride (0 for a constant).
struct ChannelReader
{
    const uint8_t* pointer;
    // A stride of 0 keeps the pointer on one element, which lets the loops step a missing channel
    // like a real one.
    uint32_t stride;
};

const float kZeroes[4] = {0, 0, 0, 0};
const uint8_t kWhiteColorBytes[4] = {255, 255, 255, 255};

ChannelReader Reader(const VertexData& vertices, int channel, uint8_t format, uint32_t dimension, const void* fallback)
{
    const StridedChannel c = ReadableMeshChannel(vertices, channel, format, dimension);
    // The fallback must be as wide as one element and outlive the reader; kZeroes has four floats,
    // enough for a tangent.
    return c.pointer ? ChannelReader{c.pointer, c.stride} : ChannelReader{static_cast<const uint8_t*>(fallback), 0};
}

// The readers of one mesh: position, normal, tangent, colour, UV 0-7 (a
// missing UV channel repeats the nearest lower one, or reads (0, 0)).
struct MeshReaders
{
    ChannelReader position, normal, tangent, color;
    ChannelReader uv[8];
    uint32_t vertexCount = 0;
};

MeshReaders ReadersOf(const ParticleMeshEntry& entry)
{
    MeshReaders r;
    const VertexData& vertices = entry.m_SharedData->GetVertexData();
    r.vertexCount = vertices.GetVertexCount();
    r.position = Reader(vertices, kShaderChannelPosition, kChannelFormatFloat32, 3, kZeroes);
    // The renderer keeps meshes without readable positions away from the writers.
    assert(r.vertexCount == 0 || r.position.stride != 0);
    r.normal = Reader(vertices, kShaderChannelNormal, kChannelFormatFloat32, 3, kZeroes);
    r.tangent = Reader(vertices, kShaderChannelTangent, kChannelFormatFloat32, 4, kZeroes);
    r.color = Reader(vertices, kShaderChannelColor, kChannelFormatUNorm8, 4, kWhiteColorBytes);
    // Carries the last channel found. A mesh with UV 0 and UV 2 alone reads UV 0 for channel 1 and
    // UV 2 for channels 3 to 7.
    ChannelReader last{reinterpret_cast<const uint8_t*>(kZeroes), 0};
    for (int k = 0; k < 8; ++k)
    {
        const StridedChannel c = ReadableMeshChannel(vertices, kShaderChannelTexCoord0 + k, kChannelFormatFloat32, 2);
        if (c.pointer)
            last = ChannelReader{c.pointer, c.stride};
        r.uv[k] = last;
    }
    return r;
}

// Three floats in and out without a round trip through memory, which
// would stall every vertex on a narrow store read back wide.
float4 Load3(const uint8_t* p)
{
#if defined(__SSE2__)
    // Reads exactly 12 bytes, 8 and then 4, so the last element of a buffer is not overrun; the
    // fourth lane ends up 0.
    const __m128 xy = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)));
    const __m128 z = _mm_load_ss(reinterpret_cast<const float*>(p + 8));
    return {_mm_movelh_ps(xy, z)};
#else
    return math4::Load3(p);
#endif
}

void Store3(uint8_t*& out, float4 v)
{
#if defined(__SSE2__)
    // Writes 12 bytes and no more: the fields are packed tightly, and a 16-byte store at the last
    // vertex could pass the end of the output.
    _mm_storel_pi(reinterpret_cast<__m64*>(out), v.v);
    _mm_store_ss(reinterpret_cast<float*>(out + 8), _mm_movehl_ps(v.v, v.v));
#else
    math4::Store3(out, v);
#endif
    out += 12;
}

void StoreFloats(uint8_t*& out, const float* values, size_t count)
{
    std::memcpy(out, values, count * sizeof(float));
    out += count * sizeof(float);
}

struct TransformLanes
{
    float4 a0, a1, a2, t, n0, n1, n2;
};

TransformLanes LanesOf(const MeshParticleTransform& m)
{
    auto load = [](const Vector4f& v) { return math4::Set(v.x, v.y, v.z, 0.0f); };
    return {load(m.axes[0]), load(m.axes[1]), load(m.axes[2]), load(m.translation), load(m.normals[0]), load(m.normals[1]), load(m.normals[2])};
}

float4 Apply(float4 c0, float4 c1, float4 c2, float4 v)
{
    // Linear part only, c0 * v.x + c1 * v.y + c2 * v.z; the caller adds the translation for
    // positions and leaves it off for directions.
    return c0 * math4::SplatLane<0>(v) + c1 * math4::SplatLane<1>(v) + c2 * math4::SplatLane<2>(v);
}

inline uint32_t ColorProduct(ColorRGBA c, const uint8_t* m)
{
    // Adding 1 to the mesh's byte makes 255 an exact identity: 200 * 256 >> 8 is 200. A byte of
    // 127 gives 200 * 128 >> 8 = 100, and a byte of 0 gives 0.
    const uint32_t r = (uint32_t(c.r) * (uint32_t(m[0]) + 1)) >> 8;
    const uint32_t g = (uint32_t(c.g) * (uint32_t(m[1]) + 1)) >> 8;
    const uint32_t b = (uint32_t(c.b) * (uint32_t(m[2]) + 1)) >> 8;
    const uint32_t a = (uint32_t(c.a) * (uint32_t(m[3]) + 1)) >> 8;
    return r | g << 8 | b << 16 | a << 24;
}

uint8_t* Target(const MeshParticleVertexSource& source, uint32_t stream)
{
    // Null means the stream is not in the layout, and callers use that as a switch. With the fixed
    // layout WriteMeshParticles passes a record size of 0, so the particle index adds nothing and
    // the pointer serves as that switch.
    uint8_t* t = source.targets ? source.targets->targets[stream] : nullptr;
    return t ? t + size_t(source.particle) * source.recordSize : nullptr;
}

// Where a UV channel shows the particle's sheet frame, and the frame's
// blend and position for the fixed layout's channel 1.
struct SheetRemap
{
    bool enabled = false;
    uint32_t mask = 0;
    float offset[8][2] = {};
    float extent[8][2] = {};
    float blend = 0.0f;
    float position = 0.0f;
};

SheetRemap SheetRemapOf(const ParticleGeometryView& view, const ParticleGeometryScratch& scratch, const ParticleSystemModules& modules,
                        uint32_t p, uint32_t channels)
{
    SheetRemap remap;
    if (!scratch.m_Frames)
        return remap;
    remap.enabled = true;
    remap.mask = (view.m_Flags & kGeometryFlagUVChannelMask) >> kGeometryFlagUVChannelShift;
    // Position counted in frames: the whole part picks the current frame and the fraction is the
    // blend towards the next. With 8 frames and a stored value of 0.65625, f is 5.25, n is 5 and
    // blend is 0.25.
    const float f = view.m_FrameCount * scratch.m_Frames[p];
    const uint32_t n = f > 0.0f ? static_cast<uint32_t>(f) : 0u;
    remap.blend = f - std::trunc(f);
    remap.position = f;
    const uint32_t tx = std::max(view.m_Flags & kGeometryFlagTilesXMask, 1u);
    const uint32_t ty = std::max((view.m_Flags & kGeometryFlagTilesYMask) >> kGeometryFlagTilesYShift, 1u);
    const bool sprites = modules.uv.mode == 1;
    const uint32_t frames = view.m_FrameCount >= 1.0f ? static_cast<uint32_t>(view.m_FrameCount) : 1u;
    for (uint32_t k = 0; k < std::min(channels, 6u); ++k)
    {
        // Channel 0 shows the current frame and the later channels the next one, so a shader can
        // blend between the two.
        uint32_t i = k == 0 ? n : n + 1;
        if (sprites)
        {
            // Past the last frame the index is held there; frames is at least 1, so the
            // subtraction cannot wrap. An index without a sprite keeps the rectangle of the whole
            // texture.
            i = std::min(i, frames - 1);
            float rect[4] = {0, 0, 1, 1};
            if (i < modules.uv.sprites.size())
            {
                const ParticleSpriteFrame& sprite = modules.uv.sprites[i];
                rect[0] = sprite.uMin;
                rect[1] = sprite.vMin;
                rect[2] = sprite.uMax;
                rect[3] = sprite.vMax;
            }
            remap.offset[k][0] = rect[0];
            remap.offset[k][1] = rect[1];
            remap.extent[k][0] = rect[2] - rect[0];
            remap.extent[k][1] = rect[3] - rect[1];
        }
        else
        {
            // Frames run along a row and then down, while v grows upwards, hence 1 - (row + 1) /
            // ty. On a sheet of 4 by 2 tiles frame 5 is column 1, row 1: offset (0.25, 0) and
            // extent (0.25, 0.5).
            const uint32_t column = i % tx, row = i / tx;
            remap.offset[k][0] = float(column) / float(tx);
            remap.offset[k][1] = 1.0f - float(row + 1) / float(ty);
            remap.extent[k][0] = 1.0f / float(tx);
            remap.extent[k][1] = 1.0f / float(ty);
        }
    }
    return remap;
}

// The transform-dependent values of the particle's record (custom streams).
void WriteParticleRecordValues(const MeshParticleVertexSource& source, const ParticleSystemParticles& particles,
                               const MeshParticleTransform& transform, bool speedMultiplier)
{
    const uint32_t p = source.particle;
    uint8_t* velocityTarget = Target(source, kParticleVertexStreamVelocity);
    uint8_t* speedTarget = Target(source, kParticleVertexStreamSpeed);
    if (velocityTarget || speedTarget)
    {
        Vector3f v = Velocity(particles, p);
        if (speedMultiplier && particles.usesSpeedModifier)
            v = v * particles.speedModifier[p];
        const TransformLanes m = LanesOf(transform);
        float lanes[4];
        // Turned by the normal columns, so in.scale and the particle's size do not stretch it; the
        // speed is then the length of this turned vector.
        math4::Store(lanes, Apply(m.n0, m.n1, m.n2, math4::Set(v.x, v.y, v.z, 0.0f)));
        if (velocityTarget)
            std::memcpy(velocityTarget, lanes, 12);
        if (speedTarget)
        {
            const float speed = std::sqrt(lanes[0] * lanes[0] + lanes[1] * lanes[1] + lanes[2] * lanes[2]);
            std::memcpy(speedTarget, &speed, 4);
        }
    }
    if (uint8_t* centre = Target(source, kParticleVertexStreamCenter))
    {
        const float t[3] = {transform.translation.x, transform.translation.y, transform.translation.z};
        std::memcpy(centre, t, 12);
    }
}

// The vertex loop, one copy per combination of normal, tangent and colour targets.
// Everything the loop reads is copied into locals first: the output is
// written through byte pointers, which could alias anything left in memory.
template <bool kNormal, bool kTangent, bool kColor, bool kSheet>
void WriteVertexLoop(const MeshReaders& r, const MeshParticleVertexSource& source, const ParticleSystemRendererData& settings,
                     const TransformLanes m, const SheetRemap& sheet, uint8_t*& cursor)
{
    const SheetRemap remap = sheet;
    const ColorRGBA particleColor = source.color;
    const uint32_t recordSize = source.recordSize;
    const uint32_t vertexCount = r.vertexCount;
    const float4 a0 = m.a0, a1 = m.a1, a2 = m.a2, t = m.t, n0 = m.n0, n1 = m.n1, n2 = m.n2;
    const bool custom = settings.m_UseCustomVertexStreams;
    // Custom streams: mesh channel k goes to stream UV + k wherever the list has it.
    const uint32_t uvCount = custom ? 4u : std::min<uint32_t>(settings.m_UVStreamCount, 8u);
    // One record serves the vertices of the particle in turn: per-vertex fields are overwritten in
    // it, and then the whole record is appended to the vertex.
    uint8_t* record = custom && source.block ? source.block + size_t(source.particle) * source.recordSize : nullptr;
    uint8_t* uvTargets[4] = {};
    if (custom)
        for (uint32_t k = 0; k < 4; ++k)
            uvTargets[k] = Target(source, kParticleVertexStreamUV + k);
    uint8_t* indexTarget = custom ? Target(source, kParticleVertexStreamVertexIndex) : nullptr;
    ChannelReader position = r.position, normal = r.normal, tangent = r.tangent, color = r.color;
    ChannelReader uv[8];
    std::copy(std::begin(r.uv), std::end(r.uv), uv);
    // A mesh without colours multiplies every vertex by white.
    const uint32_t constantColor = ColorProduct(particleColor, r.color.pointer);
    uint8_t* out = cursor;
    for (uint32_t j = 0; j < vertexCount; ++j)
    {
        // The order of the writes from here on is the vertex layout, and the scalar writer has to
        // keep the same one. In the fixed layout a vertex with position, normal, colour and two UV
        // channels takes 12 + 12 + 4 + 8 + 16 = 52 bytes, as channel 1 is written with four
        // floats.
        Store3(out, Apply(a0, a1, a2, Load3(position.pointer)) + t);
        position.pointer += position.stride;
        if constexpr (kNormal)
        {
            Store3(out, Apply(n0, n1, n2, Load3(normal.pointer)));
            normal.pointer += normal.stride;
        }
        if constexpr (kTangent)
        {
            // The tangent's w is copied as it is: by convention it holds the sign for the
            // bitangent, not part of a direction, so the rotation must not touch it.
            float w;
            std::memcpy(&w, tangent.pointer + 12, 4);
            Store3(out, Apply(n0, n1, n2, Load3(tangent.pointer)));
            std::memcpy(out, &w, 4);
            out += 4;
            tangent.pointer += tangent.stride;
        }
        if constexpr (kColor)
        {
            const uint32_t c = color.stride == 0 ? constantColor : ColorProduct(particleColor, color.pointer);
            std::memcpy(out, &c, 4);
            out += 4;
            color.pointer += color.stride;
        }
        for (uint32_t k = 0; k < uvCount; ++k)
        {
            float value[4] = {0, 0, 0, 0};
            std::memcpy(value, uv[k].pointer, 8);
            uv[k].pointer += uv[k].stride;
            // kSheet is known at compile time, so the plain variant drops the test. The limit of 6
            // matches the channels SheetRemapOf fills; channels 6 and 7 have zero extents and
            // would collapse to a point.
            const bool remapped = kSheet && remap.enabled && (remap.mask >> k & 1u) != 0 && k < 6;
            if (remapped)
            {
                // Squeezes the mesh's 0 to 1 range into the frame: with offset 0.25 and extent
                // 0.25 a u of 0.5 becomes 0.375.
                value[0] = remap.offset[k][0] + remap.extent[k][0] * value[0];
                value[1] = remap.offset[k][1] + remap.extent[k][1] * value[1];
            }
            if (custom)
            {
                if (uvTargets[k])
                    std::memcpy(uvTargets[k], value, 8);
                continue;
            }
            // Channel 1 is four floats wide in the fixed layout with or without a sheet; when it
            // is not remapped the last two stay 0.
            if (k == 1)
            {
                if (remapped)
                {
                    value[2] = remap.blend;
                    value[3] = remap.position;
                }
                StoreFloats(out, value, 4);
            }
            else
            {
                StoreFloats(out, value, 2);
            }
        }
        if (record)
        {
            if (indexTarget)
            {
                const float index = static_cast<float>(j);
                std::memcpy(indexTarget, &index, 4);
            }
            // Copied after the UVs and the index are in place, so the copy carries this vertex's
            // values before the next vertex overwrites them.
            std::memcpy(out, record, recordSize);
            out += recordSize;
        }
    }
    cursor = out;
}

template <bool kSheet>
void WriteVertexVariant(int variant, const MeshReaders& readers, const MeshParticleVertexSource& source, const ParticleSystemRendererData& settings,
                        const TransformLanes& m, const SheetRemap& remap, uint8_t*& cursor)
{
    // The variant's bits are 1 for normals, 2 for tangents and 4 for colours, so 5 selects normals
    // and colours. Branching once per particle keeps these tests out of the vertex loop.
    switch (variant)
    {
    case 0: WriteVertexLoop<false, false, false, kSheet>(readers, source, settings, m, remap, cursor); break;
    case 1: WriteVertexLoop<true, false, false, kSheet>(readers, source, settings, m, remap, cursor); break;
    case 2: WriteVertexLoop<false, true, false, kSheet>(readers, source, settings, m, remap, cursor); break;
    case 3: WriteVertexLoop<true, true, false, kSheet>(readers, source, settings, m, remap, cursor); break;
    case 4: WriteVertexLoop<false, false, true, kSheet>(readers, source, settings, m, remap, cursor); break;
    case 5: WriteVertexLoop<true, false, true, kSheet>(readers, source, settings, m, remap, cursor); break;
    case 6: WriteVertexLoop<false, true, true, kSheet>(readers, source, settings, m, remap, cursor); break;
    default: WriteVertexLoop<true, true, true, kSheet>(readers, source, settings, m, remap, cursor); break;
    }
}

void WriteVerticesWith(const ParticleMeshEntry& entry, const MeshParticleVertexSource& source, const ParticleSystemRendererData& settings,
                       const MeshParticleTransform& transform, const ParticleSystemParticles& particles, const SheetRemap& remap,
                       uint8_t*& cursor)
{
    assert(entry.m_SharedData);
    const MeshReaders readers = ReadersOf(entry);
    // Has to come before the loop, which copies the record into each vertex.
    if (settings.m_UseCustomVertexStreams)
        WriteParticleRecordValues(source, particles, transform, true);
    const TransformLanes m = LanesOf(transform);
    const int variant = (Target(source, kParticleVertexStreamNormal) ? 1 : 0) | (Target(source, kParticleVertexStreamTangent) ? 2 : 0) |
                        (Target(source, kParticleVertexStreamColor) ? 4 : 0);
    if (remap.enabled)
        WriteVertexVariant<true>(variant, readers, source, settings, m, remap, cursor);
    else
        WriteVertexVariant<false>(variant, readers, source, settings, m, remap, cursor);
}
} // namespace

void WriteMeshParticleVertices(const ParticleMeshEntry& entry, const MeshParticleVertexSource& source, const ParticleGeometryView&,
                               const ParticleSystemRendererData& settings, const MeshParticleTransform& transform,
                               const ParticleSystemParticles& particles, uint8_t*& cursor)
{
    WriteVerticesWith(entry, source, settings, transform, particles, SheetRemap(), cursor);
}

void WriteMeshParticleVerticesSheetUV(const ParticleMeshEntry& entry, const MeshParticleVertexSource& source, const ParticleGeometryView& view,
                                      const ParticleGeometryScratch& scratch, const ParticleSystemRendererData& settings,
                                      const ParticleSystemModules& modules, const MeshParticleTransform& transform,
                                      const ParticleSystemParticles& particles, uint8_t*& cursor)
{
    // Without frame data the remap comes back disabled, and the same plain loop runs as in
    // WriteMeshParticleVertices.
    const SheetRemap remap = SheetRemapOf(view, scratch, modules, source.particle, settings.m_UVStreamCount);
    WriteVerticesWith(entry, source, settings, transform, particles, remap, cursor);
}

void WriteMeshParticleVerticesScalar(const ParticleMeshEntry& entry, const MeshParticleVertexSource& source,
                                     const ParticleSystemRendererData& settings, const MeshParticleTransform& transform, uint8_t*& cursor)
{
    // Plain version of the vertex loop for the fixed layout; it copies no custom record and
    // applies no sheet frame. Elements are addressed as j * stride, which again keeps a constant
    // channel on its one value.
    const MeshReaders r = ReadersOf(entry);
    const bool normals = Target(source, kParticleVertexStreamNormal) != nullptr;
    const bool tangents = Target(source, kParticleVertexStreamTangent) != nullptr;
    const bool colors = Target(source, kParticleVertexStreamColor) != nullptr;
    const uint32_t uvCount = std::min<uint32_t>(settings.m_UVStreamCount, 8u);
    const Vector4f* a = transform.axes;
    const Vector4f* n = transform.normals;
    uint8_t* out = cursor;
    for (uint32_t j = 0; j < r.vertexCount; ++j)
    {
        float v[4];
        std::memcpy(v, r.position.pointer + size_t(j) * r.position.stride, 12);
        const float pos[3] = {a[0].x * v[0] + a[1].x * v[1] + a[2].x * v[2] + transform.translation.x,
                              a[0].y * v[0] + a[1].y * v[1] + a[2].y * v[2] + transform.translation.y,
                              a[0].z * v[0] + a[1].z * v[1] + a[2].z * v[2] + transform.translation.z};
        StoreFloats(out, pos, 3);
        if (normals)
        {
            std::memcpy(v, r.normal.pointer + size_t(j) * r.normal.stride, 12);
            const float nrm[3] = {n[0].x * v[0] + n[1].x * v[1] + n[2].x * v[2], n[0].y * v[0] + n[1].y * v[1] + n[2].y * v[2],
                                  n[0].z * v[0] + n[1].z * v[1] + n[2].z * v[2]};
            StoreFloats(out, nrm, 3);
        }
        if (tangents)
        {
            std::memcpy(v, r.tangent.pointer + size_t(j) * r.tangent.stride, 16);
            const float tan[4] = {n[0].x * v[0] + n[1].x * v[1] + n[2].x * v[2], n[0].y * v[0] + n[1].y * v[1] + n[2].y * v[2],
                                  n[0].z * v[0] + n[1].z * v[1] + n[2].z * v[2], v[3]};
            StoreFloats(out, tan, 4);
        }
        if (colors)
        {
            const uint32_t c = ColorProduct(source.color, r.color.pointer + size_t(j) * r.color.stride);
            std::memcpy(out, &c, 4);
            out += 4;
        }
        for (uint32_t k = 0; k < uvCount; ++k)
        {
            float uv[4] = {0, 0, 0, 0};
            std::memcpy(uv, r.uv[k].pointer + size_t(j) * r.uv[k].stride, 8);
            StoreFloats(out, uv, k == 1 ? 4 : 2);
        }
    }
    cursor = out;
}

namespace
{
Vector3f Column(const Matrix4x4f& m, int c)
{
    return Vector3f(m.Get(0, c), m.Get(1, c), m.Get(2, c));
}

// count source indices plus base in the output's size (16-bit keeps the low bits).
template <class Source, class Output>
void AppendIndices(const void* source, uint32_t count, uint32_t base, uint8_t* output)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint32_t k = 0;
    if constexpr (sizeof(Source) == 4 && sizeof(Output) == 4)
    {
        // Four indices per step, and the last loop finishes the rest. k carries on between the
        // loops: 22 indices take five steps here and leave 2. Pairs of different widths have no
        // fast path and go through the last loop alone.
        const math4::uint4 offset = math4::SplatU32(base);
        for (; k + 4 <= count; k += 4)
        {
            const math4::uint4 v = math4::LoadU32(reinterpret_cast<const uint32_t*>(in + size_t(k) * 4));
            math4::StoreU32(reinterpret_cast<uint32_t*>(output + size_t(k) * 4), v + offset);
        }
    }
#if defined(__SSE2__)
    if constexpr (sizeof(Source) == 2 && sizeof(Output) == 2)
    {
        // Wraps in 16 bits just as the narrowing cast in the last loop does, so both give the same
        // indices: 65530 + 10 is stored as 4. WriteMeshParticles stops before its vertex count
        // gets that far.
        const __m128i offset = _mm_set1_epi16(static_cast<int16_t>(base));
        for (; k + 8 <= count; k += 8)
        {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(k) * 2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(output + size_t(k) * 2), _mm_add_epi16(v, offset));
        }
    }
#endif
    for (; k < count; ++k)
    {
        Source value;
        std::memcpy(&value, in + size_t(k) * sizeof(Source), sizeof(Source));
        const Output written = static_cast<Output>(uint32_t(value) + base);
        std::memcpy(output + size_t(k) * sizeof(Output), &written, sizeof(Output));
    }
}

enum MeshAlignment
{
    kAlignWorld,
    kAlignLocal,
    kAlignView,
    kAlignFacing,
    kAlignVelocity,
};

template <MeshAlignment kAlignment, bool kMulti>
void WriteMeshParticles(const ParticleMeshTable& meshes, const ParticleGeometryView& view, const ParticleSystemParticles& particles,
                        const ParticleGeometryScratch& scratch, const ParticleSystemRendererData& settings, const ParticleSystemModules& modules,
                        void* output, void* indices)
{
    // A negative count is treated as none, since the cast would turn it into a huge number. The
    // mesh count is held to 4, the size of the cursor array further down.
    const uint32_t count = particles.count > 0 ? static_cast<uint32_t>(particles.count) : 0u;
    const int32_t meshCount = std::clamp(meshes.m_MeshCount, 0, 4);
    if (count == 0 || meshCount == 0 || !output)
        return;
    MeshParticleTransformInputs in;
    const Vector3f extent = settings.m_MeshBoundsMax - settings.m_MeshBoundsMin;
    // Without mesh bounds the pivot has no size to be measured in.
    const Vector3f size = std::isfinite(extent.x) && std::isfinite(extent.y) && std::isfinite(extent.z) ? extent : Vector3f(0, 0, 0);
    // The pivot is given in fractions of the mesh bounds, with z mirrored. Bounds 2 wide and a
    // pivot x of 0.25 give an offset of 0.5.
    in.pivotOffset = Scale(Vector3f(settings.m_Pivot.x, settings.m_Pivot.y, -settings.m_Pivot.z), size);
    const bool fullLocal = kAlignment == kAlignLocal && (view.m_Flags & kGeometryFlagFullLocalMatrix) != 0;
    // With the full local matrix the scale already sits in the basis columns, so taking the
    // emitter's scale as well would apply it twice.
    in.scale = fullLocal ? Vector3f(1, 1, 1) : view.m_EmitterScale;
    const ParticleSystemParticles::Channel* sizes = particles.usesSize ? particles.size : particles.startSize;
    for (int i = 0; i < 3; ++i)
        in.sizes[i] = sizes[i].data();
    in.flip = settings.m_Flip;
    in.simulationToWorld = view.m_SimulationToWorld;
    in.negate3DRotation = (view.m_Flags & kGeometryFlagNegate3DRotation) != 0;

    const uint32_t recordSize = settings.m_UseCustomVertexStreams ? settings.m_BlockSize : 0u;
    // The per-particle stream block: a record for each particle, the count rounded up to 4.
    ParticleScopedTempArray<uint8_t> block(((size_t(count) + 3) & ~size_t(3)) * std::max<uint32_t>(recordSize, 1u));
    ParticleStreamTargets targets;
    // The targets are used with block until the end of the function, so the array has to live that
    // long. With 5 particles and a 20-byte record it holds 8 * 20 = 160 bytes; a record size of 0
    // still reserves one byte per particle.
    WriteParticleVertexStreams(settings.m_ActiveVertexStreams, block.Get(), recordSize, particles.uses3DRotation, view, &meshes, particles,
                               scratch, targets, meshes.m_Instanced, 0);

    // Shared by the whole draw. World alignment keeps the default value, while facing and velocity
    // alignment build their own basis per particle.
    MeshParticleBasis basis;
    if constexpr (kAlignment == kAlignLocal)
    {
        if (fullLocal)
        {
            basis.right = Column(view.m_SimulationToWorld, 0);
            basis.up = Column(view.m_SimulationToWorld, 1);
            basis.forward = Column(view.m_SimulationToWorld, 2);
        }
        else
        {
            Vector3f columns[3];
            RotationColumns(view.m_EmitterRotation, columns);
            basis.right = columns[0];
            basis.up = columns[1];
            basis.forward = columns[2];
        }
    }
    else if constexpr (kAlignment == kAlignView)
    {
        basis.right = Column(view.m_ViewToWorld, 0);
        basis.up = Column(view.m_ViewToWorld, 1);
        // A view looks along its negative z axis, so the third column is negated to make forward
        // point away from the viewer.
        basis.forward = -Column(view.m_ViewToWorld, 2);
    }
    // When roll is not allowed the view's roll is handed on to be subtracted from the particle's
    // rotation; the other alignments leave in.roll alone.
    if constexpr (kAlignment == kAlignView || kAlignment == kAlignFacing)
        if (!settings.m_AllowRoll)
            in.roll = GetRollAngle(view.m_ViewRotation).x;

    auto transformOf = [&](uint32_t p) {
        if constexpr (kAlignment == kAlignFacing)
            return ComputeFacingMeshTransform(p, particles, in, view.m_ViewToWorld);
        else if constexpr (kAlignment == kAlignVelocity)
            return ComputeVelocityAlignedMeshTransform(p, particles, in);
        else
            return ComputeMeshParticleTransform(p, particles, in, basis);
    };
    auto meshOf = [&](uint32_t p) -> uint32_t {
        if constexpr (kMulti)
            return ParticleSystemRenderer::GetParticleMeshIndex(static_cast<uint32_t>(meshCount), particles, p);
        else
            return 0;
    };
    // Null when the particles are not sorted; they are then written in storage order. Below, i is
    // the place in the draw and p indexes the particle arrays, the colours and the stream block.
    const ParticleSortEntry* order = scratch.m_SortEntries;

    if (meshes.m_Instanced)
    {
        const bool custom = settings.m_UseCustomVertexStreams;
        // The fixed record has 12 floats of axes and translation, one of packed colour and one of
        // frame position: 14 floats or 56 bytes. A custom one has the 12 floats, the colour if its
        // stream is active, then the stream record; with colour and a 20-byte record that is 13 +
        // 5 = 18 floats or 72 bytes.
        const bool colorSlot = !custom || targets.targets[kParticleVertexStreamColor] != nullptr;
        const uint32_t first = colorSlot ? 13u : 12u;
        const uint32_t floats = custom ? first + recordSize / 4 : 14u;
        // A record too small for what goes into it is not written.
        if (meshes.m_InstanceStride < floats * 4)
            return;
        // Start slots as running sums of the instance counts: 3, 5 and 2 instances start at 0, 3
        // and 8. Each mesh's particles form one run, in draw order. The counts have to agree with
        // the choice meshOf makes, or a run would spill into the next one.
        uint32_t cursor[4] = {0, 0, 0, 0};
        for (int32_t m = 1; m < meshCount; ++m)
            cursor[m] = cursor[m - 1] + meshes.m_Entries[m - 1].m_InstanceCount;
        uint8_t* out = static_cast<uint8_t*>(output);
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t p = order ? order[i].index : i;
            const MeshParticleTransform t = transformOf(p);
            uint32_t slot = i;
            if constexpr (kMulti)
                slot = cursor[meshOf(p)]++;
            float record[14];
            for (int c = 0; c < 3; ++c)
            {
                record[3 * c + 0] = t.axes[c].x;
                record[3 * c + 1] = t.axes[c].y;
                record[3 * c + 2] = t.axes[c].z;
            }
            record[9] = t.translation.x;
            record[10] = t.translation.y;
            record[11] = t.translation.z;
            const uint32_t color = scratch.m_Colors[p].GetUInt32();
            // The packed bytes are moved as bits; converting the integer to a float would change
            // them.
            std::memcpy(&record[12], &color, 4);
            record[13] = scratch.m_Frames ? scratch.m_Frames[p] * view.m_FrameCount : 0.0f;
            uint8_t* target = out + size_t(slot) * meshes.m_InstanceStride;
            std::memcpy(target, record, (colorSlot ? 13 : 12) * sizeof(float));
            if (!custom)
            {
                std::memcpy(target + 13 * sizeof(float), &record[13], sizeof(float));
                continue;
            }
            const MeshParticleVertexSource source{p, scratch.m_Colors[p], recordSize, block.Get(), &targets};
            // Fills the transform-dependent fields of the record before it is copied below.
            WriteParticleRecordValues(source, particles, t, false);
            if (recordSize >= 4)
                std::memcpy(target + first * sizeof(float), block.Get() + size_t(p) * recordSize, recordSize / 4 * sizeof(float));
        }
        return;
    }

    const bool wide = meshes.m_OutputIndexFormat == 1;
    // The indices of the output format bound the vertices a job may write.
    const uint64_t limit = wide ? 0xFFFFFFFFull : 0xFFFFull;
    const bool sheet = (view.m_Flags & kGeometryFlagTextureSheet) != 0;
    uint8_t* vertexCursor = static_cast<uint8_t*>(output);
    uint8_t* indexBytes = static_cast<uint8_t*>(indices);
    uint64_t base = 0;
    uint64_t indexCursor = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t p = order ? order[i].index : i;
        const MeshParticleTransform t = transformOf(p);
        const ParticleMeshEntry& entry = meshes.m_Entries[meshOf(p)];
        const uint64_t n = entry.m_SharedData ? entry.m_SharedData->GetVertexCount() : 0;
        // Checked before anything is written, so a mesh goes in whole or not at all. With 16-bit
        // output and 1000 vertices per mesh, 65 particles fit; the 66th would bring the total to
        // 66000, over the limit of 65535, and ends the loop.
        if (base + n >= limit || base + n > meshes.m_VertexCount || indexCursor + entry.m_IndexCount > meshes.m_IndexCount)
            break;
        const MeshParticleVertexSource source{p, scratch.m_Colors[p], recordSize, block.Get(), &targets};
        if (sheet)
            WriteMeshParticleVerticesSheetUV(entry, source, view, scratch, settings, modules, t, particles, vertexCursor);
        else
            WriteMeshParticleVertices(entry, source, view, settings, t, particles, vertexCursor);
        if (indexBytes && entry.m_IndexData)
        {
            const uint32_t b = static_cast<uint32_t>(base);
            const uint32_t whole = entry.m_IndexCount / 3 * 3;
            const bool wideSource = entry.m_IndexFormat == 1;
            if (wideSource && wide)
                AppendIndices<uint32_t, uint32_t>(entry.m_IndexData, whole, b, indexBytes + size_t(indexCursor) * 4);
            else if (wideSource)
                AppendIndices<uint32_t, uint16_t>(entry.m_IndexData, whole, b, indexBytes + size_t(indexCursor) * 2);
            else if (wide)
                AppendIndices<uint16_t, uint32_t>(entry.m_IndexData, whole, b, indexBytes + size_t(indexCursor) * 4);
            else
                AppendIndices<uint16_t, uint16_t>(entry.m_IndexData, whole, b, indexBytes + size_t(indexCursor) * 2);
        }
        indexCursor += entry.m_IndexCount;
        // The number of vertices written so far, by which the next mesh's indices are shifted:
        // after a first mesh of 24 vertices, index 3 of the second becomes 27.
        base += n;
    }
    // Stopped short of the reservation (draw order differs from the order it
    // was counted in): the draw's remaining indices make empty triangles.
    if (indexBytes && indexCursor < meshes.m_IndexCount)
    {
        const size_t size = wide ? 4 : 2;
        std::memset(indexBytes + size_t(indexCursor) * size, 0, size_t(meshes.m_IndexCount - indexCursor) * size);
    }
}
} // namespace

// Stamps out one plain function for each pair of alignment and mesh choice, since the selection
// below hands out function pointers of a single signature.
#define QUARN_MESH_PARTICLE_WRITER(name, alignment, multi)                                                                         \
    void name(const ParticleMeshTable& meshes, const ParticleGeometryView& view, const ParticleSystemParticles& particles,               \
              const ParticleGeometryScratch& scratch, const ParticleSystemRendererData& settings, const ParticleSystemModules& modules, \
              void* output, void* indices)                                                                                              \
    {                                                                                                                                   \
        WriteMeshParticles<alignment, multi>(meshes, view, particles, scratch, settings, modules, output, indices);                   \
    }
// The Multi versions choose a mesh for each particle; the others use entry 0 throughout.
QUARN_MESH_PARTICLE_WRITER(WriteVelocityAlignedMeshParticles, kAlignVelocity, false)
QUARN_MESH_PARTICLE_WRITER(WriteWorldAlignedMeshParticles, kAlignWorld, false)
QUARN_MESH_PARTICLE_WRITER(WriteLocalAlignedMeshParticles, kAlignLocal, false)
QUARN_MESH_PARTICLE_WRITER(WriteFacingMeshParticles, kAlignFacing, false)
QUARN_MESH_PARTICLE_WRITER(WriteViewAlignedMeshParticles, kAlignView, false)
QUARN_MESH_PARTICLE_WRITER(WriteVelocityAlignedMeshParticlesMulti, kAlignVelocity, true)
QUARN_MESH_PARTICLE_WRITER(WriteWorldAlignedMeshParticlesMulti, kAlignWorld, true)
QUARN_MESH_PARTICLE_WRITER(WriteLocalAlignedMeshParticlesMulti, kAlignLocal, true)
QUARN_MESH_PARTICLE_WRITER(WriteFacingMeshParticlesMulti, kAlignFacing, true)
QUARN_MESH_PARTICLE_WRITER(WriteViewAlignedMeshParticlesMulti, kAlignView, true)
#undef QUARN_MESH_PARTICLE_WRITER

ParticleMeshWriterFunction GetMeshParticleWriter(ParticleGeometryWriter writer)
{
    // A value outside these ten gives null, so the result has to be tested before it is called.
    switch (writer)
    {
    case kWriteWorldAlignedMeshParticles: return &WriteWorldAlignedMeshParticles;
    case kWriteLocalAlignedMeshParticles: return &WriteLocalAlignedMeshParticles;
    case kWriteFacingMeshParticles: return &WriteFacingMeshParticles;
    case kWriteVelocityAlignedMeshParticles: return &WriteVelocityAlignedMeshParticles;
    case kWriteViewAlignedMeshParticles: return &WriteViewAlignedMeshParticles;
    case kWriteWorldAlignedMeshParticlesMulti: return &WriteWorldAlignedMeshParticlesMulti;
    case kWriteLocalAlignedMeshParticlesMulti: return &WriteLocalAlignedMeshParticlesMulti;
    case kWriteFacingMeshParticlesMulti: return &WriteFacingMeshParticlesMulti;
    case kWriteVelocityAlignedMeshParticlesMulti: return &WriteVelocityAlignedMeshParticlesMulti;
    case kWriteViewAlignedMeshParticlesMulti: return &WriteViewAlignedMeshParticlesMulti;
    default: return nullptr;
    }
}
