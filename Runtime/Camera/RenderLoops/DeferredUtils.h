#pragma once
// Drawing helpers the deferred paths and the motion-vector pass share. For
// now the full-screen quad: the viewport rectangle's corners at a depth in
// front of the camera, each carrying its world position as texture
// coordinate, drawn with the pass applied last.
#include <cstdint>
#include "Runtime/Math/Rect.h"

class Camera;
class GfxDevice;

// The eye of DrawFullScreenQuadForEye that is not one of a stereo pair.
inline constexpr int32_t kFullScreenQuadMonoEye = 2;

// Once per eye (0, then 1) while the device draws both eyes in one pass,
// else once as eye 2. channels: the vertex channels the applied pass reads
// (0xFFFFFFFF: none was applied; the quad still draws, without them).
void DrawFullScreenQuad(GfxDevice& device, const Camera& camera, uint32_t channels, const Rectf& viewportRect, float depth);
// Eye 2 under the device's current matrices (a 0..1 orthographic projection
// is expected). Eyes 0 and 1: that eye alone, with a 0..1 orthographic
// projection (planes -1 and 100) and identity view and world matrices; the
// device's stereo state and eye mask are put back afterwards.
void DrawFullScreenQuadForEye(GfxDevice& device, const Camera& camera, uint32_t channels, const Rectf& rect, int32_t eye, float depth);
