#pragma once
// Depth copied from one render texture into another over normalised
// regions, for the stereo eye textures: the eye targets' depth into the
// device's or the display's textures. The copy is drawn with the built-in
// depth blit shaders, which write what they read as the destination's depth,
// so source and destination may differ in depth format and sample count. A
// source with a depth buffer is read from it (a multisampled one, or one the
// shaders cannot sample, through a single-sampled copy of the same format);
// a source without one holds depth in its first colour channel. A copy the
// device cannot make is reported once for each destination.
// Main thread.
#include <cstdint>

class RenderTexture;
struct Vector2f;

// The depth blit kind of a source (the built-in blit material kinds): 5 with
// a depth buffer, 4 without; 2 more for a 2D array texture.
int32_t GetDepthBlitKind(const RenderTexture& source);

// Inside the marker "XR.BlitDepth": the source's region (offset and scale in
// normalised texture coordinates; one slice of an array source) into the
// destination's region and slice, with the source's depth blit kind. Nothing
// without a graphics device, a source, or a destination with a depth buffer.
void BlitDepth(RenderTexture* source, const Vector2f& sourceOffset, const Vector2f& sourceScale, int32_t sourceSlice,
               RenderTexture* destination, const Vector2f& destinationOffset, const Vector2f& destinationScale, int32_t destinationSlice);

// Whole eye targets' depth into two eye textures: an array target's slices 0
// and 1 into the same slices of the first; else the left target into the
// first and a different right target into the second.
void BlitEyeDepths(RenderTexture* left, RenderTexture* right, RenderTexture* leftDestination, RenderTexture* rightDestination);
