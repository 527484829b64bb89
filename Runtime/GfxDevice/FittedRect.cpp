/*
 * Scales a source size to fit inside a destination and centres it, using integer cross products.
 */
#include "Runtime/GfxDevice/FittedRect.h"

FittedRect FitRectKeepingAspect(int32_t sourceWidth, int32_t sourceHeight, int32_t destWidth, int32_t destHeight)
{
    FittedRect rect;
    if (sourceWidth == 0 || sourceHeight == 0)
        return rect;
    // 64-bit products: large surfaces overflow 32 bits.
    const int64_t widthLimited = int64_t(destHeight) * sourceWidth;
    const int64_t heightLimited = int64_t(destWidth) * sourceHeight;
    // 1920x1080 into 1024x1024 compares 1966080 with 1105920: width 1024, height 1105920 / 1920 =
    // 576, y 224.
    if (widthLimited >= heightLimited)
    {
        rect.width = destWidth;
        rect.height = static_cast<int32_t>(heightLimited / sourceWidth);
    }
    else
    {
        rect.height = destHeight;
        rect.width = static_cast<int32_t>(widthLimited / sourceHeight);
    }
    rect.x = (destWidth - rect.width) / 2;
    rect.y = (destHeight - rect.height) / 2;
    return rect;
}
