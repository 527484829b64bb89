#pragma once
// The mixer's fast conversions: decibels to linear gain, base-2 powers and
// logarithms by polynomial, and the coefficient of a one-pole smoother.
namespace audio::mixer
{
// (0.31772992 f^2 + 0.6822701 f + 1) * 2^i with i = floor(x), f = x - i, x raised to at least -127.
float FastExp2(float x);
// e + m * 1.4379071 + m^2 * (0.19438113 m - 0.6322882) with e the unbiased exponent of y and m its mantissa fraction.
float FastLog2(float y);
// 0 at -80 dB or less, else FastExp2(3.3229959 * dB * 0.05); exactly 1 at 0 dB.
float DecibelToGain(float decibels);
// The coefficient with which a one-pole smoother covers the fraction a of a step in n samples; 1 when n <= 0.
float SmoothingCoefficient(float a, float n);
} // namespace audio::mixer
