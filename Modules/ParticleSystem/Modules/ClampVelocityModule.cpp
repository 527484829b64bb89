#include "Modules/ParticleSystem/Modules/ClampVelocityModule.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/Modules/ParticleCurveLanes.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"

namespace
{
constexpr uint32_t kLimitRandomSeed = 322376503u;
constexpr uint32_t kDragRandomSeed = 2792948374u;
constexpr float kParticlePi = 3.1415927f;

// A particle's total velocity: its own plus the part of this step only.
struct ParticleVelocityArrays
{
    explicit ParticleVelocityArrays(ParticleSystemParticles& p)
        : v{p.velocity[0].data(), p.velocity[1].data(), p.velocity[2].data()},
          a{p.animatedVelocity[0].data(), p.animatedVelocity[1].data(), p.animatedVelocity[2].data()}, age(p.agePercent.data()),
          seed(p.randomSeed.data())
    {
    }
    Vector3f Total(size_t i) const { return Vector3f(v[0][i] + a[0][i], v[1][i] + a[1][i], v[2][i] + a[2][i]); }
    // The total becomes `total`; the part of this step stays.
    void SetTotal(size_t i, const Vector3f& total) const
    {
        v[0][i] = total.x - a[0][i];
        v[1][i] = total.y - a[1][i];
        v[2][i] = total.z - a[2][i];
    }
    float* v[3];
    const float* a[3];
    const float* age;
    const uint32_t* seed;
};

// Above the limit, the share d of the excess goes.
inline float Dampened(float value, float limit, float d)
{
    return value > limit ? value + d * (limit - value) : value;
}

template <ParticleCurveForm Form>
void LimitSpeed(const ParticleCurveValues& magnitude, ParticleSystemParticles& p, size_t begin, size_t end, float d)
{
    const ParticleVelocityArrays arrays(p);
    for (size_t i = begin; i < end; ++i)
    {
        const Vector3f v = arrays.Total(i);
        const float s = Dot(v, v);
        const float len = std::sqrt(s);
        const float limit = EvaluateParticleCurveAt<Form>(magnitude, arrays.age[i], arrays.seed[i], kLimitRandomSeed);
        // A speed at or below the limit keeps its velocity as it is.
        if (!(len > limit))
            continue;
        const float inverse = s > 1e-30f ? 1.0f / len : 0.0f;
        arrays.SetTotal(i, v * (inverse * Dampened(len, limit, d)));
    }
}

template <ParticleCurveForm Form, bool Convert>
void LimitAxes(const ParticleCurveValues (&axes)[3], const Matrix3x3f& toModule, const Matrix3x3f& toSimulation, ParticleSystemParticles& p,
               size_t begin, size_t end, float d)
{
    const ParticleVelocityArrays arrays(p);
    for (size_t i = begin; i < end; ++i)
    {
        Vector3f v = arrays.Total(i);
        if constexpr (Convert)
            v = toModule.MultiplyVector3(v);
        const Vector3f r = ParticleCurveFormUsesRandom(Form) ? RandomVectorFromSeed(arrays.seed[i], kLimitRandomSeed) : Vector3f(0, 0, 0);
        const float t = arrays.age[i] * 0.01f;
        Vector3f w;
        for (int a = 0; a < 3; ++a)
        {
            const float c = (&v.x)[a];
            const float m = Dampened(std::fabs(c), EvaluateParticleCurve<Form>(axes[a], t, (&r.x)[a]), d);
            (&w.x)[a] = c > 0.0f ? m : (c < 0.0f ? -m : 0.0f);
        }
        if constexpr (Convert)
            w = toSimulation.MultiplyVector3(w);
        arrays.SetTotal(i, w);
    }
}

// The cross-section's size: the current size while there is one, else the
// start size; the largest axis with 3D sizes.
struct ParticleExtentArrays
{
    explicit ParticleExtentArrays(const ParticleSystemParticles& p)
    {
        const ParticleSystemParticles::Channel* source = p.usesSize ? p.size : p.startSize;
        const bool yz = p.uses3DSize && (p.usesSize ? p.hasSizeYZ : p.hasStartSizeYZ);
        x = source[0].data();
        y = yz ? source[1].data() : x;
        z = yz ? source[2].data() : x;
    }
    float At(size_t i) const { return std::max({x[i], y[i], z[i]}); }
    const float* x;
    const float* y;
    const float* z;
};

template <ParticleCurveForm Form, bool BySize, bool ByVelocity>
void ApplyDrag(const ParticleCurveValues& drag, ParticleSystemParticles& p, size_t begin, size_t end, float dt)
{
    const ParticleVelocityArrays arrays(p);
    const ParticleExtentArrays extents(p);
    for (size_t i = begin; i < end; ++i)
    {
        const Vector3f v = arrays.Total(i);
        const float s = Dot(v, v);
        const float len = std::sqrt(s);
        float slowing = dt * EvaluateParticleCurveAt<Form>(drag, arrays.age[i], arrays.seed[i], kDragRandomSeed);
        if constexpr (BySize)
        {
            const float radius = 0.5f * extents.At(i);
            slowing *= kParticlePi * radius * radius;
        }
        if constexpr (ByVelocity)
            slowing *= s;
        const float slowed = std::max(0.0f, len - slowing);
        const float inverse = len > 1e-15f ? 1.0f / len : 0.0f;
        arrays.SetTotal(i, v * (inverse * slowed));
    }
}
} // namespace

ClampVelocityModule::ClampVelocityModule(MemLabelId label)
    : ParticleSystemModule(false), m_X(label), m_Y(label), m_Z(label), m_Magnitude(label), m_Drag(label), m_InWorldSpace(false),
      m_SeparateAxis(false), m_MultiplyDragByParticleSize(true), m_MultiplyDragByParticleVelocity(true), m_Dampen(0.0f)
{
    for (MinMaxCurve* limit : {&m_X, &m_Y, &m_Z, &m_Magnitude, &m_Drag})
        limit->Reset(kMinMaxCurveScalar, 1.0f);
    Reset();
}

void ClampVelocityModule::Reset()
{
    SetEnabled(false);
    m_InWorldSpace = false;
    m_SeparateAxis = false;
    m_MultiplyDragByParticleSize = true;
    m_MultiplyDragByParticleVelocity = true;
    m_Dampen = 0.0f;
    m_Drag.Reset(kMinMaxCurveScalar, 0.0f);
}

void ClampVelocityModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                                 ParticleSystemParticles& particles, size_t begin, size_t end, float dt)
{
    if (begin >= end)
        return;
    if (m_Dampen > 0.0f)
    {
        const float d = 1.0f - std::pow(1.0f - m_Dampen, 30.0f * dt);
        if (!m_SeparateAxis)
        {
            const ParticleCurveForm form = SelectParticleCurveForm(m_Magnitude.GetState(), m_Magnitude.IsOptimized());
            const ParticleCurveValues magnitude = ReadParticleCurve(m_Magnitude, form);
            WithParticleCurveForm(form, [&]<ParticleCurveForm Form>() { LimitSpeed<Form>(magnitude, particles, begin, end, d); });
        }
        else
        {
            const ParticleCurveForm form = SelectParticleAxesForm(m_X, m_Y, m_Z);
            const ParticleCurveValues axes[3] = {ReadParticleCurve(m_X, form), ReadParticleCurve(m_Y, form), ReadParticleCurve(m_Z, form)};
            Matrix3x3f toSimulation, toModule;
            const bool convert = GetSpaceConversionMatrices(settings.moveWithTransform == kParticleSimulationWorld, m_InWorldSpace,
                                                            state.localToWorld, state.worldToLocal, toSimulation, toModule);
            WithParticleCurveForm(form, [&]<ParticleCurveForm Form>() {
                if (convert)
                    LimitAxes<Form, true>(axes, toModule, toSimulation, particles, begin, end, d);
                else
                    LimitAxes<Form, false>(axes, toModule, toSimulation, particles, begin, end, d);
            });
        }
    }
    // The scalar alone decides, also where a second constant is not 0.
    if (m_Drag.GetScalar() != 0.0f)
    {
        const ParticleCurveForm form = SelectParticleCurveForm(m_Drag.GetState(), m_Drag.IsOptimized());
        const ParticleCurveValues drag = ReadParticleCurve(m_Drag, form);
        const bool bySize = m_MultiplyDragByParticleSize, byVelocity = m_MultiplyDragByParticleVelocity;
        WithParticleCurveForm(form, [&]<ParticleCurveForm Form>() {
            if (bySize && byVelocity)
                ApplyDrag<Form, true, true>(drag, particles, begin, end, dt);
            else if (bySize)
                ApplyDrag<Form, true, false>(drag, particles, begin, end, dt);
            else if (byVelocity)
                ApplyDrag<Form, false, true>(drag, particles, begin, end, dt);
            else
                ApplyDrag<Form, false, false>(drag, particles, begin, end, dt);
        });
    }
}
