#pragma once
// Piecewise cubic polynomials that particle code evaluates four lanes at a
// time without searching keys, integrates analytically and bounds cheaply.
// Built from an AnimationCurve when it is simple enough.
//
// A segment's cubic is P(x) = ((a * x + b) * x + c) * x + d, x measured from
// the segment's start. After integration the coefficients hold the integral's
// factors, so x * P(x) is the integral and x * x * P(x) the double integral.
#include <cstdint>
#include "Runtime/Math/Vector2.h"

template <class T>
class AnimationCurveTpl;
using AnimationCurve = AnimationCurveTpl<float>;

struct PolynomialSegment
{
    float a, b, c, d;
};

// At most 3 keys, no weighted key and, with 2 or more keys, the first key
// within 0.0001 of time 0 and the last within 0.0001 of time 1.
bool IsOptimizableCurve(const AnimationCurve& curve);

// Two segments on [0, 1]: segment 0 up to timeValue, segment 1 after it.
struct OptimizedPolynomialCurve
{
    PolynomialSegment segments[2];
    float timeValue; // 1 when one segment covers the curve
    float velocityValue; // after DoubleIntegrate: the first integral at the split

    // False (record untouched) when the curve is not optimizable.
    bool BuildOptimizedCurve(const AnimationCurve& curve, float scale);
    void Integrate();
    void DoubleIntegrate();

    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
    // (min, max) of the integrated curve over [0, 1], from its stationary points.
    Vector2f FindMinMaxIntegrated() const;
    // (min, max) of the double-integrated curve, sampled at 0.05, 0.10, ..., 1.
    Vector2f FindMinMaxDoubleIntegrated() const;
};

enum PolynomialCurveValidity : int32_t
{
    kPolynomialCurveValid = 0,
    kPolynomialCurvePreWrapRepeats = 1,
    kPolynomialCurvePostWrapRepeats = 2,
    kPolynomialCurveTooManySegments = 3,
};

struct PolynomialCurve
{
    static constexpr int kMaxSegments = 8;
    // End time of the last segment, so that t = 1 always falls inside it.
    static constexpr float kLastSegmentEnd = 1.01f;

    PolynomialSegment segments[kMaxSegments];
    float integrationCache[kMaxSegments]; // first integral at each segment's start
    float doubleIntegrationCache[kMaxSegments]; // second integral at each segment's start
    float times[kMaxSegments]; // end time of each segment
    int32_t segmentCount;

    static PolynomialCurveValidity IsValidCurve(const AnimationCurve& curve);
    // One segment per key pair, plus constant lead-in and tail segments where
    // the keys do not start at 0 or end at 1. A curve that needs more than
    // kMaxSegments keeps its first kMaxSegments and gives false.
    bool BuildCurve(const AnimationCurve& curve, float scale);
    void Integrate();
    void DoubleIntegrate();

    // Four lanes; a lane past every segment (or any lane without segments) gives 1.
    void EvaluateIntegrated(const float t[4], float out[4]) const;
    void EvaluateDoubleIntegrated(const float t[4], float out[4]) const;
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;

private:
    float SegmentStart(int index) const { return index == 0 ? 0.0f : times[index - 1]; }
    void BuildIntegrationCache();
};

// Real roots of a x^3 + b x^2 + c x + d, written to roots; the count found
// (0 to 3). With |a| < 0.0001 the quadratic b x^2 + c x + d is solved.
int SolveCubicRoots(double a, double b, double c, double d, float roots[3]);
// range.x = min and range.y = max, widened to hold the four values.
void ExtendMinMaxRange(Vector2f& range, const float values[4]);
