#pragma once
// What a camera puts on the device before its objects are drawn: its
// matrices for one render, the built-in shader values derived from them, the
// render target and viewport, clearing, and the camera events fired on the way.
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Material;
struct ShaderPassContext;

// The matrices one render of a camera uses; an eye or a cubemap face passes its own.
struct CameraRenderingParams
{
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Matrix4x4f projection = Matrix4x4f::identity;
    Vector3f worldPosition{0.0f, 0.0f, 0.0f};
    float stereoSeparation = 0.0f;
};

// Render flags of one camera render.
enum CameraRenderFlags : int32_t
{
    kCameraRenderStandalone = 0x1,
    kCameraRenderSinglePassStereo = 0x2,
    kCameraRenderSetViewport = 0x4,
    kCameraRenderKeepDeviceState = 0x10,
    kCameraRenderReplacement = 0x40,
    kCameraRenderStereoInstancing = 0x100,
    kCameraRenderStereoMultiview = 0x200,
};

// Built-in keyword numbers of the pass context that camera rendering sets.
enum CameraPassKeyword : int32_t
{
    kCameraKeywordSoftParticles = 22,
    kCameraKeywordHDR = 23,
    kCameraKeywordSinglePassStereo = 27,
    kCameraKeywordStereoInstancing = 29,
    kCameraKeywordStereoMultiview = 30,
    kCameraKeywordStereoCubemap = 31,
};

// Types of Camera::GetBuiltinRenderTexture.
enum CameraBuiltinTexture : int32_t
{
    kCameraBuiltinCurrentTarget = 2,
    kCameraBuiltinDepth = 3,
    kCameraBuiltinDepthNormals = 4,
};

// Runs the command buffers attached to the camera event (all eyes). Every
// event fired is also told to the listener, if one is set (tests, tools).
void FireCameraEvent(const Camera& camera, int32_t event, ShaderPassContext& context);
using CameraEventListener = void (*)(const Camera& camera, int32_t event);
void SetCameraEventListener(CameraEventListener listener);

// Clears the active target for a camera: clear type 1 (skybox) clears depth
// and stencil when a skybox will cover the colour (everything when the
// device needs a colour clear first or there is no skybox), 2 everything, 3
// depth and stencil, 4 nothing; colour-only keeps the colour bit alone. The
// rectangle becomes the scissor for the clear.
void ClearCameraTarget(uint32_t clearType, const ColorRGBAf& color, bool hasSkybox, bool colorOnly, const Rectf& rect);

// The scene's skybox material, which cameras without one of their own draw
// (held by the scene's render settings; null when none).
Material* GetSceneSkyboxMaterial();
// Sets it on the installed render settings; nothing without them.
void SetSceneSkyboxMaterial(Material* material);

// The pixel height of the camera's unscaled viewport as the integer the
// level-of-detail selection uses: truncated, saturated to the int32 range, NaN 0.
int32_t GetCameraViewportPixelHeight(const Camera& camera);
int32_t SaturatingFloatToInt32(float value);
