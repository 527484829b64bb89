// The billboard writers: one template over shape, rotation kind and pivot,
// run on groups of four particles with every quantity a four-lane vector:
// gather, centre and depth, pivot, sprite factors, size clamp, the shape's
// corners, flip, texture-sheet UVs, then the sixteen vertices in order.
#include "Modules/ParticleSystem/ParticleBillboardWriters.h"
#include <algorithm>
#include <cstring>
#include "Modules/ParticleSystem/Modules/ShapeLaneMath.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRendererGeometry.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/LineTransformUpdate.h"
#include "Runtime/Threads/ScopedHeapBlock.h"

// The helpers in a named namespace of their own: batched units put this
// file beside others.
namespace ParticleBillboardWriterDetail
{
namespace
{
using math4::float4;
using ShapeLaneMath::Vec4x3;

// Chosen at compile time as a template argument of WriteBillboards. The first three build a
// rotated frame and share FrameCorners; the others compute their corners themselves.
enum class Shape
{
    kAligned,
    kFacing,
    kVelocity,
    kStretched,
    kHorizontal,
    kVertical,
};

// Corner order is top left, top right, bottom right, bottom left. FrameCorners, SetRectangle and
// the flip table rely on the same order, so a change to one must be made in all.
constexpr float kCornerU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
constexpr float kCornerV[4] = {1.0f, 1.0f, 0.0f, 0.0f};
// The UV entry each corner takes, by (flipY << 1 | flipX).
constexpr uint8_t kFlipPermutations[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1}};
// Separate seeds for the two axes keep the horizontal and vertical draws of one particle from
// being the same number.
constexpr uint32_t kFlipSeedX = 693089735u;
constexpr uint32_t kFlipSeedY = 13945730u;

inline __attribute__((always_inline)) float4 S(float s)
{
    return math4::Splat(s);
}
inline __attribute__((always_inline)) Vec4x3 S3(const Vector3f& v)
{
    return {S(v.x), S(v.y), S(v.z)};
}
inline __attribute__((always_inline)) Vec4x3 operator+(const Vec4x3& a, const Vec4x3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline __attribute__((always_inline)) Vec4x3 operator-(const Vec4x3& a, const Vec4x3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline __attribute__((always_inline)) Vec4x3 operator*(const Vec4x3& a, float4 s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline __attribute__((always_inline)) Vec4x3 operator*(float4 s, const Vec4x3& a)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline __attribute__((always_inline)) Vec4x3 Cross(const Vec4x3& a, const Vec4x3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Lane by lane: a where the mask is set, b elsewhere. Both sides are already computed, so an
// unwanted lane may hold any value.
inline __attribute__((always_inline)) Vec4x3 Select(float4 mask, const Vec4x3& a, const Vec4x3& b)
{
    return {math4::Select(mask, a.x, b.x), math4::Select(mask, a.y, b.y), math4::Select(mask, a.z, b.z)};
}
// m (3x3 part) times v.
inline __attribute__((always_inline)) Vec4x3 Transform3(const Matrix4x4f& m, const Vec4x3& v)
{
    // Translation is left out, so this suits velocities, directions and differences of points, not
    // positions.
    return {S(m.Get(0, 0)) * v.x + S(m.Get(0, 1)) * v.y + S(m.Get(0, 2)) * v.z, S(m.Get(1, 0)) * v.x + S(m.Get(1, 1)) * v.y + S(m.Get(1, 2)) * v.z,
            S(m.Get(2, 0)) * v.x + S(m.Get(2, 1)) * v.y + S(m.Get(2, 2)) * v.z};
}

// The reciprocal square root where x > 1e-30 (estimate and two Newton
// steps), else 0.
inline __attribute__((always_inline)) float4 RsqrtOrZero(float4 x)
{
    // Lanes at or below the limit are evaluated at 1e-30 instead of at 0, where the root has no
    // finite reciprocal, and are then replaced by 0.
    const float4 keep = math4::Less(S(1e-30f), x);
    return math4::Select(keep, math4::Rsqrt(math4::Max(x, S(1e-30f))), math4::Zero());
}
// The bare estimate scaled by 1.0019569 (its mean error), or 0.
inline __attribute__((always_inline)) float4 RoughRsqrtOrZero(float4 x)
{
    // Cheaper and less exact than RsqrtOrZero; only the stretched shape uses it, for the inverse
    // speed.
    const float4 keep = math4::Less(S(1e-30f), x);
    return math4::Select(keep, math4::RsqrtEstimate(math4::Max(x, S(1e-30f))) * S(1.0019569f), math4::Zero());
}
inline __attribute__((always_inline)) Vec4x3 UnitOrZero(const Vec4x3& v)
{
    return v * RsqrtOrZero(ShapeLaneMath::Dot(v, v));
}
inline __attribute__((always_inline)) Vec4x3 UnitOr(const Vec4x3& v, const Vector3f& fallback)
{
    // The threshold equals the one in RsqrtOrZero, so a lane whose factor would be 0 takes the
    // fallback and the result is never a zero vector unless the fallback is.
    const float4 squared = ShapeLaneMath::Dot(v, v);
    return Select(math4::Less(S(1e-30f), squared), v * RsqrtOrZero(squared), S3(fallback));
}

// Cosine and sine of angles in radians by the fixed polynomial.
inline __attribute__((always_inline)) void CosSin(float4 angle, float4& c, float4& s)
{
    // Radians to turns, 1 / (2 pi): an angle of 1.5708 becomes 0.25 turns, giving cosine 0 and
    // sine 1.
    const float4 turns = angle * S(0.15915494f);
    c = ShapeLaneMath::CosTurns(turns);
    s = ShapeLaneMath::SinTurns(turns);
}

// Truncation, less one where it lies above the value.
inline __attribute__((always_inline)) float4 Floor(float4 a)
{
    // -1.25 truncates to -1, which lies above it, so 1 is taken off to give -2; 2.0 stays 2. The
    // value has to fit a 32-bit integer.
    const float4 t = math4::ConvertToFloat(math4::TruncateToInt32(a));
    return t - math4::Select(math4::Less(a, t), S(1.0f), math4::Zero());
}

float Lane(float4 a, int i)
{
    float f[4];
    math4::Store(f, a);
    return f[i];
}

// The quad's axes from a frame and the lane rotations: turned about the
// frame's third axis, or by Ry(-ty) Rx(-tx) Rz(-tz).
template <bool k3D>
inline __attribute__((always_inline)) void RotateFrame(const Vec4x3& k0, const Vec4x3& k1, const Vec4x3& k2, float4 tx, float4 ty, float4 tz, Vec4x3& x, Vec4x3& y, Vec4x3& z)
{
    // The input axes may carry the emitter's scale, so the resulting axes are not unit vectors in
    // general.
    float4 cz, sz;
    CosSin(tz, cz, sz);
    if constexpr (!k3D)
    {
        (void)tx;
        (void)ty;
        // A positive angle turns clockwise when k0 points right and k1 up: at a quarter turn x
        // becomes -k1 and y becomes k0.
        x = cz * k0 - sz * k1;
        y = sz * k0 + cz * k1;
        z = k2;
    }
    else
    {
        float4 cx, sx, cy, sy;
        CosSin(tx, cx, sx);
        CosSin(ty, cy, sy);
        // With tx = ty = 0 these three lines reduce to the single-axis form above, so both
        // variants agree for particles that only spin about the third axis.
        x = (cy * cz - sx * sy * sz) * k0 - (cx * sz) * k1 + (cy * sx * sz + cz * sy) * k2;
        y = (sx * sy * cz + cy * sz) * k0 + (cx * cz) * k1 + (sy * sz - sx * cy * cz) * k2;
        z = (math4::Zero() - cx * sy) * k0 + sx * k1 + (cx * cy) * k2;
    }
}

// Corners run in the order of kCornerU and kCornerV, each holding one point for every lane.
struct QuadCorners
{
    Vec4x3 corner[4];
    // The offsets from the centre the normals bend towards.
    Vec4x3 o0, o1;
};

// Corners from the quad's axes, centres, half sizes and pivot offsets.
inline __attribute__((always_inline)) void FrameCorners(const Vec4x3& c, const Vec4x3& x, const Vec4x3& y, const Vec4x3& z, float4 hx, float4 hy, float4 px, float4 py, float4 pz,
                  QuadCorners& out)
{
    // px and py slide the quad within its plane and pz lifts it along the third axis. With hx = 1
    // and px = 0.5 the left edge is at -0.5 and the right edge at 1.5, still 2 wide.
    const Vec4x3 zp = z * pz;
    const Vec4x3 left = x * (px - hx);
    const Vec4x3 right = x * (px + hx);
    const Vec4x3 top = y * (py + hy) + zp;
    const Vec4x3 bottom = y * (py - hy) + zp;
    // The offsets include the pivot, so normals bend away from the particle's centre and not from
    // the middle of the shifted quad.
    out.o0 = left + top;
    out.o1 = right + top;
    out.corner[0] = c + out.o0;
    out.corner[1] = c + out.o1;
    out.corner[2] = c + (right + bottom);
    out.corner[3] = c + (left + bottom);
}

// One group's particle values, lane i being particle index[i].
struct BillboardGroup
{
    uint32_t index[4];
    Vec4x3 position;
    Vec4x3 velocity;
    float4 rotationX, rotationY, rotationZ;
    float4 sizeX, sizeY, age, frame;
    uint32_t seed[4];
};

// What a writer call reads, chosen once.
struct BillboardInputs
{
    // frames is null without a texture sheet and sort is null without sorting; sizeY points at the
    // same array as sizeX when particles have one size. The particle arrays are borrowed and must
    // outlive the call.
    const ParticleSystemParticles* particles;
    const float* sizeX;
    const float* sizeY;
    const float* frames;
    const ParticleSortEntry* sort;
    uint32_t count;
};

template <bool k3D>
inline __attribute__((always_inline)) void GatherBillboardParticles(const BillboardInputs& in, uint32_t first, BillboardGroup& g)
{
    const ParticleSystemParticles& p = *in.particles;
    // Four neighbouring particles can be loaded directly; a sorted group or the last partial one
    // is collected lane by lane.
    const bool contiguous = !in.sort && first + 4 <= in.count;
    for (uint32_t i = 0; i < 4; ++i)
    {
        // Past the count the last particle repeats (the sort array's padding holds it too).
        const uint32_t at = in.sort ? in.sort[first + i].index : first + i;
        // With 6 particles the second group reads 4, 5, 5, 5. The clamp needs a count of at least
        // 1, which the writer checks before its loop.
        g.index[i] = std::min(at, in.count - 1);
    }
    // Each attribute goes through this one loader, so all of them describe the same particle in a
    // given lane.
    auto load = [&](const float* a) __attribute__((always_inline)) {
        return contiguous ? math4::Load(a + first) : math4::Set(a[g.index[0]], a[g.index[1]], a[g.index[2]], a[g.index[3]]);
    };
    g.position = {load(p.position[0].data()), load(p.position[1].data()), load(p.position[2].data())};
    // The velocity shown is the particle's own plus the animated part, both then scaled by the
    // speed modifier.
    g.velocity = {load(p.velocity[0].data()) + load(p.animatedVelocity[0].data()), load(p.velocity[1].data()) + load(p.animatedVelocity[1].data()),
                  load(p.velocity[2].data()) + load(p.animatedVelocity[2].data())};
    if (p.usesSpeedModifier && !p.speedModifier.empty())
        g.velocity = g.velocity * load(p.speedModifier.data());
    g.rotationZ = load(p.rotation[2].data());
    if constexpr (k3D)
    {
        // The two arrays are used together or not at all: if either is empty, both angles are 0
        // and only the z rotation remains.
        const bool xy = !p.rotation[0].empty() && !p.rotation[1].empty();
        g.rotationX = xy ? load(p.rotation[0].data()) : math4::Zero();
        g.rotationY = xy ? load(p.rotation[1].data()) : math4::Zero();
    }
    else
    {
        g.rotationX = g.rotationY = math4::Zero();
    }
    g.sizeX = load(in.sizeX);
    g.sizeY = load(in.sizeY);
    g.age = load(p.agePercent.data());
    g.frame = in.frames ? load(in.frames) : math4::Zero();
    for (uint32_t i = 0; i < 4; ++i)
        g.seed[i] = p.randomSeed[g.index[i]];
}

// Corner UVs per corner and lane, and which entry each corner takes.
struct BillboardUVTables
{
    // Filled with the whole texture and no flip. One object lives through the entire writer call,
    // so whatever flip or texture sheet does not overwrite keeps these defaults for every group.
    float u[4][4], v[4][4];
    float u2[4][4], v2[4][4];
    uint8_t permutation[4][4]; // [lane][corner]

    BillboardUVTables()
    {
        for (int c = 0; c < 4; ++c)
            for (int l = 0; l < 4; ++l)
            {
                u[c][l] = u2[c][l] = kCornerU[c];
                v[c][l] = v2[c][l] = kCornerV[c];
                permutation[l][c] = static_cast<uint8_t>(c);
            }
    }
};

// The draws depend only on the particle's seed, so a particle keeps its orientation from frame to
// frame. Flipping reorders UVs and leaves positions, and with them the winding, alone.
void ComputeFlipCornerOrder(const Vector3f& flip, const uint32_t (&seeds)[4], BillboardUVTables& tables)
{
    for (int l = 0; l < 4; ++l)
    {
        const bool flipX = flip.x > RandomFromSeed(seeds[l], kFlipSeedX);
        const bool flipY = flip.y > RandomFromSeed(seeds[l], kFlipSeedY);
        // Flipping only x gives index 1, the order 1, 0, 3, 2: the top left corner takes the top
        // right corner's UV.
        std::memcpy(tables.permutation[l], kFlipPermutations[(flipY ? 2 : 0) | (flipX ? 1 : 0)], 4);
    }
}

const ParticleSpriteFrame& SpriteAt(const UVModule& uv, float frame)
{
    static const ParticleSpriteFrame kWhole = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    // This also protects the next statement, where size() - 1 of an empty table would wrap round.
    if (uv.sprites.empty())
        return kWhole;
    const float last = static_cast<float>(uv.sprites.size() - 1);
    // Frames past the table (or not a number) take its ends.
    const float f = frame >= 0.0f ? std::min(frame, last) : 0.0f;
    // The fraction is cut off, so 2.7 picks sprite 2.
    return uv.sprites[static_cast<size_t>(f)];
}

// v runs upwards, so the first two corners, the top ones, take vTop.
void SetRectangle(float (&u)[4][4], float (&v)[4][4], int lane, float u0, float u1, float vBottom, float vTop)
{
    u[0][lane] = u0;
    v[0][lane] = vTop;
    u[1][lane] = u1;
    v[1][lane] = vTop;
    u[2][lane] = u1;
    v[2][lane] = vBottom;
    u[3][lane] = u0;
    v[3][lane] = vBottom;
}

void ComputeTextureSheetUVs(const ParticleGeometryView& view, float4 frames, uint32_t mask, const UVModule& uv, bool fixedLayout,
                            BillboardUVTables& tables)
{
    // Bit 0 asks for animation of the first UV set, bit 1 of the second. A set that is not asked
    // for keeps the values already in the tables.
    const bool first = (mask & 1u) != 0;
    // The fixed layout has no place for a second UV set, so computing one would be wasted.
    const bool second = (mask & 2u) != 0 && !fixedLayout;
    if (!first && !second)
        return;
    // Both tile counts are packed into the flags word: the x count in its lowest bits and the y
    // count shifted above it.
    const float4 tilesX = S(static_cast<float>(view.m_Flags & kGeometryFlagTilesXMask));
    const float4 tilesY = S(static_cast<float>((view.m_Flags & kGeometryFlagTilesYMask) >> kGeometryFlagTilesYShift));
    // Correctly rounded: a refined estimate an ulp short of 1/2 would put
    // the frame after the last tile (3 x 1/2 + 1/2 just below 2) in the
    // sheet's last row instead of the row below it.
    const float4 rx = ShapeLaneMath::Divide(S(1.0f), tilesX);
    const float4 ry = ShapeLaneMath::Divide(S(1.0f), tilesY);
    const float4 fl = Floor(frames);
    const bool sprites = uv.mode == 1;
    const float4 vBottom0 = S(1.0f) - ry;
    if (first)
    {
        // Rows count down from the top of the sheet. With 4 x 2 tiles, frame 5 gives row
        // floor(1.25) = 1, u0 = (5 - 4) x 0.25 = 0.25 and vBottom = 0.5 - 0.5 = 0.
        const float4 row = Floor(frames * rx);
        const float4 u0 = (fl - tilesX * row) * rx;
        const float4 vBottom = vBottom0 - row * ry;
        for (int l = 0; l < 4; ++l)
        {
            if (sprites)
            {
                const ParticleSpriteFrame& sp = SpriteAt(uv, Lane(fl, l));
                SetRectangle(tables.u, tables.v, l, sp.uMin, sp.uMax, sp.vMin, sp.vMax);
            }
            else
            {
                SetRectangle(tables.u, tables.v, l, Lane(u0, l), Lane(u0 + rx, l), Lane(vBottom, l), Lane(vBottom + ry, l));
            }
        }
    }
    if (second)
    {
        // The second set shows the following frame, so a shader can blend the two. In the 4 x 2
        // case frame 5 leads to tile 6: row 1 and u0 = 0.5.
        const float4 next = fl + S(1.0f);
        const float4 row = Floor(frames * rx + rx);
        const float4 u0 = (next - tilesX * row) * rx;
        const float4 vBottom = vBottom0 - row * ry;
        for (int l = 0; l < 4; ++l)
        {
            if (sprites)
            {
                const float n = Lane(next, l);
                // After the last sprite comes the first: with a frame count of 4, a next value of
                // 4 becomes 0.
                const ParticleSpriteFrame& sp = SpriteAt(uv, n >= view.m_FrameCount ? 0.0f : n);
                SetRectangle(tables.u2, tables.v2, l, sp.uMin, sp.uMax, sp.vMin, sp.vMax);
            }
            else
            {
                SetRectangle(tables.u2, tables.v2, l, Lane(u0, l), Lane(u0 + rx, l), Lane(vBottom, l), Lane(vBottom + ry, l));
            }
        }
    }
}

// Where a custom vertex holds what the writer fills; -1 absent.
struct CustomVertexPlaces
{
    // Byte offsets from the start of a vertex. The first group precedes the copied record; the
    // second group lies inside it.
    int32_t normal = -1, tangent = -1, color = -1;
    // Starts at 12 because the three position floats are always present.
    uint32_t fixedBytes = 12;
    int32_t uv = -1, uv2 = -1, vertexIndex = -1, center = -1, velocity = -1, speed = -1;
};

// A custom list of exactly the fixed layout's streams, in its order, is the
// fixed layout: its vertices come out the same from the fixed writer, which
// needs no records.
bool ListIsFixedLayout(const uint8_t* list)
{
    // The terminating count value is compared too, so a list that begins with these streams but
    // goes on is not taken for the fixed layout.
    constexpr uint8_t kFixedStreams[] = {kParticleVertexStreamPosition, kParticleVertexStreamNormal, kParticleVertexStreamColor,
                                         kParticleVertexStreamUV, kParticleVertexStreamCount};
    for (size_t i = 0; i < sizeof(kFixedStreams); ++i)
        if (list[i] != kFixedStreams[i])
            return false;
    return true;
}

// A list ends at the count value or, when completely full, at its last entry; both limits are
// needed.
bool ListHolds(const uint8_t* list, uint8_t stream)
{
    for (int i = 0; i < kParticleVertexStreamCount && list[i] != kParticleVertexStreamCount; ++i)
        if (list[i] == stream)
            return true;
    return false;
}

// Normal, tangent and colour are placed in that order whatever the order in the list. Normal and
// colour without tangent give 12 and 24, and the record then starts at 28.
CustomVertexPlaces PlaceCustomVertex(const uint8_t* list, const ParticleStreamTargets& targets, const uint8_t* block)
{
    CustomVertexPlaces places;
    auto take = [&](uint8_t stream, int32_t& at, uint32_t bytes) {
        if (ListHolds(list, stream))
        {
            at = static_cast<int32_t>(places.fixedBytes);
            places.fixedBytes += bytes;
        }
    };
    take(kParticleVertexStreamNormal, places.normal, 12);
    take(kParticleVertexStreamTangent, places.tangent, 16);
    take(kParticleVertexStreamColor, places.color, 4);
    // Must run after the calls to take, because it adds the final fixedBytes. A stream 8 bytes
    // into the record lands at 36 when the record starts at 28; a stream without a target stays
    // -1.
    auto record = [&](uint8_t stream) {
        const uint8_t* at = targets.targets[stream];
        return at ? static_cast<int32_t>(places.fixedBytes + (at - block)) : -1;
    };
    places.uv = record(kParticleVertexStreamUV);
    places.uv2 = record(kParticleVertexStreamUV2);
    places.vertexIndex = record(kParticleVertexStreamVertexIndex);
    places.center = record(kParticleVertexStreamCenter);
    places.velocity = record(kParticleVertexStreamVelocity);
    places.speed = record(kParticleVertexStreamSpeed);
    return places;
}

// Memory copies of a lane vector, for the per-vertex code that picks out single lanes.
struct LaneArrays
{
    float x[4], y[4], z[4];
    void Store(const Vec4x3& v)
    {
        math4::Store(x, v.x);
        math4::Store(y, v.y);
        math4::Store(z, v.z);
    }
};

// Writes exactly 12 bytes, so the next field of the record is left untouched; memcpy places no
// alignment demand on the address.
inline __attribute__((always_inline)) void Put3(uint8_t* at, const LaneArrays& a, int l)
{
    const float f[3] = {a.x[l], a.y[l], a.z[l]};
    std::memcpy(at, f, sizeof(f));
}

// Everything the vertex output needs beyond the corners.
struct QuadOutput
{
    // Colours and records are both looked up by particle index, not by drawing order.
    const ColorRGBA* colors;
    const uint8_t* records;
    uint32_t recordSize;
    CustomVertexPlaces places;
    Vec4x3 normalBase;
    float4 normalBend;
    bool straightNormals; // the bend is 0
    Matrix4x4f simulationToWorld;
};

// Four lanes of three values as four per-lane (x, y, z, 0) vectors.
inline __attribute__((always_inline)) void PerLane(const Vec4x3& v, float4 (&out)[4])
{
    // The transpose turns x0..x3, y0..y3, z0..z3 into x0 y0 z0 0 and so on, ready to be stored for
    // one vertex at a time.
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = math4::Zero();
    math4::Transpose(out[0], out[1], out[2], out[3]);
}

// Three floats at at; with room behind them in the vertex one 16-byte store,
// whose fourth float the vertex's next field overwrites.
inline __attribute__((always_inline)) void Put3Wide(uint8_t* at, float4 v, bool room)
{
    if (room)
        math4::Store(reinterpret_cast<float*>(at), v);
    else
        math4::Store3(at, v);
}

// Writes sixteen vertices, four for each lane, and returns the address behind them. Lanes that
// merely repeat the last particle are written as well, so the output needs room for whole groups.
template <bool kFixed>
inline __attribute__((always_inline)) uint8_t* WriteBillboardQuadVertices(const QuadOutput& o, const BillboardGroup& g, const Vec4x3& centre, const QuadCorners& q,
                                    const BillboardUVTables& t, uint8_t* out)
{
    // Without a bend the offsets' directions are not needed: each times 0
    // gives the same signed zeros (and NaNs) as its unit vector times 0.
    const Vec4x3 bend0 = o.straightNormals ? q.o0 * o.normalBend : UnitOrZero(q.o0) * o.normalBend;
    const Vec4x3 bend1 = o.straightNormals ? q.o1 * o.normalBend : UnitOrZero(q.o1) * o.normalBend;
    // [corner][lane]
    float4 corner[4][4], normal[4][4];
    // Corners 2 and 3 lie opposite corners 0 and 1, so they reuse the same bends with the sign
    // reversed. The sums are not normalized here.
    PerLane(o.normalBase + bend0, normal[0]);
    PerLane(o.normalBase + bend1, normal[1]);
    PerLane(o.normalBase - bend0, normal[2]);
    PerLane(o.normalBase - bend1, normal[3]);
    for (int c = 0; c < 4; ++c)
        PerLane(q.corner[c], corner[c]);
    if constexpr (kFixed)
    {
        for (int l = 0; l < 4; ++l)
        {
            const ColorRGBA color = o.colors[g.index[l]];
            for (int c = 0; c < 4; ++c)
            {
                // Only the UV lookup goes through the permutation; position and normal keep the
                // plain corner number.
                const int e = t.permutation[l][c];
                // The order of the stores matters. This one writes 16 bytes and spills into the
                // normal at 12; the normal's store spills into the colour at 24, which is written
                // after it.
                math4::Store(reinterpret_cast<float*>(out), corner[c][l]);
                math4::Store(reinterpret_cast<float*>(out + 12), normal[c][l]);
                std::memcpy(out + 24, &color, 4);
                const float uv[2] = {t.u[e][l], t.v[e][l]};
                std::memcpy(out + 28, uv, 8);
                out += 36;
            }
        }
        return out;
    }
    else
    {
        // Copies the output cannot alias: writes through the byte pointer
        // would otherwise reload every place and table entry per vertex.
        const CustomVertexPlaces at = o.places;
        const uint32_t recordSize = o.recordSize;
        LaneArrays tangent, centres, velocity;
        // The tangent follows the top edge from corner 0 to corner 1, and is zero where the quad
        // has collapsed to a point.
        if (at.tangent >= 0)
            tangent.Store(UnitOrZero(q.corner[1] - q.corner[0]));
        if (at.center >= 0)
            centres.Store(centre);
        float speed[4] = {};
        if (at.velocity >= 0 || at.speed >= 0)
        {
            // Velocity and speed in the vertices are in world space, so the gathered
            // simulation-space velocity is turned and scaled first.
            const Vec4x3 world = Transform3(o.simulationToWorld, g.velocity);
            velocity.Store(world);
            // x rsqrt(x) is exactly 0 at 0.
            const float4 squared = ShapeLaneMath::Dot(world, world);
            math4::Store(speed, squared * RsqrtOrZero(squared));
        }
        const uint32_t stride = at.fixedBytes + recordSize;
        // A vertex of position alone is 12 bytes, and a wide store on the last one would run past
        // the end of the output.
        const bool positionRoom = stride >= 16;
        // The normal starts at 12, so the wide store needs a stride of at least 28.
        const bool normalRoom = at.normal >= 0 && static_cast<uint32_t>(at.normal) + 16 <= stride;
        for (int l = 0; l < 4; ++l)
        {
            const uint32_t p = g.index[l];
            // Records lie in particle order, so a sorted group finds its own by index.
            const uint8_t* record = o.records + static_cast<size_t>(p) * recordSize;
            uint32_t color;
            std::memcpy(&color, &o.colors[p], 4);
            float uv[4][2], uv2[4][2];
            for (int c = 0; c < 4; ++c)
            {
                // Corner UVs are resolved once for the lane, flip included, before the vertex
                // loop.
                const int e = t.permutation[l][c];
                uv[c][0] = t.u[e][l];
                uv[c][1] = t.v[e][l];
                uv2[c][0] = t.u2[e][l];
                uv2[c][1] = t.v2[e][l];
            }
            const float w[4] = {tangent.x[l], tangent.y[l], tangent.z[l], -1.0f};
            for (int c = 0; c < 4; ++c)
            {
                // Fields go out in ascending address order, so the fourth float of a wide store is
                // covered by the field behind it.
                Put3Wide(out, corner[c][l], positionRoom);
                if (at.normal >= 0)
                    Put3Wide(out + at.normal, normal[c][l], normalRoom);
                if (at.tangent >= 0)
                    std::memcpy(out + at.tangent, w, sizeof(w));
                if (at.color >= 0)
                    std::memcpy(out + at.color, &color, 4);
                // The shared record is copied first and the fields that this writer computes are
                // laid over it. Those fields live inside the record, so without one there is
                // nothing to overwrite.
                if (recordSize != 0)
                {
                    // Word by word: records are a few words, too short for a memcpy call.
                    for (uint32_t word = 0; word < recordSize; word += 4)
                        std::memcpy(out + at.fixedBytes + word, record + word, 4);
                    if (at.center >= 0)
                        Put3(out + at.center, centres, l);
                    if (at.velocity >= 0)
                        Put3(out + at.velocity, velocity, l);
                    if (at.speed >= 0)
                        std::memcpy(out + at.speed, &speed[l], 4);
                    if (at.uv >= 0)
                        std::memcpy(out + at.uv, uv[c], 8);
                    if (at.uv2 >= 0)
                        std::memcpy(out + at.uv2, uv2[c], 8);
                    if (at.vertexIndex >= 0)
                    {
                        // The corner number as a float, 0 to 3, unaffected by flipping.
                        const float j = static_cast<float>(c);
                        std::memcpy(out + at.vertexIndex, &j, 4);
                    }
                }
                out += stride;
            }
        }
        return out;
    }
}

// The emitter rotation's matrix columns.
void RotationColumns(const Quaternionf& q, Vector3f (&a)[3])
{
    // Expects a unit quaternion. A quarter turn about z (z = w = 0.7071) gives a first column of
    // (0, 1, 0).
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    a[0] = Vector3f(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y);
    a[1] = Vector3f(2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x);
    a[2] = Vector3f(2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y);
}

Vector3f Scaled(const Vector3f& a, const Vector3f& s)
{
    return Vector3f(a.x * s.x, a.y * s.y, a.z * s.z);
}

// The per-call constants of the shapes.
struct ShapeSetup
{
    // The view's three axes and the eye position, all in world space.
    Vec4x3 v0, v1, v2, e;
    // Aligned: the scaled basis. Plane: the plane axes and the view axes scaled by sigma.
    Vec4x3 a0, a1, a2;
    // The axes scaled by the emitter's scale, component by component in world axes, so a
    // non-uniform scale also changes their direction.
    Vec4x3 sv0, sv1, sv2;
    Vec4x3 planeA, planeB;
    float4 sigmaX, sigmaY, sigmaZ;
    // Stretched: the inverse view basis, view-from-simulation, the view's velocity term and the scales.
    Matrix4x4f inverseBasis, simulationToView;
    Vec4x3 viewVelocity;
    float4 velocityScale, lengthScale, pivotX2, pivotY2;
    Matrix4x4f simulationToWorld;
};

// One call writes all particles: it settles the vertex layout, builds the constants of the shape,
// then loops over groups of four. Shape, 3D rotation and pivot are template arguments, so the loop
// carries no test for them.
template <Shape kShape, bool k3D, bool kPivot>
void WriteBillboards(void* output, const ParticleGeometryView& view, const ParticleSystemRendererData& settings,
                     const ParticleSystemModules& modules, const ParticleSystemParticles& particles, const ParticleGeometryScratch& scratch)
{
    const uint32_t count = particles.count > 0 ? static_cast<uint32_t>(particles.count) : 0u;
    // Records are sized for whole groups: 5 particles give room for 8.
    const uint32_t rounded = (count + 3) & ~3u;
    const bool fixedLayout = !settings.m_UseCustomVertexStreams || ListIsFixedLayout(settings.m_ActiveVertexStreams);
    const uint32_t recordSize = fixedLayout ? 0u : settings.m_BlockSize;

    // The stream records: on the stack while they fit, else from TempAlloc.
    const size_t recordBytes = static_cast<size_t>(rounded) * recordSize;
    alignas(16) uint8_t stackRecords[kBillboardStackRecordBytes];
    ScopedHeapBlock heapRecords;
    uint8_t* records = stackRecords;
    if (recordBytes > kBillboardStackRecordBytes)
    {
        // The block has to stay owned by this function until the loop ends, because the output
        // stage reads the records through a plain pointer.
        heapRecords.Reset(AllocateMemory(recordBytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__), kMemTempAlloc);
        records = static_cast<uint8_t*>(heapRecords.Get());
    }
    QuadOutput o;
    o.colors = scratch.m_Colors;
    o.records = records;
    o.recordSize = recordSize;
    if (!fixedLayout)
    {
        ParticleStreamTargets targets;
        // Runs before the stride check, since the stream targets it returns decide where each
        // field of the vertex lies.
        WriteParticleVertexStreams(settings.m_ActiveVertexStreams, records, recordSize, k3D, view, nullptr, particles, scratch, targets, false, 0);
        o.places = PlaceCustomVertex(settings.m_ActiveVertexStreams, targets, records);
    }
    // The job reserved m_VertexStride bytes a vertex: a layout that disagrees writes nothing.
    const uint32_t stride = fixedLayout ? 36u : o.places.fixedBytes + recordSize;
    if (count == 0 || !output || stride != settings.m_VertexStride)
        return;

    BillboardInputs in;
    in.particles = &particles;
    // The current sizes are read only when some module writes them; otherwise the start sizes are
    // the ones that hold.
    const ParticleSystemParticles::Channel* sizes = ParticleSizesWrittenByModules(particles, modules) ? particles.size : particles.startSize;
    in.sizeX = sizes[0].data();
    // Particles with a single size use x for both sides and come out square.
    in.sizeY = particles.uses3DSize && !sizes[1].empty() ? sizes[1].data() : sizes[0].data();
    const uint32_t flags = view.m_Flags;
    // The flag alone is not enough: without a frame array the quad shows the whole texture.
    const bool textureSheet = (flags & kGeometryFlagTextureSheet) != 0 && scratch.m_Frames;
    const bool flip = (flags & kGeometryFlagFlip) != 0;
    const bool spriteMode = textureSheet && modules.uv.mode == 1;
    const uint32_t uvMask = (flags & kGeometryFlagUVChannelMask) >> kGeometryFlagUVChannelShift;
    in.frames = textureSheet ? scratch.m_Frames : nullptr;
    in.sort = settings.m_SortMode != kParticleSortModeNone ? scratch.m_SortEntries : nullptr;
    in.count = count;

    // Nonzero only when shadows are being drawn, so the visible quads stay where they are.
    const float shadowBias = (flags & kGeometryFlagShadowCaster) ? settings.m_ShadowBias : 0.0f;
    const Matrix4x4f& viewToWorld = view.m_ViewToWorld;
    const Matrix4x4f& w = view.m_SimulationToWorld;
    const Vector3f sigma = view.m_EmitterScale;
    ShapeSetup s;
    s.v0 = S3(viewToWorld.GetAxisX());
    s.v1 = S3(viewToWorld.GetAxisY());
    s.v2 = S3(viewToWorld.GetAxisZ());
    s.e = S3(Vector3f(viewToWorld.Get(0, 3), viewToWorld.Get(1, 3), viewToWorld.Get(2, 3)));
    s.sigmaX = S(sigma.x);
    s.sigmaY = S(sigma.y);
    s.sigmaZ = S(sigma.z);
    s.sv0 = S3(Scaled(viewToWorld.GetAxisX(), sigma));
    s.sv1 = S3(Scaled(viewToWorld.GetAxisY(), sigma));
    s.sv2 = S3(Scaled(viewToWorld.GetAxisZ(), sigma));
    s.simulationToWorld = w;
    const Vector3f pivot = settings.m_Pivot;
    if constexpr (kShape == Shape::kAligned)
    {
        Vector3f a[3];
        Vector3f scale = sigma;
        const int32_t alignment = settings.m_RenderAlignment;
        if (alignment == kParticleRenderSpaceWorld)
        {
            a[0] = Vector3f(1, 0, 0);
            a[1] = Vector3f(0, 1, 0);
            a[2] = Vector3f(0, 0, 1);
        }
        else if (alignment == kParticleRenderSpaceLocal && (flags & kGeometryFlagFullLocalMatrix))
        {
            a[0] = w.GetAxisX();
            a[1] = w.GetAxisY();
            a[2] = w.GetAxisZ();
            // The matrix columns already contain the emitter's scale; applying sigma again would
            // scale twice.
            scale = Vector3f(1, 1, 1);
        }
        else if (alignment == kParticleRenderSpaceLocal)
        {
            // Only the rotation is taken here, so the scale is left at sigma and applied below.
            RotationColumns(view.m_EmitterRotation, a);
        }
        else
        {
            a[0] = viewToWorld.GetAxisX();
            a[1] = viewToWorld.GetAxisY();
            a[2] = viewToWorld.GetAxisZ();
        }
        s.a0 = S3(Scaled(a[0], scale));
        s.a1 = S3(Scaled(a[1], scale));
        s.a2 = S3(Scaled(a[2], scale));
    }
    if constexpr (kShape == Shape::kHorizontal || kShape == Shape::kVertical)
    {
        const Vector3f& a = view.m_PlaneAxisA;
        const Vector3f& b = view.m_PlaneAxisB;
        // The plane axes are given in view components, so they are expanded over the scaled view
        // axes to reach world space.
        s.planeA = s.sv0 * S(a.x) + s.sv1 * S(a.y) + s.sv2 * S(a.z);
        s.planeB = s.sv0 * S(b.x) + s.sv1 * S(b.y) + s.sv2 * S(b.z);
    }
    if constexpr (kShape == Shape::kStretched)
    {
        // Takes world offsets from the eye into view space, where the stretched shape does its
        // work.
        s.inverseBasis = InverseLinearPart(viewToWorld);
        MultiplyMatrices3x4(view.m_WorldToView, w, s.simulationToView);
        s.viewVelocity = S3(view.m_ViewVelocity * (settings.m_CameraVelocityScale * sigma.x));
        s.velocityScale = S(settings.m_VelocityScale);
        s.lengthScale = S(settings.m_LengthScale * sigma.x);
        // The factor 2 makes up for a half size: the shift is later multiplied by a side vector of
        // length hx, and a pivot of 0.5 has to move the quad by half its full width.
        s.pivotX2 = S(2.0f * pivot.x * sigma.x);
        s.pivotY2 = S(2.0f * pivot.y * sigma.y);
    }
    const bool rollable = settings.m_RenderAlignment == kParticleRenderSpaceView || settings.m_RenderAlignment == kParticleRenderSpaceFacing;
    constexpr bool kRollShape = kShape == Shape::kAligned || kShape == Shape::kFacing;
    // When roll is not allowed, the camera's roll angle is added to each particle's rotation about
    // the third axis. Other alignments and shapes get 0.
    const float4 roll = kRollShape && !settings.m_AllowRoll && rollable ? S(GetRollAngle(view.m_ViewRotation).x) : math4::Zero();

    o.normalBase = S3(view.m_NormalBase);
    o.normalBend = S(view.m_NormalBend);
    o.straightNormals = view.m_NormalBend == 0.0f;
    o.simulationToWorld = w;
    const Vec4x3 wx = S3(w.GetAxisX()), wy = S3(w.GetAxisY()), wz = S3(w.GetAxisZ());
    const Vec4x3 wt = S3(Vector3f(w.Get(0, 3), w.Get(1, 3), w.Get(2, 3)));
    const Vector4f& plane = view.m_DepthPlane;
    // The limits are linear in depth, base + depth x slope, which lets one formula serve every
    // particle of the call.
    const float4 minPerDepth = S(view.m_MinSizePerDepth), maxPerDepth = S(view.m_MaxSizePerDepth);
    const float4 minBase = S(view.m_MinSizeBase), maxBase = S(view.m_MaxSizeBase);
    const float4 frameCount = S(view.m_FrameCount);

    // Declared outside the loop on purpose: without flip or texture sheet nothing rewrites the
    // tables, and the defaults serve all groups.
    BillboardUVTables tables;
    uint8_t* out = static_cast<uint8_t*>(output);
    // The last group is written in full, so 5 particles produce 32 vertices.
    for (uint32_t first = 0; first < count; first += 4)
    {
        BillboardGroup g;
        GatherBillboardParticles<k3D>(in, first, g);
        const float4 rotationZ = g.rotationZ + roll;
        float4 sx = g.sizeX, sy = g.sizeY;
        // The shadow bias pushes the centre along the view's third axis in proportion to the
        // particle's x size, before sprite factors and size limits.
        const Vec4x3 centre = wx * g.position.x + wy * g.position.y + wz * g.position.z + wt + s.v2 * (S(shadowBias) * sx);
        // Measured from the simulation-space position, so the shadow bias does not alter the size
        // limits.
        const float4 depth = S(plane.x) * g.position.x + S(plane.y) * g.position.y + S(plane.z) * g.position.z + S(plane.w);
        float4 px = math4::Zero(), py = math4::Zero(), pz = math4::Zero();
        if constexpr (kPivot)
        {
            // The pivot follows the raw particle size; sprite factors and the screen limits below
            // do not change this part of it. Depth uses the x size, as there is no third one here.
            px = S(pivot.x) * sx;
            py = S(pivot.y) * sy;
            pz = S(pivot.z) * sx;
        }
        if (spriteMode)
        {
            // Frames arrive as a fraction of the sheet: 0.3 of 16 frames is 4.8, which selects
            // sprite 4.
            const float4 f = Floor(g.frame * frameCount);
            float fx[4], fy[4], ox[4], oy[4];
            for (int l = 0; l < 4; ++l)
            {
                const ParticleSpriteFrame& sp = SpriteAt(modules.uv, Lane(f, l));
                fx[l] = sp.widthFactor;
                fy[l] = sp.heightFactor;
                ox[l] = sp.pivotOffsetX;
                oy[l] = sp.pivotOffsetY;
            }
            sx = sx * math4::Load(fx);
            sy = sy * math4::Load(fy);
            if constexpr (kPivot)
            {
                // The sprite's own pivot offset is relative to the sprite's size, so it uses sx
                // and sy after the factors were applied.
                px = px + sx * math4::Load(ox);
                py = py + sy * math4::Load(oy);
            }
        }
        // Size limits on screen: the larger side scaled into [min, max], aspect kept.
        const float4 m = math4::Max(math4::Max(sx, sy), S(1e-6f));
        const float4 minW = minBase + depth * minPerDepth;
        const float4 maxW = maxBase + depth * maxPerDepth;
        // d is half the wanted larger side. A negative minimum at this depth gives 0 and so an
        // empty quad, while a negative maximum means no upper limit.
        const float4 d = math4::Select(math4::GreaterEqual(minW, math4::Zero()), math4::Max(m, minW) * S(0.5f), math4::Zero());
        const float4 limited = math4::Select(math4::GreaterEqual(maxW, math4::Zero()), math4::Min(d, maxW * S(0.5f)), d);
        // One ratio for both sides keeps the aspect, and it already contains the half. Sides 2 and
        // 1 with a maximum of 1 give 0.5 / 2 = 0.25, so hx = 0.5 and hy = 0.25.
        const float4 r = ShapeLaneMath::Divide(limited, m);
        // Particles at 100 percent of their life or beyond get half sizes of 0. Their vertices are
        // still written, so every particle keeps its fixed place in the output.
        const float4 alive = math4::Less(g.age, S(100.0f));
        const float4 hx = math4::Select(alive, sx * r, math4::Zero());
        const float4 hy = math4::Select(alive, sy * r, math4::Zero());

        QuadCorners q;
        if constexpr (kShape == Shape::kAligned)
        {
            Vec4x3 x, y, z;
            RotateFrame<k3D>(s.a0, s.a1, s.a2, g.rotationX, g.rotationY, rotationZ, x, y, z);
            FrameCorners(centre, x, y, z, hx, hy, px, py, pz, q);
        }
        else if constexpr (kShape == Shape::kFacing)
        {
            // Each quad looks along its own line from the eye. A particle exactly at the eye takes
            // the z axis.
            const Vec4x3 f = UnitOr(centre - s.e, Vector3f(0, 0, 1));
            // The cross product vanishes when the particle lies straight along the view's up axis,
            // where the x axis steps in.
            const Vec4x3 right = UnitOr(Cross(s.v1, f), Vector3f(1, 0, 0));
            const Vec4x3 up = Cross(f, right);
            Vec4x3 x, y, z;
            RotateFrame<k3D>(right * s.sigmaX, up * s.sigmaY, f * s.sigmaZ, g.rotationX, g.rotationY, rotationZ, x, y, z);
            FrameCorners(centre, x, y, z, hx, hy, px, py, pz, q);
        }
        else if constexpr (kShape == Shape::kVelocity)
        {
            const Vec4x3 n = UnitOr(g.velocity, Vector3f(0, 0, 1));
            // This is the simulation's z axis crossed with the direction of motion. Motion along z
            // makes it zero, hence the fallback.
            const Vec4x3 right = UnitOr(Transform3(w, Vec4x3{math4::Zero() - n.y, n.x, math4::Zero()}), Vector3f(1, 0, 0));
            const Vec4x3 f = UnitOr(Transform3(w, n), Vector3f(0, 0, 1));
            const Vec4x3 up = Cross(f, right);
            Vec4x3 x, y, z;
            RotateFrame<k3D>(right * s.sigmaX, up * s.sigmaY, f * s.sigmaZ, g.rotationX, g.rotationY, rotationZ, x, y, z);
            FrameCorners(centre, x, y, z, hx, hy, px, py, pz, q);
        }
        else if constexpr (kShape == Shape::kStretched)
        {
            // Motion as seen in view space, with the camera's scaled share taken out, so a streak
            // can also come from the camera moving.
            const Vec4x3 relative = Transform3(s.simulationToView, g.velocity) - s.viewVelocity;
            const float4 inv = RoughRsqrtOrZero(ShapeLaneMath::Dot(relative, relative));
            // The streak is a part that grows with speed plus a fixed part of lengthScale x sy. At
            // speed 4 with scales 0.5 and 2 and sy = 1, k is about 1 and the tail lies 4 behind. A
            // particle at rest gets no length.
            const float4 k = s.velocityScale + s.lengthScale * sy * inv;
            Vec4x3 head = Transform3(s.inverseBasis, centre - s.e);
            if constexpr (kPivot)
                head = head + relative * (s.pivotY2 * sy * inv);
            Vec4x3 tail = head - relative * k;
            // With the eye at the origin of view space this is the normal of the plane through
            // eye, head and tail, so its x and y point sideways from the streak on screen.
            const Vec4x3 across = Cross(tail, head);
            // Only the width obeys the size limits, through hx; the length above was built from sy
            // directly. A streak pointing straight at the eye gets side 0.
            const float4 side = RsqrtOrZero(across.x * across.x + across.y * across.y) * hx;
            const float4 gx = across.x * side, gy = across.y * side;
            const Vec4x3 sideWorld = s.sv0 * gx + s.sv1 * gy;
            Vec4x3 headWorld = centre;
            if constexpr (kPivot)
            {
                const float4 shift = s.pivotX2;
                head.x = head.x + shift * gx;
                head.y = head.y + shift * gy;
                tail.x = tail.x + shift * gx;
                tail.y = tail.y + shift * gy;
                // The pivot has moved the head in view space, so its world position is rebuilt;
                // without a pivot the centre is used as it is.
                headWorld = s.v0 * head.x + s.v1 * head.y + s.v2 * head.z + s.e;
            }
            const Vec4x3 tailWorld = s.v0 * tail.x + s.v1 * tail.y + s.v2 * tail.z + s.e;
            q.corner[0] = headWorld + sideWorld;
            q.corner[1] = tailWorld + sideWorld;
            q.corner[2] = tailWorld - sideWorld;
            q.corner[3] = headWorld - sideWorld;
            // One vector serves both, so the normals bend across the streak and stay constant
            // along it.
            q.o0 = q.o1 = sideWorld;
        }
        else
        {
            float4 c45, s45;
            // The corners are found from half diagonals, which start 45 degrees past the rotation.
            // d1 is d0 turned a further quarter turn, and the other two corners are the negatives.
            CosSin(g.rotationZ + S(0.7853982f), c45, s45);
            const Vec4x3 d0 = s.planeA * (c45 * hx) + s.planeB * (s45 * hy);
            const Vec4x3 d1 = s.planeB * (c45 * hy) - s.planeA * (s45 * hx);
            Vec4x3 base = centre;
            if constexpr (kPivot)
            {
                float4 c, sn;
                CosSin(g.rotationZ, c, sn);
                // The pivot turns with the quad: about the first view axis for the horizontal
                // shape, about the third for the vertical one.
                Vec4x3 qv;
                if constexpr (kShape == Shape::kHorizontal)
                    qv = {px, c * pz - sn * py, sn * pz + c * py};
                else
                    qv = {c * px + sn * py, c * py - sn * px, pz};
                base = base + s.sv0 * qv.x + s.sv1 * qv.y + s.sv2 * qv.z;
            }
            q.corner[0] = base + d0;
            q.corner[1] = base + d1;
            q.corner[2] = base - d0;
            q.corner[3] = base - d1;
            // Unlike in FrameCorners these offsets leave the pivot out, so the normals bend away
            // from the middle of the quad.
            q.o0 = d0;
            q.o1 = d1;
        }

        // Flip writes only the permutation and the sheet only the UV values, so neither undoes the
        // other.
        if (flip)
            ComputeFlipCornerOrder(settings.m_Flip, g.seed, tables);
        if (textureSheet)
            ComputeTextureSheetUVs(view, frameCount * g.frame, uvMask, modules.uv, fixedLayout, tables);
        // Each call returns where the next group starts, so the groups lie one after another
        // without gaps.
        out = fixedLayout ? WriteBillboardQuadVertices<true>(o, g, centre, q, tables, out)
                          : WriteBillboardQuadVertices<false>(o, g, centre, q, tables, out);
    }
}

// Entries start as null and are filled by name, so the order of the writer enumeration does not
// matter here. Adding a writer means adding its line below.
struct BillboardWriterTable
{
    ParticleBillboardWriterFunction writers[kParticleWriterCount] = {};
    constexpr BillboardWriterTable()
    {
        writers[kWriteAlignedBillboards3D] = &WriteBillboards<Shape::kAligned, true, true>;
        writers[kWriteAlignedBillboards] = &WriteBillboards<Shape::kAligned, false, true>;
        writers[kWriteAlignedBillboards3DNoPivot] = &WriteBillboards<Shape::kAligned, true, false>;
        writers[kWriteAlignedBillboardsNoPivot] = &WriteBillboards<Shape::kAligned, false, false>;
        writers[kWriteFacingBillboards3D] = &WriteBillboards<Shape::kFacing, true, true>;
        writers[kWriteFacingBillboards] = &WriteBillboards<Shape::kFacing, false, true>;
        writers[kWriteFacingBillboards3DNoPivot] = &WriteBillboards<Shape::kFacing, true, false>;
        writers[kWriteFacingBillboardsNoPivot] = &WriteBillboards<Shape::kFacing, false, false>;
        writers[kWriteVelocityAlignedBillboards3D] = &WriteBillboards<Shape::kVelocity, true, true>;
        writers[kWriteVelocityAlignedBillboards] = &WriteBillboards<Shape::kVelocity, false, true>;
        writers[kWriteVelocityAlignedBillboards3DNoPivot] = &WriteBillboards<Shape::kVelocity, true, false>;
        writers[kWriteVelocityAlignedBillboardsNoPivot] = &WriteBillboards<Shape::kVelocity, false, false>;
        // From here on the shapes come without 3D rotation: stretched quads take their direction
        // from velocity, and the plane shapes turn only by the z angle.
        writers[kWriteStretchedBillboards] = &WriteBillboards<Shape::kStretched, false, true>;
        writers[kWriteStretchedBillboardsNoPivot] = &WriteBillboards<Shape::kStretched, false, false>;
        writers[kWriteHorizontalBillboards] = &WriteBillboards<Shape::kHorizontal, false, true>;
        writers[kWriteHorizontalBillboardsNoPivot] = &WriteBillboards<Shape::kHorizontal, false, false>;
        writers[kWriteVerticalBillboards] = &WriteBillboards<Shape::kVertical, false, true>;
        writers[kWriteVerticalBillboardsNoPivot] = &WriteBillboards<Shape::kVertical, false, false>;
    }
};
// Constant-initialised, so the dispatch table may read it during start-up.
constexpr BillboardWriterTable kBillboardWriters;
} // namespace
} // namespace ParticleBillboardWriterDetail

// Returns null for a value outside the enumeration or an entry with no billboard writer, so the
// caller has to test the result before calling it.
ParticleBillboardWriterFunction GetParticleBillboardWriter(ParticleGeometryWriter writer)
{
    return writer < kParticleWriterCount ? ParticleBillboardWriterDetail::kBillboardWriters.writers[writer] : nullptr;
}
