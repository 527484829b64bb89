/*
 * Gives a camera's settings and cached matrices their starting values through default member
 * initialisers, so a freshly built state already describes a usable default camera. The matrices
 * travel with flags that tell whether each is implicit or set explicitly, and whether a projection
 * is out of date, so code that writes a matrix field directly must keep its flag in step.
 * RenderStereoEyes borrows the view, projection, viewport and aspect while it draws the eyes.
 */
#pragma once
// The camera's own settings and cached matrices: what construction builds and
// Reset restores (the stored fields among them). Runtime-only render state
// stays in the camera.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"
#include "Runtime/Containers/CoreString.h"

class RenderTexture;
class Shader;
struct RenderSurfaceBase;

inline constexpr int32_t kMaxCameraColorSurfaces = 8;
inline constexpr int32_t kCameraLayerCount = 32;

enum CameraGateFit : int32_t
{
    kGateFitNone = 0,
    kGateFitVertical = 1,
    kGateFitHorizontal = 2,
    kGateFitFill = 3,
    kGateFitOverscan = 4,
};

// Decides how RenderStereoEyes ends: an implicit projection is reset afterwards, the others get
// their saved matrix back. Gate fit is applied there in physical mode only.
enum CameraProjectionMode : int32_t
{
    kProjectionExplicit = 0,
    kProjectionImplicit = 1,
    kProjectionPhysical = 2,
};

// Alternatives rather than bits: 3 means depth, not 1 and 2 together.
enum CameraClearFlags : uint32_t
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepth = 3,
    kCameraClearNothing = 4,
};

// Single bits that can be combined: 5 asks for depth and motion vectors.
enum CameraDepthTextureMode : int32_t
{
    kDepthTextureDepth = 1,
    kDepthTextureDepthNormals = 2,
    kDepthTextureMotionVectors = 4,
};

struct CameraState
{
    Vector2f m_SensorSize{36.0f, 24.0f};
    Vector2f m_LensShift{0.0f, 0.0f};
    float m_FocalLength = 50.0f;
    int32_t m_GateFitMode = kGateFitHorizontal;
    Matrix4x4f m_WorldToCameraMatrix = Matrix4x4f::identity;
    Matrix4x4f m_ProjectionMatrix = Matrix4x4f::identity;
    Matrix4x4f m_WorldToClipMatrix = Matrix4x4f::identity;
    Matrix4x4f m_NonJitteredProjectionMatrix = Matrix4x4f::identity;
    float m_FieldOfView = 60.0f;
    float m_PreVRFieldOfView = 0.0f;
    Matrix4x4f m_StereoViewMatrices[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f m_StereoProjectionMatrices[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f m_StereoWorldToClipMatrices[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f m_CullingMatrix = Matrix4x4f::identity;
    PPtr<RenderTexture> m_TargetTexture;
    // Raw pointers that do not keep a surface alive. CameraReleaseTargetSurface finds the cameras
    // using a surface by comparing addresses.
    RenderSurfaceBase* m_TargetColorSurfaces[kMaxCameraColorSurfaces] = {};
    int32_t m_TargetColorSurfaceCount = 1;
    RenderSurfaceBase* m_TargetDepthSurface = nullptr;
    RenderTexture* m_TargetColorTextures[kMaxCameraColorSurfaces] = {};
    int32_t m_TargetDisplay = 0;
    // Bit mask of the eyes to draw: bit 0 is the left eye and bit 1 the right, so 3 means both.
    int32_t m_TargetEye = 3;
    PPtr<Shader> m_ReplacementShader;
    core::string m_ReplacementTag;
    uint32_t m_ClearFlags = kCameraClearSkybox;
    ColorRGBAf m_BackGroundColor{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f};
    Rectf m_NormalizedViewPortRect{0.0f, 0.0f, 1.0f, 1.0f};
    BitField m_CullingMask{0xFFFFFFFFu};
    uint32_t m_EventMask = 0xFFFFFFFFu;
    float m_Depth = 0.0f;
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
    float m_OrthographicSize = 5.0f;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    int32_t m_RenderingPath = -1;
    float m_LayerCullDistances[kCameraLayerCount] = {};
    float m_Aspect = 1.0f;
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis{0.0f, 0.0f, 1.0f};
    bool m_UseGraphicsSettingsSort = true;
    int32_t m_DepthTextureMode = 0;
    // Starts dirty because the identity matrix above does not match a 60 degree field of view.
    bool m_ProjectionDirty = true;
    bool m_NonJitteredProjectionDirty = true;
    bool m_ImplicitWorldToCamera = true;
    int32_t m_ProjectionMatrixMode = kProjectionImplicit;
    bool m_ImplicitNonJitteredProjection = true;
    // Mode 1 rules out single-pass stereo. RenderStereoEyes turns any nonzero mode into 2 when the
    // eyes are close enough to share a culling, and leaves 0 as it is.
    int32_t m_StereoViewMode = 0;
    bool m_ImplicitStereoProjection = true;
    bool m_ImplicitCullingMatrix = true;
    bool m_ImplicitAspect = true;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    bool m_LayerCullSpherical = false;
    bool m_HDR = true;
    bool m_TargetIsFloat = false;
    bool m_AllowMSAA = true;
    bool m_AllowDynamicResolution = false;
    bool m_ForceIntoRT = false;
    float m_StereoSeparation = 0.022f;
    float m_StereoConvergence = 10.0f;
    int32_t m_CameraType = 1;
    uint64_t m_SceneCullingMask = 0;
    const void* m_OverrideScene = nullptr;
};
