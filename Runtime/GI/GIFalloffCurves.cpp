/*
 * Builds one constant set of falloff curves and sample distances on first request and returns that
 * same set to every later caller.
 */
#include "Runtime/GI/GIFalloffCurves.h"
#include "Runtime/GI/GIInputHashes.h"

namespace GIFalloffCurveTable
{
// Entries 2 to 14 of the full row 1, 1, ..., 0.
constexpr float kSampleDistances[kLightFalloffSampleCount] = {0.681385f, 0.534522f, 0.443203f, 0.377964f, 0.327327f, 0.285714f, 0.25f,
                                                              0.218218f, 0.188982f, 0.161165f, 0.133631f, 0.104828f, 0.071429f};

GIFalloffCurves MakeCurves()
{
    GIFalloffCurves curves;
    // Only the last default entry is written here; the others keep their initial values.
    curves.defaults[kLightFalloffTableSize - 1] = 1.0f;
    for (int32_t i = 0; i < kLightFalloffSampleCount; ++i)
        curves.sampleDistances[i] = kSampleDistances[i];
    curves.inverseSquareCurve = &InverseSquareWindowedFalloff;
    curves.quadraticCurve = &InverseSquareFalloff;
    return curves;
}
} // namespace GIFalloffCurveTable

const GIFalloffCurves& GetGIFalloffCurves()
{
    // Initialising a function-local static is thread-safe in C++, so concurrent first calls still
    // build one set. The reference stays valid until static destruction.
    static const GIFalloffCurves curves = GIFalloffCurveTable::MakeCurves();
    return curves;
}
