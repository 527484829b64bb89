#pragma once
// The legacy VR device interface answered from an XR display subsystem: one
// shim callback per answered operation, with the display as user data, so
// that cameras and render loops read the display's current frame layout and
// textures. Registered by the display's Initialize, removed by its Shutdown;
// the operations it does not set keep forwarding to the device registered before.
#include <cstdint>
#include "Runtime/Math/Rect.h"

class XRDisplaySubsystem;
struct XREyeViewDesc;

namespace VRDeviceToXRDisplay
{
// The frame hints update on list 4, the callbacks, then one hints update.
void Register(XRDisplaySubsystem& display);
// The list 4 entry, and every callback back to its default when they are this display's.
void Unregister(XRDisplaySubsystem& display);

// The eye being rendered, -1 outside BeginEye/EndEye.
int32_t GetCurrentEye();

// The eye's view: eye view `eye` of pass 0 in a single-pass layout, else
// eye view 0 of pass `eye`; the pass index is written to pass.
const XREyeViewDesc& SelectEyeView(const XRDisplaySubsystem& display, int32_t eye, int32_t& pass);
// A viewport of width or height at most 1e-5 counts as the whole target.
Rectf EffectiveViewport(const Rectf& viewport);
// The source rectangle of the mirror: the eye's viewport cropped to the screen's aspect.
Rectf ComputeMirrorCrop(float textureWidth, float textureHeight, const Rectf& viewport, float screenWidth, float screenHeight);
} // namespace VRDeviceToXRDisplay
