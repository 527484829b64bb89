/*
 * Gives new particles their start values: seed, lifetime, size, rotation, color and place. There
 * are three ways in: one fills a range of particles that already exist, one appends a batch and
 * skips groups that would be dead already, and one fills the properties a script left unset in its
 * records. All evaluate the start curves once for a single curve time and then mix in random
 * values, four particles at a time. They share the module's generator, so the number and order of
 * draws are part of the result, and moving one changes the values drawn after it.
 */
#include "Modules/ParticleSystem/Modules/InitialModule.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include "Modules/ParticleSystem/Modules/ColorModule.h"
#include "Modules/ParticleSystem/Modules/ModuleCurveLoops.h"
#include "Modules/ParticleSystem/Modules/ParticleRandomLanes.h"
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace math4;

InitialModule::InitialModule(MemLabelId label)
    : ParticleSystemModule(true), startLifetime(label), startSpeed(label), startColor(label), startSize(label), startSizeY(label),
      startSizeZ(label), startRotationX(label), startRotationY(label), startRotation(label), gravityModifier(label),
      randomizeRotationDirection(0.0f), maxNumParticles(1000), size3D(false), rotation3D(false)
{
    // Every lane in the state the seed 0 gives, so all four draw alike until reseeded.
    for (int lane = 0; lane < 4; ++lane)
    {
        random.x[lane] = 0u;
        random.y[lane] = 1u;
        random.z[lane] = 0x6C078966u;
        random.w[lane] = 0x714ACB3Fu;
    }
    Reset();
}

// Restores settings and inherited values but leaves random alone, so the sequence goes on where it
// was until ResetSeed.
void InitialModule::Reset()
{
    SetEnabled(true);
    randomizeRotationDirection = 0.0f;
    maxNumParticles = 1000;
    size3D = false;
    rotation3D = false;
    gravityModifier.Reset(kMinMaxCurveScalar, 0.0f);
    startLifetime.Reset(kMinMaxCurveScalar, 5.0f);
    startSpeed.Reset(kMinMaxCurveScalar, 5.0f);
    startColor.Reset(kMinMaxGradientColor);
    startSize.Reset(kMinMaxCurveScalar, 1.0f);
    startSizeY.Reset(kMinMaxCurveScalar, 1.0f);
    startSizeZ.Reset(kMinMaxCurveScalar, 1.0f);
    startRotationX.Reset(kMinMaxCurveScalar, 0.0f);
    startRotationY.Reset(kMinMaxCurveScalar, 0.0f);
    startRotation.Reset(kMinMaxCurveScalar, 0.0f);
    inherited = InheritedParticleValues();
    legacyInheritVelocity = 0.0f;
}

namespace
{
// Set by the first system that falls back to the standard gravity, never cleared.
std::atomic<bool> gWarnedOfStandardGravity{false};
} // namespace

// The modifier only decides here whether gravity is looked up; the result is not multiplied by it.
Vector3f InitialModule::GetGravity() const
{
    if (gravityModifier.GetScalar() == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    if (IPhysics* physics = GetIPhysics())
        return physics->GetGravity();
    // exchange returns the old value, so one caller logs even when several systems get here at
    // once. Relaxed order suffices because the flag guards no other data.
    if (!gWarnedOfStandardGravity.exchange(true, std::memory_order_relaxed))
        SubmitLogEntry(MakeLogEntry("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  "
                                    "of 9.81m/sec/sec for gravity. Disable stripping in Player Settings to fix this.",
                                    kLogModeWarningWithFileLine, "Modules/ParticleSystem/Modules/InitialModule.cpp", __LINE__));
    return Vector3f(0.0f, -9.81f, 0.0f);
}

void ResetParticleGravityWarningForTests()
{
    gWarnedOfStandardGravity.store(false, std::memory_order_relaxed);
}

void InitialModule::ResetSeed(const ParticleSystemReadOnlyState& settings)
{
    SeedRandomLanes(random, settings.randomSeed);
}

namespace
{
// Lifetimes below these (or not numbers) are raised to them: a queued
// batch's, and every other emission's.
constexpr float kBatchLifetimeFloor = 0.000001f;
// The floor also keeps the stored inverse finite: 1 / 0.00001 is about 100000.
constexpr float kStartLifetimeFloor = 0.00001f;

// A start curve at one curve time for the four random values of a draw:
// every mode is lo + r * (hi - lo) there, the constant and single curve
// modes without the random value.
struct StartCurve
{
    // Evaluating with 0 and 1 as the random value yields the two ends of the range. Constants 2
    // and 6 give lo 2 and hi 6, and a draw of 0.25 then gives 2 + 0.25 * 4 = 3.
    StartCurve(const MinMaxCurve& curve, float t)
        : random(curve.GetState() == kMinMaxCurveTwoScalars || curve.GetState() == kMinMaxCurveTwoCurves),
          lo(EvaluateModuleCurve(curve, t, 0.0f)), hi(EvaluateModuleCurve(curve, t, 1.0f))
    {
    }
    // Callers pass a fresh draw even where it is not used, so switching a curve between modes does
    // not shift the draws that follow.
    float4 At(float4 r) const { return random ? Splat(lo) + r * Splat(hi - lo) : Splat(hi); }

    bool random;
    float lo;
    float hi;
};

// max(value, floor), a value that is not a number giving the floor.
float4 AtLeast(float4 value, float floor)
{
    // Max takes its second operand for a lane that is not a number.
    return Max(value, Splat(floor));
}

struct Lanes
{
    float v[4];
    explicit Lanes(float4 lanes) { Store(v, lanes); }
    float operator[](size_t lane) const { return v[lane]; }
};

// The start direction: the emitter's z axis normalized, none when it has no length.
Vector3f StartDirection(const Matrix4x4f& emitter, bool normalize)
{
    // Without normalizing, the axis keeps the emitter's scale, which the script path uses; the
    // particle paths ask for unit length.
    const Vector3f axis(emitter.Get(0, 2), emitter.Get(1, 2), emitter.Get(2, 2));
    if (!normalize)
        return axis;
    const float squared = axis.x * axis.x + axis.y * axis.y + axis.z * axis.z;
    return squared > 1e-30f ? axis / std::sqrt(squared) : Vector3f(0.0f, 0.0f, 0.0f);
}

// The curves of the start values at one curve time.
struct StartCurves
{
    // All particles of one call share t, so the seven curves are evaluated once here and not per
    // particle. In a batch that holds even for particles spaced over time.
    StartCurves(const InitialModule& m, float t)
        : lifetime(m.startLifetime, t), size(m.startSize, t), sizeY(m.startSizeY, t), sizeZ(m.startSizeZ, t),
          rotationX(m.startRotationX, t), rotationY(m.startRotationY, t), rotation(m.startRotation, t)
    {
    }
    StartCurve lifetime, size, sizeY, sizeZ, rotationX, rotationY, rotation;
};

} // namespace

// Each optional channel handled here is written only when its flag marks it as in use, and gets a
// definite value so that nothing the slot held before carries over.
void ResetNewbornParticleChannels(ParticleSystemParticles& p, size_t i, const Vector3f& emitterVelocity, const Vector3f& axis)
{
    if (p.usesRotationalSpeed)
    {
        p.rotationalSpeed[2][i] = 0.0f;
        if (p.hasRotationalSpeedXY)
            p.rotationalSpeed[0][i] = p.rotationalSpeed[1][i] = 0.0f;
    }
    for (int a = 0; a < 3; ++a)
    {
        if (p.usesEmitterVelocity)
            p.emitterVelocity[a][i] = (&emitterVelocity.x)[a];
        if (p.usesAccumulatedNoise)
            p.accumulatedNoise[a][i] = 0.0f;
        if (p.usesCurrentNoise)
            p.currentNoise[a][i] = 0.0f;
        if (p.usesAxisOfRotation)
            p.axisOfRotation[a][i] = (&axis.x)[a];
    }
    if (p.usesSpeedModifier)
        p.speedModifier[i] = 1.0f;
    for (int k = 0; k < p.numEmitAccumulators; ++k)
        p.emitAccumulator[k][i] = 0.0f;
    if (p.usesLights)
        SetParticleBit(p.hasLight, i, false);
    for (int stream = 0; stream < 2; ++stream)
        if (p.usesCustomData[stream])
            for (ParticleSystemParticles::Channel& channel : p.customData[stream])
                channel[i] = 0.0f;
}

namespace
{

// The sizes of one group at i: x from the draw rx, y and z from their own
// draws with 3D start sizes, else from rx too; each kept at 0 or above and
// times its inherited factor. The draws happen here in their order.
void StartGroupSizes(ParticleSystemParticles& p, RandomLanes& random, const InitialModule& m, const StartCurves& curves, size_t i,
                     size_t n, const Vector3f& inherited)
{
    // Takes one draw per group, or three when the axes are separate, so turning size3D on can
    // shift the draws for rotation and color.
    const float4 base = Max(curves.size.At(DrawRandomLanes(random)), Zero());
    float4 y = base;
    float4 z = base;
    if (p.uses3DSize && m.size3D)
    {
        y = Max(curves.sizeY.At(DrawRandomLanes(random)), Zero());
        z = Max(curves.sizeZ.At(DrawRandomLanes(random)), Zero());
    }
    const Lanes sx(base * Splat(inherited.x)), sy(y * Splat(inherited.y)), sz(z * Splat(inherited.z));
    for (size_t lane = 0; lane < n; ++lane)
    {
        const size_t k = i + lane;
        // Without uses3DSize all axes follow x and the y and z factors are unused. For a base of 2
        // and inherited factors (1, 3, 3) that gives 2, 2, 2; with uses3DSize but not size3D it
        // gives 2, 6, 6.
        const float axes[3] = {sx[lane], p.uses3DSize ? sy[lane] : sx[lane], p.uses3DSize ? sz[lane] : sx[lane]};
        p.startSize[0][k] = axes[0];
        if (p.hasStartSizeYZ)
            p.startSize[1][k] = axes[1], p.startSize[2][k] = axes[2];
        if (p.usesSize)
        {
            p.size[0][k] = axes[0];
            if (p.hasSizeYZ)
                p.size[1][k] = axes[1], p.size[2][k] = axes[2];
        }
    }
}

// The rotations of one group at i: z from its draw, x and y from theirs with
// 3D start rotations (0 without), each plus its inherited angle and times the
// particle's turning sense.
void StartGroupRotations(ParticleSystemParticles& p, RandomLanes& random, const InitialModule& m, const StartCurves& curves, size_t i,
                         size_t n, const Vector3f& inherited)
{
    // The signs come from the particles' seeds, so randomSeed must be stored for the group before
    // this runs, as both callers do.
    const float4 flips = ParticleTurnSigns(p.randomSeed.data(), i, n, m.randomizeRotationDirection);
    // The sign applies to the sum: a drawn 30 plus an inherited 10 becomes -40 for a particle
    // whose sign is negative.
    const Lanes z((curves.rotation.At(DrawRandomLanes(random)) + Splat(inherited.z)) * flips);
    float4 x = Zero();
    float4 y = Zero();
    if (p.uses3DRotation && m.rotation3D)
    {
        x = (curves.rotationX.At(DrawRandomLanes(random)) + Splat(inherited.x)) * flips;
        y = (curves.rotationY.At(DrawRandomLanes(random)) + Splat(inherited.y)) * flips;
    }
    const Lanes lx(x), ly(y);
    for (size_t lane = 0; lane < n; ++lane)
    {
        p.rotation[2][i + lane] = z[lane];
        if (p.hasRotationXY)
        {
            p.rotation[0][i + lane] = p.uses3DRotation ? lx[lane] : 0.0f;
            p.rotation[1][i + lane] = p.uses3DRotation ? ly[lane] : 0.0f;
        }
    }
}

// The four lanes share the time t and differ only in their random value. A last group with fewer
// than four still takes a full draw, and the extra colors are dropped.
void StartGroupColors(ParticleSystemParticles& p, RandomLanes& random, const MinMaxGradient& color, float t, size_t i, size_t n,
                      uint32_t inherited)
{
    float times[4] = {t, t, t, t};
    float r[4];
    Store(r, DrawRandomLanes(random));
    uint32_t colors[4];
    color.EvaluateColor32x4(times, r, colors);
    for (size_t lane = 0; lane < n; ++lane)
        p.color[i + lane] = MultiplyParticleColor(colors[lane], inherited);
}

// The velocity receives only the start direction; startSpeed is not applied in any of the start
// paths here. animatedVelocity has to be cleared, since modules such as the inherited velocity add
// to it.
void StoreStartPlace(ParticleSystemParticles& p, size_t k, const Vector3f& position, const Vector3f& direction)
{
    for (int a = 0; a < 3; ++a)
    {
        p.position[a][k] = (&position.x)[a];
        p.velocity[a][k] = (&direction.x)[a];
        p.animatedVelocity[a][k] = 0.0f;
    }
}
} // namespace

// Fills particles from first up to p.count, which must already have their slots; nothing is
// resized here. Values in inherited scale the lifetime, size and color and are added to the
// rotation.
void InitialModule::StartParticles(ParticleSystemParticles& p, const Matrix4x4f& emitter, size_t first, float curveTime)
{
    const InheritedParticleValues& inh = inherited;
    // An infinite inherited time stands for none, and the caller's curve time is used.
    const float t = std::isinf(inh.time) ? curveTime : inh.time;
    const StartCurves curves(*this, t);
    const Vector3f position = emitter.GetPosition();
    const Vector3f direction = StartDirection(emitter, true);
    const Vector3f noVelocity(0.0f, 0.0f, 0.0f);
    const size_t count = p.count > 0 ? static_cast<size_t>(p.count) : 0;
    for (size_t i = first; i < count; i += 4)
    {
        // With first at 2 and a count of 9 the groups are 2 to 5 and 6 to 8. The generator steps
        // all four lanes for the short one too.
        const size_t n = std::min<size_t>(4, count - i);
        uint32_t seeds[4];
        StepRandomLanes(random, seeds);
        for (size_t lane = 0; lane < n; ++lane)
        {
            const size_t k = i + lane;
            p.randomSeed[k] = seeds[lane];
            StoreStartPlace(p, k, position, direction);
            p.agePercent[k] = 0.0f;
        }
        // The inherited factor is applied before the floor, so even a factor of 0 leaves a usable
        // lifetime.
        const Lanes lifetimes(AtLeast(Splat(inh.lifetime) * curves.lifetime.At(DrawRandomLanes(random)), kStartLifetimeFloor));
        for (size_t lane = 0; lane < n; ++lane)
            p.invStartLifetime[i + lane] = 1.0f / lifetimes[lane];
        StartGroupSizes(p, random, *this, curves, i, n, inh.size);
        StartGroupRotations(p, random, *this, curves, i, n, inh.rotation);
        StartGroupColors(p, random, startColor, t, i, n, inh.color);
        for (size_t lane = 0; lane < n; ++lane)
        {
            const size_t k = i + lane;
            ResetNewbornParticleChannels(p, k, noVelocity, inh.axisOfRotation);
            if (p.usesInsideBits)
                SetParticleBit(p.insideBits, k, false);
            if (p.usesRibbonSplitId)
                p.ribbonSplitId[k] = inh.randomSeed;
            if (p.usesMeshIndex)
                p.meshIndex[k] = -1;
            if (k < p.trails.GetCapacity())
            {
                const uint64_t points = p.trails.GetPointsPerParticle();
                // With 8 points per particle the head starts at 7, the last slot. The test for 0
                // keeps the unsigned subtraction from wrapping round.
                p.trails.Heads()[k] = points > 0 ? points - 1 : 0;
                p.trails.Starts()[k] = 0;
                p.trails.Counts()[k] = 0;
            }
        }
    }
}

// Appends at count, while slots are written in whole groups of four. A batch of 6 from 0 with no
// group skipped fills slots 0 to 7 and leaves count at 6, so the next batch overwrites 6 and 7.
// After growing, p.count can stand up to three above count, so count and not p.count tells where
// the new particles end.
void InitialModule::StartBatch(const ParticleSystemReadOnlyState& settings, ParticleSystemParticles& p, const Matrix4x4f& emitter,
                               const Vector3f& emitterVelocity, const ParticleEmissionBatch& batch, size_t& count)
{
    if (batch.count == 0)
        return;
    // An emission 2.5 seconds into a system of length 5 reads the curves at 0.5.
    const float t = batch.emitTime / settings.lengthInSec;
    const StartCurves curves(*this, t);
    const Vector3f position = emitter.GetPosition();
    const Vector3f direction = StartDirection(emitter, true);
    // A batch takes nothing from inherited: these are the neutral angle, factor and axis.
    const Vector3f noRotation(0.0f, 0.0f, 0.0f);
    const Vector3f unitSize(1.0f, 1.0f, 1.0f);
    const Vector3f zAxis(0.0f, 0.0f, 1.0f);
    for (uint64_t k = 0; k < batch.count; k += 4)
    {
        // Lifetimes are drawn ahead of everything else, so a group that is dropped costs this one
        // draw and no slots.
        const Lanes lifetimes(AtLeast(curves.lifetime.At(DrawRandomLanes(random)), kBatchLifetimeFloor));
        float ages[4];
        bool anyAlive = false;
        for (uint64_t lane = 0; lane < 4; ++lane)
        {
            const uint64_t index = k + lane;
            // The first spacedCount particles are spread in time: with an age of 0.1, a spacing of
            // 0.02 and a spacingStart of 0, index 3 is 0.16 old. The rest share batch.age.
            ages[lane] = batch.age + (index < batch.spacedCount ? batch.spacing * (batch.spacingStart + float(index)) : 0.0f);
            anyAlive |= lifetimes[lane] - ages[lane] > 0.0f;
        }
        // All four would be dead at their age: nothing more is drawn for them.
        if (!anyAlive)
            continue;
        const size_t i = count;
        if (static_cast<size_t>(p.count) < i + 4)
            p.Resize(i + 4);
        count += static_cast<size_t>(std::min<uint64_t>(4, batch.count - k));
        uint32_t seeds[4];
        StepRandomLanes(random, seeds);
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const size_t at = i + lane;
            const float lifetime = lifetimes[lane];
            const float inverse = 1.0f / lifetime;
            p.randomSeed[at] = seeds[lane];
            StoreStartPlace(p, at, position, direction);
            // Lifetime 2 and age 0.5 give 1 - 1.5 * 0.5 = 0.25, stored as 25. A lane past its
            // lifetime in a group with a living one is kept and gets more than 100: age 3 gives
            // 150.
            p.agePercent[at] = std::max(1.0f - (lifetime - ages[lane]) * inverse, 0.0f) * 100.0f;
            p.invStartLifetime[at] = inverse;
        }
        StartGroupSizes(p, random, *this, curves, i, 4, unitSize);
        StartGroupRotations(p, random, *this, curves, i, 4, noRotation);
        StartGroupColors(p, random, startColor, t, i, 4, 0xFFFFFFFFu);
        for (size_t lane = 0; lane < 4; ++lane)
            ResetNewbornParticleChannels(p, i + lane, emitterVelocity, zAxis);
    }
}

// Fills only what the script did not set, and p is read just for which channels are in use. A
// property that is set takes no draws, so setting the size, for example, changes the random values
// of color, seed and lifetime after it. Six records make a group of four and one of two.
void InitialModule::StartScriptParticles(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                                         const ParticleSystemParticles& p, const Matrix4x4f& emitter, const ParticleEmitParams& params,
                                         ParticleScriptRecord* records, size_t count)
{
    const float t = state.t / settings.lengthInSec;
    const StartCurves curves(*this, t);
    // Property after property, each over every group of four records.
    auto forEachGroup = [records, count](auto&& group) {
        for (size_t i = 0; i < count; i += 4)
            group(records + i, std::min<size_t>(4, count - i));
    };
    if (!params.positionSet)
        forEachGroup([&](ParticleScriptRecord* r, size_t n) {
            for (size_t lane = 0; lane < n; ++lane)
                r[lane].position = emitter.GetPosition();
        });
    if (!params.velocitySet)
        forEachGroup([&](ParticleScriptRecord* r, size_t n) {
            for (size_t lane = 0; lane < n; ++lane)
                r[lane].velocity = StartDirection(emitter, false);
        });
    if (!params.axisOfRotationSet && p.usesAxisOfRotation)
        forEachGroup([&](ParticleScriptRecord* r, size_t n) {
            for (size_t lane = 0; lane < n; ++lane)
                r[lane].axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f);
        });
    if (!params.rotationSet)
        forEachGroup([&](ParticleScriptRecord* r, size_t n) {
            float4 x = Zero(), y = Zero();
            if (p.uses3DRotation)
            {
                // x and y are drawn before z here, while StartGroupRotations draws z first; the
                // two paths do not give the same angles from the same generator state.
                x = curves.rotationX.At(DrawRandomLanes(random));
                y = curves.rotationY.At(DrawRandomLanes(random));
            }
            const Lanes lx(x), ly(y), lz(curves.rotation.At(DrawRandomLanes(random)));
            for (size_t lane = 0; lane < n; ++lane)
                r[lane].rotation = Vector3f(lx[lane], ly[lane], lz[lane]);
        });
    if (!params.rotationalSpeedSet)
        forEachGroup([&](ParticleScriptRecord* r, size_t n) {
            for (size_t lane = 0; lane < n; ++lane)
                r[lane].rotationalSpeed = Vector3f(0.0f, 0.0f, 0.0f);
        });
    if (!params.startSizeSet)
        forEachGroup([&](ParticleScriptRecord* r, size_t n) {
            const Lanes x(Max(curves.size.At(DrawRandomLanes(random)), Zero()));
            float4 y4 = Zero(), z4 = Zero();
            if (p.uses3DSize)
            {
                y4 = Max(curves.sizeY.At(DrawRandomLanes(random)), Zero());
                z4 = Max(curves.sizeZ.At(DrawRandomLanes(random)), Zero());
            }
            const Lanes y(y4), z(z4);
            for (size_t lane = 0; lane < n; ++lane)
                r[lane].startSize = p.uses3DSize ? Vector3f(x[lane], y[lane], z[lane]) : Vector3f(x[lane], x[lane], x[lane]);
        });
    if (!params.startColorSet)
        forEachGroup([&](ParticleScriptRecord* r, size_t n) {
            const float times[4] = {t, t, t, t};
            float randoms[4];
            Store(randoms, DrawRandomLanes(random));
            uint32_t colors[4];
            startColor.EvaluateColor32x4(times, randoms, colors);
            for (size_t lane = 0; lane < n; ++lane)
                r[lane].color = colors[lane];
        });
    if (!params.randomSeedSet)
        forEachGroup([&](ParticleScriptRecord* r, size_t n) {
            uint32_t seeds[4];
            StepRandomLanes(random, seeds);
            for (size_t lane = 0; lane < n; ++lane)
                r[lane].randomSeed = seeds[lane];
        });
    // The remaining lifetime is set from the start lifetime in both branches, so a record begins
    // with its full life.
    if (params.startLifetimeSet)
        forEachGroup([&](ParticleScriptRecord* r, size_t n) {
            for (size_t lane = 0; lane < n; ++lane)
                r[lane].remainingLifetime = r[lane].startLifetime;
        });
    else
        forEachGroup([&](ParticleScriptRecord* r, size_t n) {
            const Lanes lifetimes(AtLeast(curves.lifetime.At(DrawRandomLanes(random)), kStartLifetimeFloor));
            for (size_t lane = 0; lane < n; ++lane)
                r[lane].remainingLifetime = r[lane].startLifetime = lifetimes[lane];
        });
    if (!params.meshIndexSet)
        forEachGroup([&](ParticleScriptRecord* r, size_t n) {
            for (size_t lane = 0; lane < n; ++lane)
                r[lane].meshIndex = -1;
        });
}
