#pragma once
// A shape setting that is a size plus how emission walks its range: at
// random, looping, back and forth or evenly spread, rounded to steps of
// `spread` of the range, the loops moving at `speed`.
#include <algorithm>
#include <limits>
#include <cstdint>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

enum ShapeParameterMode : int32_t
{
    kShapeModeRandom = 0,
    kShapeModeLoop = 1,
    kShapeModePingPong = 2,
    kShapeModeEvenSpread = 3,
};

// The range the stored value is held to; kNone stores no value at all.
enum class ShapeValueRange
{
    kRadius, // at least 0.0001
    kArc,    // [0, 360] degrees
    kNone,
};

struct MultiModeParameter
{
    MultiModeParameter(MemLabelId label, ShapeValueRange range) : speed(label), valueRange(range)
    {
        speed.Reset(kMinMaxCurveScalar, 1.0f);
    }

    static const char* GetTypeString() { return "MultiModeParameter"; }

    // Mode Random, spread 0, speed constant 1; value as given.
    void Reset(float newValue)
    {
        value = newValue;
        mode = kShapeModeRandom;
        spread = 0.0f;
        speed.Reset(kMinMaxCurveScalar, 1.0f);
        speed.Rebuild();
    }

    void ClampValue()
    {
        if (valueRange == ShapeValueRange::kRadius)
            value = ClampParticleSetting(value, 0.0001f, std::numeric_limits<float>::infinity());
        else if (valueRange == ShapeValueRange::kArc)
            value = ClampParticleSetting(value, 0.0f, 360.0f);
    }

    float value = 0.0f;
    int32_t mode = kShapeModeRandom;
    float spread = 0.0f; // [0, 1]
    MinMaxCurve speed;   // range positions per second
    ShapeValueRange valueRange;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if (valueRange != ShapeValueRange::kNone)
        {
            transfer.Transfer(value, "value");
            ClampValue();
        }
        TransferIntClamped(mode, transfer, "mode", kShapeModeRandom, kShapeModeEvenSpread);
        TransferFloatClamped01(spread, transfer, "spread");
        TransferMinMaxCurve(speed, transfer, "speed");
    }
};
