/*
 * Keeps the look of a line or trail in one reference-counted record that is changed copy-on-write.
 * The width setters go through Unshare before they touch the curve, so a geometry job still
 * holding the record keeps reading the old values. Reset, Validate and the two legacy functions
 * write in place, so their caller must be the only holder. Curve values are relative to
 * widthMultiplier, which is why each width is divided by it before it is stored.
 */
#include "Runtime/Graphics/LineParameters.h"
#include <cmath>

namespace
{
const char kLineParametersSourceFile[] = "Runtime/Graphics/LineParameters";
}

LineParameters::LineParameters(MemLabelId label) : ThreadSharedObject(label), widthCurve(label)
{
    Reset();
}

// The base is built from the label alone, so the copy starts with a reference count of its own.
LineParameters::LineParameters(MemLabelId label, const LineParameters& other)
    : ThreadSharedObject(label), widthMultiplier(other.widthMultiplier), widthCurve(label), colorGradient(other.colorGradient),
      numCornerVertices(other.numCornerVertices), numCapVertices(other.numCapVertices), alignment(other.alignment),
      textureMode(other.textureMode), shadowBias(other.shadowBias), generateLightingData(other.generateLightingData)
{
    const dynamic_array<KeyframeTpl<float>>& keys = other.widthCurve.GetKeys();
    widthCurve.Assign(keys.data(), keys.data() + keys.size());
    // The infinity modes are not part of the keys, so they are carried over separately.
    widthCurve.SetPreInfinity(other.widthCurve.GetPreInfinity());
    widthCurve.SetPostInfinity(other.widthCurve.GetPostInfinity());
}

void LineParameters::Reset()
{
    widthMultiplier = 1.0f;
    widthCurve.RemoveKeys(0, static_cast<size_t>(widthCurve.GetKeyCount()));
    widthCurve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    colorGradient = Gradient();
    numCornerVertices = 0;
    numCapVertices = 0;
    alignment = kLineAlignmentView;
    textureMode = kLineTextureStretch;
    shadowBias = 0.5f;
    generateLightingData = false;
}

void LineParameters::Validate()
{
    // Written so that NaN fails the test.
    if (!(widthMultiplier > 0.0f))
        widthMultiplier = 0.0f;
    if (!(shadowBias > 0.0f))
        shadowBias = 0.0f;
    numCornerVertices = numCornerVertices < 0 ? 0 : (numCornerVertices > kLineMaxRoundingVertices ? kLineMaxRoundingVertices : numCornerVertices);
    numCapVertices = numCapVertices < 0 ? 0 : (numCapVertices > kLineMaxRoundingVertices ? kLineMaxRoundingVertices : numCapVertices);
}

LineParameters* LineParameters::Unshare()
{
    // With one reference no other holder can see the writes.
    if (GetRefCount() == 1)
        return this;
    LineParameters* copy = NewThreadShared<LineParameters>(GetLabel(), kLineParametersSourceFile, __LINE__, *this);
    if (!copy)
        return this;
    // Released only now because the copy was read from this record, and this may be the last
    // reference if the other holders have let go meanwhile.
    Release();
    return copy;
}

LineParameters* UnshareLineParameters(LineParameters* parameters)
{
    return parameters->Unshare();
}

void SetLineStartWidth(LineParameters*& parameters, float width)
{
    parameters = parameters->Unshare();
    AnimationCurveTpl<float>& curve = parameters->widthCurve;
    // Width 3 with multiplier 2 is stored as 1.5.
    const float value = width / parameters->widthMultiplier;
    // Writing the first key of an empty curve would write past its end: give it one.
    if (curve.GetKeyCount() == 0)
        curve.AddKey(KeyframeTpl<float>(0.0f, value));
    else
        curve.GetKeysForEditing()[0].value = value;
    // The key was written directly, so whatever the curve cached from the old value must be
    // dropped.
    curve.InvalidateCache();
}

void SetLineEndWidth(LineParameters*& parameters, float width)
{
    parameters = parameters->Unshare();
    AnimationCurveTpl<float>& curve = parameters->widthCurve;
    const float value = width / parameters->widthMultiplier;
    // A single key is the start of the line and must survive: after Reset, an end width of 0.5
    // leaves (0, 1) and adds (1, 0.5).
    if (curve.GetKeyCount() > 1)
    {
        curve.GetKeysForEditing()[curve.GetKeyCount() - 1].value = value;
        curve.InvalidateCache();
        return;
    }
    curve.AddKey(KeyframeTpl<float>(1.0f, value));
}

void ApplyLegacyLineWidths(LineParameters& parameters, float startWidth, float endWidth)
{
    const float larger = startWidth > endWidth ? startWidth : endWidth;
    // Widths 4 and 2 give multiplier 4 and keys 1 and 0.5; widths 0.5 and 0.2 give multiplier 1
    // and are stored as they are.
    parameters.widthMultiplier = larger > 1.0f ? larger : 1.0f;
    AnimationCurveTpl<float>& curve = parameters.widthCurve;
    curve.RemoveKeys(0, static_cast<size_t>(curve.GetKeyCount()));
    curve.AddKey(KeyframeTpl<float>(0.0f, startWidth / parameters.widthMultiplier));
    curve.AddKey(KeyframeTpl<float>(1.0f, endWidth / parameters.widthMultiplier));
}

void ApplyLegacyLineColors(LineParameters& parameters, const ColorRGBA* colors, int count)
{
    // One colour would divide by zero below, and more than kMaxKeys would overrun the arrays; the
    // gradient then stays as it was.
    if (count < 2 || count > Gradient::kMaxKeys)
        return;
    GradientColorKey colorKeys[Gradient::kMaxKeys];
    GradientAlphaKey alphaKeys[Gradient::kMaxKeys];
    for (int i = 0; i < count; ++i)
    {
        const ColorRGBA& c = colors[i];
        const float time = static_cast<float>(i) / static_cast<float>(count - 1);
        colorKeys[i] = {ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f), time};
        alphaKeys[i] = {c.a / 255.0f, time};
    }
    parameters.colorGradient.SetColorKeys(colorKeys, count);
    parameters.colorGradient.SetAlphaKeys(alphaKeys, count);
}
