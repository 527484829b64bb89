/*
 * Reads and writes the line parameters field by field in one fixed order, then rebuilds what older
 * data lacks from its legacy fields. The upgrade runs after the normal fields, so its values
 * replace whatever those reads left in the multiplier, width curve and gradient.
 */
#pragma once
// The stored form of LineParameters (version 3) with the upgrades of older
// data: version 1 kept a start and end width and two colours, version 2 had
// no shadow bias (such data loads with bias 0).
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"

template <class TransferFunction>
void LineParameters::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(widthMultiplier, "widthMultiplier");
    transfer.Transfer(widthCurve, "widthCurve");
    transfer.Transfer(colorGradient, "colorGradient");
    transfer.Transfer(numCornerVertices, "numCornerVertices");
    transfer.Transfer(numCapVertices, "numCapVertices");
    int32_t storedAlignment = alignment;
    transfer.Transfer(storedAlignment, "alignment");
    int32_t storedTextureMode = textureMode;
    transfer.Transfer(storedTextureMode, "textureMode");
    // Only a read copies the locals back; a write leaves the record untouched.
    if constexpr (TransferFunction::IsReading())
    {
        alignment = storedAlignment;
        textureMode = storedTextureMode;
    }
    transfer.Transfer(shadowBias, "shadowBias");
    transfer.Transfer(generateLightingData, "generateLightingData");
    transfer.Align();
    // The stored version is asked for only in tolerant reads; other transfers handle the current
    // fields alone.
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        if (transfer.IsVersionAtMost(1))
        {
            float startWidth = 1.0f;
            float endWidth = 1.0f;
            ColorRGBA startColor(255, 255, 255, 255);
            ColorRGBA endColor(255, 255, 255, 255);
            transfer.Transfer(startWidth, "startWidth");
            transfer.Transfer(endWidth, "endWidth");
            transfer.Transfer(startColor, "m_StartColor");
            transfer.Transfer(endColor, "m_EndColor");
            ApplyLegacyLineWidths(*this, startWidth, endWidth);
            // Two colours become gradient keys at times 0 and 1.
            const ColorRGBA colors[2] = {startColor, endColor};
            ApplyLegacyLineColors(*this, colors, 2);
        }
        // Version 1 passes this test as well, so it gets both upgrades.
        if (transfer.IsVersionAtMost(2))
            shadowBias = 0.0f;
    }
}
