#include "Runtime/Graphics/LineParameters.h"

namespace
{
const char kSourceFile[] = "Runtime/Graphics/LineParameters";
}

LineParameters::LineParameters(MemLabelId label) : ThreadSharedObject(label), widthCurve(label)
{
    widthCurve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
}

LineParameters::LineParameters(MemLabelId label, const LineParameters& other)
    : ThreadSharedObject(label), widthCurve(other.widthCurve), widthMultiplier(other.widthMultiplier)
{
}

LineParameters* UnshareLineParameters(LineParameters* parameters)
{
    if (parameters->GetRefCount() == 1)
        return parameters;
    LineParameters* copy = NewThreadShared<LineParameters>(parameters->GetLabel(), kSourceFile, __LINE__, *parameters);
    if (!copy)
        return parameters;
    parameters->Release();
    return copy;
}

void SetLineStartWidth(LineParameters*& parameters, float width)
{
    parameters = UnshareLineParameters(parameters);
    AnimationCurveTpl<float>& curve = parameters->widthCurve;
    const float value = width / parameters->widthMultiplier;
    // Writing the first key of an empty curve would write past its end: give it one.
    if (curve.GetKeyCount() == 0)
        curve.AddKey(KeyframeTpl<float>(0.0f, value));
    else
        curve.GetKeysForEditing()[0].value = value;
    curve.InvalidateCache();
}

void SetLineEndWidth(LineParameters*& parameters, float width)
{
    parameters = UnshareLineParameters(parameters);
    AnimationCurveTpl<float>& curve = parameters->widthCurve;
    const float value = width / parameters->widthMultiplier;
    if (curve.GetKeyCount() > 1)
    {
        curve.GetKeysForEditing()[curve.GetKeyCount() - 1].value = value;
        curve.InvalidateCache();
        return;
    }
    curve.AddKey(KeyframeTpl<float>(1.0f, value));
}
