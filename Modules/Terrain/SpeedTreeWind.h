#pragma once
// The wind simulation of one SpeedTree-style tree: it follows a target
// direction and strength, adds random gusts, advances ten oscillator phases
// at strength-dependent rates and packs the result into fifteen shader
// constants.
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

// The xorshift128 generator all tree winds share; draws lie in [0, 1).
struct TreeWindRandom
{
    uint32_t x = 0, y = 1, z = 1812433254u, w = 1900727103u;
    float Next();
};
extern TreeWindRandom gTreeWindRandom;

// Ten samples, for total strengths 0/9 ... 9/9.
struct SpeedTreeWindCurve
{
    float samples[10] = {};
};

enum SpeedTreeWindConstant
{
    kWindVector,
    kWindGlobal,
    kWindBranch,
    kWindBranchTwitch,
    kWindBranchWhip,
    kWindBranchAnchor,
    kWindBranchAdherences,
    kWindTurbulences,
    kWindLeaf1Ripple,
    kWindLeaf1Tumble,
    kWindLeaf1Twitch,
    kWindLeaf2Ripple,
    kWindLeaf2Tumble,
    kWindLeaf2Twitch,
    kWindFrondRipple,
    kWindConstantCount
};
// The shader names of the constants, in that order.
extern const char* const kSpeedTreeWindConstantNames[kWindConstantCount];

// What a tree asset sets; all zero (no sway, no gusts) until then.
struct SpeedTreeWindParameters
{
    float strengthResponse = 0.0f; // Ts, seconds
    float directionResponse = 0.0f; // Td, seconds
    float anchorOffset = 0.0f;
    float anchorDistance = 0.0f;
    SpeedTreeWindCurve oscillatorFrequencies[10];
    SpeedTreeWindCurve globalDistance, branchDistance, branchTwitch, branchWhip, branchTurbulence, branchWhipSpeed;
    SpeedTreeWindCurve leaf1RippleDistance, leaf1TumbleFlip, leaf1TumbleTwist, leaf1TumbleAdherence, leaf1Twitch;
    SpeedTreeWindCurve leaf2RippleDistance, leaf2TumbleFlip, leaf2TumbleTwist, leaf2TumbleAdherence, leaf2Twitch;
    SpeedTreeWindCurve frondRippleDistance;
    float globalHeight = 0.0f;
    float globalHeightExponent = 0.0f;
    float globalAdherence = 0.0f;
    float branchAdherence = 0.0f;
    float branchTwitchSharpness = 0.0f;
    float leaf1RippleScale = 1.0f, leaf2RippleScale = 1.0f;
    float leaf1TwitchSharpness = 0.0f, leaf2TwitchSharpness = 0.0f;
    float frondRippleTile = 0.0f, frondRippleLighting = 1.0f;
    float offsetSpeed = 0.0f;
    float gustFrequency = 0.0f;
    float gustStrengthMin = 0.0f, gustStrengthMax = 0.0f;
    float gustDurationMin = 0.0f, gustDurationMax = 0.0f;
    float gustRiseScale = 1.0f, gustFallScale = 1.0f;
    Vector3f branchAnchor = Vector3f::zero;
    float treeScale = 1.0f;
    bool scaleGlobalAdherence = false;
    bool scaleBranchAdherence = false;
    bool gustingEnabled = false;
};

class SpeedTreeWind
{
public:
    SpeedTreeWindParameters parameters;

    void SetDirectionAndStrength(const Vector3f& direction, float strength);
    void Advance(bool enabled, double time);
    // Stores the last time only.
    void SetTime(double time) { m_LastTime = time; }

    const Vector4f& GetConstant(SpeedTreeWindConstant constant) const { return m_Constants[constant]; }
    float GetStrength() const { return m_Strength; }
    const Vector3f& GetDirection() const { return m_Direction; }
    const Vector3f& GetTargetDirection() const { return m_TargetDirection; }
    float GetTargetStrength() const { return m_TargetStrength; }
    float GetGust() const { return m_Gust; }
    double GetLastTime() const { return m_LastTime; }
    float GetPhase(int32_t oscillator) const { return m_Phases[oscillator]; }
    float GetOffsetX() const { return m_OffsetX; }
    float GetOffsetY() const { return m_OffsetY; }
    // The value of a curve at the total strength d (0..1).
    static float EvaluateCurve(const SpeedTreeWindCurve& curve, float d);

private:
    void UpdateGusts(double time, double dt);
    Vector3f ComputeBranchAnchor() const;

    float m_Strength = 0.0f;
    Vector3f m_Direction{1.0f, 0.0f, 0.0f};
    double m_LastTime = -1.0;
    float m_Gust = 0.0f, m_GustTarget = 0.0f, m_GustStartValue = 0.0f;
    double m_GustStart = 0.0, m_GustRiseEnd = 0.0, m_GustHoldEnd = 0.0, m_GustFallEnd = 0.0;
    float m_TargetStrength = 0.0f, m_StartStrength = 0.0f;
    double m_StrengthStart = 0.0, m_StrengthEnd = 0.0;
    Vector3f m_TargetDirection{1.0f, 0.0f, 0.0f};
    Vector3f m_MidwayDirection{1.0f, 0.0f, 0.0f};
    Vector3f m_StartDirection{1.0f, 0.0f, 0.0f};
    double m_DirectionStart = 0.0, m_DirectionEnd = 0.0;
    float m_OffsetX = 0.0f, m_OffsetY = 0.0f;
    float m_PhaseDeltas[10] = {};
    float m_Phases[10] = {};
    Vector4f m_Constants[kWindConstantCount] = {};
};
