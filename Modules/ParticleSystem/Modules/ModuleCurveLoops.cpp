/*
 * Computes curve values, speeds and sizes for one particle or one group of up to four.
 */
#include "Modules/ParticleSystem/Modules/ModuleCurveLoops.h"
#include <cmath>

using namespace math4;

float EvaluateModuleCurve(const MinMaxCurve& curve, float t, float r)
{
    // The inputs fill all four lanes alike, so lane 0 alone holds the answer.
    return GetLane<0>(EvaluateCurve4(curve, SelectCurveEvaluator(curve), Splat(t), Splat(r), nullptr));
}

float4 ParticleSpeedLanes(const ParticleSystemParticles& p, size_t i, size_t n)
{
    // Lanes from n up keep 0; n must not exceed 4.
    float speed[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (size_t lane = 0; lane < n; ++lane)
    {
        const size_t k = i + lane;
        const float x = p.velocity[0][k] + p.animatedVelocity[0][k];
        const float y = p.velocity[1][k] + p.animatedVelocity[1][k];
        const float z = p.velocity[2][k] + p.animatedVelocity[2][k];
        speed[lane] = std::sqrt(x * x + y * y + z * z);
    }
    return Load(speed);
}

void ScaleSingleParticleAxes(const MinMaxCurve* const curves[3], bool separateAxes, bool allAxes, float t, float r, Vector3f& size)
{
    for (int a = 0; a < (allAxes ? 3 : 1); ++a)
    {
        // A negative or NaN factor fails the test and gives size 0.
        const float f = EvaluateModuleCurve(*curves[separateAxes ? a : 0], t, r);
        (&size.x)[a] *= f > 0.0f ? f : 0.0f;
    }
}
