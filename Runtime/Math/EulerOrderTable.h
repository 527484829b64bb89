#pragma once
// Internal to the Euler conversions: per rotation order, how each angle follows from the
// products of the quaternion's components. Shared by the scalar and the four-lane forms.
#include <cstdint>

// Products of a unit quaternion (x, y, z, w) that the angle formulas read.
enum EulerTerm : uint8_t
{
    kTermSquaresX, // w² + x² - y² - z²
    kTermSquaresY, // w² - x² + y² - z²
    kTermSquaresZ, // w² - x² - y² + z²
    // Grouped in threes as the four-lane form computes them: sums, differences, negated differences.
    kTermS,        // xz + yw
    kTermA,        // xy + zw
    kTermK,        // yz + xw
    kTermC,        // xz - yw
    kTermL,        // xy - zw
    kTermI,        // yz - xw
    kTermT,        // yw - xz
    kTermB,        // zw - xy
    kTermH,        // xw - yz
    kEulerTermCount,
};

enum EulerAngleKind : uint8_t
{
    kAngleAtan2,       // atan2(2 numerator, denominator)
    kAngleAsin,        // asin(2 numerator)
    kAngleNegatedAsin, // -asin(2 numerator)
};

struct EulerAngleFormula
{
    EulerAngleKind kind;
    EulerTerm numerator;
    EulerTerm denominator; // unused by the arcsine forms
};

struct EulerOrderFormulas
{
    EulerAngleFormula angle[3]; // x, y, z
    EulerTerm lock;             // the middle angle's product; near +-0.5 at gimbal lock
    uint8_t firstAxis;          // set to 0 when locked
    uint8_t lastAxis;           // takes the locked formula
    // Locked last angle: atan2(n0 n1 + n2 n3, d0 d1 - d2 d3).
    EulerTerm lockedNumerator[4];
    EulerTerm lockedDenominator[4];
};

// Indexed by RotationOrder.
inline constexpr EulerOrderFormulas kEulerOrderFormulas[6] = {
    // X, Y, Z
    {{{kAngleAtan2, kTermK, kTermSquaresZ}, {kAngleNegatedAsin, kTermC, kTermC}, {kAngleAtan2, kTermA, kTermSquaresX}},
     kTermC, 0, 2, {kTermC, kTermH, kTermK, kTermS}, {kTermH, kTermK, kTermS, kTermC}},
    // X, Z, Y
    {{{kAngleAtan2, kTermH, kTermSquaresY}, {kAngleAtan2, kTermT, kTermSquaresX}, {kAngleAsin, kTermA, kTermA}},
     kTermA, 0, 1, {kTermA, kTermK, kTermH, kTermL}, {kTermH, kTermK, kTermA, kTermL}},
    // Y, Z, X
    {{{kAngleAtan2, kTermK, kTermSquaresY}, {kAngleAtan2, kTermS, kTermSquaresX}, {kAngleNegatedAsin, kTermL, kTermL}},
     kTermL, 1, 0, {kTermL, kTermT, kTermS, kTermA}, {kTermS, kTermT, kTermA, kTermL}},
    // Y, X, Z
    {{{kAngleAsin, kTermK, kTermK}, {kAngleAtan2, kTermT, kTermSquaresZ}, {kAngleAtan2, kTermB, kTermSquaresY}},
     kTermK, 1, 2, {kTermK, kTermS, kTermT, kTermI}, {kTermS, kTermT, kTermK, kTermI}},
    // Z, X, Y
    {{{kAngleNegatedAsin, kTermI, kTermI}, {kAngleAtan2, kTermS, kTermSquaresZ}, {kAngleAtan2, kTermA, kTermSquaresY}},
     kTermI, 2, 1, {kTermA, kTermK, kTermH, kTermL}, {kTermH, kTermK, kTermA, kTermL}},
    // Z, Y, X
    {{{kAngleAtan2, kTermH, kTermSquaresZ}, {kAngleAsin, kTermS, kTermS}, {kAngleAtan2, kTermB, kTermSquaresX}},
     kTermS, 2, 0, {kTermS, kTermA, kTermB, kTermC}, {kTermB, kTermA, kTermS, kTermC}},
};

// The locked case applies when |lock product| is not below this.
inline constexpr float kEulerLockThreshold = 0.499999f;
