/*
 * Prepares the two space matrices for four-lane use and turns the run-time modes of the orbital,
 * offset and radial curves into one compiled kernel, which then runs over the whole particle
 * range.
 */
#include "Modules/ParticleSystem/Modules/VelocityOrbitalKernels.h"

OrbitalSpaceLanes::OrbitalSpaceLanes(const Matrix4x4f& toSim, const Matrix4x4f& toLoc)
{
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 3; ++row)
        {
            // Column 3 is the translation. Only toLocal keeps it, because it converts positions,
            // while toSimulation converts displacements.
            if (column < 3)
                toSimulation[column][row] = math4::Splat(toSim.Get(row, column));
            toLocal[column][row] = math4::Splat(toLoc.Get(row, column));
        }
    }
}

OrbitalKernelChoice SelectOrbitalKernel(const VelocityModule& m)
{
    return {SelectGroupEvaluator(m.orbitalX, m.orbitalY, m.orbitalZ), SelectGroupEvaluator(m.orbitalOffsetX, m.orbitalOffsetY, m.orbitalOffsetZ),
            SelectCurveEvaluator(m.radial)};
}

// Three levels of choice, five ways each: every instance of the family.
void ApplyOrbitalVelocityPass(const VelocityModule& m, ParticleSystemParticles& p, size_t first, size_t end, const OrbitalSpaceLanes& space,
                              const float dt[4])
{
    // The choice is made once per call, so the loop inside the kernel never tests a curve mode.
    const OrbitalKernelChoice choice = SelectOrbitalKernel(m);
    WithCurveEvaluator(choice.orbital, [&]<CurveEvaluator kOrbital>() {
        WithCurveEvaluator(choice.offset, [&]<CurveEvaluator kOffset>() {
            WithCurveEvaluator(choice.radial,
                               [&]<CurveEvaluator kRadial>() { ApplyOrbitalVelocity<kOrbital, kOffset, kRadial>(m, p, first, end, space, dt); });
        });
    });
}
