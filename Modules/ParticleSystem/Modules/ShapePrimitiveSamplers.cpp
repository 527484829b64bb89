/*
 * Places new particles on the shapes that need no mesh, four at a time. SamplePrimitiveShape
 * gathers the call's settings and picks a shape; RunByMode picks how the arc or line is walked;
 * RunModedSampler then takes a value from the mode, lets the shape turn it into positions and
 * directions, and passes them to the finishing and the tint. Boxes and rectangles have no mode and
 * run loops of their own. Every step draws from the random lanes of the one ShapeModule, so
 * adding, dropping or reordering a draw changes all later results for the same seed.
 */
#include "Modules/ParticleSystem/Modules/ShapePrimitiveSamplers.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/Modules/ShapeModule.h"
#include "Modules/ParticleSystem/Modules/ShapeSampleFinishing.h"
#include "Modules/ParticleSystem/Modules/ShapeTextureSampler.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/MathConstants.h"

namespace ShapeSamplerDetail
{
using ShapeLaneMath::Vec4x3;
using math4::float4;
using math4::Splat;

// The modes give radians, while CosTurns and SinTurns take whole turns: 3.1415927 becomes 0.5.
constexpr float kTurnsPerRadian = 0.15915494f;
constexpr float kTwoPi = 6.2831855f;

// Truncation rounds toward zero, so a negative fraction comes out one too high and is lowered:
// -1.5 truncates to -1 and ends as -2, while 2.7 stays at 2.
float4 Floor(float4 x)
{
    const float4 truncated = ShapeLaneMath::PerLane(x, [](float v) { return std::trunc(v); });
    return math4::Select(math4::Less(x, truncated), truncated - Splat(1.0f), truncated);
}

float4 Trunc(float4 x)
{
    return ShapeLaneMath::PerLane(x, [](float v) { return std::trunc(v); });
}

// What every mode of a call shares: the range, its quantum and the loop.
struct RangeWalk
{
    float range;   // L
    float quantum; // s, 0 for no rounding
    double current;
    double previous;
    float loopScale; // loop units to range units
    float evenStep;  // L / n
    // Points at the caller's timing, which must outlive the walk.
    const EmissionTiming* timing;
};

float4 Divide4(float4 v, float by)
{
    return ShapeLaneMath::Divide(v, Splat(by));
}

// Rounds down to a multiple of the quantum: 0.6 with quantum 0.25 becomes 0.5. The early return
// also keeps a zero quantum out of the division.
float4 Quantize(const RangeWalk& walk, float4 v)
{
    if (walk.quantum <= 0.0f)
        return v;
    return Splat(walk.quantum) * Floor(Divide4(v, walk.quantum));
}

// The loop value of the particles k .. k + 3 of the call at their birth.
float4 LoopValue(const RangeWalk& walk, size_t k)
{
    float lanes[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        // How far back in the step the particle was born: 0 is the current loop position, 1 the
        // previous one. The clamp keeps births within the step.
        const float f = std::clamp(walk.timing->fractionStep * (walk.timing->fractionOffset + float(k + lane)), 0.0f, 1.0f);
        // Interpolated in double and narrowed only at the end, so small steps on a large position
        // are not lost. Current 1.2, previous 1.0 and f 0.5 give 1.1, which the arc's scale of 2
        // pi turns into 6.91 radians. The result is not wrapped yet.
        lanes[lane] = float((walk.current + (walk.previous - walk.current) * f) * walk.loopScale);
    }
    return Quantize(walk, math4::Load(lanes));
}

struct RandomMode
{
    static float4 Value(const RangeWalk& walk, RandomLanes& random, size_t)
    {
        const float4 u = DrawRandomLanes(random);
        // Picks one of the cells rather than rounding a free value. Range 6 with quantum 1.5 has 4
        // cells, so a draw of 0.6 gives floor(2.4) = 2 and the value 3. The ceil counts a last,
        // shorter cell when the quantum does not divide the range.
        if (walk.quantum > 0.0f)
            return Splat(walk.quantum) * Floor(u * Splat(std::ceil(walk.range / walk.quantum)));
        return Splat(walk.range) * u;
    }
};

struct LoopMode
{
    static float4 Value(const RangeWalk& walk, RandomLanes&, size_t k)
    {
        // An empty range has nowhere to loop.
        if (walk.range <= 0.0f)
            return math4::Zero();
        const float4 v = LoopValue(walk, k);
        // The remainder keeps the sign of v, so a loop running backwards needs the range added
        // once: with range 6, 7.5 becomes 1.5, and -1 becomes 5.
        const float4 wrapped = v - Splat(walk.range) * Trunc(Divide4(v, walk.range));
        return math4::Select(math4::Less(wrapped, math4::Zero()), wrapped + Splat(walk.range), wrapped);
    }
};

struct PingPongMode
{
    static float4 Value(const RangeWalk& walk, RandomLanes&, size_t k)
    {
        if (walk.range <= 0.0f)
            return math4::Zero();
        const float4 x = Divide4(LoopValue(walk, k), walk.range);
        // Folds the position into a period of 2, of which the first half runs up and the second
        // half back.
        float4 p = math4::Abs(x - Splat(2.0f) * Trunc(x * Splat(0.5f)));
        // The way back starts from just under 2, so the turning point p = 1 becomes 0.999999. An
        // exact 1 would lose its whole part in the next line and jump to the start of the range.
        p = math4::Select(math4::GreaterEqual(p, Splat(1.0f)), Splat(2.0f - 0.000001f) - p, p);
        return Splat(walk.range) * (p - Floor(p));
    }
};

struct EvenSpreadMode
{
    static float4 Value(const RangeWalk& walk, RandomLanes&, size_t k)
    {
        // The index counts from the start of the call, so each emission spreads its own particles
        // from 0 and the loop position plays no part.
        const float4 index = math4::Set(float(k), float(k + 1), float(k + 2), float(k + 3));
        return Quantize(walk, Splat(walk.evenStep) * index);
    }
};

// The texture coordinates of one group, for the tint.
struct TexCoords
{
    float4 u, v;
};

// The shapes: each draws its numbers after the mode's and writes one group.
struct SphereShape
{
    float radius;
    float innerCubed; // (1 - thickness)^3
    // A sphere uses 2 and -1 for z from -1 to 1, a hemisphere 1 and 0 for z from 0 to 1.
    float zScale, zOffset; // z = zScale * u1 + zOffset
    float vScale, vOffset; // texture v = vScale * u1 + vOffset

    void Sample(float4 phi, RandomLanes& random, Vec4x3& position, Vec4x3& direction, TexCoords& uv) const
    {
        const float4 turns = phi * Splat(kTurnsPerRadian);
        const float4 u1 = DrawRandomLanes(random);
        // Equal slices of height have equal area on a sphere, so a z linear in the draw spreads
        // the directions evenly.
        const float4 z = u1 * Splat(zScale) + Splat(zOffset);
        const float4 u2 = DrawRandomLanes(random);
        uv = {turns, u1 * Splat(vScale) + Splat(vOffset)};
        // Rounding may push z * z slightly past 1; the max keeps the square root from a negative
        // number.
        const float4 w = ShapeLaneMath::Sqrt(math4::Max(Splat(1.0f) - z * z, math4::Zero()));
        direction = {w * ShapeLaneMath::CosTurns(turns), w * ShapeLaneMath::SinTurns(turns), z};
        // The cube root makes the fill even by volume. A draw of 0 lies on the surface and 1 on
        // the inner wall: thickness 0.5 gives innerCubed 0.125, so a draw of 0.5 lands at the cube
        // root of 0.5625, about 0.83 of the radius.
        const float4 distance = Splat(radius) * ShapeLaneMath::CubeRoot(Splat(innerCubed) * u2 + Splat(1.0f) - u2);
        position = {direction.x * distance, direction.y * distance, direction.z * distance};
    }
};

struct ConeShape
{
    float radius;
    float inner; // max(1 - thickness, 0.001)
    float sinAngle, cosAngle;
    float randomDirection; // spent here, not in the finishing
    float length;          // > 0: a cone volume
    bool volume;

    void Sample(float4 phi, RandomLanes& random, Vec4x3& position, Vec4x3& direction, TexCoords& uv) const
    {
        const float4 turns = phi * Splat(kTurnsPerRadian);
        const float4 u1 = DrawRandomLanes(random);
        // Blends the squared distance from 1 at the rim down to inner; the square root below then
        // spreads the points evenly over the area of the base.
        const float4 q = Splat(inner) * u1 + Splat(1.0f) - u1;
        const float4 r = ShapeLaneMath::Sqrt(q);
        const float4 cp = ShapeLaneMath::CosTurns(turns);
        const float4 sp = ShapeLaneMath::SinTurns(turns);
        uv = {Splat(0.5f) + Splat(0.5f) * q * cp, Splat(0.5f) + Splat(0.5f) * q * sp};
        float4 bx = r * cp;
        float4 by = r * sp;
        position = {Splat(radius) * bx, Splat(radius) * by, math4::Zero()};
        // The volume moves the start point along its direction and returns before the random
        // blend, because its randomDirection is left to the finishing.
        if (volume)
        {
            direction = {Splat(sinAngle) * bx, Splat(sinAngle) * by, Splat(cosAngle)};
            const float4 along = Splat(length) * DrawRandomLanes(random);
            // The direction is shorter than 1 for points inside the rim, so the distance is
            // divided by its length. With along 3 and length 0.9 the scale is 3.33 and the point
            // moves exactly 3. A direction too short to divide by leaves the point on the base.
            const float4 lengthSquared = ShapeLaneMath::Dot(direction, direction);
            const float4 keep = math4::Less(Splat(1e-30f), lengthSquared);
            const float4 scale = math4::Select(
                keep, ShapeLaneMath::Divide(along, ShapeLaneMath::Sqrt(math4::Max(lengthSquared, Splat(1e-30f)))), math4::Zero());
            position = {position.x + direction.x * scale, position.y + direction.y * scale, position.z + direction.z * scale};
            return;
        }
        // Draws a second point of the base disc and moves the direction's base point toward it; an
        // amount of 1 replaces it. As the blend happens before the angle is applied, the direction
        // stays inside the cone, and the start position is untouched. With an amount of 0 the two
        // draws are not taken at all.
        if (randomDirection > 0.0f)
        {
            const float4 theta = DrawRandomLanes(random);
            const float4 u3 = DrawRandomLanes(random);
            const float4 m = ShapeLaneMath::Sqrt(Splat(0.001f) * u3 + Splat(1.0f) - u3);
            const float4 a = Splat(randomDirection);
            bx = bx + a * (m * ShapeLaneMath::CosTurns(theta) - bx);
            by = by + a * (m * ShapeLaneMath::SinTurns(theta) - by);
        }
        direction = {Splat(sinAngle) * bx, Splat(sinAngle) * by, Splat(cosAngle)};
    }
};

struct CircleShape
{
    float radius;
    float inner; // (1 - thickness)^2

    void Sample(float4 phi, RandomLanes& random, Vec4x3& position, Vec4x3& direction, TexCoords& uv) const
    {
        const float4 turns = phi * Splat(kTurnsPerRadian);
        const float4 u1 = DrawRandomLanes(random);
        // Even by area between the inner edge and the rim: thickness 0.5 gives inner 0.25, so the
        // fraction runs from 0.5 at a draw of 0 to 1 at a draw of 1.
        const float4 fraction = ShapeLaneMath::Sqrt(Splat(inner) + Splat(1.0f - inner) * u1);
        const float4 r = Splat(radius) * fraction;
        direction = {ShapeLaneMath::CosTurns(turns), ShapeLaneMath::SinTurns(turns), math4::Zero()};
        position = {r * direction.x, r * direction.y, math4::Zero()};
        uv = {Splat(0.5f) + Splat(0.5f) * fraction * direction.x, Splat(0.5f) + Splat(0.5f) * fraction * direction.y};
    }
};

struct DonutShape
{
    float radius;
    float tube;
    float inner; // max(1 - thickness, 0.001)

    void Sample(float4 phi, RandomLanes& random, Vec4x3& position, Vec4x3& direction, TexCoords& uv) const
    {
        const float4 turns = phi * Splat(kTurnsPerRadian);
        // The angle around the tube, in turns; the mode's value only sets the place along the
        // ring.
        const float4 theta = DrawRandomLanes(random) * Splat(kTurnsPerRadian * kTwoPi);
        const float4 q = Splat(inner) + Splat(1.0f - inner) * DrawRandomLanes(random);
        const float4 tubeRadius = Splat(tube) * q;
        const float4 cosTheta = ShapeLaneMath::CosTurns(theta);
        const float4 sinTheta = ShapeLaneMath::SinTurns(theta);
        const float4 cosPhi = ShapeLaneMath::CosTurns(turns);
        const float4 sinPhi = ShapeLaneMath::SinTurns(turns);
        // Distance from the donut's axis: radius 1 with a tube radius of 0.2 gives 1.2 on the
        // outside and 0.8 on the side facing the hole.
        const float4 ring = Splat(radius) + tubeRadius * cosTheta;
        position = {ring * cosPhi, ring * sinPhi, tubeRadius * sinTheta};
        // Points from the centre of the tube through the particle, and is of unit length whatever
        // the thickness.
        direction = {cosTheta * cosPhi, cosTheta * sinPhi, sinTheta};
        uv = {Splat(0.5f) + Splat(0.5f) * q * cosTheta, Splat(0.5f) + Splat(0.5f) * q * sinTheta};
    }
};

struct LineShape
{
    float radius;

    void Sample(float4 d, RandomLanes&, Vec4x3& position, Vec4x3& direction, TexCoords& uv) const
    {
        // The walk covers 0 to radius, half the line's length, so it is doubled and centred: with
        // radius 2, a value of 0.5 lands at x = -1.
        position = {Splat(2.0f) * d - Splat(radius), math4::Zero(), math4::Zero()};
        direction = {math4::Zero(), Splat(1.0f), math4::Zero()};
        uv = {d * Splat(1.0f / radius), math4::Zero()};
    }
};

ShapeFinishAmounts AmountsOf(const ShapeModule& shape, bool deriveAxis)
{
    return {shape.randomDirectionAmount, shape.sphericalDirectionAmount, shape.randomPositionAmount,
            uint16_t((shape.alignToDirection ? kShapeFinishAlign : 0) | (deriveAxis ? kShapeFinishDeriveAxis : 0))};
}

// Made of references to the caller's objects, so it must not outlive the SamplePrimitiveShape
// call.
struct SamplerCall
{
    ShapeModule& shape;
    ParticleSystemParticles& particles;
    const Matrix3x3f& emitter;
    const ShapeMatrix& matrix;
    size_t first;
    ShapeFinishAmounts amounts;
    ShapeTextureSampler tint;
};

void TintGroup(const SamplerCall& call, size_t group, const TexCoords& uv)
{
    if (!call.tint.IsActive())
        return;
    float u[4], v[4];
    math4::Store(u, uv.u);
    math4::Store(v, uv.v);
    call.tint.Apply4(call.particles, group, u, v);
}

template <class Mode, class Shape>
void RunModedSampler(const SamplerCall& call, const RangeWalk& walk, const Shape& shapeSampler)
{
    const size_t end = size_t(call.particles.count);
    // Groups start at first, not at a multiple of four. The last group is sampled whole even when
    // fewer than four particles remain, so the draws go forward in full groups.
    for (size_t group = call.first; group < end; group += 4)
    {
        // The mode draws before the shape, and the finishing draws last. The index passed is
        // relative to the call, as LoopValue and the even spread expect.
        const float4 value = Mode::Value(walk, call.shape.random, group - call.first);
        Vec4x3 position, direction;
        TexCoords uv;
        shapeSampler.Sample(value, call.shape.random, position, direction, uv);
        FinishShapeSamples(call.emitter, call.matrix, call.particles, group, position, direction, call.shape.random, call.amounts);
        TintGroup(call, group, uv);
    }
}

template <class Shape>
void RunByMode(const SamplerCall& call, const RangeWalk& walk, int32_t mode, const Shape& shapeSampler)
{
    switch (mode)
    {
    case kShapeModeLoop: RunModedSampler<LoopMode>(call, walk, shapeSampler); break;
    case kShapeModePingPong: RunModedSampler<PingPongMode>(call, walk, shapeSampler); break;
    case kShapeModeEvenSpread: RunModedSampler<EvenSpreadMode>(call, walk, shapeSampler); break;
    // A mode without a case of its own is treated as random.
    default: RunModedSampler<RandomMode>(call, walk, shapeSampler); break;
    }
}

RangeWalk WalkOf(const MultiModeParameter& parameter, const double (&loop)[2], const EmissionTiming& timing, float range, float loopScale,
                 size_t count, bool wholeCircle)
{
    RangeWalk walk{};
    walk.range = range;
    // The spread is a share of the range: 0.25 of a full circle rounds to quarter turns.
    walk.quantum = range * parameter.spread;
    walk.current = loop[0];
    walk.previous = loop[1];
    walk.loopScale = loopScale;
    // On a whole circle the end meets the start, so 4 particles are 90 degrees apart and none
    // doubles up. On an open range the last one should reach the end: 4 particles on 90 degrees
    // stand at 0, 30, 60 and 90.
    size_t n = wholeCircle ? count : (count <= 1 ? 1 : count - 1);
    // A whole circle with a count of 0 would otherwise divide by zero.
    n = std::max<size_t>(n, 1);
    walk.evenStep = range * (1.0f / float(n));
    walk.timing = &timing;
    return walk;
}

// The box family: three coordinates, and for shells and edges a face axis
// and a thickness draw per coordinate.
enum class BoxKind
{
    kVolume,
    kShell,
    kEdge,
};

void RunBoxSampler(const SamplerCall& call, BoxKind kind)
{
    const Vector3f& thickness = call.shape.boxThickness;
    const float thicknessOf[3] = {thickness.x, thickness.y, thickness.z};
    const size_t end = size_t(call.particles.count);
    for (size_t group = call.first; group < end; group += 4)
    {
        float4 u[3];
        for (float4& coordinate : u)
            coordinate = DrawRandomLanes(call.shape.random);
        // Shells and edges tint by the coordinates after the face snap.
        if (kind != BoxKind::kVolume)
        {
            uint32_t words[4];
            // One word per lane picks an axis by its remainder: 7 % 3 is 1, so that particle takes
            // y.
            StepRandomLanes(call.shape.random, words);
            for (int axis = 0; axis < 3; ++axis)
            {
                const float4 q = DrawRandomLanes(call.shape.random);
                const float4 onFace = math4::Set(words[0] % 3 == uint32_t(axis) ? 1.0f : 0.0f, words[1] % 3 == uint32_t(axis) ? 1.0f : 0.0f,
                                                 words[2] % 3 == uint32_t(axis) ? 1.0f : 0.0f, words[3] % 3 == uint32_t(axis) ? 1.0f : 0.0f);
                // A shell point is snapped on the chosen axis only, which puts it on a face. An
                // edge point is snapped on the other two, so it stays free along the chosen axis.
                const float4 snapLanes = kind == BoxKind::kShell ? onFace : Splat(1.0f) - onFace;
                // Snaps to the nearer side of the 0 to 1 range: 0.7 goes to 1 and 0.3 to 0.
                const float4 snapped = math4::Select(math4::GreaterEqual(u[axis], Splat(0.5f)), Splat(1.0f), math4::Zero());
                const float4 base = math4::Select(math4::Less(Splat(0.5f), snapLanes), snapped, u[axis]);
                u[axis] = base * (Splat(1.0f) - Splat(thicknessOf[axis]) * q);
            }
        }
        // The draws run from 0 to 1 and the box is centred on the origin. The unshifted values
        // still serve as texture coordinates below.
        Vec4x3 position{u[0] - Splat(0.5f), u[1] - Splat(0.5f), u[2] - Splat(0.5f)};
        Vec4x3 direction{math4::Zero(), math4::Zero(), Splat(1.0f)};
        FinishShapeSamples(call.emitter, call.matrix, call.particles, group, position, direction, call.shape.random, call.amounts);
        TintGroup(call, group, TexCoords{u[0], u[1]});
    }
}

void RunRectangleSampler(const SamplerCall& call)
{
    const size_t end = size_t(call.particles.count);
    ShapeFinishAmounts amounts = call.amounts;
    amounts.flags &= kShapeFinishAlign; // a rectangle never derives an axis
    for (size_t group = call.first; group < end; group += 4)
    {
        const float4 u1 = DrawRandomLanes(call.shape.random);
        const float4 u2 = DrawRandomLanes(call.shape.random);
        Vec4x3 position{u1 - Splat(0.5f), u2 - Splat(0.5f), math4::Zero()};
        Vec4x3 direction{math4::Zero(), math4::Zero(), Splat(1.0f)};
        FinishShapeSamples(call.emitter, call.matrix, call.particles, group, position, direction, call.shape.random, amounts);
        TintGroup(call, group, TexCoords{u1, u2});
    }
}
} // namespace ShapeSamplerDetail

void SamplePrimitiveShape(ShapeModule& shape, ParticleSystemParticles& particles, const EmissionTiming& timing, const Matrix3x3f& emitter,
                          const ShapeMatrix& matrix, size_t first, bool deriveAxisFromDirection, size_t count)
{
    using namespace ShapeSamplerDetail;
    SamplerCall call{shape, particles, emitter, matrix, first, AmountsOf(shape, deriveAxisFromDirection), {}};
    call.tint.Init(shape);
    const float radius = shape.radius.value;
    const float thickness = shape.radiusThickness;
    const float arcRange = shape.arc.value * kDegreesToRadians;
    // One unit of the arc's loop is a full turn whatever the arc's size, hence the scale of 2 pi.
    // The whole circle is tested in degrees, before the conversion to radians could blur the
    // comparison.
    const RangeWalk arcWalk =
        WalkOf(shape.arc, shape.m_LoopPosition[kShapeLoopArc], timing, arcRange, kTwoPi, count, shape.arc.value == 360.0f);
    const float angle = shape.angle * kDegreesToRadians;
    // The floor keeps cones and donuts off the exact centre: at thickness 1 a cone's innermost
    // points lie at sqrt(0.001), about 0.03 of the radius.
    const float inner = std::max(1.0f - thickness, 0.001f);
    switch (shape.type)
    {
    case kShapeSphere:
    case kShapeHemisphere:
    {
        const bool half = shape.type == kShapeHemisphere;
        // exp2 and log2 once per call; (1 - t)^3 is 0 for a whole ball.
        const float innerCubed = float(std::exp2(3.0 * std::log2(double(1.0f - thickness))));
        RunByMode(call, arcWalk, shape.arc.mode,
                  SphereShape{radius, innerCubed, half ? 1.0f : 2.0f, half ? 0.0f : -1.0f, half ? 0.5f : 1.0f, half ? 0.5f : 0.0f});
        break;
    }
    case kShapeCone:
    case kShapeConeVolume:
    {
        const bool volume = shape.type == kShapeConeVolume;
        // A plain cone has already spent its random direction in ConeShape, so the finishing gets
        // 0; otherwise it would be applied twice.
        call.amounts.randomDirection = volume ? shape.randomDirectionAmount : 0.0f;
        RunByMode(call, arcWalk, shape.arc.mode,
                  ConeShape{radius, inner, std::sin(angle), std::cos(angle), shape.randomDirectionAmount, shape.length, volume});
        break;
    }
    case kShapeCircle:
        RunByMode(call, arcWalk, shape.arc.mode, CircleShape{radius, (1.0f - thickness) * (1.0f - thickness)});
        break;
    case kShapeDonut: RunByMode(call, arcWalk, shape.arc.mode, DonutShape{radius, shape.donutRadius, inner}); break;
    case kShapeLine:
    {
        // The line is walked by the radius parameter and its own loop, whose position is already
        // in range units. Its ends do not meet, so it counts as an open range.
        const RangeWalk lineWalk = WalkOf(shape.radius, shape.m_LoopPosition[kShapeLoopRadius], timing, radius, 1.0f, count, false);
        RunByMode(call, lineWalk, shape.radius.mode, LineShape{radius});
        break;
    }
    case kShapeBox: RunBoxSampler(call, BoxKind::kVolume); break;
    case kShapeBoxShell: RunBoxSampler(call, BoxKind::kShell); break;
    case kShapeBoxEdge: RunBoxSampler(call, BoxKind::kEdge); break;
    case kShapeRectangle: RunRectangleSampler(call); break;
    default: break; // legacy shells, mesh sources and unknown types
    }
}
