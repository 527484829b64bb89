#pragma once
// What the mirror of the eye textures draws for a mirror mode: mode 1 the
// left eye, 3 and 4 both eyes side by side, 5 both eyes through the lens
// distortion meshes, any other mode the right eye. Each eye region is
// fitted to its part of the destination: letterboxed when the whole eye
// must show, else cropped.
#include <cstdint>
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

enum VRMirrorKind : int32_t
{
    kVRMirrorNothing = 0,
    kVRMirrorBlit = 1,
    kVRMirrorDistortion = 2,
};

// One eye region copied: the set's texture slot, the source rectangle and
// slice, the destination rectangle (all normalised).
struct VRMirrorEyeDraw
{
    int32_t textureSlot = 0;
    Rectf source;
    int32_t sourceSlice = 0;
    Rectf destination;
};

struct VRMirrorPlan
{
    VRMirrorKind kind = kVRMirrorNothing;
    int32_t drawCount = 0;
    VRMirrorEyeDraw draws[2];
    // The source is a texture array: the slice picks the layer.
    bool arraySource = false;
};

// The source size is the set's whole texture (both eyes of a double-wide
// one); a destination without area draws nothing.
VRMirrorPlan PlanMirrorView(int32_t setMode, int32_t mirrorMode, bool fitWholeEye, const Vector2f& sourceSize, const Vector2f& destinationSize,
                            const Rectf& leftViewport, const Rectf& rightViewport);
