#pragma once
// A camera: renders the scene seen from its game object's transform into the
// screen, a render texture or explicit render surfaces. It keeps its settings
// (CameraState), repairs out-of-range stored values, and is in the render
// manager's lists while enabled and active. Every constructed camera is also
// in the all-cameras list until it is cleaned up.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/CameraState.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

class CameraPerformRender;
class GameObject;
class ImageFilters;
class Material;
class RenderNodeQueue;
class Shader;
class Texture;
class GfxDevice;
struct CameraCullingParameters;
struct CameraDepthPassInputs;
struct CameraRenderingParams;
struct CullResults;
struct SceneCullingParameters;
struct SharedRendererScene;
struct ShaderPassContext;
class PersistentShadowMaps;
struct Ray;
struct RenderLoop;

// The eye of a conversion: 0 left, 1 right, 2 mono (the camera's own matrices).
enum CameraEye : int32_t
{
    kCameraEyeLeft = 0,
    kCameraEyeRight = 1,
    kCameraEyeMono = 2,
};

// What a cubemap render is: one eye of an omni-directional stereo capture, or mono.
enum CubemapRenderKind : int32_t
{
    kCubemapRenderLeftEye = 0,
    kCubemapRenderRightEye = 1,
    kCubemapRenderMono = 2,
};

// AwakeFromLoad mode bits the camera tests.
enum CameraAwakeBits : int32_t
{
    kCameraAwakeKeepsSorting = 1,
    kCameraAwakeRegistersImageFilters = 4,
};

class Camera : public Behaviour
{
public:
    static constexpr int32_t kStoredVersion = 2;

    explicit Camera(MemLabelId label = kMemCamera, ObjectCreationMode mode = kCreateUnregistered);
    ~Camera() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int32_t mode) override;
    void CheckConsistency() override;
    void Reset() override;
    DECLARE_OBJECT_TRANSFER();

    const CameraState& GetState() const { return m_State; }

    // Target buffers. n colour surfaces (at most 8 are kept) with the render
    // textures that own them; a texture moves the camera to the off-screen list.
    void SetTargetBuffers(RenderTexture* texture, int32_t colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                          RenderTexture* const* owners);
    // One explicit colour and depth surface without an owning texture; the target texture stays.
    void SetTargetBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    // Renders into the default target again.
    void ResetTargetBuffers() { SetTargetBuffers(nullptr, nullptr); }
    RenderSurfaceBase* GetTargetColorBuffer() const { return m_State.m_TargetColorSurfaces[0]; }
    RenderSurfaceBase* GetTargetColorBuffer(int32_t index) const { return m_State.m_TargetColorSurfaces[index]; }
    int32_t GetTargetColorBufferCount() const { return m_State.m_TargetColorSurfaceCount; }
    RenderSurfaceBase* GetTargetDepthBuffer() const { return m_State.m_TargetDepthSurface; }
    bool HasExplicitTargetBuffers() const { return m_ExplicitTargetBuffers; }
    // The resolved target texture, or null.
    RenderTexture* GetTargetTexture() const;
    void SetTargetTexture(RenderTexture* texture);
    // Forgets the target texture without touching the render lists (its texture is going away).
    void SetTargetTextureInstanceID(int32_t instanceID) { m_State.m_TargetTexture.SetInstanceID(instanceID); }
    int32_t GetTargetTextureInstanceID() const { return m_State.m_TargetTexture.GetInstanceID(); }
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }

    // Aspect: from the pixel viewport unless set explicitly.
    void SetAspect(float aspect);
    void ResetAspect();
    float GetAspect() const { return m_State.m_Aspect; }
    bool IsAspectExplicit() const { return !m_State.m_ImplicitAspect; }
    // Kept for the screen-size change: the implicit aspect follows the viewport.
    void UpdateAspectFromViewport();

    float GetNear() const { return m_State.m_NearClip; }
    float GetFar() const { return m_State.m_FarClip; }
    void SetNear(float value);
    void SetFar(float value);
    // A VR device that dictates the field of view answers for it.
    float GetFov() const;
    // Clamped to [1e-5, 179] degrees; in physical mode the focal length follows.
    void SetFov(float degrees);
    float GetOrthographicSize() const { return m_State.m_OrthographicSize; }
    // Unclamped.
    void SetOrthographicSize(float size);
    bool GetOrthographic() const { return m_State.m_Orthographic; }
    void SetOrthographic(bool orthographic);
    float GetDepth() const { return m_State.m_Depth; }
    void SetDepth(float depth) { m_State.m_Depth = depth; }
    uint32_t GetCullingMask() const { return m_State.m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_State.m_CullingMask.m_Bits = mask; }
    uint32_t GetEventMask() const { return m_State.m_EventMask; }
    void SetEventMask(uint32_t mask) { m_State.m_EventMask = mask; }
    uint32_t GetClearFlags() const { return m_State.m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_State.m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_State.m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_State.m_BackGroundColor = color; }
    const Rectf& GetNormalizedViewportRect() const { return m_State.m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    int32_t GetStoredRenderingPath() const { return m_State.m_RenderingPath; }
    void SetRenderingPath(int32_t path) { m_State.m_RenderingPath = path; }
    int32_t GetProjectionMatrixMode() const { return m_State.m_ProjectionMatrixMode; }
    int32_t GetDepthTextureMode() const { return m_State.m_DepthTextureMode; }
    void SetDepthTextureMode(int32_t mode) { m_State.m_DepthTextureMode = mode; }
    int32_t GetTargetEye() const { return m_State.m_TargetEye; }
    // A VR device learns of the change: a camera with eyes joins it, one without leaves it.
    void SetTargetEye(int32_t eyeMask);
    int32_t GetCameraType() const { return m_State.m_CameraType; }
    void SetCameraType(int32_t type) { m_State.m_CameraType = type; }
    float GetFocalLength() const { return m_State.m_FocalLength; }
    // Always 0 on this platform, whatever was stored.
    int32_t GetTargetDisplay() const { return 0; }
    int32_t GetStoredTargetDisplay() const { return m_State.m_TargetDisplay; }
    // Whether the projection must be rebuilt before its next use.
    bool IsProjectionStale() const { return m_State.m_ProjectionDirty; }
    bool GetHDR() const { return m_State.m_HDR; }
    void SetHDR(bool hdr) { m_State.m_HDR = hdr; }
    bool GetUseOcclusionCulling() const { return m_State.m_OcclusionCulling; }
    void SetUseOcclusionCulling(bool use) { m_State.m_OcclusionCulling = use; }
    bool GetAllowMSAA() const { return m_State.m_AllowMSAA; }
    void SetAllowMSAA(bool allow) { m_State.m_AllowMSAA = allow; }
    // Renders through an intermediate texture even without image filters.
    bool GetForceIntoRenderTexture() const { return m_State.m_ForceIntoRT; }
    void SetForceIntoRenderTexture(bool force) { m_State.m_ForceIntoRT = force; }
    bool GetAllowDynamicResolution() const { return m_State.m_AllowDynamicResolution; }
    void SetAllowDynamicResolution(bool allow) { m_State.m_AllowDynamicResolution = allow; }

    // The pixel rectangle within the target (target texture, else the
    // screen), clipped to it; floats, unrounded.
    Rectf GetScreenViewportRect() const;
    // The same rounded by edges; NaN and out-of-range edges saturate.
    RectInt GetScreenViewportRectInt() const;
    // A pixel rectangle given outright replaces the one from the normalized
    // viewport, unclipped, until cleared (tests and tools that render into a known area).
    void SetPixelRect(const Rectf& rect);
    void ClearPixelRect() { m_HasPixelRect = false; }

    // Whether the camera renders for an active VR device (or a stereoscopic
    // screen, which this platform does not have): not while it renders into
    // a target texture outside a stereo frame.
    bool GetStereoEnabled() const;
    // Whether a VR device dictates the field of view.
    bool IsFovControlledByVR() const;
    // The value the scripts set before a VR device took the field of view over, if any.
    void RestoreFovAfterVR();
    void SetStereoEyeRendering(bool rendering) { m_StereoEyeRendering = rendering; }
    // The camera's movement per second, updated before each render.
    void UpdateVelocity();
    const Vector3f& GetVelocity() const { return m_State.m_Velocity; }
    // Motion vectors: this frame's and the previous frame's world-to-clip matrices.
    void InitPreviousWorldToClip();
    void SetCurrentWorldToClip(const Matrix4x4f& matrix) { m_CurrentWorldToClip = matrix; }
    void SetCurrentStereoWorldToClip(CameraEye eye, const Matrix4x4f& matrix) { m_CurrentEyeWorldToClip[EyeIndex(eye)] = matrix; }
    void RollPreviousWorldToClip();
    const Matrix4x4f& GetPreviousWorldToClip() const { return m_PreviousWorldToClip; }
    const Matrix4x4f& GetPreviousStereoWorldToClip(CameraEye eye) const { return m_PreviousEyeWorldToClip[EyeIndex(eye)]; }

    // The eye matrices of a stereo camera (eye 0 left, 1 right): the VR
    // device's while they are implicit and the camera is stereo-enabled.
    const Matrix4x4f& GetStereoViewMatrix(CameraEye eye) const;
    const Matrix4x4f& GetStereoProjectionMatrix(CameraEye eye) const;
    // Eye projection × eye view.
    const Matrix4x4f& GetStereoWorldToClipMatrix(CameraEye eye) const;
    // 0 the VR device's eye views, 1 mono, 2 both eyes on one culling (set while the eyes render).
    int32_t GetStereoViewMode() const { return m_State.m_StereoViewMode; }
    void SetStereoViewMode(int32_t mode) { m_State.m_StereoViewMode = mode; }
    // An explicit eye projection stands in for the VR device's.
    void SetStereoProjectionMatrix(CameraEye eye, const Matrix4x4f& matrix)
    {
        m_State.m_StereoProjectionMatrices[EyeIndex(eye)] = matrix;
        m_State.m_ImplicitStereoProjection = false;
    }
    // The eye's explicit non-jittered projection when one was given, else its projection.
    const Matrix4x4f& GetStereoNonJitteredProjectionMatrix(CameraEye eye) const;
    void SetStereoNonJitteredProjectionMatrix(CameraEye eye, const Matrix4x4f& matrix);
    // The eye projection in effect while an eye renders, else the projection.
    Matrix4x4f GetActiveNonJitteredProjection() const;
    void SetActiveNonJitteredEye(CameraEye eye);
    // The VR device's separation when stereo-enabled (and not set explicitly) and it reports one.
    float GetStereoSeparation() const;
    // Projections with their depth terms rebuilt for another near plane (and the camera's far plane).
    void GetNonJitteredProjectionWithNear(Matrix4x4f& out, float nearPlane) const;
    void GetStereoProjectionWithNear(CameraEye eye, Matrix4x4f& out, float nearPlane) const;
    // Set while the camera renders.
    bool IsRendering() const { return m_IsRendering; }
    void SetRendering(bool rendering) { m_IsRendering = rendering; }
    bool IsStandaloneRendering() const { return m_IsStandaloneRendering; }

    // The render road (CameraRender.cpp, CameraRender.h): one culled render
    // with the camera's scripts told on the way; the render flags are
    // CameraRenderFlags. Without params the camera's own matrices are used.
    void Render(CullResults& results, ShaderPassContext& context, const CameraRenderingParams* params, int32_t renderFlags,
                CameraPerformRender& perform, void (*preFlare)(Camera&), void (*postRender)(Camera&));
    // The drawing step: the render-loop context over the culled scene, the
    // functor, then "OnPostRender" (not for a replacement render).
    void DoRender(CullResults& results, SharedRendererScene* scene, int32_t renderFlags, CameraPerformRender& perform);
    // Its halves, which a custom render drawing between them calls unprofiled:
    // each is then marked ("DrawingMultiCustomPre", "DrawingMultiCustomPost").
    void DoRenderPreCustom(SharedRendererScene* scene, int32_t renderFlags, bool alreadyProfiled);
    void DoRenderPostCustom(int32_t renderFlags, bool alreadyProfiled);
    // Events 23 and 24 around the lens flares and the pre-flare callback, then "OnRenderObject".
    void RenderFlaresAndObjectCallbacks(ShaderPassContext& context, void (*preFlare)(Camera&));
    // The enabled GUI layer of the game object draws into the viewport.
    void RenderGUILayer();
    // Culls and renders outside the camera loop, the device state kept
    // around it unless render flag 0x10; a replacement shader renders without
    // the scripts' messages and the GUI layer.
    void StandaloneRender(int32_t renderFlags, Shader* replacementShader, const core::string& replacementTag);
    void StandaloneCustomRender(int32_t renderFlags, Shader* replacementShader, const core::string& replacementTag,
                                CameraPerformRender& perform);
    // The normalized viewport clipped to 0..1, as it falls on a target texture.
    Rectf GetNormalizedViewportRectForTarget() const;
    // The colour format the camera renders in for the HDR setting: the
    // device's default HDR format when it has one, else its default format.
    static int32_t GetDefaultColorFormat(bool hdr);
    // Whether the camera can render at all: a visible viewport, far beyond
    // near, a non-zero orthographic size or field of view.
    bool IsValidToRender() const;
    float GetPhysicalFieldOfView() const { return m_PhysicalFieldOfView; }
    const Vector2f& GetPhysicalLensShift() const { return m_PhysicalLensShift; }
    void SetProjectionMode(int32_t mode);
    void SetSensorSize(const Vector2f& size);
    void SetLensShift(const Vector2f& shift);
    void SetGateFitMode(int32_t mode);
    void SetFocalLength(float millimetres);
    // An explicit projection; one that is not oblique also becomes the non-jittered projection.
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    Matrix4x4f GetNonJitteredProjectionMatrix() const;
    Matrix4x4f GetWorldToCameraMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    Matrix4x4f GetProjectionMatrix() const;
    Matrix4x4f GetWorldToClipMatrix() const;
    Vector3f GetPosition() const;

    Vector3f WorldToScreenPoint(const Vector3f& point, CameraEye eye = kCameraEyeMono) const;
    // Relative to the integer pixel rectangle; z is the distance in front of the camera.
    Vector3f WorldToViewportPoint(const Vector3f& point, CameraEye eye = kCameraEyeMono) const;
    // The screen point's z is the distance in front of the camera.
    Vector3f ScreenToWorldPoint(const Vector3f& point, CameraEye eye = kCameraEyeMono) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point, CameraEye eye = kCameraEyeMono) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Ray ScreenPointToRay(float x, float y, CameraEye eye = kCameraEyeMono) const;
    // Camera-space x and y of a viewport point at a depth in front of the camera; z stays the depth.
    Vector3f ViewportToCameraPointXY(const Vector3f& point, CameraEye eye = kCameraEyeMono) const;
    // The view-space corners, at the distance, of a normalized viewport
    // rectangle: (x, y), (x, y + h), (x + w, y + h), (x + w, y).
    void CalculateFrustumCorners(const Rectf& viewport, CameraEye eye, float distance, Vector3f corners[4]) const;
    // (width, height) of the view volume at a distance in front of the camera.
    Vector2f GetFrustumSizeAtDistance(float distance) const;
    float GetFarPlaneWidth() const;

    ImageFilters& GetImageFilters();
    RenderLoop& GetRenderLoop() const { return *m_RenderLoop; }
    const RenderingEvents& GetRenderEvents() const { return m_RenderEvents; }
    RenderingEvents& GetRenderEvents() { return m_RenderEvents; }
    PersistentShadowMaps* GetShadowMapCache() const { return m_ShadowMapCache; }
    // The temporary depth textures of the render in progress (null when none).
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    RenderTexture* GetODSWorldTexture() const { return m_ODSWorldTexture; }
    void SetDepthTextures(RenderTexture* depth, RenderTexture* depthNormals, RenderTexture* odsWorld);
    // Gives back what one render borrowed: the culled scene, the depth
    // textures and, for a mono camera, the shadow maps (a stereo camera keeps
    // them for its second eye).
    void ReleaseFrameResources();

    // Render set-up, clearing and depth textures (CameraRenderSetup.cpp,
    // CameraClear.cpp, CameraDepthTextures.cpp).
    CameraRenderingParams GetCameraRenderingParams() const;
    // Target, viewport (render flag 0x4), matrices and built-in values for a render.
    void SetupRender(ShaderPassContext& context, const CameraRenderingParams& params, int32_t renderFlags);
    void SetupRender(ShaderPassContext& context, int32_t renderFlags);
    void SetCameraShaderProps(ShaderPassContext& context, const CameraRenderingParams& params);
    void ApplyViewport();
    // Makes the camera's surfaces active; true when the colour surface is a back buffer's.
    bool SetupRenderTarget();
    Rectf GetRenderRectangle() const;
    void SetStereoTextureMode();
    uint32_t GetStereoTextureMode() const { return m_StereoTextureMode; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    bool IsTargetFloat() const { return m_State.m_TargetIsFloat; }
    // The near and far planes of the projection in use (the stored ones unless an explicit matrix says otherwise).
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    bool IsDynamicallyScaled() const;
    void Clear(bool colorOnly = false);
    Material* GetSkyboxMaterial() const;
    void RenderSkybox(ShaderPassContext& context);
    // Copies what the target already holds into the intermediate texture the camera renders into.
    void CopyTargetIntoIntermediate();
    // 2 the current target, 3 the depth texture, 4 the depth-normals texture; null otherwise.
    RenderTexture* GetBuiltinRenderTexture(int32_t type) const;
    bool AreShadowsEnabled() const;
    void UpdateDepthTextures(const CameraDepthPassInputs& inputs, ShaderPassContext& context, int32_t renderFlags);
    void UpdateDepthTexture(const CameraDepthPassInputs& inputs, ShaderPassContext& context, int32_t renderFlags);
    void UpdateDepthNormalsTexture(const CameraDepthPassInputs& inputs, ShaderPassContext& context, int32_t renderFlags);
    void RenderIntoTextureWithReplacement(const CameraDepthPassInputs& inputs, ShaderPassContext& context, int32_t renderFlags,
                                          Shader* shader, RenderTexture* texture, const char* textureName, const ColorRGBAf& clearColor,
                                          const char* secondTextureName, int32_t eventBefore, int32_t eventAfter);
    void ReleaseDepthTextures();
    static int32_t GetCameraTargetColorFormat(bool hdr, bool gles2Exception, bool ldrAllowed);

    // The game object under a mouse-event ray: null for a distance below one
    // float epsilon, a direction of length 1e-5 or less, or without the
    // physics module; else the first hit in the camera's physics scene on the
    // camera's culling and event layers (within the given mask), never on layer 2.
    static GameObject* RaycastTry(const Camera& camera, const Ray& ray, float distance, int32_t layerMask);
    static GameObject* RaycastTry2D(const Camera& camera, const Ray& ray, float distance, int32_t layerMask);

    // ---- Cubemap rendering (CameraCubemap.cpp) ----
    // Renders the faces of the mask (bit i for face i: +X, -X, +Y, -Y, +Z,
    // -Z) from the camera's position at 90 degrees and aspect 1 into a
    // readable cubemap texture or a cube render texture, then puts the
    // camera back. False, with an error, for any other target.
    bool RenderToCubemap(Texture* target, uint32_t faceMask, int32_t sizeMultiplier = 1, int32_t kind = kCubemapRenderMono);
    // While stereo cubemap faces render: the scene's world positions, into
    // "_CameraODSWorldTexture".
    void UpdateODSWorldTexture(const CameraDepthPassInputs& inputs, ShaderPassContext& context, int32_t renderFlags);

    // ---- Stereo rendering (CameraStereo.cpp) ----
    // Draws one eye's (or both eyes') culled scene.
    using EyeRenderFunction = void (*)(Camera& camera, CullResults& results, int32_t renderFlags);
    // The camera loop's eye render: the loop's render of the camera.
    static void DefaultPerformEyeRenderFunction(Camera& camera, CullResults& results, int32_t renderFlags);
    // 0 when the eyes render one after the other, else the VR device's
    // single-pass path: 1 side by side, 2 instancing, 3 multiview.
    int32_t GetStereoRenderingPath() const;
    bool CanUseSinglePassStereo() const;
    // Both eyes within half the separation (and 0.001) of the device's combined view.
    bool AreEyesCloseForCombinedCulling() const;
    // Around every drawing step of a stereo render: the single-pass mode and
    // keyword of the render flags, each eye's six device matrices and viewport.
    void BeginStereoRendering(GfxDevice& device, ShaderPassContext& context, int32_t renderFlags, bool depthTextureVariant);
    static void EndStereoRendering(GfxDevice& device, ShaderPassContext& context, int32_t renderFlags);
    // Culls and renders the eyes of the target eye mask, in one pass when
    // they can share one, then puts the camera's matrices, viewport and
    // aspect back and empties the shadow-map store.
    void RenderStereoEyes(int32_t renderFlags, int32_t extraCullFlags, EyeRenderFunction render);

    // ---- Culling (CameraCulling.cpp) ----
    // The camera loop's culling: "OnPreCull", then flags 4 | 8 (| 2 with occlusion culling) | extra.
    void Cull(CullResults& results, int32_t extraFlags = 0);
    // Outside the loop: flags 13 (15 with occlusion culling); the tag is a
    // shader tag name, used with a replacement shader only.
    void StandaloneCull(const Shader* replacementShader, const core::string& replacementTag, CullResults& results);
    // Leaves the results invalid when the camera is culling already, cannot
    // render, or (without flag bit 0) was disabled by its "OnPreCull".
    void CustomCull(const CameraCullingParameters& request, CullResults& results, bool sendOnPreCull);
    bool IsCulling() const { return m_IsCulling; }
    // The frustum, LOD, mask and layer-distance fields of the parameters.
    void CalculateCullingParameters(SceneCullingParameters& parameters) const;
    // The rendering path used: the tier's for -1; deferred paths fall back
    // to forward without device support, orthographic or oblique.
    int32_t GetRenderingPath() const;
    // The world-to-clip matrix while the culling matrix is implicit.
    Matrix4x4f GetCullingMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    // The camera's own scene mask, else the top bit (override scenes carry none here).
    uint64_t GetSceneCullingMask() const;
    // The third row has a non-zero first or second element.
    static bool IsObliqueProjection(const Matrix4x4f& projection);
    // The managed Camera class's static callback with the camera, when a scripting manager exists.
    enum ScriptCallback : int32_t
    {
        kScriptCallbackPreCull = 0,
        kScriptCallbackPreRender = 1,
        kScriptCallbackPostRender = 2,
    };
    void InvokeScriptCallback(ScriptCallback callback);

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void MarkProjectionDirty()
    {
        m_State.m_ProjectionDirty = true;
        m_State.m_NonJitteredProjectionDirty = true;
    }
    void ReinsertIntoRenderManager();
    // Physical mode: the field of view from the focal length (clamped to
    // give 1e-5..179 degrees), then the gate fit.
    void ComputeFovFromFocalLength();
    void ApplyGateFit();
    Rectf GetRenderTargetSize() const;
    static int32_t EyeIndex(CameraEye eye) { return eye == kCameraEyeRight ? 1 : 0; }
    // The camera-to-world and world-to-clip matrices of a conversion's eye.
    void GetEyeMatrices(CameraEye eye, Matrix4x4f& cameraToWorld, Matrix4x4f& worldToClip) const;
    // The general inverse of the projection of the eye (the camera's own for mono).
    Matrix4x4f GetInverseEyeProjection(CameraEye eye) const;

    // The lazily rebuilt matrices are cached by const queries.
    mutable CameraState m_State;
    RenderTexture* m_CurrentTargetTexture = nullptr;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    RenderTexture* m_ODSWorldTexture = nullptr;
    // Found on first use of the world-position texture.
    int32_t m_ODSWorldShaderID = 0;
    RenderingEvents m_RenderEvents{kCameraEventCount};
    RenderLoop* m_RenderLoop = nullptr;
    PersistentShadowMaps* m_ShadowMapCache = nullptr;
    Rectf m_PixelRect{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_HasPixelRect = false;
    bool m_StereoEyeRendering = false;
    bool m_IsRendering = false;
    bool m_IsStandaloneRendering = false;
    bool m_IsCulling = false;
    bool m_ExplicitTargetBuffers = false;
    bool m_NonJitteredEyeProjectionActive = false;
    bool m_EyeNonJitteredProjectionSet[2] = {false, false};
    Matrix4x4f m_PreviousWorldToClip = Matrix4x4f::identity;
    Matrix4x4f m_CurrentWorldToClip = Matrix4x4f::identity;
    Matrix4x4f m_PreviousEyeWorldToClip[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f m_CurrentEyeWorldToClip[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f m_CurrentNonJitteredProjection = Matrix4x4f::identity;
    Matrix4x4f m_EyeNonJitteredProjections[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    float m_PhysicalFieldOfView = 60.0f;
    Vector2f m_PhysicalLensShift{0.0f, 0.0f};
    uint32_t m_StereoTextureMode = 0;
};

// The three rows of a cube face's rotation (faces +X, -X, +Y, -Y, +Z, -Z).
const float* GetCubemapFaceBasisRows(int32_t face);

// Every constructed camera that has not been cleaned up, in no particular order.
const dynamic_array<Camera*>& GetAllCamerasList();

// Screen point (x, y) at distance d in front of the camera to world space;
// false (and (0, 0, 0)) when the point cannot be unprojected.
bool CameraUnProject(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectInt& viewport, Vector3f& out);
