#include "Modules/VR/VRMirrorView.h"
#include "Modules/VR/VREyeTextureManager.h"

VRMirrorPlan PlanMirrorView(int32_t setMode, int32_t mirrorMode, bool fitWholeEye, const Vector2f& sourceSize, const Vector2f& destinationSize,
                            const Rectf& leftViewport, const Rectf& rightViewport)
{
    VRMirrorPlan plan;
    if (setMode == 0)
        return plan;
    if (mirrorMode == 5)
    {
        plan.kind = kVRMirrorDistortion;
        return plan;
    }
    if (destinationSize.x <= 0.0f || destinationSize.y <= 0.0f)
        return plan;
    const bool doubleWide = setMode == kVRStereoDoubleWide;
    plan.arraySource = setMode == kVRStereoTextureArray;
    plan.kind = kVRMirrorBlit;
    // An array set holds both eyes in slot 0, a double-wide set side by side in it.
    const int32_t rightSlot = doubleWide || plan.arraySource ? 0 : 1;
    auto add = [&](int32_t slot, const Rectf& viewport, int32_t slice, const Rectf& target) {
        VRMirrorEyeDraw& draw = plan.draws[plan.drawCount++];
        draw.textureSlot = slot;
        draw.sourceSlice = slice;
        ComputeFitRects(sourceSize, viewport, destinationSize, target, fitWholeEye ? 1 : 0, draw.source, draw.destination);
    };
    if (mirrorMode == 3 || mirrorMode == 4)
    {
        add(0, leftViewport, 0, Rectf(0.0f, 0.0f, 0.5f, 1.0f));
        add(rightSlot, rightViewport, doubleWide ? 0 : 1, Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    }
    else if (mirrorMode == 1)
        add(0, leftViewport, 0, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    else
        add(rightSlot, rightViewport, plan.arraySource ? 1 : 0, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    return plan;
}
