/*
 * Turns a target wind direction and strength into the shader constants of one tree.
 * SetDirectionAndStrength records a target and times the transition; Advance then moves direction,
 * strength and gust along, sums the last two into one total and reads the parameter curves at it.
 * Phases and offsets accumulate from call to call. A target has to be set before Advance to count
 * in the same step, and gusts draw from one random sequence shared between trees.
 */
#include "Modules/Terrain/SpeedTreeWind.h"
#include <algorithm>
#include <cmath>

TreeWindRandom gTreeWindRandom;

// Looked up by SpeedTreeWindConstant, so a misplaced name would send a value to another shader
// constant.
const char* const kSpeedTreeWindConstantNames[kWindConstantCount] = {
    "_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranch", "_ST_WindBranchTwitch", "_ST_WindBranchWhip",
    "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences", "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble",
    "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple", "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple",
};

namespace
{
constexpr float kSmallestCurveValue = 1.0f / 8388608.0f; // 2^-23

Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f::zero;
}

Vector3f LerpVector(const Vector3f& a, const Vector3f& b, float t)
{
    return a + (b - a) * t;
}

// Equal ends would divide by zero, so the caller supplies that result. Time 3 in a span of 2 to 6
// gives 0.25.
double Progress(double time, double start, double end, double whenInstant)
{
    if (start == end)
        return whenInstant;
    return std::clamp((time - start) / (end - start), 0.0, 1.0);
}

float Sigmoid(double x)
{
    return float(1.0 / (1.0 + std::exp(-x)));
}

// 10 × parameter / curve value, 0 for a vanishing curve value.
float SharpnessOver(float parameter, float curveValue)
{
    return curveValue < kSmallestCurveValue ? 0.0f : 10.0f * parameter / curveValue;
}
} // namespace

// Shifts the four words down and mixes the old x and w into the new w. Only 23 bits are used,
// which a float holds exactly, so the result stays below 1. The state must not be all zero, or
// each draw would be 0.
float TreeWindRandom::Next()
{
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return float(w & 0x7FFFFFu) * (1.0f / 8388608.0f);
}

float SpeedTreeWind::EvaluateCurve(const SpeedTreeWindCurve& curve, float d)
{
    const float e = 9.0f * d;
    // A d of 0.5 gives e = 4.5, hence the mean of samples 4 and 5. At d = 1 no sample follows
    // index 9, so the last one is returned directly.
    const int32_t f = std::clamp(int32_t(std::floor(e)), 0, 9);
    if (f == 9)
        return curve.samples[9];
    const float fraction = e - float(f);
    return (1.0f - fraction) * curve.samples[f] + fraction * curve.samples[f + 1];
}

void SpeedTreeWind::SetDirectionAndStrength(const Vector3f& direction, float strength)
{
    const double now = m_LastTime;
    // An unchanged target is skipped, because restarting the clock on each call would keep a
    // running transition from finishing.
    if (!(direction == m_TargetDirection))
    {
        m_TargetDirection = direction;
        // For unit vectors, 0 means the same direction and 1 the opposite one; a right angle gives
        // 0.5 and a turn of 0.75 × directionResponse.
        const float opposition = 1.0f - (Dot(m_Direction, direction) + 1.0f) * 0.5f;
        m_DirectionStart = now;
        m_DirectionEnd = now + parameters.directionResponse * (0.5f + 0.5f * opposition);
        m_StartDirection = m_Direction;
        m_MidwayDirection = NormalizeOrZero((m_Direction + direction) * 0.5f);
    }
    if (strength != m_TargetStrength)
    {
        m_StrengthStart = now;
        m_StrengthEnd = now + parameters.strengthResponse * (0.5f + 0.5f * std::fabs(strength - m_Strength));
        m_StartStrength = m_Strength;
        m_TargetStrength = strength;
    }
}

void SpeedTreeWind::UpdateGusts(double time, double dt)
{
    const SpeedTreeWindParameters& p = parameters;
    // A gust may start once the last has faded out, or replace one that is holding; none starts
    // during a rise or a fall.
    const bool mayStart = time > m_GustFallEnd || (time > m_GustRiseEnd && time < m_GustHoldEnd);
    if (mayStart)
    {
        const float r = gTreeWindRandom.Next();
        // With a positive dt, a frequency of 5 needs a draw above 0.95; with dt zero both sides
        // are 0 and nothing starts.
        if (p.gustFrequency * dt * 0.01 > (1.0 - r) * dt)
        {
            m_GustStart = time;
            m_GustStartValue = m_Gust;
            const float r2 = gTreeWindRandom.Next();
            // The cap leaves room for the steady strength: at strength 0.7 a gust aims for 0.3 at
            // most.
            m_GustTarget = std::min(r2 * p.gustStrengthMax + (1.0f - r2) * p.gustStrengthMin, 1.0f - m_Strength);
            const float u = std::fabs(m_GustTarget - m_Strength);
            // With strengthResponse 2 and u 0.5, b is 1.5: before scaling, the rise takes 1.5 to 3
            // seconds and the fall 3 to 4.5.
            const double b = p.strengthResponse * (0.5 + 0.5 * u);
            const float r3 = gTreeWindRandom.Next();
            const float riseScale = m_GustTarget > m_Gust ? p.gustRiseScale : p.gustFallScale;
            m_GustRiseEnd = time + riseScale * (r3 * b + (1.0f - r3) * 2.0 * b);
            const float r4 = gTreeWindRandom.Next();
            m_GustHoldEnd = m_GustRiseEnd + (r4 * p.gustDurationMax + (1.0f - r4) * p.gustDurationMin);
            const float r5 = gTreeWindRandom.Next();
            m_GustFallEnd = m_GustHoldEnd + p.gustFallScale * (r5 * 2.0 * b + (1.0f - r5) * 3.0 * b);
        }
    }
    // From the end of the rise to the end of the hold neither branch runs, and m_Gust keeps its
    // value.
    if (time < m_GustRiseEnd)
    {
        const double g = (time - m_GustStart) / (m_GustRiseEnd - m_GustStart);
        const float s = Sigmoid(12.0 * g - 6.0);
        m_Gust = m_GustStartValue + (m_GustTarget - m_GustStartValue) * s;
    }
    else if (time > m_GustHoldEnd && m_GustFallEnd > 0.0 && m_GustFallEnd > m_GustHoldEnd)
    {
        const double g = (time - m_GustHoldEnd) / (m_GustFallEnd - m_GustHoldEnd);
        // Half linear, half S-shaped. Once the fall is over k grows past 1, and the clamp below
        // turns the negative product of a positive target into 0.
        const float k = float(0.5 * g) + 0.5f * Sigmoid(12.0 * g - 6.0);
        m_Gust = (1.0f - k) * m_GustTarget;
    }
    m_Gust = std::clamp(m_Gust, 0.0f, 1.0f);
}

Vector3f SpeedTreeWind::ComputeBranchAnchor() const
{
    // The offset tilts the direction before normalizing, so it changes the angle of the added
    // vector but not its length.
    const Vector3f v(m_Direction.x, m_Direction.y + parameters.anchorOffset, m_Direction.z);
    return parameters.branchAnchor + NormalizeOrZero(v) * (parameters.treeScale * parameters.anchorDistance);
}

void SpeedTreeWind::Advance(bool enabled, double time)
{
    // -1 marks a wind without a time yet; the zero step keeps its first call from advancing the
    // phases by the whole clock value.
    const double dt = m_LastTime == -1.0 ? 0.0 : time - m_LastTime;
    m_LastTime = time;
    if (!enabled)
    {
        for (Vector4f& constant : m_Constants)
            constant = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        // Still wind needs more than zeros: the slots for inverse height, height exponent, leaf
        // ripple scales and frond lighting get a neutral 1.
        m_Constants[kWindVector] = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        m_Constants[kWindGlobal] = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
        m_Constants[kWindLeaf1Ripple].z = 1.0f;
        m_Constants[kWindLeaf2Ripple].z = 1.0f;
        m_Constants[kWindFrondRipple].w = 1.0f;
        return;
    }
    const SpeedTreeWindParameters& p = parameters;
    if (p.gustingEnabled)
        UpdateGusts(time, dt);

    const float pd = float(Progress(time, m_DirectionStart, m_DirectionEnd, 1.0));
    // Averages linear and smoothstep easing: pd 0.25 gives 0.125 + 0.078 = 0.203. The first half
    // of f leads to the midway direction, the rest to the target.
    const float f = 0.5f * pd + 0.5f * pd * pd * (3.0f - 2.0f * pd);
    const Vector3f blended = f < 0.5f ? LerpVector(m_StartDirection, m_MidwayDirection, 2.0f * f)
                                      : LerpVector(m_MidwayDirection, m_TargetDirection, 2.0f * (f - 0.5f));
    m_Direction = NormalizeOrZero(blended);

    // A transition without duration is complete at once.
    const float q = float(Progress(time, m_StrengthStart, m_StrengthEnd, 1.0));
    m_Strength = m_StartStrength + (m_TargetStrength - m_StartStrength) * (q * q * (3.0f - 2.0f * q));

    const float d = std::clamp(m_Gust + m_Strength, 0.0f, 1.0f);
    const float fdt = float(dt);
    m_OffsetX += fdt * p.offsetSpeed * m_Direction.x * d;
    m_OffsetY += fdt * p.offsetSpeed * m_Direction.y * d;
    for (int32_t i = 0; i < 10; ++i)
    {
        // The curve gives a rate, not a phase, so a change in strength alters the speed without
        // making the phase jump.
        m_PhaseDeltas[i] = fdt * EvaluateCurve(p.oscillatorFrequencies[i], d);
        m_Phases[i] += m_PhaseDeltas[i];
    }

    const auto curve = [d](const SpeedTreeWindCurve& c) { return EvaluateCurve(c, d); };
    const Vector3f anchor = ComputeBranchAnchor();
    const float anchorLength = Magnitude(anchor);
    const float leaf1Twitch = curve(p.leaf1Twitch);
    const float leaf2Twitch = curve(p.leaf2Twitch);
    m_Constants[kWindVector] = Vector4f(m_Direction, d);
    // Phase 0 drives the global sway, 1 and 2 the branches, 3 to 5 and 6 to 8 the two leaf groups,
    // 9 the fronds. A zero height yields 1 instead of a division by zero.
    m_Constants[kWindGlobal] = Vector4f(m_Phases[0], curve(p.globalDistance), p.globalHeight == 0.0f ? 1.0f : 1.0f / p.globalHeight,
                                        p.globalHeightExponent);
    m_Constants[kWindBranch] = Vector4f(m_Phases[1], curve(p.branchDistance), m_Phases[2], curve(p.branchWhipSpeed));
    m_Constants[kWindBranchTwitch] = Vector4f(curve(p.branchTwitch), p.branchTwitchSharpness, m_OffsetX, m_OffsetY);
    m_Constants[kWindBranchWhip] = Vector4f(curve(p.branchWhip), 0.0f, 0.0f, 0.0f);
    m_Constants[kWindBranchAnchor] = Vector4f(anchorLength > 0.0f ? anchor / anchorLength : Vector3f::zero, anchorLength);
    m_Constants[kWindBranchAdherences] = Vector4f(p.scaleGlobalAdherence ? p.globalAdherence * p.treeScale : p.globalAdherence,
                                                  p.scaleBranchAdherence ? p.branchAdherence * p.treeScale : p.branchAdherence, 0.0f, 0.0f);
    m_Constants[kWindTurbulences] = Vector4f(curve(p.branchTurbulence), 0.0f, 0.0f, 0.0f);
    m_Constants[kWindLeaf1Ripple] = Vector4f(m_Phases[3], curve(p.leaf1RippleDistance), p.leaf1RippleScale, 0.0f);
    m_Constants[kWindLeaf1Tumble] = Vector4f(m_Phases[4], curve(p.leaf1TumbleFlip), curve(p.leaf1TumbleTwist), curve(p.leaf1TumbleAdherence));
    m_Constants[kWindLeaf1Twitch] = Vector4f(leaf1Twitch, SharpnessOver(p.leaf1TwitchSharpness, leaf1Twitch), m_Phases[5], 0.0f);
    m_Constants[kWindLeaf2Ripple] = Vector4f(m_Phases[6], curve(p.leaf2RippleDistance), p.leaf2RippleScale, 0.0f);
    m_Constants[kWindLeaf2Tumble] = Vector4f(m_Phases[7], curve(p.leaf2TumbleFlip), curve(p.leaf2TumbleTwist), curve(p.leaf2TumbleAdherence));
    m_Constants[kWindLeaf2Twitch] = Vector4f(leaf2Twitch, SharpnessOver(p.leaf2TwitchSharpness, leaf2Twitch), m_Phases[8], 0.0f);
    m_Constants[kWindFrondRipple] = Vector4f(m_Phases[9], curve(p.frondRippleDistance), p.frondRippleTile, p.frondRippleLighting);
}
