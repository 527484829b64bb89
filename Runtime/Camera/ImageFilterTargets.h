#pragma once
// Where the image filters of the camera being rendered read and write: the
// pooled temporaries between filters and the targets of the camera's stack,
// answered by the stack state being rendered (a camera rendered without one
// draws straight into its target texture or the back buffer).
#include <cstdint>

class Camera;
class RenderTexture;
struct RenderTextureDesc;

// A temporary shaped like the descriptor (size, dimension, slices, stereo
// usage and flags kept): one sample, no depth, the camera colour format for
// the HDR flag, the dynamic-scale flag cleared when asked and the sRGB flag
// set when asked (with the sRGB variant of the format). Null when the pool cannot give one.
RenderTexture* GetImageFilterTemporary(const RenderTextureDesc& like, bool hdr, bool clearDynamicScale, bool setSRGB);
// A temporary the size of the camera being rendered (a two-slice array when
// asked), one sample, no depth, the camera colour format for the HDR flag.
RenderTexture* GetImageFilterCameraSizedTemporary(bool array, bool hdr);
// Back to the pool; null is ignored.
void ReleaseImageFilterTemporary(RenderTexture* texture);

// The camera being rendered (null outside a camera's render).
Camera* GetImageFilterCamera();
// The stack's target for the camera being rendered, for the current eye
// when eye-aware; null for the back buffer.
RenderTexture* GetImageFilterStackTarget(bool eyeAware);
// The target later rendering of the camera draws into (made when needed).
RenderTexture* GetOrCreateImageFilterCameraTarget();
// The stack's final target once its last camera has drawn.
RenderTexture* GetImageFilterFinalTarget();
bool IsImageFilterCameraLastOfStack();
