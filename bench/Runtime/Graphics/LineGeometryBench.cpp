// The ribbon of a 10,000-point line with 8 corner and 8 cap vertices (24-byte
// vertices) by BuildLineGeometry against a scalar reference of the same
// construction with std::sqrt, std::atan2, std::cos and std::sin, in one
// run (goal: at least twice as fast). The reference's output is checked
// against the builder's first; "temp_blocks_per_call" counts the temporary
// allocations of one build (goal: 1).
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/TempAllocFastPath.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineParameters.h"

namespace
{
// Builds one wavy ribbon in two ways and times each on its own. LineBenchScene holds the input and
// one output buffer per implementation. The builder's benchmark first runs both once and compares
// positions, then measures the scratch memory of a single build, and only then enters its timed
// loop. The reference's benchmark times BuildLineReference without comparing anything, so a
// mismatch shows up only in the builder's result.
constexpr int32_t kLineBenchPoints = 10000;
constexpr int32_t kLineBenchRounding = 8;

struct LineBenchScene
{
    LineBenchScene() : parameters(NewThreadShared<LineParameters>(kMemTempAlloc, __FILE__, __LINE__))
    {
        parameters->numCornerVertices = kLineBenchRounding;
        parameters->numCapVertices = kLineBenchRounding;
        parameters->widthMultiplier = 0.3f;
        for (int32_t i = 0; i < kLineBenchPoints; ++i)
        {
            const float s = float(i);
            // The x step of 0.1 keeps every segment longer than zero, while the sine and cosine
            // make the line turn by varying amounts in both directions.
            positions.push_back(Vector3f(s * 0.1f, std::sin(s * 0.3f), std::cos(s * 0.2f) * 0.5f));
        }
        alignment.SetBasisAndPosition(Vector3f(1, 2, 3), Vector3f(0.8f, 0.0f, -0.6f), Vector3f(0, 1, 0), Vector3f(0.6f, 0.0f, 0.8f));
        InvertAffineMatrix(alignment, inverse);
        // Both buffers get the same size. The reference writes 20 vertices per cap, 2 at each end
        // point and 18 at each of the 9,998 inner points: 180,008 in all.
        const uint64_t count = LineVertexCount(kLineBenchPoints, kLineBenchRounding, kLineBenchRounding, false);
        output.resize(count * kLineVertexStride);
        reference.resize(count * kLineVertexStride);
    }
    // Gives back the reference taken when the constructor created the parameters.
    ~LineBenchScene() { parameters->Release(); }

    LineParameters* parameters;
    std::vector<Vector3f> positions;
    Matrix4x4f alignment, inverse;
    std::vector<uint8_t> output, reference;
};

// Appends vertices of 12 bytes position, 4 bytes colour and 8 bytes uv. It knows no end, so the
// caller must size the buffer for every Write beforehand.
struct ReferenceWriter
{
    uint8_t* out;
    void Write(const Vector3f& p, ColorRGBA color, float u, float v)
    {
        const float uv[2] = {u, v};
        std::memcpy(out, &p, 12);
        std::memcpy(out + 12, &color, 4);
        std::memcpy(out + 16, uv, 8);
        out += kLineVertexStride;
    }
};

// A direction in the xy plane of the aligned space; the ribbon's width is laid out along it.
struct Side
{
    float x, y;
};

// The builder's construction point by point, in plain scalar arithmetic.
void BuildLineReference(uint8_t* output, const LineParameters& parameters, const Matrix4x4f& alignment, const Matrix4x4f& inverse,
                        const Vector3f* positions, int32_t n)
{
    // One block holds all scratch arrays: n points, n + 1 segment sides, n point sides (two floats
    // each) and four float arrays of n. The pointers below are carved out in that order, so a new
    // array has to be added to both the size and the chain.
    const size_t bytes = size_t(n) * (sizeof(Vector3f) + 6 * sizeof(float)) + size_t(n + 1) * sizeof(Side);
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(bytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    Vector3f* p = reinterpret_cast<Vector3f*>(block);
    Side* segment = reinterpret_cast<Side*>(p + n);
    Side* side = segment + n + 1;
    float* length = reinterpret_cast<float*>(side + n);
    float* turn = length + n;
    float* travelled = turn + n;
    float* t = travelled + n;
    for (int32_t i = 0; i < n; ++i)
        p[i] = alignment.MultiplyPoint3(positions[i]);
    // Used until a segment yields a usable direction; after that, a degenerate segment repeats the
    // side of the one before it.
    Side last{0.0f, 1.0f};
    for (int32_t s = 0; s + 1 < n; ++s)
    {
        const Vector3f d = p[s + 1] - p[s];
        const float square = d.x * d.x + d.y * d.y + d.z * d.z;
        length[s] = std::sqrt(square);
        const float ux = d.x / length[s], uy = d.y / length[s];
        const float planar = ux * ux + uy * uy;
        // A segment that is too short, or that runs almost straight along z, has no dependable
        // direction in the plane. For zero length the divisions above give NaN, which fails the
        // comparison, so the previous side stays. Otherwise the side is the direction turned by 90
        // degrees: d = (3, 4, 0) has length 5 and side (-0.8, 0.6).
        if (square >= 1e-6f && planar >= 1e-12f)
            last = Side{-uy / std::sqrt(planar), ux / std::sqrt(planar)};
        segment[s + 1] = last;
    }
    // Entry i is the segment arriving at point i and entry i + 1 the one leaving it. Copying the
    // outer entries gives the first and last point equal sides and so no turn. This needs at least
    // two points.
    segment[0] = segment[1];
    segment[n] = segment[n - 1];
    for (int32_t i = 0; i < n; ++i)
    {
        const Side in = segment[i], out = segment[i + 1];
        const float sx = in.x + out.x, sy = in.y + out.y;
        const float square = sx * sx + sy * sy;
        // The point's side is the normalised sum of both segment sides. When the line doubles back
        // the sum nearly vanishes, and the leaving side is taken instead. Sides (0, 1) and (-1, 0)
        // sum to (-1, 1), giving about (-0.707, 0.707) and a turn of +90 degrees.
        side[i] = square < 1e-6f ? out : Side{sx / std::sqrt(square), sy / std::sqrt(square)};
        turn[i] = std::atan2(in.x * out.y - in.y * out.x, in.x * out.x + in.y * out.y);
    }
    travelled[0] = 0.0f;
    for (int32_t i = 1; i < n; ++i)
        travelled[i] = travelled[i - 1] + length[i - 1];
    // The last running sum is the whole length. If that is zero, 0 / 0 gives NaN, and fmax then
    // returns its other operand, 0.
    for (int32_t i = 0; i < n; ++i)
        t[i] = std::fmin(std::fmax(travelled[i] / travelled[n - 1], 0.0f), 1.0f);

    const int32_t corners = parameters.numCornerVertices, caps = parameters.numCapVertices;
    // 8 cap vertices give 180 / 9 = 20 degrees per step, so k = 0 to 9 covers the half circle with
    // both ends included.
    const float capStep = 3.14159265358979f / float(caps + 1);
    AnimationCurveTpl<float>::Cache cache;
    ReferenceWriter writer{output};
    for (int32_t i = 0; i < n; ++i)
    {
        const float width = parameters.widthCurve.Evaluate(t[i], &cache) * parameters.widthMultiplier;
        const float half = width * 0.5f;
        const ColorRGBA color = parameters.colorGradient.EvaluateColor32(t[i]);
        const Side e = side[i];
        // Offsets are applied in the aligned space with z unchanged, and only then taken back
        // through the inverse, so the ribbon's width lies in the alignment's xy plane.
        auto at = [&](float ox, float oy) { return inverse.MultiplyPoint3(Vector3f(p[i].x + ox * half, p[i].y + oy * half, p[i].z)); };
        const Vector3f centre = at(0.0f, 0.0f);
        // Sweeps from side e to its opposite, writing the centre after each rim vertex. For a line
        // along +x with e = (0, 1), sign +1 passes through (-1, 0), behind the start, and sign -1
        // through (1, 0), beyond the end.
        auto cap = [&](float sign) {
            for (int32_t k = 0; k < caps + 2; ++k)
            {
                const float c = std::cos(float(k) * capStep), s = std::sin(float(k) * capStep) * sign;
                writer.Write(at(e.x * c - e.y * s, e.x * s + e.y * c), color, float(k) / float(caps + 1), 0.5f - 0.5f * c);
                writer.Write(centre, color, 0.5f, 0.5f);
            }
        };
        // The start cap comes before the first point's pair and the end cap after the last pair,
        // which keeps the vertices in order along the line.
        if (i == 0)
            cap(1.0f);
        if (i > 0 && i < n - 1)
        {
            const Side in = segment[i];
            for (int32_t k = 0; k <= corners; ++k)
            {
                // Turns the arriving side step by step onto the leaving one, both ends included,
                // so 8 corner vertices make 9 pairs. The division needs at least one corner
                // vertex.
                const float angle = float(k) * turn[i] / float(corners);
                const float c = std::cos(angle), s = std::sin(angle);
                const float rx = in.x * c - in.y * s, ry = in.x * s + in.y * c;
                // In a left turn the outer edge is the negative side, so that edge fans out while
                // e stays fixed as the inner vertex; a right turn swaps the roles. The negative
                // side is written first in both cases.
                if (turn[i] >= 0.0f)
                {
                    writer.Write(at(-rx, -ry), color, t[i], 1.0f);
                    writer.Write(at(e.x, e.y), color, t[i], 0.0f);
                }
                else
                {
                    writer.Write(at(-e.x, -e.y), color, t[i], 1.0f);
                    writer.Write(at(rx, ry), color, t[i], 0.0f);
                }
            }
        }
        else
        {
            writer.Write(at(-e.x, -e.y), color, t[i], 1.0f);
            writer.Write(at(e.x, e.y), color, t[i], 0.0f);
        }
        if (i == n - 1)
            cap(-1.0f);
    }
    FreeMemory(block, kMemTempAlloc);
}

// The largest position difference between the two outputs, relative to the
// vertex's largest coordinate above 1: the line runs 1,000 units, where the
// two orders of adding the side offset round apart by a few units in the
// last place.
float LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // Only the three position floats of each vertex are compared, not colour or uv. The loop is
    // bounded by a's size, so b must be at least as large.
    float largest = 0.0f;
    for (size_t offset = 0; offset + kLineVertexStride <= a.size(); offset += kLineVertexStride)
    {
        float x[3], y[3];
        std::memcpy(x, a.data() + offset, sizeof(x));
        std::memcpy(y, b.data() + offset, sizeof(y));
        const float scale = std::fmax(1.0f, std::fmax(std::fabs(x[0]), std::fmax(std::fabs(x[1]), std::fabs(x[2]))));
        for (int c = 0; c < 3; ++c)
        {
            const float difference = std::fabs(x[c] - y[c]) / scale;
            // NaN counts as the largest.
            largest = difference <= largest ? largest : difference;
        }
    }
    return largest;
}

void Build(LineBenchScene& scene)
{
    BuildLineGeometry(scene.output.data(), *scene.parameters, scene.alignment, scene.inverse, scene.positions.data(), nullptr,
                      kLineBenchPoints, false, 0.0f);
}

void BM_BuildLineGeometry(benchmark::State& state)
{
    LineBenchScene scene;
    Build(scene);
    BuildLineReference(scene.reference.data(), *scene.parameters, scene.alignment, scene.inverse, scene.positions.data(), kLineBenchPoints);
    if (!(LargestDifference(scene.output, scene.reference) <= 1e-6f))
        state.SkipWithError("the builder and the reference disagree");
    // Scratch blocks the builder holds at once: the stack's peak over one
    // call, measured from the live word before it; the old peak is put back.
    TempStackState* const stack = &gTempStack;
    uint64_t heldAtPeak = 0;
    if (stack->block)
    {
        const uint64_t peakBefore = stack->peakLive;
        const uint64_t liveBefore = stack->Live();
        // With the peak lowered to the present level and no headroom, what the next build holds
        // shows up as a new peak. Headroom follows the distance from live to peak, so both are
        // changed together.
        stack->peakLive = liveBefore;
        stack->headroom = 0;
        Build(scene);
        heldAtPeak = stack->peakLive - liveBefore;
        if (peakBefore > stack->peakLive)
        {
            // Raising the peak again widens that distance by the same amount. With live 2 and an
            // old peak of 10, a build that peaks at 3 leaves headroom 1; adding 7 gives 8, which
            // is 10 - 2.
            stack->headroom += peakBefore - stack->peakLive;
            stack->peakLive = peakBefore;
        }
    }
    else
        Build(scene);
    for (auto _ : state)
    {
        Build(scene);
        benchmark::DoNotOptimize(scene.output.data());
        benchmark::ClobberMemory();
    }
    // The mask keeps the block count from the difference of the two live words. Without a temp
    // stack block nothing was measured, and the counter reads 0.
    state.counters["temp_blocks_per_call"] = double(heldAtPeak & TempStackState::kCountMask);
    state.SetItemsProcessed(int64_t(state.iterations()) * kLineBenchPoints);
}
BENCHMARK(BM_BuildLineGeometry);

void BM_BuildLineGeometryScalarReference(benchmark::State& state)
{
    LineBenchScene scene;
    for (auto _ : state)
    {
        BuildLineReference(scene.reference.data(), *scene.parameters, scene.alignment, scene.inverse, scene.positions.data(),
                           kLineBenchPoints);
        benchmark::DoNotOptimize(scene.reference.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLineBenchPoints);
}
BENCHMARK(BM_BuildLineGeometryScalarReference);
} // namespace
