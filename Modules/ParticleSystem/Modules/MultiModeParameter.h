#pragma once
// A shape setting that is a size plus how emission walks its range: at
// random, looping, back and forth or evenly spread, rounded to steps of
// `spread` of the range, the loops moving at `speed`.
#include <algorithm>
#include <cstdint>
#include "Modules/ParticleSystem/MinMaxCurve.h"

// A stored shape setting held to its range; not a number gives the lower end.
inline float ClampShapeSetting(float value, float lo, float hi)
{
    return value >= lo ? (value <= hi ? value : hi) : lo;
}
inline float ShapeSettingAtLeast(float value, float lo)
{
    return value >= lo ? value : lo;
}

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
            value = ShapeSettingAtLeast(value, 0.0001f);
        else if (valueRange == ShapeValueRange::kArc)
            value = ClampShapeSetting(value, 0.0f, 360.0f);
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
        transfer.Transfer(mode, "mode");
        mode = std::clamp(mode, 0, 3);
        transfer.Transfer(spread, "spread");
        spread = ClampShapeSetting(spread, 0.0f, 1.0f);
        transfer.Transfer(speed, "speed");
        speed.Rebuild();
    }
};
