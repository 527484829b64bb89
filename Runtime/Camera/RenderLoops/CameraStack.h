#pragma once
// Camera stacks: runs of enabled cameras, consecutive in rendering order,
// that draw into the same target (same normalized viewport, target texture
// and explicit colour and depth targets). While a stack renders, its
// CameraStackRenderingState decides where its cameras draw (straight into
// the target, into an intermediate texture or into a VR eye texture) and
// owns the stack's temporary built-in textures, which the render loops and
// image filters take from it.
#include <cstdint>
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Graphics/StereoRenderTexture.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class RenderTexture;
struct RenderSurfaceBase;

// A camera's colour targets (as many as it keeps).
inline constexpr int32_t kCameraTargetColorCount = 8;

// The built-in texture kinds the stack keeps; the render loops give the
// others their meaning.
inline constexpr int32_t kCameraStackBuiltinCount = 20;
enum CameraStackBuiltinKind : int32_t
{
    kCameraStackBuiltinCameraTarget = 0,
    // The back buffer: never a texture.
    kCameraStackBuiltinBackBuffer = 1,
};

// Where a stack's cameras draw.
enum CameraStackTargetType : int32_t
{
    // A temporary camera-target texture of the stack.
    kCameraStackTargetIntermediate = 0,
    // The stack's target texture (or its explicit targets) directly.
    kCameraStackTargetTexture = 1,
    kCameraStackTargetBackBuffer = 2,
    // A temporary texture sized from the VR eye texture, copied there afterwards.
    kCameraStackTargetVRIntermediate = 3,
    kCameraStackTargetVREyeTexture = 4,
    // A temporary two-slice texture array sized from the VR eye texture.
    kCameraStackTargetVRTextureArray = 5,
};

// What a camera draws into; cameras with equal descriptors stack.
struct CameraTargetDesc
{
    Rectf viewport;
    RenderTexture* targetTexture = nullptr;
    RenderSurfaceBase* colorTargets[kCameraTargetColorCount] = {};
    // Colour targets other than the back buffer.
    int32_t explicitColorCount = 0;
    RenderSurfaceBase* depthTarget = nullptr;
    bool stereo = false;
    int32_t stereoTargetEye = 0;

    static CameraTargetDesc FromCamera(const Camera& camera);
    bool operator==(const CameraTargetDesc& other) const;
    bool operator!=(const CameraTargetDesc& other) const { return !(*this == other); }
};

// One stack: its cameras are ids[firstCamera .. firstCamera + cameraCount)
// of the list; each flag is the OR over its cameras (hdr then AND-ed with the
// graphics tier, msaa cleared by deferred or a single sample).
struct CameraStack
{
    uint32_t firstCamera = 0;
    uint32_t cameraCount = 0;
    CameraTargetDesc target;
    bool needsIntermediateTarget = false;
    bool imageFiltersUseCommandBuffers = false;
    bool hdr = false;
    bool deferred = false;
    bool msaa = false;
    bool dynamicResolution = false;
    bool hasCommandBuffers = false;
};

struct CameraStackList
{
    // Instance ids of the enabled cameras, in rendering order.
    dynamic_array<int32_t> cameras{kMemRenderer};
    dynamic_array<CameraStack> stacks{kMemRenderer};

    uint64_t GetStackCount() const { return stacks.size(); }
};
// Groups the enabled cameras of the list (instance ids in rendering order).
void BuildCameraStacks(const dynamic_array<int32_t>& cameras, CameraStackList& out);

// 1 when the device has no MSAA, else the quality level's anti-aliasing
// clamped to 1..8.
int32_t GetQualityMSAASampleCount();

class CameraStackRenderingState
{
public:
    CameraStackRenderingState();
    // Returns every texture; a single-camera state also puts the previous
    // current camera and state back.
    ~CameraStackRenderingState();
    CameraStackRenderingState(const CameraStackRenderingState&) = delete;
    CameraStackRenderingState& operator=(const CameraStackRenderingState&) = delete;

    void Setup(const CameraStackList& list, uint64_t stack, bool firstStack);
    // One camera outside any stack, installed as the current state for it.
    void SetupForSingleCamera(Camera& camera);

    // Where the current camera draws: null for the back buffer; eye-aware
    // lookups always take the stack's own textures.
    RenderTexture* GetTargetTexture(bool eyeAware = false) const;
    // The VR part of that lookup, for target types 3-5.
    RenderTexture* GetStereoTargetTexture(int32_t targetType, bool eyeAware) const;
    // The texture to draw into, the camera target made the first time it is asked for.
    RenderTexture* GetOrCreateCameraTarget();
    // The stack's texture of the kind, made from the temporary pool on the
    // first request; kind 1 (the back buffer) is never a texture.
    RenderTexture* GetTemporaryBuiltinTexture(int32_t kind, int32_t width, int32_t height, uint32_t depthFormat, int32_t colorFormat,
                                              uint32_t flags, int32_t samples);
    // The cached texture of the kind, or null.
    RenderTexture* GetBuiltinTexture(int32_t kind) const;
    // Back to the pool: every built-in texture, then the camera target.
    void ReleaseTextures();
    // Hands a VR device the stack's result (VR target types only).
    void SubmitToVRDevice();

    int32_t GetTargetType() const { return m_TargetType; }
    const CameraStack& GetStack() const { return m_Stack; }
    bool IsFirstStack() const { return m_FirstStack; }
    bool IsSingleCamera() const { return m_FirstCameraID == m_LastCameraID; }
    // The camera rendering now is the stack's last: its result is the stack's.
    bool IsCurrentCameraLast() const { return m_CurrentCameraID != 0 && m_CurrentCameraID == m_LastCameraID; }
    // The stack's first camera draws over what the target holds (clear flags depth or nothing).
    bool IsFirstCameraClearing() const;
    Camera* GetFirstCamera() const;
    Camera* GetLastCamera() const;
    Camera* GetEyeCamera(int32_t eye) const;
    void SetCurrentCamera(Camera* camera);
    Camera* GetCurrentCamera() const;
    void SetCurrentEye(int32_t eye) { m_CurrentEye = eye; }
    int32_t GetCurrentEye() const { return m_CurrentEye; }
    void SetTargetTexture(RenderTexture* texture);
    const RenderTextureDesc& GetCameraTargetDesc() const { return m_TextureDesc; }

private:
    void ChooseTargetType();
    void BuildCameraTargetDesc();
    bool DynamicResolutionApplies() const;
    RenderTexture* GetStackTargetTexture() const;
    RenderTexture* GetCameraTargetOfEye() const;

    // By instance id: a texture destroyed meanwhile is seen as gone.
    int32_t m_BuiltinIDs[kCameraStackBuiltinCount] = {};
    RenderTextureDesc m_TextureDesc;
    bool m_TextureDescMade = false;
    StereoRenderTexture m_CameraTarget;
    int32_t m_TargetType = kCameraStackTargetBackBuffer;
    int32_t m_FirstCameraID = 0;
    int32_t m_LastCameraID = 0;
    int32_t m_EyeCameraIDs[2] = {};
    int32_t m_TargetTextureID = 0;
    CameraStack m_Stack;
    bool m_FirstStack = false;
    int32_t m_CurrentEye = 0;
    int32_t m_CurrentCameraID = 0;
    // Set by SetupForSingleCamera: what the render manager had before.
    bool m_Installed = false;
    int32_t m_PreviousCameraID = 0;
    CameraStackRenderingState* m_PreviousState = nullptr;
};
