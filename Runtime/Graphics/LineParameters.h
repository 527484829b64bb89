#pragma once
// The width of a line or trail, shared copy-on-write between renderers: a
// width curve over the line's length (0..1) and a multiplier; the width at a
// point is curve value x multiplier.
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

struct LineParameters : ThreadSharedObject
{
    // One key (0, 1) and multiplier 1: a line one unit wide.
    explicit LineParameters(MemLabelId label);
    LineParameters(MemLabelId label, const LineParameters& other);

    AnimationCurveTpl<float> widthCurve;
    float widthMultiplier = 1.0f;
};

// The record itself when nobody else holds it, else a private copy (and one
// reference dropped on the shared one).
LineParameters* UnshareLineParameters(LineParameters* parameters);
// Sets the first key's value to width / multiplier; a curve without keys
// gets one at time 0.
void SetLineStartWidth(LineParameters*& parameters, float width);
// With more than one key sets the last one's value to width / multiplier;
// otherwise adds a key at time 1 (a key already there is not duplicated).
void SetLineEndWidth(LineParameters*& parameters, float width);
