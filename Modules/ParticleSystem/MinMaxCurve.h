#pragma once
// The value type of every scalar particle setting: a constant, a curve over
// normalized time scaled by `scalar`, a random pick between two curves or
// between two constants. Beside the editable curves it keeps their two-segment
// polynomial forms, so that kernels evaluate four particles at a time without
// searching keys; those forms are rebuilt whenever a value changes.
#include <cstdint>
#include <limits>
#include <utility>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/PolynomialCurve.h"

enum MinMaxCurveState : uint16_t
{
    kMinMaxCurveScalar = 0,
    kMinMaxCurveCurve = 1,
    kMinMaxCurveTwoCurves = 2,
    kMinMaxCurveTwoScalars = 3,
};

// One editable curve and its optimized form (derived, never stored).
struct alignas(16) ParticleCurve
{
    explicit ParticleCurve(MemLabelId label);

    AnimationCurve curve;
    OptimizedPolynomialCurve polynomial;
};

class MinMaxCurve
{
public:
    explicit MinMaxCurve(MemLabelId label = kMemParticles);
    MinMaxCurve(const MinMaxCurve& other);
    MinMaxCurve& operator=(const MinMaxCurve& other);
    ~MinMaxCurve();

    // Mode and both scalars; existing curves get flat keys, the curve modes a
    // 0-to-1 ramp; the optimized flag is rebuilt.
    void Reset(uint16_t state, float value);
    // Rebuilds the optimized forms; true when every curve the mode uses has one.
    bool BuildCurves();
    // BuildCurves, its answer stored as the optimized flag.
    void Rebuild() { m_IsOptimized = BuildCurves(); }

    // Created with two flat keys on first use.
    ParticleCurve& GetMaxCurve();
    ParticleCurve& GetMinCurve();
    bool HasMaxCurve() const { return m_MaxCurve != nullptr; }
    bool HasMinCurve() const { return m_MinCurve != nullptr; }
    // The curves as they are, null when not yet created (kernels read them
    // without creating any).
    const ParticleCurve* FindMaxCurve() const { return m_MaxCurve; }
    const ParticleCurve* FindMinCurve() const { return m_MinCurve; }

    uint16_t GetState() const { return m_State; }
    // The mode; the optimized flag follows it.
    void SetState(uint16_t state)
    {
        m_State = state;
        Rebuild();
    }
    bool IsOptimized() const { return m_IsOptimized; }
    float GetScalar() const { return m_Scalar; }
    void SetScalar(float value) { m_Scalar = value; }
    float GetMinScalar() const { return m_MinScalar; }
    void SetMinScalar(float value) { m_MinScalar = value; }
    MemLabelId GetLabel() const { return m_Label; }

    // The value at normalized time t for the random factor r.
    float Evaluate(float t, float r);

    // Bounds of the integral and of the double integral over [0, 1].
    std::pair<float, float> FindMinMaxIntegrated();
    std::pair<float, float> FindMinMaxDoubleIntegrated();
    // The largest value over [0, 1] of either curve or scalar.
    float FindMaxValue() const;

    // Both scalars held in a range (NaN becomes the lower end), curves rebuilt.
    void ClampAndBuildReal() { ClampSigned(-100000.0f, 100000.0f); }
    void ClampAndBuildAngle() { ClampSigned(-1745.3292f, 1745.3292f); }
    void ClampAndBuildPositive() { ClampNonNegative(100000.0f); }
    void ClampAndBuildNonNegative() { ClampNonNegative(std::numeric_limits<float>::infinity()); }
    void ClampAndBuildLifetime() { ClampSigned(0.0001f, 100000.0f); }
    // At least 0.0001, no upper limit.
    void ClampAndBuildAtLeastLifetime() { ClampSigned(0.0001f, std::numeric_limits<float>::infinity()); }
    void ClampAndBuildRate() { ClampNonNegative(10000000.0f); }
    void ClampAndBuildBelowOne() { ClampNonNegative(0.9999f); }
    void ClampAndBuildUnit() { ClampNonNegative(1.0f); }
    void ClampAndBuildZeroToTwo() { ClampNonNegative(2.0f); }

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    bool UsesMinCurve() const { return m_State == kMinMaxCurveTwoCurves; }
    bool UsesMaxCurve() const { return m_State == kMinMaxCurveCurve || m_State == kMinMaxCurveTwoCurves; }
    ParticleCurve* NewCurve(float flatFrom) const;
    void FreeCurves();
    void CopyValuesFrom(const MinMaxCurve& other);
    void ClampSigned(float lo, float hi);
    void ClampNonNegative(float hi);
    std::pair<float, float> FindRange(int integrations);

    MemLabelId m_Label;
    uint16_t m_State;
    bool m_IsOptimized;
    float m_MinScalar;
    float m_Scalar;
    ParticleCurve* m_MinCurve;
    ParticleCurve* m_MaxCurve;
};

// The range widened by the curve's key values and the extremes of its segments.
std::pair<float, float> CalculateCurveRange(std::pair<float, float> range, const AnimationCurve& curve);

// Flat keys at times 0 and 1: value 1 when |scalar| > 1e-6, else 0.
void SetFlatCurveKeys(AnimationCurve& curve, float scalar);

template <class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_State, "minMaxState");
    transfer.Align();
    transfer.Transfer(m_Scalar, "scalar");
    transfer.Transfer(m_MinScalar, "minScalar");
    if constexpr (TransferFunction::IsReading())
    {
        AnimationCurve scratchMax(m_Label);
        AnimationCurve scratchMin(m_Label);
        AnimationCurve& maxCurve = UsesMaxCurve() ? GetMaxCurve().curve : scratchMax;
        AnimationCurve& minCurve = UsesMinCurve() ? GetMinCurve().curve : scratchMin;
        bool upgradeConstants = false;
        if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        {
            // Old data kept two constants as the first keys of the curves, scaled by `scalar`.
            upgradeConstants = m_State == kMinMaxCurveTwoScalars && transfer.IsVersionAtMost(1);
        }
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minCurve, "minCurve");
        if (upgradeConstants)
        {
            const float oldScalar = m_Scalar;
            m_MinScalar = (minCurve.GetKeyCount() > 0 ? minCurve.GetKey(0).value : 0.0f) * oldScalar;
            m_Scalar = (maxCurve.GetKeyCount() > 0 ? maxCurve.GetKey(0).value : 0.0f) * oldScalar;
        }
        maxCurve.RemoveInvalidKeys();
        minCurve.RemoveInvalidKeys();
        Rebuild();
    }
    else
    {
        AnimationCurve emptyMax(m_Label);
        AnimationCurve emptyMin(m_Label);
        transfer.Transfer(UsesMaxCurve() ? GetMaxCurve().curve : emptyMax, "maxCurve");
        transfer.Transfer(UsesMinCurve() ? GetMinCurve().curve : emptyMin, "minCurve");
    }
}
