#include "Runtime/Graphics/LineBuilder.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Simd/Float4.h"
#include "Runtime/Math/Simd/QuaternionToEulerSimd.h"

using namespace math4;

namespace
{
const char kLineBuilderSourceFile[] = "Runtime/Graphics/LineBuilder";
constexpr float kDegenerateSegmentSquare = 1e-6f;
// Below this a direction in the x-y plane has no side to extrude to.
constexpr float kFlatSquare = 1e-12f;
constexpr float kTinySquare = 1e-30f;
constexpr float kTwoPi = 6.28318530717958647692f;
// The corner angles are made in runs of this many on the stack.
constexpr int32_t kCornerRun = 32;

int32_t RoundUpToLanes(int32_t count)
{
    return (count + 3) & ~3;
}

// cos(2 pi turns): the angle folded into [-1/4, 1/4] turn around a quarter
// turn, then the odd polynomial of the sine there (error below 1e-7).
inline __attribute__((always_inline)) float4 CosTurns(float4 turns)
{
    // Round to nearest with the 1.5 x 2^23 shift (exact for |turns| < 2^22).
    const float4 shift = Splat(12582912.0f);
    const float4 nearest = (turns + shift) - shift;
    const float4 y = Splat(0.25f) - Abs(turns - nearest);
    const float4 z = y * Splat(kTwoPi);
    const float4 z2 = z * z;
    const float4 z4 = z2 * z2;
    // The odd series to z^11 in pairs (Estrin), for a short dependency chain.
    const float4 low = Splat(1.0f) + z2 * Splat(-1.6666667e-1f);
    const float4 middle = Splat(8.3333333e-3f) + z2 * Splat(-1.9841270e-4f);
    const float4 high = Splat(2.7557319e-6f) + z2 * Splat(-2.5052108e-8f);
    return z * (low + z4 * (middle + z4 * high));
}

// Cosines and sines of first + k x step (turns) for k in [0, count), written
// four at a time; the arrays take a multiple of four.
void SinCosTurnsTable(float firstTurns, float stepTurns, int32_t count, float* cosines, float* sines)
{
    const float4 quarter = Splat(0.25f);
    const float4 step = Splat(stepTurns);
    const float4 first = Splat(firstTurns);
    const float4 four = Splat(4.0f);
    float4 lane = Set(0.0f, 1.0f, 2.0f, 3.0f);
    for (int32_t k = 0; k < count; k += 4)
    {
        const float4 turns = first + lane * step;
        Store(cosines + k, CosTurns(turns));
        Store(sines + k, CosTurns(turns - quarter));
        lane = lane + four;
    }
}

float4 LaneThreeMask()
{
    const uint32_t bits[4] = {0u, 0u, 0u, 0xFFFFFFFFu};
    float lanes[4];
    std::memcpy(lanes, bits, sizeof(lanes));
    return Load(lanes);
}

// The working arrays, all in one temporary block. Segment s runs from point
// s to s + 1; segmentSide[s + 1] is its unit extrusion in the x-y plane,
// with the incoming side of the first point at [0] and the outgoing side of
// the last point at [count].
struct LineWork
{
    float* x;
    float* y;
    float* z;
    float* segmentLength;
    float* segmentSideX;
    float* segmentSideY;
    float* sideX;
    float* sideY;
    float* turn;
    float* travelled;
    float* t;
    float* width;
    ColorRGBA* color;
    float* capCos;
    float* capSin;
    uint8_t* badSegments;

    // capacity: a multiple of four above the point count; capSteps likewise.
    static size_t BlockSize(int32_t capacity, int32_t capSteps)
    {
        const size_t floats = size_t(capacity) * 10 + size_t(capacity + 4) * 2 + size_t(capSteps) * 2;
        return floats * sizeof(float) + size_t(capacity) * sizeof(ColorRGBA) + size_t(capacity / 4);
    }

    void Carve(uint8_t* block, int32_t capacity, int32_t capSteps)
    {
        float* next = reinterpret_cast<float*>(block);
        auto take = [&next](size_t count) {
            float* taken = next;
            next += count;
            return taken;
        };
        for (float** array : {&x, &y, &z, &segmentLength, &sideX, &sideY, &turn, &travelled, &t, &width})
            *array = take(size_t(capacity));
        segmentSideX = take(size_t(capacity + 4));
        segmentSideY = take(size_t(capacity + 4));
        capCos = take(size_t(capSteps));
        capSin = take(size_t(capSteps));
        color = reinterpret_cast<ColorRGBA*>(next);
        badSegments = reinterpret_cast<uint8_t*>(color + capacity);
    }
};

// Every point into alignment space; the lanes past the last point repeat it.
void TransformPoints(LineWork& work, const Matrix4x4f& m, const Vector3f* positions, int32_t count, int32_t capacity, bool loop)
{
    const float* e = m.m_Data;
    const float4 m0 = Splat(e[0]), m1 = Splat(e[1]), m2 = Splat(e[2]);
    const float4 m4 = Splat(e[4]), m5 = Splat(e[5]), m6 = Splat(e[6]);
    const float4 m8 = Splat(e[8]), m9 = Splat(e[9]), m10 = Splat(e[10]);
    const float4 m12 = Splat(e[12]), m13 = Splat(e[13]), m14 = Splat(e[14]);
    // A looped line's last point is its first one again.
    const int32_t stored = loop ? count - 1 : count;
    int32_t i = 0;
    for (; i + 4 <= stored; i += 4)
    {
        float4 px = Load3(&positions[i]), py = Load3(&positions[i + 1]), pz = Load3(&positions[i + 2]), pw = Load3(&positions[i + 3]);
        Transpose(px, py, pz, pw);
        Store(work.x + i, m0 * px + m4 * py + m8 * pz + m12);
        Store(work.y + i, m1 * px + m5 * py + m9 * pz + m13);
        Store(work.z + i, m2 * px + m6 * py + m10 * pz + m14);
    }
    for (; i < capacity; ++i)
    {
        const int32_t clamped = i < count ? i : count - 1;
        const Vector3f p = m.MultiplyPoint3(positions[loop && clamped == count - 1 ? 0 : clamped]);
        work.x[i] = p.x;
        work.y[i] = p.y;
        work.z[i] = p.z;
    }
}

// Lengths and sides of the segments; a segment too short (or seen end on)
// takes the side of the last usable one, (0, 1) before any.
void ComputeSegments(LineWork& work, int32_t count, bool loop)
{
    const int32_t segments = count - 1;
    const float4 tiny = Splat(kTinySquare);
    const float4 degenerate = Splat(kDegenerateSegmentSquare);
    const float4 flat = Splat(kFlatSquare);
    bool anyBad = false;
    for (int32_t s = 0; s < segments; s += 4)
    {
        const float4 dx = Load(work.x + s + 1) - Load(work.x + s);
        const float4 dy = Load(work.y + s + 1) - Load(work.y + s);
        const float4 dz = Load(work.z + s + 1) - Load(work.z + s);
        const float4 square = dx * dx + dy * dy + dz * dz;
        const float4 inverse = Rsqrt(Max(square, tiny));
        Store(work.segmentLength + s, square * inverse);
        const float4 ux = dx * inverse, uy = dy * inverse;
        const float4 planar = ux * ux + uy * uy;
        const float4 planarInverse = Rsqrt(Max(planar, tiny));
        Store(work.segmentSideX + s + 1, -uy * planarInverse);
        Store(work.segmentSideY + s + 1, ux * planarInverse);
        int bad = LaneMask(Less(square, degenerate)) | LaneMask(Less(planar, flat));
        // Lanes past the last segment repeat the last point.
        if (s + 4 > segments)
            bad &= (1 << (segments - s)) - 1;
        work.badSegments[s / 4] = uint8_t(bad);
        anyBad |= bad != 0;
    }
    if (anyBad)
    {
        float lastX = 0.0f, lastY = 1.0f;
        for (int32_t s = 0; s < segments; ++s)
        {
            if (work.badSegments[s / 4] & (1u << (s & 3)))
            {
                work.segmentSideX[s + 1] = lastX;
                work.segmentSideY[s + 1] = lastY;
            }
            else
            {
                lastX = work.segmentSideX[s + 1];
                lastY = work.segmentSideY[s + 1];
            }
        }
    }
    // The ends: a loop goes on around; an open line keeps its end segments' sides.
    const int32_t first = loop ? segments : 1;
    const int32_t last = loop ? 1 : segments;
    work.segmentSideX[0] = work.segmentSideX[first];
    work.segmentSideY[0] = work.segmentSideY[first];
    work.segmentSideX[count] = work.segmentSideX[last];
    work.segmentSideY[count] = work.segmentSideY[last];
    for (int32_t k = count + 1; k < RoundUpToLanes(count) + 4; ++k)
    {
        work.segmentSideX[k] = work.segmentSideX[count];
        work.segmentSideY[k] = work.segmentSideY[count];
    }
}

// Each point's side (the mean of its incoming and outgoing sides, the
// outgoing one at a reversal) and the signed angle from incoming to outgoing.
void ComputePointSides(LineWork& work, int32_t count)
{
    const float4 tiny = Splat(kTinySquare);
    const float4 degenerate = Splat(kDegenerateSegmentSquare);
    for (int32_t i = 0; i < count; i += 4)
    {
        const float4 inX = Load(work.segmentSideX + i), inY = Load(work.segmentSideY + i);
        const float4 outX = Load(work.segmentSideX + i + 1), outY = Load(work.segmentSideY + i + 1);
        const float4 sumX = inX + outX, sumY = inY + outY;
        const float4 square = sumX * sumX + sumY * sumY;
        const float4 inverse = Rsqrt(Max(square, tiny));
        const float4 reversed = Less(square, degenerate);
        Store(work.sideX + i, Select(reversed, outX, sumX * inverse));
        Store(work.sideY + i, Select(reversed, outY, sumY * inverse));
        Store(work.turn + i, Atan2SIMD(inX * outY - inY * outX, inX * outX + inY * outY));
    }
}

// Parameter, width and colour of every point; u is derived when writing.
void ComputeAlongLine(LineWork& work, const LineParameters& parameters, const float* widthFactors, int32_t count, int32_t capacity)
{
    work.travelled[0] = 0.0f;
    for (int32_t i = 1; i < count; ++i)
        work.travelled[i] = work.travelled[i - 1] + work.segmentLength[i - 1];
    const float total = work.travelled[count - 1];
    const bool byIndex = parameters.textureMode == kLineTextureDistributePerSegment || parameters.textureMode == kLineTextureRepeatPerSegment;
    const float indexScale = 1.0f / float(count - 1);
    const float lengthScale = total > 0.0f ? 1.0f / total : 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const float parameter = byIndex ? float(i) * indexScale : work.travelled[i] * lengthScale;
        work.t[i] = parameter < 0.0f ? 0.0f : (parameter > 1.0f ? 1.0f : parameter);
    }
    for (int32_t i = count; i < capacity; ++i)
        work.t[i] = work.t[count - 1];
    for (int32_t i = 0; i < count; i += 4)
        parameters.colorGradient.EvaluateColor32x4ByMode(work.t + i, work.color + i);
    AnimationCurveTpl<float>::Cache cache;
    for (int32_t i = 0; i < count; ++i)
    {
        const float factor = widthFactors ? widthFactors[i] : 1.0f;
        work.width[i] = parameters.widthCurve.Evaluate(work.t[i], &cache) * parameters.widthMultiplier * factor;
    }
}

// The two vertex layouts; the colour's bits ride in a float lane.
inline uint8_t* StoreVertex(uint8_t* out, float4 position, float4 color, float4 laneThree, float u, float v)
{
    const float uv[2] = {u, v};
    // Position and colour in one store.
    Store(reinterpret_cast<float*>(out), Select(laneThree, color, position));
    std::memcpy(out + 16, uv, sizeof(uv));
    return out + kLineVertexStride;
}
inline uint8_t* StoreLitVertex(uint8_t* out, float4 position, const float (&normal)[3], const float (&tangent)[4], float4 color, float u, float v)
{
    const float uv[2] = {u, v};
    Store3(out, position);
    std::memcpy(out + 12, normal, sizeof(normal));
    std::memcpy(out + 24, tangent, sizeof(tangent));
    float colorBits[4];
    Store(colorBits, color);
    std::memcpy(out + 40, &colorBits[0], 4);
    std::memcpy(out + 44, uv, sizeof(uv));
    return out + kLineLitVertexStride;
}
inline float4 ColorLanes(ColorRGBA color)
{
    float packed;
    std::memcpy(&packed, &color, sizeof(packed));
    return Splat(packed);
}

// Writes vertices of one point: its centre in world space, the world
// vectors of half a width along alignment-space x and y, its colour and u.
template <bool kLit>
class LineVertexWriter
{
public:
    LineVertexWriter(void* output, const Matrix4x4f& inverseAlignment)
        : m_Out(static_cast<uint8_t*>(output)), m_AxisX(Load(inverseAlignment.m_Data)), m_AxisY(Load(inverseAlignment.m_Data + 4)),
          m_AxisZ(Load(inverseAlignment.m_Data + 8)), m_Origin(Load(inverseAlignment.m_Data + 12)), m_LaneThree(LaneThreeMask())
    {
        const Vector3f axisZ = inverseAlignment.GetAxisZ();
        const float square = axisZ.x * axisZ.x + axisZ.y * axisZ.y + axisZ.z * axisZ.z;
        const Vector3f normal = square > kTinySquare ? axisZ * (1.0f / __builtin_sqrtf(square)) : Vector3f(0.0f, 0.0f, 1.0f);
        m_Normal[0] = normal.x;
        m_Normal[1] = normal.y;
        m_Normal[2] = normal.z;
    }

    void BeginPoint(float x, float y, float z, float halfWidth, float sideX, float sideY, ColorRGBA color, float u)
    {
        m_Centre = m_AxisX * Splat(x) + m_AxisY * Splat(y) + m_AxisZ * Splat(z) + m_Origin;
        m_HalfX = m_AxisX * Splat(halfWidth);
        m_HalfY = m_AxisY * Splat(halfWidth);
        m_Color = ColorLanes(color);
        m_U = u;
        if constexpr (kLit)
        {
            Store(m_Tangent, m_AxisX * Splat(sideY) - m_AxisY * Splat(sideX));
            m_Tangent[3] = 1.0f;
        }
    }
    // Half a width from the centre along the alignment-space direction, in world space.
    float4 Offset(float directionX, float directionY) const { return m_HalfX * Splat(directionX) + m_HalfY * Splat(directionY); }
    float4 Centre() const { return m_Centre; }
    float U() const { return m_U; }

    void Put(float4 position, float u, float v)
    {
        if constexpr (kLit)
            m_Out = StoreLitVertex(m_Out, position, m_Normal, m_Tangent, m_Color, u, v);
        else
            m_Out = StoreVertex(m_Out, position, m_Color, m_LaneThree, u, v);
    }
    // The pair of a point without a rounded corner.
    void Pair(float sideX, float sideY)
    {
        const float4 offset = Offset(sideX, sideY);
        Put(m_Centre - offset, m_U, 1.0f);
        Put(m_Centre + offset, m_U, 0.0f);
    }

private:
    uint8_t* m_Out;
    float4 m_AxisX, m_AxisY, m_AxisZ, m_Origin;
    float4 m_LaneThree;
    float4 m_Centre = Zero();
    float4 m_HalfX = Zero();
    float4 m_HalfY = Zero();
    float4 m_Color = Zero();
    float m_U = 0.0f;
    float m_Normal[3];
    float m_Tangent[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

// A half-disc fan around the point from the positive side round to the
// negative one: backwards (sign 1) at the start, forwards (-1) at the end.
template <bool kLit>
void WriteCap(LineVertexWriter<kLit>& writer, const LineWork& work, int32_t steps, float sideX, float sideY, float sign)
{
    const float uStep = 1.0f / float(steps - 1);
    // The side and the side turned a quarter further, in world space.
    const float4 along = writer.Offset(sideX, sideY);
    const float4 across = writer.Offset(-sideY * sign, sideX * sign);
    const float4 centre = writer.Centre();
    for (int32_t k = 0; k < steps; ++k)
    {
        const float c = work.capCos[k];
        writer.Put(centre + along * Splat(c) + across * Splat(work.capSin[k]), float(k) * uStep, 0.5f - 0.5f * c);
        writer.Put(centre, 0.5f, 0.5f);
    }
}

// The outer side turns from the incoming side to the outgoing one in
// `vertices` steps while the inner side keeps the point's side.
template <bool kLit>
void WriteCorner(LineVertexWriter<kLit>& writer, float inX, float inY, float sideX, float sideY, float turn, int32_t vertices)
{
    alignas(16) float cosines[kCornerRun];
    alignas(16) float sines[kCornerRun];
    const float step = turn / (kTwoPi * float(vertices));
    const float u = writer.U();
    // The rim at angle a is centre + along x cos a + across x sin a.
    const float4 along = writer.Offset(inX, inY);
    const float4 across = writer.Offset(-inY, inX);
    const float4 centre = writer.Centre();
    const float4 side = writer.Offset(sideX, sideY);
    for (int32_t first = 0; first <= vertices; first += kCornerRun)
    {
        const int32_t run = std::min(kCornerRun, vertices + 1 - first);
        SinCosTurnsTable(float(first) * step, step, run, cosines, sines);
        if (turn >= 0.0f)
        {
            // Turning towards the positive side: the negative side is outside.
            const float4 inner = centre + side;
            for (int32_t k = 0; k < run; ++k)
            {
                writer.Put(centre - along * Splat(cosines[k]) - across * Splat(sines[k]), u, 1.0f);
                writer.Put(inner, u, 0.0f);
            }
        }
        else
        {
            const float4 inner = centre - side;
            for (int32_t k = 0; k < run; ++k)
            {
                writer.Put(inner, u, 1.0f);
                writer.Put(centre + along * Splat(cosines[k]) + across * Splat(sines[k]), u, 0.0f);
            }
        }
    }
}

float PointU(const LineWork& work, const LineParameters& parameters, int32_t i)
{
    switch (parameters.textureMode)
    {
    case kLineTextureTile:
        return work.travelled[i];
    case kLineTextureRepeatPerSegment:
        return float(i);
    default:
        return work.t[i];
    }
}

template <bool kLit>
void WriteLineVertices(void* output, const LineWork& work, const LineParameters& parameters, const Matrix4x4f& inverseAlignment,
                       int32_t pointCount, int32_t corners, int32_t caps, bool loop, float shadowBias)
{
    LineVertexWriter<kLit> writer(output, inverseAlignment);
    const int32_t last = pointCount - 1;
    for (int32_t i = 0; i < pointCount; ++i)
    {
        const float width = work.width[i];
        const float sideX = work.sideX[i], sideY = work.sideY[i];
        writer.BeginPoint(work.x[i], work.y[i], work.z[i] + width * shadowBias, width * 0.5f, sideX, sideY, work.color[i],
                          PointU(work, parameters, i));
        if (i == 0 && caps > 0)
            WriteCap(writer, work, caps + 2, sideX, sideY, 1.0f);
        const bool corner = corners > 0 && (loop ? i > 0 : (i > 0 && i < last));
        if (corner)
            WriteCorner(writer, work.segmentSideX[i], work.segmentSideY[i], sideX, sideY, work.turn[i], corners);
        else
            writer.Pair(sideX, sideY);
        if (i == last && caps > 0)
            WriteCap(writer, work, caps + 2, sideX, sideY, -1.0f);
    }
}
} // namespace

uint64_t LineVertexCount(int32_t pointCount, int32_t cornerVertices, int32_t capVertices, bool loop)
{
    if (pointCount < 2)
        return 0;
    const uint64_t points = static_cast<uint64_t>(pointCount);
    const uint64_t corners = loop ? points - 1 : points - 2;
    const uint64_t cornerPairs = cornerVertices > 0 ? static_cast<uint64_t>(cornerVertices) : 0;
    uint64_t count = 2 * points + corners * 2 * cornerPairs;
    if (!loop && capVertices > 0)
        count += 4 * static_cast<uint64_t>(capVertices) + 8;
    return count;
}

void BuildLineGeometry(void* output, const LineParameters& parameters, const Matrix4x4f& alignment, const Matrix4x4f& inverseAlignment,
                       const Vector3f* positions, const float* widthFactors, int32_t pointCount, bool loop, float shadowBias)
{
    if (!output || !positions || pointCount < 2)
        return;
    const int32_t corners = parameters.numCornerVertices > 0 ? parameters.numCornerVertices : 0;
    const int32_t caps = loop || parameters.numCapVertices <= 0 ? 0 : parameters.numCapVertices;
    const uint32_t stride = parameters.generateLightingData ? kLineLitVertexStride : kLineVertexStride;
    const int32_t capacity = RoundUpToLanes(pointCount) + 4;
    const int32_t capSteps = caps > 0 ? RoundUpToLanes(caps + 2) : 0;
    const size_t blockSize = LineWork::BlockSize(capacity, capSteps);
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(blockSize, 16, kMemTempAlloc, 0, kLineBuilderSourceFile, __LINE__));
    if (!block)
    {
        // The strip still has its size: degenerate triangles draw nothing.
        std::memset(output, 0, LineVertexCount(pointCount, corners, caps, loop) * stride);
        return;
    }
    LineWork work;
    work.Carve(block, capacity, capSteps);
    TransformPoints(work, alignment, positions, pointCount, capacity, loop);
    ComputeSegments(work, pointCount, loop);
    ComputePointSides(work, pointCount);
    ComputeAlongLine(work, parameters, widthFactors, pointCount, capacity);
    // The cap's half circle in caps + 1 equal steps, shared by both ends.
    if (caps > 0)
        SinCosTurnsTable(0.0f, 0.5f / float(caps + 1), caps + 2, work.capCos, work.capSin);

    if (parameters.generateLightingData)
        WriteLineVertices<true>(output, work, parameters, inverseAlignment, pointCount, corners, caps, loop, shadowBias);
    else
        WriteLineVertices<false>(output, work, parameters, inverseAlignment, pointCount, corners, caps, loop, shadowBias);
    FreeMemory(block, kMemTempAlloc);
}

namespace LineBuilder
{
Line::~Line()
{
    if (m_Block)
        FreeMemory(m_Block, kMemTempAlloc);
}

void PreparePoints(Line& line, float& totalLength, const Matrix4x4f& toLineSpace, const Vector3f* points, int32_t count)
{
    totalLength = 0.0f;
    line.count = 0;
    line.loop = false;
    if (!points || count < 2)
        return;
    const int32_t capacity = RoundUpToLanes(count) + 4;
    // The builder's arrays, then the distances and the two edge vectors.
    const size_t workBytes = (LineWork::BlockSize(capacity, 0) + 15) & ~size_t(15);
    const size_t bytes = workBytes + size_t(capacity) * 5 * sizeof(float);
    if (line.m_Block)
        FreeMemory(line.m_Block, kMemTempAlloc);
    line.m_Block = AllocateMemory(bytes, 16, kMemTempAlloc, 0, kLineBuilderSourceFile, __LINE__);
    uint8_t* block = static_cast<uint8_t*>(line.m_Block);
    LineWork work;
    work.Carve(block, capacity, 0);
    TransformPoints(work, toLineSpace, points, count, capacity, false);
    ComputeSegments(work, count, false);
    ComputePointSides(work, count);
    float* distance = reinterpret_cast<float*>(block + workBytes);
    float* sideX = distance + capacity;
    float* sideY = sideX + capacity;
    float* jointX = sideY + capacity;
    float* jointY = jointX + capacity;
    float total = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        distance[i] = i > 0 ? work.segmentLength[i - 1] : 0.0f;
        total += distance[i];
        // The builder's segment sides point to the v = 0 edge.
        const int32_t arriving = i > 0 ? i : 1;
        sideX[i] = -work.segmentSideX[arriving];
        sideY[i] = -work.segmentSideY[arriving];
        jointX[i] = work.sideX[i];
        jointY[i] = work.sideY[i];
    }
    totalLength = count == 2 ? std::max(total, 1e-6f) : total;
    line.count = count;
    line.x = work.x;
    line.y = work.y;
    line.z = work.z;
    line.distance = distance;
    line.sideX = sideX;
    line.sideY = sideY;
    line.jointX = jointX;
    line.jointY = jointY;
}

uint8_t* WriteVertex(uint8_t* cursor, const Matrix4x4f& m, const Vector3f& point, ColorRGBA color, float u, float v)
{
    const Vector3f p = m.MultiplyPoint3(point);
    return StoreVertex(cursor, Set(p.x, p.y, p.z, 0.0f), ColorLanes(color), LaneThreeMask(), u, v);
}

uint8_t* WriteLitVertex(uint8_t* cursor, const Matrix4x4f& m, const Vector3f& point, ColorRGBA color, float u, float sideX, float sideY, float v)
{
    const Vector3f p = m.MultiplyPoint3(point);
    const Vector3f axisZ = m.GetAxisZ();
    const float normal[3] = {axisZ.x, axisZ.y, axisZ.z};
    const Vector3f t = m.GetAxisX() * sideY - m.GetAxisY() * sideX;
    const float tangent[4] = {t.x, t.y, t.z, 1.0f};
    return StoreLitVertex(cursor, Set(p.x, p.y, p.z, 0.0f), normal, tangent, ColorLanes(color), u, v);
}
} // namespace LineBuilder
