#include "Modules/ParticleSystem/MinMaxCurve.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr float kMinMaxCurveFlatThreshold = 1e-6f;
// Steps of the numeric integration of curves the polynomial forms cannot hold.
constexpr int kMinMaxCurveSampleSteps = 64;

void FoldRange(std::pair<float, float>& range, float value)
{
    range.first = std::min(range.first, value);
    range.second = std::max(range.second, value);
}

// (min, max) of the first or second integral of scale * curve over [0, 1],
// integrated numerically; the values at 0 and at 1 are part of the range.
std::pair<float, float> SampledIntegralRange(const AnimationCurve& curve, float scale, int integrations)
{
    std::pair<float, float> range(0.0f, 0.0f);
    const float step = 1.0f / kMinMaxCurveSampleSteps;
    double first = 0.0;
    double second = 0.0;
    float previous = curve.EvaluateClamp(0.0f) * scale;
    for (int i = 1; i <= kMinMaxCurveSampleSteps; ++i)
    {
        const float value = curve.EvaluateClamp(step * i) * scale;
        const double firstBefore = first;
        first += 0.5 * (previous + value) * step;
        second += 0.5 * (firstBefore + first) * step;
        previous = value;
        FoldRange(range, static_cast<float>(integrations == 1 ? first : second));
    }
    return range;
}

// The (min, max) of the first or second integral of either polynomial form.
template <class Polynomial>
std::pair<float, float> IntegratedRange(Polynomial& polynomial, int integrations)
{
    Vector2f range;
    if (integrations == 1)
    {
        polynomial.Integrate();
        range = polynomial.FindMinMaxIntegrated();
    }
    else
    {
        polynomial.DoubleIntegrate();
        range = polynomial.FindMinMaxDoubleIntegrated();
    }
    return {range.x, range.y};
}

std::pair<float, float> PolynomialRange(OptimizedPolynomialCurve polynomial, int integrations)
{
    return IntegratedRange(polynomial, integrations);
}

// The segmented form when the curve fits in it, else numeric integration.
std::pair<float, float> SegmentedRange(const AnimationCurve& curve, float scale, int integrations)
{
    PolynomialCurve polynomial;
    if (!polynomial.BuildCurve(curve, scale))
        return SampledIntegralRange(curve, scale, integrations);
    return IntegratedRange(polynomial, integrations);
}

void ResetPolynomial(OptimizedPolynomialCurve& polynomial)
{
    polynomial.segments[0] = {0.0f, 0.0f, 0.0f, 0.0f};
    polynomial.segments[1] = {0.0f, 0.0f, 0.0f, 0.0f};
    polynomial.timeValue = 1.0f;
    polynomial.velocityValue = 0.0f;
}

bool BuildPolynomial(ParticleCurve& curve, float scale)
{
    ResetPolynomial(curve.polynomial);
    return curve.polynomial.BuildOptimizedCurve(curve.curve, scale);
}

void SetRampKeys(AnimationCurve& curve)
{
    Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
    keys[0].outSlope = 1.0f;
    keys[1].inSlope = 1.0f;
    curve.Assign(keys, keys + 2);
}

float ClampSignedValue(float value, float lo, float hi)
{
    if (std::isnan(value) || value < lo)
        return lo;
    return value > hi ? hi : value;
}

float ClampNonNegativeValue(float value, float hi)
{
    if (std::isnan(value) || value < 0.0f)
        return 0.0f;
    return std::min(value, hi);
}
} // namespace

ParticleCurve::ParticleCurve(MemLabelId label) : curve(label)
{
    ResetPolynomial(polynomial);
}

void SetFlatCurveKeys(AnimationCurve& curve, float scalar)
{
    const float value = std::fabs(scalar) > kMinMaxCurveFlatThreshold ? 1.0f : 0.0f;
    const Keyframe keys[2] = {Keyframe(0.0f, value), Keyframe(1.0f, value)};
    curve.Assign(keys, keys + 2);
}

MinMaxCurve::MinMaxCurve(MemLabelId label)
    : m_Label(label), m_State(kMinMaxCurveScalar), m_IsOptimized(false), m_MinScalar(1.0f), m_Scalar(1.0f), m_MinCurve(nullptr),
      m_MaxCurve(nullptr)
{
}

MinMaxCurve::MinMaxCurve(const MinMaxCurve& other)
    : m_Label(other.m_Label), m_State(kMinMaxCurveScalar), m_IsOptimized(false), m_MinScalar(0.0f), m_Scalar(0.0f),
      m_MinCurve(nullptr), m_MaxCurve(nullptr)
{
    CopyValuesFrom(other);
}

MinMaxCurve& MinMaxCurve::operator=(const MinMaxCurve& other)
{
    if (this != &other)
    {
        FreeCurves();
        CopyValuesFrom(other);
    }
    return *this;
}

MinMaxCurve::~MinMaxCurve()
{
    FreeCurves();
}

void MinMaxCurve::CopyValuesFrom(const MinMaxCurve& other)
{
    m_State = other.m_State;
    m_IsOptimized = other.m_IsOptimized;
    m_MinScalar = other.m_MinScalar;
    m_Scalar = other.m_Scalar;
    auto copyCurve = [this](const ParticleCurve* source) -> ParticleCurve* {
        if (!source)
            return nullptr;
        void* memory = AllocateMemory(sizeof(ParticleCurve), alignof(ParticleCurve), m_Label, 0, __FILE__, __LINE__);
        try
        {
            ParticleCurve* copy = new (memory) ParticleCurve(m_Label);
            copy->curve.Assign(source->curve.GetKeys().begin(), source->curve.GetKeys().end());
            copy->curve.SetPreInfinity(source->curve.GetPreInfinity());
            copy->curve.SetPostInfinity(source->curve.GetPostInfinity());
            copy->curve.SetRotationOrder(source->curve.GetRotationOrder());
            copy->polynomial = source->polynomial;
            return copy;
        }
        catch (...)
        {
            FreeMemory(memory, m_Label);
            throw;
        }
    };
    m_MinCurve = copyCurve(other.m_MinCurve);
    m_MaxCurve = copyCurve(other.m_MaxCurve);
}

void MinMaxCurve::FreeCurves()
{
    for (ParticleCurve** slot : {&m_MinCurve, &m_MaxCurve})
    {
        if (!*slot)
            continue;
        (*slot)->~ParticleCurve();
        FreeMemory(*slot, m_Label);
        *slot = nullptr;
    }
}

ParticleCurve* MinMaxCurve::NewCurve(float flatFrom) const
{
    void* memory = AllocateMemory(sizeof(ParticleCurve), alignof(ParticleCurve), m_Label, 0, __FILE__, __LINE__);
    ParticleCurve* curve = new (memory) ParticleCurve(m_Label);
    SetFlatCurveKeys(curve->curve, flatFrom);
    return curve;
}

ParticleCurve& MinMaxCurve::GetMaxCurve()
{
    if (!m_MaxCurve)
        m_MaxCurve = NewCurve(m_Scalar);
    return *m_MaxCurve;
}

ParticleCurve& MinMaxCurve::GetMinCurve()
{
    if (!m_MinCurve)
        m_MinCurve = NewCurve(m_MinScalar);
    return *m_MinCurve;
}

void MinMaxCurve::Reset(uint16_t state, float value)
{
    m_State = state;
    m_IsOptimized = false;
    m_MinScalar = m_Scalar = value;
    if (m_MinCurve)
        SetFlatCurveKeys(m_MinCurve->curve, m_MinScalar);
    if (m_MaxCurve)
        SetFlatCurveKeys(m_MaxCurve->curve, m_Scalar);
    if (state == kMinMaxCurveCurve || state == kMinMaxCurveTwoCurves)
        SetRampKeys(GetMaxCurve().curve);
    if (state == kMinMaxCurveTwoCurves)
        SetRampKeys(GetMinCurve().curve);
    Rebuild();
}

bool MinMaxCurve::BuildCurves()
{
    if (!UsesMaxCurve())
        return false;
    const bool maxBuilt = BuildPolynomial(GetMaxCurve(), m_Scalar);
    if (m_State == kMinMaxCurveCurve || !maxBuilt)
        return maxBuilt;
    return BuildPolynomial(GetMinCurve(), m_Scalar);
}

float MinMaxCurve::Evaluate(float t, float r)
{
    switch (m_State)
    {
    case kMinMaxCurveScalar:
        return m_Scalar;
    case kMinMaxCurveTwoScalars:
        return m_MinScalar + r * (m_Scalar - m_MinScalar);
    case kMinMaxCurveCurve:
        return GetMaxCurve().curve.EvaluateClamp(t) * m_Scalar;
    case kMinMaxCurveTwoCurves:
    {
        const float lo = GetMinCurve().curve.EvaluateClamp(t) * m_Scalar;
        const float hi = GetMaxCurve().curve.EvaluateClamp(t) * m_Scalar;
        return lo + r * (hi - lo);
    }
    default:
        return m_Scalar;
    }
}

std::pair<float, float> MinMaxCurve::FindRange(int integrations)
{
    const float factor = integrations == 1 ? 1.0f : 0.5f;
    // The integral is 0 at time 0, whatever the constants: a particle at its
    // birth has moved by none of them.
    if (m_State == kMinMaxCurveTwoScalars)
        return {std::min({m_MinScalar, m_Scalar, 0.0f}) * factor, std::max({m_MinScalar, m_Scalar, 0.0f}) * factor};
    if (!UsesMaxCurve())
        return m_Scalar > 0.0f ? std::pair<float, float>(0.0f, m_Scalar * factor) : std::pair<float, float>(m_Scalar * factor, 0.0f);
    std::pair<float, float> range;
    if (m_IsOptimized)
    {
        range = PolynomialRange(GetMaxCurve().polynomial, integrations);
        if (UsesMinCurve())
        {
            const std::pair<float, float> low = PolynomialRange(GetMinCurve().polynomial, integrations);
            range = {std::min(range.first, low.first), std::max(range.second, low.second)};
        }
        return range;
    }
    range = SegmentedRange(GetMaxCurve().curve, m_Scalar, integrations);
    if (UsesMinCurve())
    {
        const std::pair<float, float> low = SegmentedRange(GetMinCurve().curve, m_Scalar, integrations);
        range = {std::min(range.first, low.first), std::max(range.second, low.second)};
    }
    return range;
}

float MinMaxCurve::FindMaxValue() const
{
    if (m_State == kMinMaxCurveTwoScalars)
        return std::max(m_MinScalar, m_Scalar);
    if (!UsesMaxCurve())
        return m_Scalar;
    const std::pair<float, float> none(std::numeric_limits<float>::max(), -std::numeric_limits<float>::max());
    std::pair<float, float> range = CalculateCurveRange(none, const_cast<MinMaxCurve*>(this)->GetMaxCurve().curve);
    if (UsesMinCurve())
    {
        const std::pair<float, float> low = CalculateCurveRange(none, const_cast<MinMaxCurve*>(this)->GetMinCurve().curve);
        range.second = std::max(range.second, low.second);
    }
    if (range.second < range.first)
        return 0.0f;
    return m_Scalar >= 0.0f ? range.second * m_Scalar : range.first * m_Scalar;
}

std::pair<float, float> MinMaxCurve::FindMinMaxIntegrated()
{
    return FindRange(1);
}

std::pair<float, float> MinMaxCurve::FindMinMaxDoubleIntegrated()
{
    return FindRange(2);
}

void MinMaxCurve::ClampSigned(float lo, float hi)
{
    m_Scalar = ClampSignedValue(m_Scalar, lo, hi);
    Rebuild();
    m_MinScalar = ClampSignedValue(m_MinScalar, lo, hi);
}

void MinMaxCurve::ClampNonNegative(float hi)
{
    m_Scalar = ClampNonNegativeValue(m_Scalar, hi);
    Rebuild();
    m_MinScalar = ClampNonNegativeValue(m_MinScalar, hi);
}

std::pair<float, float> CalculateCurveRange(std::pair<float, float> range, const AnimationCurve& curve)
{
    const int count = curve.GetKeyCount();
    if (count == 0)
        return range;
    FoldRange(range, curve.GetKey(0).value);
    for (int i = 0; i + 1 < count; ++i)
    {
        AnimationCurve::Cache cache;
        curve.CalculateCacheData(cache, i, i + 1, 0.0f);
        const float t0 = curve.GetKey(i).time;
        const float t1 = curve.GetKey(i + 1).time;
        const float a = cache.a, b = cache.b, c = cache.c, d = cache.d;
        auto value = [&](float u) { return ((a * u + b) * u + c) * u + d; };
        float points[2];
        int pointCount = 0;
        if (std::fabs(3.0f * a) < 1e-5f)
        {
            if (std::fabs(2.0f * b) > 1e-5f)
                points[pointCount++] = -c / (2.0f * b);
        }
        else
        {
            const float discriminant = (2.0f * b) * (2.0f * b) - 4.0f * (3.0f * a) * c;
            if (discriminant >= 0.0f)
            {
                const float root = std::sqrt(discriminant);
                points[pointCount++] = (root - 2.0f * b) / (2.0f * 3.0f * a);
                points[pointCount++] = (-root - 2.0f * b) / (2.0f * 3.0f * a);
            }
        }
        for (int p = 0; p < pointCount; ++p)
        {
            if (points[p] >= 0.0f && t0 + points[p] < t1)
                FoldRange(range, value(points[p]));
        }
        FoldRange(range, value(t1 - t0));
    }
    return range;
}
