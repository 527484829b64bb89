#pragma once
// The legacy VR device: the engine's side of one device plug-in. It keeps the
// plug-in's record, starts and stops eye rendering, keeps the render scales
// and reports them to the plug-in through its events.
#include <cstdint>
#include "Modules/VR/Layers/XRCompositorLayerManager.h"
#include "Modules/VR/VRDeviceRegistry.h"
#include "Modules/VR/VREyeTextureManager.h"
#include "Modules/VR/VRInput.h"
#include "Modules/VR/VRPluginDevice.h"
#include "Modules/VR/Splash/VRSplashScreen.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Modules/ModuleInterfaces.h"

class VRDevice final : public IVRDevice
{
public:
    explicit VRDevice(const VRDeviceDefinition* definition);
    ~VRDevice() override;
    VRDevice(const VRDevice&) = delete;
    VRDevice& operator=(const VRDevice&) = delete;

    bool Initialize(bool enable);

    // IVRDevice slots. The frame sequence, the per-eye brackets and matrices,
    // the pause arbitration, eye captures and tracking keep the interface's
    // answers until they are built.
    void Shutdown() override;
    bool GetActive() const override { return m_Active; }
    // Cameras that target the device render their eyes while it renders.
    bool ShouldRender() const override { return m_Active; }
    void* CreateWindowContext(uint64_t parameter) override;
    bool GetDefinitionFlag787() const override { return DefinitionByte(787); }
    bool GetDefinitionFlag788() const override { return DefinitionByte(788); }
    bool GetDefinitionFlag789() const override { return DefinitionByte(789); }
    bool GetDefinitionFlag785() const override { return DefinitionByte(785); }
    int32_t GetEyeDepthFormat() const override;
    bool GetDefinitionFlag786() const override { return DefinitionByte(786); }
    void StopIfActive() override;
    void RequestEyeTextureRebuild() override { m_RebuildEyeTextures = true; }
    bool GetDefinitionFlag790() const override { return DefinitionByte(790); }
    uint64_t CallDefinitionEntry848(uint64_t a, uint64_t b) override;
    uint64_t CallDefinitionEntry856(uint64_t a, uint64_t b) override;
    void BeginFrame() override;
    void Update() override;
    void FixedUpdate() override;
    void DrawOcclusionMesh(const Rectf* viewport) override;
    void EndFrame() override;
    void AfterPresent() override;
    void OnPauseChanged(bool pausedByFocus) override;
    void NotifyCamera(Camera* camera, uint64_t value) override;
    void BeginEye(Camera* camera, int32_t eye, int32_t mode) override;
    void EndEye(Camera* camera, int32_t eye) override;
    bool GetEyeTexturesWanted() const override { return m_EyeTexturesWanted; }
    bool GetPluginFlag164() const override { return m_Active && !DeviceRequestsPause() && m_Plugin.flag164; }
    bool GetPluginFlag165() const override { return m_Active && m_Plugin.flag165; }
    Matrix4x4f GetStereoViewMatrix(const Camera& camera, int32_t eye) const override;
    Matrix4x4f GetStereoProjectionMatrix(const Camera& camera, int32_t eye) const override;
    void GetStereoCullingMatrices(const Camera& camera, Matrix4x4f* view, Matrix4x4f* projection, float* separation) const override;
    bool AdjustViewportForDoubleWide(int32_t eye, int32_t layout, const Rectf* in, Rectf* out) const override;
    bool IsPluginFlag176Clear() const override { return m_Active && m_Plugin.flag176 == 0; }
    bool HasDeviceFieldOfView() const override { return m_Active && m_Plugin.suppliesFieldOfView; }
    float GetFieldOfView() const override { return m_Plugin.fieldOfView; }
    float GetEyeAspectRatio(const Rectf* normalizedViewport, int32_t eye, int32_t mode) const override;
    bool DeviceSuppliesSeparation() const override { return m_Active && m_Plugin.flag181; }
    // The measured eye distance when the device tracks eye poses; else the standard one.
    float GetStereoSeparation() const override { return m_Input && m_Plugin.tracksEyePoses ? m_Input->GetEyeDistance() : 0.064f; }
    float GetRenderViewportScale() const override { return m_RenderViewportScale; }
    void SetRenderViewportScale(float value) override;
    float GetEffectiveViewportScale() const override;
    float GetOcclusionMaskScale() const override { return m_OcclusionMaskScale; }
    void SetOcclusionMaskScale(float value) override;
    void SetRenderViewportScaleSupported(bool supported) override;
    bool GetRenderViewportScaleSupported() const override { return m_ViewportScaleSupported; }
    uint32_t GetEyeTextureWidth() const override;
    uint32_t GetEyeTextureHeight() const override;
    void AddTrackedObject(GameObject* object) override;
    void RemoveTrackedObject(GameObject* object) override;
    Vector3f GetNodeLocalPosition(int32_t node) const override { return m_Input ? m_Input->GetNodeLocalPosition(node, 0) : Vector3f(0, 0, 0); }
    Quaternionf GetNodeLocalRotation(int32_t node) const override
    {
        return m_Input ? m_Input->GetNodeLocalRotation(node, 0) : Quaternionf(0, 0, 0, 1);
    }
    bool HasInput() const override { return m_Input != nullptr; }
    float GetUserEyeDistance() const override;
    bool IsSinglePassLayout() const override { return m_EyeTextures && (m_EyeTextures->GetRequestedMode() & (2 | 4)) != 0; }
    Rectf GetViewportRect(bool zeroOrigin) const override;
    bool GetOcclusionMeshEnabled() const override { return m_OcclusionMeshEnabled; }
    void SetOcclusionMeshEnabled(bool enabled) override { m_OcclusionMeshEnabled = enabled; }
    void HandleRenderThreadEvent(int32_t event, uint64_t argument) override;
    bool IsSplashScreenWanted() const override;
    // When none exists, the installed factory's splash, else one with the
    // default parameters; it loads the first scene.
    void CreateSplashScreen() override;
    // A device plug-in's own splash (null: the default one).
    void SetSplashFactory(VRSplashFactory factory) { m_SplashFactory = factory; }
    // Steps the splash; false (and the splash gone) once it has finished.
    bool UpdateSplashScreen() override;
    VRSplashScreen* GetSplashScreen() const { return m_SplashScreen; }
    bool FilterPauseChange(int32_t current, int32_t requested) override;
    bool DeviceOwnsPause() const override { return m_Active && m_Plugin.ownsPause; }
    bool DeviceRequestsPause() const override { return m_Plugin.wantsPause && m_Plugin.wantsPause(); }
    bool PlaceSplashQuad(Texture* texture, Vector3f* position, Vector3f* size) override;
    void GetLayerLimits(int32_t* limits) const override { m_LayerManager.GetLimits(limits); }
    bool IsLayerRegistrationOpen() const override { return m_LayerManager.IsRegistrationOpen(); }
    bool RegisterLayers(const XRCompositorLayerRegistration* request, int32_t count) override;
    void UpdateLayer(int32_t index, const XRCompositorLayerUpdate& request) override { m_LayerManager.UpdateLayer(index, request); }
    RenderTexture* GetLayerTexture(int32_t index) override { return m_LayerManager.GetLayerTexture(index); }
    XRCompositorLayerManager& GetLayerManager() { return m_LayerManager; }
    void CallPluginEntry400() override;
    void CallPluginEntry568() override;
    core::string GetDeviceName() const override { return ReadVRName(m_Definition->name); }
    core::string GetDeviceModel() const override { return ReadVRName(m_Plugin.modelName); }
    int32_t GetStereoRenderingMode() const override { return m_StereoRenderingMode; }
    float GetRefreshRate() const override { return m_Active ? m_Plugin.refreshRate : 0.0f; }
    float GetAspectRatio() const override { return m_Plugin.aspectRatio; }
    // The eye textures' descriptor; the device always has one.
    bool GetEyeTextureDescriptor(RenderTextureDesc& desc) const override;
    RenderTexture* GetEyeTexture(int32_t index) const override { return m_EyeTextures ? m_EyeTextures->GetCurrentEyeTexture(index) : nullptr; }
    RenderTexture* GetEyeTextureForEye(int32_t eye) const override { return m_EyeTextures ? m_EyeTextures->GetCurrentEyeTexture(eye) : nullptr; }
    int32_t GetEyeTextureDimension() const override
    {
        return m_EyeTextures && (m_EyeTextures->GetCurrentStereoMode() & kVRStereoTextureArray) != 0 ? 5 : 2;
    }
    int32_t GetConfiguredEyeTextureDimension() const override
    {
        return m_EyeTextures && (m_EyeTextures->GetRequestedMode() & kVRStereoTextureArray) != 0 ? 5 : 2;
    }
    void CheckAntiAliasingChange() override;
    void ResolveStereoTargets(const StereoRenderTexture& targets, bool color) override;
    uint64_t CreateEyeSurfaceResource(uint64_t a, RenderSurfaceBase* surface, bool* outFlag, uint64_t b) override;
    void SetProjectionZoom(float value) override { m_ProjectionZoom = value < 1.0f ? 1.0f : value; }
    float GetProjectionZoom() const override { return m_ProjectionZoom; }
    void CallPluginEntry504(uint64_t value) override;
    Vector3f GetPlayAreaDimensions() const override;
    Vector3f GetTrackedAreaDimensions() const override;
    bool GetPlayAreaGeometry(VRBoundaryPoints* points) const override { return GetBoundaryGeometry(points, 0); }
    bool GetTrackedAreaGeometry(VRBoundaryPoints* points) const override { return GetBoundaryGeometry(points, 1); }
    float GetRenderScale() const override { return m_RenderScale; }
    void SetRenderScale(float value) override;
    bool IsRenderingEye() const override { return m_CurrentEye >= 0; }
    bool IsDefaultViewport() const override;
    bool GetMirrorToGameView() const override { return m_MirrorToGameView; }
    void SetMirrorToGameView(bool value) override;
    void SetMirrorMaterial(Material* material) override { m_MirrorMaterial = material; }
    bool GetEyeDepthWanted() const override { return m_EyeDepthEnabled && (m_Plugin.eyeTextures.flags & (1u << 4)) != 0; }
    bool CanCaptureEyeImage() const override { return m_Active && !DefinitionByte(792); }
    void BeginEyeImageCapture(int32_t width, int32_t height, int32_t mode) override;
    // The image stays the device's until the next capture or the device's end.
    Image* EndEyeImageCapture() override;
    void MirrorToGameView() override;
    void OnCameraRendered(Camera* camera) override;
    void* GetNativeDevice() const override { return m_Plugin.nativeDevice; }
    void* GetNativeDevice2() const override { return m_Plugin.nativeDevice2; }
    bool HasXRKinds(uint32_t mask) const override { return (mask & ~m_XRKinds) == 0; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enable) override;
    bool GetPluginFlag185() const override { return m_Plugin.cannotUnload != 0; }
    int32_t GetMirrorMode() const override { return m_DevicePresent ? m_Plugin.mirrorMode : 1; }
    bool SetMirrorMode(int32_t mode) override;
    bool GetDevicePresent() const override { return m_DevicePresent; }
    int32_t GetUserPresence() const override { return m_UserPresence; }
    void CallPluginEntry432() override;
    void CallPluginEntry448(uint64_t value) override;
    bool TryGetPluginValue1(int32_t* out) const override { return TryGetPluginValue(0, out); }
    bool TryGetPluginValue2(int32_t* out) const override { return TryGetPluginValue(1, out); }
    bool TryGetPluginValue3(int32_t* out) const override { return TryGetPluginValue(2, out); }
    bool GetBoundaryDimensions(Vector3f* out, int32_t selector) const override;
    bool GetBoundaryGeometry(VRBoundaryPoints* points, int32_t selector) const override;
    uint64_t CallBoundaryEntry1() override;
    void CallBoundaryEntry2(uint64_t value) override;
    uint64_t CallBoundaryEntry4() override;
    int32_t CallPluginEntry440() override { return m_Plugin.entry440 ? m_Plugin.entry440() : 2; }
    int32_t GetStereoRenderingPath() const override;
    void BeginNativeRendering() override;
    void EndNativeRendering() override;

    // The engine's own operations after the slots.
    void BeforeSceneLoad() override {}
    bool GetEyeViewport(const Camera& camera, int32_t eye, const Rectf& normalizedViewport, Rectf& out) const override;

    bool StartRendering();
    void StopRendering();
    void UpdatePresence();
    void UpdateConnection();
    void ApplyAudioDrivers();
    // True when the plug-in asks the application to quit.
    bool PollDevice();
    // The plug-in's pause wish applied: eye textures released and remade when
    // the application runs in the background, else the player paused.
    void HandleDevicePauseRequest();
    // The next frame start tells the graphics device it is the first one.
    void MarkFirstFrame() { m_FirstFrame = true; }
    // Tests: replaces the 0.1 s sleep of a device pause without a wait entry.
    static void SetPauseSleepForTests(void (*sleep)(double seconds));
    // The frame sequence's markers: cleared at the first eye, set again at the frame end.
    void SetViewportScaleChangeAllowed(bool allowed) { m_ViewportScaleChangeAllowed = allowed; }

    // The input's node states back to unused (after a scene load).
    void ResetInput()
    {
        if (m_Input)
            m_Input->ResetNodes();
    }
    VRInput* GetInput() const { return m_Input; }
    bool GetApplyHeadPosition() const { return m_ApplyHeadPosition; }

    VRPluginDevice& GetPluginRecord() { return m_Plugin; }
    const VRDeviceDefinition& GetDefinition() const { return *m_Definition; }
    const VREyeTextureManager* GetEyeTextureManager() const { return m_EyeTextures; }
    const uint8_t* GetAudioInputId() const { return m_AudioInputId; }
    // Set when the device came back after vanishing while enabled: the module
    // reloads it by name (and clears the flag).
    bool TakeReloadRequest()
    {
        const bool requested = m_ReloadRequested;
        m_ReloadRequested = false;
        return requested;
    }

private:
    void SendEvent(int32_t event, uint64_t argument) const;
    uint32_t FlushGraphics() const;
    bool CreateEyeTextures();
    void DestroyEyeTextures();
    // The input and what it registered with the XR layer.
    void DestroyInput();
    void DestroySplashScreen();
    void RequestOrientation(int32_t orientation) const;
    // The definition's capability byte at the offset (784 to 792).
    bool DefinitionByte(int32_t offset) const { return m_Definition->capabilities[offset - 784]; }
    bool TryGetPluginValue(int32_t index, int32_t* out) const;
    // An eye's projection with the clip planes moved by the offsets, before the zoom.
    Matrix4x4f GetEyeProjection(const Camera& camera, int32_t eye, float nearOffset, float farOffset) const;
    Matrix4x4f ApplyProjectionZoom(const Matrix4x4f& projection) const;
    // One eye's occlusion mesh from the plug-in, emitted in immediate mode.
    void DrawOcclusionTriangles(int32_t eye) const;
    // The eye rectangles of the mirror from the plug-in's record; false unless it gives them.
    bool ComputeMirrorRects(Rectf& left, Rectf& right) const;
    // ComputeMirrorRects when asked and given, else each eye's viewport of the whole target.
    void GetMirrorRects(bool deviceRects, Rectf& left, Rectf& right) const;
    // The render texture of a capture begun and not ended, if any.
    void DestroyCaptureTexture();
    void ReleaseCaptureImage();
    // An eye texture side at the render scale, rounded half up; 0 takes the screen's side.
    uint32_t ScaledEyeSide(uint32_t side, bool height) const;
    // The eye viewport of a normalized rectangle for an eye, stereo mode and layout.
    Rectf GetEyeViewportRect(const Rectf& rect, int32_t eye, int32_t mode, int32_t layout) const;

    const VRDeviceDefinition* m_Definition;
    VRPluginDevice m_Plugin;
    VREyeTextureManager* m_EyeTextures = nullptr;
    VRInput* m_Input = nullptr;
    VRSplashScreen* m_SplashScreen = nullptr;
    VRSplashFactory m_SplashFactory = nullptr;
    XRCompositorLayerManager m_LayerManager;
    // Told the splash's head-follow poses; nothing sets it yet.
    VRSplashPoseCallback m_SplashPoseCallback = nullptr;
    bool m_ApplyHeadPosition = true;
    int32_t m_SavedOrientation = 0;
    bool m_Enabled = false;
    bool m_DevicePresent = false;
    int32_t m_UserPresence = -1;
    bool m_ReloadWhenPresent = false;
    bool m_ReloadRequested = false;
    bool m_Active = false;
    bool m_EyeTexturesWanted = true;
    bool m_MirrorChanged = false;
    bool m_MirrorToGameView = true;
    bool m_RebuildEyeTextures = false;
    Material* m_MirrorMaterial = nullptr;
    int32_t m_CaptureTexture = 0;
    int32_t m_CaptureMode = 0;
    Image* m_CaptureImage = nullptr;
    bool m_WindowContextMissing = false;
    bool m_ViewportScaleChangeAllowed = true;
    bool m_ViewportScaleSupported = true;
    bool m_OcclusionMeshEnabled = true;
    bool m_EyeDepthEnabled = true;
    bool m_HooksRegistered = false;
    float m_RenderScale = 1.0f;
    float m_RenderViewportScale = 1.0f;
    float m_OcclusionMaskScale = 1.0f;
    int32_t m_CurrentEye = -1;
    int32_t m_CurrentEyeMode = 0;
    int32_t m_EyeTextureLayout = 0;
    int32_t m_StereoRenderingMode = 0;
    uint8_t m_AudioOutputId[16] = {};
    uint8_t m_AudioInputId[16] = {};
    float m_ProjectionZoom = 1.0f;
    uint32_t m_XRKinds = 0;
    bool m_FirstFrame = false;
    uint32_t m_PresentFence = 0;
    // Pause arbitration: while the device changes the state itself, and the
    // states each side asked for (neither lifts a pause the other holds).
    bool m_DevicePauseChanging = false;
    int32_t m_DevicePauseRequest = 0;
    int32_t m_AppPauseRequest = 0;
};

// The log names of the stereo rendering modes and eye texture layouts ("unknown" for others).
const char* GetStereoRenderingModeName(int32_t mode);
const char* GetEyeTextureLayoutName(int32_t layout);

// The device-status report: event "deviceStatus" with one member.
void SendDeviceStatus(const char* member, const char* jsonValue);
