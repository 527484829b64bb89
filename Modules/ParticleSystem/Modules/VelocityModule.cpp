/*
 * Adds velocity-over-lifetime settings to the particles, four at a time. Update handles one step:
 * it writes the speed modifiers, adds the linear velocity, then passes the orbital and radial part
 * to the kernels, which read the modifiers just written, so that order matters. UpdateAnalytic
 * takes no time step; it works from each particle's normalized age and moves positions by an
 * integral. Both do nothing but log when the x, y and z curves differ in mode. Animated velocity
 * is only added to here, never cleared.
 */
#include "Modules/ParticleSystem/Modules/VelocityModule.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"
#include "Modules/ParticleSystem/Modules/VelocityOrbitalKernels.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace math4;

const char* const kVelocityModeMismatchMessage = "Particle Velocity curves must all be in the same mode";

namespace
{
constexpr const char* kVelocitySourceFile = "./Modules/ParticleSystem/Modules/VelocityModule.cpp";

// The caller passes its own line, since __LINE__ expanded in here would be the same for both
// callers.
void LogModeMismatch(int32_t line)
{
    SubmitLogEntry(MakeLogEntry(kVelocityModeMismatchMessage, kLogModeError, kVelocitySourceFile, line));
}

bool SimulatesInWorld(const ParticleSystemReadOnlyState& settings)
{
    return settings.moveWithTransform == kParticleSimulationWorld;
}

// The two-value modes count as moving whatever GetScalar returns, so a pass is skipped only when
// the scalars are 0 and the mode tested holds a single value or curve.
bool MayBeNonZero(const MinMaxCurve& first)
{
    return first.GetState() == kMinMaxCurveTwoCurves || first.GetState() == kMinMaxCurveTwoScalars;
}

// toSimulation times v, added to the three arrays at i.
void AddProduct(const Matrix3Lanes& toSimulation, const float4 v[3], ParticleSystemParticles::Channel (&channels)[3], size_t i)
{
    for (int row = 0; row < 3; ++row)
    {
        float* out = channels[row].data() + i;
        Store(out, Load(out) + toSimulation.Row(row, v));
    }
}

// Overwrites the modifiers rather than scaling them, so running it twice gives the same values.
// Evaluators that draw no random number get r = 0 and skip the hash.
template <CurveEvaluator E>
void WriteSpeedModifiers(const MinMaxCurve& curve, ParticleSystemParticles& p, size_t first, size_t end)
{
    const PreparedCurve<E> modifier(curve, nullptr);
    float* out = p.speedModifier.data();
    ForEachParticleGroup(first, end, [&](size_t i) {
        float4 r = Zero();
        if constexpr (CurveEvaluatorDrawsRandom(E))
            r = ParticleRandomStream::First(ParticleSeeds4(p, i), kVelocitySpeedModifierRandomOffset);
        Store(out + i, modifier.Evaluate(NormalizedAge4(p, i), r));
    });
}

// The curves are evaluated in the module's own axes; toSimulation then turns the result into the
// space in which animatedVelocity is kept.
template <CurveEvaluator E>
void AddLinearVelocity(const VelocityModule& m, ParticleSystemParticles& p, size_t first, size_t end, const Matrix3Lanes& toSimulation)
{
    const PreparedCurveGroup<E> linear(m.x, m.y, m.z, kVelocityLinearRandomOffset, nullptr);
    ForEachParticleGroup(first, end, [&](size_t i) {
        float4 v[3];
        linear.Evaluate(NormalizedAge4(p, i), ParticleSeeds4(p, i), v);
        AddProduct(toSimulation, v, p.animatedVelocity, i);
    });
}

} // namespace

VelocityModule::VelocityModule(MemLabelId label)
    : ParticleSystemModule(false), x(label), y(label), z(label), orbitalX(kMemParticles), orbitalY(kMemParticles),
      orbitalZ(kMemParticles), orbitalOffsetX(kMemParticles), orbitalOffsetY(kMemParticles), orbitalOffsetZ(kMemParticles),
      radial(kMemParticles), speedModifier(label), inWorldSpace(false)
{
    Reset();
}

void VelocityModule::Reset()
{
    SetEnabled(false);
    inWorldSpace = false;
    for (MinMaxCurve* curve : {&x, &y, &z, &orbitalX, &orbitalY, &orbitalZ, &orbitalOffsetX, &orbitalOffsetY, &orbitalOffsetZ, &radial})
        curve->Reset(kMinMaxCurveScalar, 0.0f);
    // The modifier multiplies velocity, so its neutral value is 1, where the added velocities
    // above rest at 0.
    speedModifier.Reset(kMinMaxCurveScalar, 1.0f);
}

bool VelocityModule::HasConsistentLinearModes() const
{
    return x.GetState() == y.GetState() && x.GetState() == z.GetState();
}

void VelocityModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& p,
                            size_t first, size_t end, const float dt[4]) const
{
    // A mismatch drops the whole step, the speed modifiers and the orbital pass included.
    if (!HasConsistentLinearModes())
    {
        LogModeMismatch(__LINE__);
        return;
    }
    if (first >= end)
        return;
    // Groups are loaded and stored whole: with end = 5 the group at 4 touches elements 4 to 7. The
    // room must exist before the passes take their array pointers.
    ReserveParticleGroups(p, first, end);
    const bool simulationIsWorld = SimulatesInWorld(settings);
    if (p.usesSpeedModifier)
        WithCurveEvaluator(SelectCurveEvaluator(speedModifier),
                           [&]<CurveEvaluator E>() { WriteSpeedModifiers<E>(speedModifier, p, first, end); });
    // Testing the mode of x alone is enough here, because the check above has made y and z share
    // it.
    if (x.GetScalar() != 0.0f || y.GetScalar() != 0.0f || z.GetScalar() != 0.0f || MayBeNonZero(x))
    {
        const Matrix3Lanes toSimulation(
            GetSpaceConversionMatrix3(simulationIsWorld, inWorldSpace, state.localToWorld, state.worldToLocal, state.emitterScale));
        WithCurveEvaluator(SelectGroupEvaluator(x, y, z), [&]<CurveEvaluator E>() { AddLinearVelocity<E>(*this, p, first, end, toSimulation); });
    }
    if (orbitalX.GetScalar() != 0.0f || orbitalY.GetScalar() != 0.0f || orbitalZ.GetScalar() != 0.0f || radial.GetScalar() != 0.0f ||
        MayBeNonZero(orbitalX))
    {
        // Orbital terms are taken as local whatever inWorldSpace says, hence the fixed false. Both
        // directions are needed: positions go to local space and displacements come back.
        Matrix4x4f toSimulation, toLocal;
        GetSpaceConversionTransforms(simulationIsWorld, false, state.localToWorld, state.worldToLocal, toSimulation, toLocal);
        ApplyOrbitalVelocityPass(*this, p, first, end, OrbitalSpaceLanes(toSimulation, toLocal), dt);
    }
}

void VelocityModule::UpdateAnalytic(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                                    ParticleSystemParticles& p) const
{
    if (!HasConsistentLinearModes())
    {
        LogModeMismatch(__LINE__);
        return;
    }
    const size_t count = size_t(std::max(p.count, 0));
    if (count == 0)
        return;
    ReserveParticleGroups(p, 0, count);
    const Matrix3Lanes toSimulation(
        GetSpaceConversionMatrix3(SimulatesInWorld(settings), inWorldSpace, state.localToWorld, state.worldToLocal, state.emitterScale));
    const CurveEvaluator group = SelectGroupEvaluator(x, y, z);
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    const CurveIntegral integrals[3] = {CurveIntegral(x, SelectMemberEvaluator(group, x), 1), CurveIntegral(y, SelectMemberEvaluator(group, y), 1),
                                        CurveIntegral(z, SelectMemberEvaluator(group, z), 1)};
    // Two evaluator sets: the integrals use members matched to the group's choice, the current
    // velocity uses each curve's own.
    const CurveEvaluator evaluators[3] = {SelectCurveEvaluator(x), SelectCurveEvaluator(y), SelectCurveEvaluator(z)};
    ForEachParticleGroup(0, count, [&](size_t i) {
        const float4 t = NormalizedAge4(p, i);
        // This holds the inverse of the lifetime, so dividing by it below multiplies by seconds. A
        // constant 2 at half of a 5 s life integrates to 1 over normalized age, and 1 / 0.2 = 5,
        // the same as 2 x 2.5 s.
        const float4 lifetime = Load(p.invStartLifetime.data() + i);
        ParticleRandomStream stream(ParticleSeeds4(p, i), kVelocityLinearRandomOffset);
        float4 velocity[3], displacement[3];
        for (int k = 0; k < 3; ++k)
        {
            // One draw per axis serves both velocity and displacement, so a particle moves along
            // the same curve between the two limits that its velocity reports.
            const float4 r = stream.Next();
            velocity[k] = EvaluateCurve4(*curves[k], evaluators[k], t, r, nullptr);
            displacement[k] = integrals[k].Evaluate(t, r) / lifetime;
        }
        AddProduct(toSimulation, displacement, p.position, i);
        AddProduct(toSimulation, velocity, p.animatedVelocity, i);
    });
}

void VelocityModule::GetDisplacementBounds(Vector3f& boxMin, Vector3f& boxMax, const Matrix4x4f& worldToLocal, float lifetime)
{
    MinMaxCurve* curves[3] = {&x, &y, &z};
    for (int k = 0; k < 3; ++k)
    {
        // The integrated range is over normalized age, so it is scaled by the lifetime to become a
        // distance.
        const std::pair<float, float> range = curves[k]->FindMinMaxIntegrated();
        (&boxMin.x)[k] = lifetime * range.first;
        (&boxMax.x)[k] = lifetime * range.second;
    }
    if (!inWorldSpace)
        return;
    // The box around the corners in the emitter's axes.
    Vector3f lo(INFINITY, INFINITY, INFINITY), hi(-INFINITY, -INFINITY, -INFINITY);
    // Bits 0, 1 and 2 of the number choose the max of x, y and z: corner 5 is (max, min, max). A
    // turned box is enclosed by the bounds of its eight turned corners.
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3f c((corner & 1) ? boxMax.x : boxMin.x, (corner & 2) ? boxMax.y : boxMin.y, (corner & 4) ? boxMax.z : boxMin.z);
        const Vector3f turned = worldToLocal.MultiplyVector3(c);
        lo = Min(lo, turned);
        hi = Max(hi, turned);
    }
    boxMin = lo;
    boxMax = hi;
}
