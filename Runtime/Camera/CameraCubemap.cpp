// Camera::RenderToCubemap: the six faces of a cube rendered one by one from
// the camera's position, at 90 degrees and aspect 1, into a readable cubemap
// texture or a cube render texture.
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRender.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kCameraCubemapSource[] = "Runtime/Camera/CameraCubemap";
constexpr int32_t kCubemapFormatUnknown = 5;
constexpr int32_t kStereoEyeIndexVector = 114;
constexpr int32_t kCubemapRenderFlags = kCameraRenderStandalone | kCameraRenderSetViewport;
constexpr int32_t kForwardRenderingPath = 1;
constexpr int32_t kDeferredShadingPath = 3;
constexpr int32_t kCubemapCameraTypeGame = 1;
constexpr int32_t kCubemapCameraTypePreview = 4;
ProfilerMarker gRenderToCubemapMarker(kProfilerCategoryRender, "Camera.RenderToCubemap");

// The line is passed in by the caller, so the log entry points at the check that failed and not at
// this helper.
void LogCubemapError(const Camera& camera, const core::string& message, int32_t line)
{
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kCameraCubemapSource, line);
    entry.instanceID = camera.GetInstanceID();
    SubmitLogEntry(entry);
}

// The rows of each face's rotation, faces +X, -X, +Y, -Y, +Z, -Z.
const float kCubemapFaceBases[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// Only the upper 3x3 part is replaced; the identity's last row and column stay, so the result can
// be multiplied with a translation. Face 0 turns the world direction (1, 0, 0) into (0, 0, -1),
// straight ahead in view space. Each table entry is a pure rotation with determinant 1; a
// mirroring one would reverse the winding that step 6 relies on.
Matrix4x4f FaceBasis(int32_t face)
{
    Matrix4x4f basis = Matrix4x4f::identity;
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column)
            basis.Get(row, column) = kCubemapFaceBases[face][row][column];
    return basis;
}

// May return the argument itself, so the fallback has to live as long as the reference is used.
ShaderPassContext& CubemapPassContext(ShaderPassContext& fallback)
{
    ShaderPassContext* global = GetShaderPassContext();
    return global ? *global : fallback;
}

// What the faces change on the camera, put back when they are done.
struct SavedCubemapCameraState
{
    int32_t renderingPath;
    float fieldOfView;
    float aspect;
    // Holds the negation of m_ImplicitAspect, so the restore negates it again.
    bool explicitAspect;
    int32_t cameraType;
    bool stereoEyeRendering;
    int32_t targetTextureID;
};
} // namespace

// Points at nine consecutive floats, row after row. The face is not checked and must be 0 to 5.
const float* GetCubemapFaceBasisRows(int32_t face)
{
    return &kCubemapFaceBases[face][0][0];
}

// Bit n of faceMask selects face n, so a mask of 5 draws +X and +Y. Each failure returns false
// before the camera's own state is altered; once the faces start, the method runs through to the
// restore in step 8 and returns true, also for a mask that selects no face.
bool Camera::RenderToCubemap(Texture* target, uint32_t faceMask, int32_t sizeMultiplier, int32_t kind)
{
    ProfilerAutoSample sample(gRenderToCubemapMarker);
    // Step 1: the target.
    Cubemap* cubemap = nullptr;
    RenderTexture* cubeTexture = nullptr;
    if (target && target->IsRenderTexture())
    {
        cubeTexture = static_cast<RenderTexture*>(target);
        if (cubeTexture->GetTextureDimension() != kTexDimCube)
        {
            LogCubemapError(*this, Format("Render texture must be a cubemap for camera with name '%s'", GetName()), __LINE__);
            return false;
        }
    }
    else if (target && target->GetTextureDimension() == kTexDimCube && target->GetType()->IsDerivedFrom(Cubemap::GetClassType()))
    {
        cubemap = static_cast<Cubemap*>(target);
        // Faces are read back into the cubemap's own pixels with ReadPixels and uploaded by Apply,
        // which needs a readable texture.
        if (!cubemap->IsReadable())
        {
            LogCubemapError(*this, Format("Unable to render to cubemap for camera with name '%s'. Make sure it's marked as 'Readable'.", GetName()),
                            __LINE__);
            return false;
        }
        int32_t textureFormat = cubemap->GetTextureFormat();
        // Keeps the format lookup below to positive values.
        if (textureFormat <= 0)
            textureFormat = kCubemapFormatUnknown;
        const uint32_t format = GetGraphicsFormat(textureFormat, false);
        if (!GetGraphicsCaps().IsFormatSupported(format, FormatUsage::kReadPixels))
        {
            LogCubemapError(*this,
                            Format("Camera (%s): Unsupported texture format for ReadPixels (%s, %d). Use SystemInfo.IsFormatSupported(format, "
                                   "FormatUsage.ReadPixels) to check supported formats",
                                   GetName(), GetGraphicsFormatDesc(format).name, textureFormat),
                            __LINE__);
            return false;
        }
    }
    else
    {
        LogCubemapError(*this, Format("A valid cubemap texture or render texture must be provided for camera with name '%s'.", GetName()),
                        __LINE__);
        return false;
    }
    if (!IsGfxDeviceCreated() || !RenderBufferManager::Get())
        return false;
    // ReadPixels can convert, so a cubemap is drawn in the default LDR format. A cube render
    // texture gets its faces by a direct texture copy, so the work texture takes over its format,
    // and further down its sample count.
    const int32_t colorFormat =
        cubemap ? static_cast<int32_t>(GetGraphicsCaps().GetDefaultFormat(kDefaultFormatLDR)) : cubeTexture->GetGraphicsFormat();

    // Step 2: a frame to draw in.
    GfxDevice& device = GetGfxDevice();
    // A frame is ended here only if it was begun here. Each return from this point on has to keep
    // that pairing.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    if (!device.IsValidState())
    {
        if (beganFrame)
            device.EndFrame();
        return false;
    }

    // Step 3: the square work texture. A larger multiplier would need a
    // filtering blit down to the face size, which this build does not have.
    (void)sizeMultiplier;
    UpdateSceneBeforeCameraRender();
    // Cube faces are square, so the width serves for both sides.
    const int32_t faceSize = target->GetDataWidth();
    const int32_t samples = cubeTexture ? std::max(cubeTexture->GetSampleCount(), 1) : 1;
    RenderTexture* work =
        RenderBufferManager::Get()->GetTempBuffer(faceSize, faceSize, 1, kDepthFormatMin24, colorFormat, 0, samples, 0);
    if (!work)
    {
        LogCubemapError(
            *this, Format("Error while rendering to cubemap for camera with name '%s'. Failed to get temporary render texture.", GetName()),
            __LINE__);
        if (beganFrame)
            device.EndFrame();
        return false;
    }

    // Step 4: render into the work texture as the current camera of a stack of one.
    const bool stereoChanged = GetStereoEnabled();
    SavedCameraRenderState savedRenderState;
    SaveRenderState(savedRenderState);
    // The target's ID has to be read before the next statement replaces it with the work texture,
    // or the restore would leave the camera pointing at a pooled buffer.
    SavedCubemapCameraState saved{m_State.m_RenderingPath, m_State.m_FieldOfView, m_State.m_Aspect, !m_State.m_ImplicitAspect,
                                  m_State.m_CameraType, m_StereoEyeRendering, GetTargetTextureInstanceID()};
    SetTargetTextureInstanceID(work->GetInstanceID());
    CameraStackRenderingState stack;
    stack.SetupForSingleCamera(*this);

    // Step 5: 90 degrees square; only the forward and deferred shading paths render faces.
    m_State.m_FieldOfView = 90.0f;
    m_State.m_Aspect = 1.0f;
    m_State.m_ImplicitAspect = false;
    MarkProjectionDirty();
    // Asked after the projection changed, because GetRenderingPath looks at it when it decides
    // whether a deferred path can be used. A path taken from the settings stays that way if it
    // resolves to one of the two accepted ones.
    const int32_t path = GetRenderingPath();
    if (path != kForwardRenderingPath && path != kDeferredShadingPath)
        m_State.m_RenderingPath = kForwardRenderingPath;

    // Step 6: faces are seen from inside, so their winding is inverted.
    const bool userBackface = device.GetRenderFlags().userBackfaceMode;
    device.SetUserBackfaceMode(true);
    // A stereo camera draws its faces as a mono game camera, since a face is one square view and
    // not a pair of eyes.
    if (stereoChanged)
    {
        m_State.m_CameraType = kCubemapCameraTypeGame;
        m_StereoEyeRendering = false;
    }

    // Step 7: the faces.
    ShaderPassContext fallback;
    ShaderPassContext& context = CubemapPassContext(fallback);
    const Vector3f position = GetPosition();
    const GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    const bool stereoEye = kind == kCubemapRenderLeftEye || kind == kCubemapRenderRightEye;
    for (int32_t face = 0; face < 6; ++face)
    {
        if ((faceMask & (1u << face)) == 0)
            continue;
        // Set again for each face, so nothing the previous face's render left in this field
        // carries over.
        m_CurrentTargetTexture = work;
        if (stereoEye)
        {
            // The keyword also decides below whether the view turns with the camera. It stays on
            // through the render and the frame hooks of this face.
            context.keywords.Enable(kCameraKeywordStereoCubemap);
            GfxBuiltinParams& builtins = device.GetBuiltinParamsForWrite();
            builtins.vectors[kStereoEyeIndexVector] = Vector4f(static_cast<float>(kind), 0.0f, 0.0f, 0.0f);
            builtins.dirty = true;
        }
        Matrix4x4f translation;
        translation.SetTranslate(-position);
        Matrix4x4f view = translation;
        // Without the keyword or a transform the faces stay aligned with the world axes.
        if (context.keywords.IsEnabled(kCameraKeywordStereoCubemap) && transform)
        {
            // Stereo faces turn with the camera.
            Matrix4x4f rotation;
            QuaternionToMatrix(Conjugate(transform->GetRotation()), rotation);
            MultiplyMatrices4x4(rotation, translation);
            view = rotation;
        }
        // The translation applies first, then the optional rotation, then the face; each product
        // lands in the first argument. With the camera at (10, 0, 0), the point (11, 0, 0) moves
        // to (1, 0, 0), and face +X turns it to (0, 0, -1), one unit ahead.
        Matrix4x4f worldToCamera = FaceBasis(face);
        MultiplyMatrices4x4(worldToCamera, view);
        // An explicit matrix also makes CalculateCullingParameters take the near and far planes
        // from the matrix and not from the transform, which does not face this way.
        SetWorldToCameraMatrix(worldToCamera);

        // Each face has its own frustum and so needs its own results. StandaloneCull is used
        // because it goes on for a disabled camera too; it sends "OnPreCull" once per face.
        CullResults results;
        StandaloneCull(nullptr, core::string(), results);
        UpdateVelocity();
        Render(results, context, nullptr, kCubemapRenderFlags, GetDefaultPerformRenderFunction(), nullptr, nullptr);
        // Otherwise this face's intermediate renderers would still be in the camera's list when
        // the next face is culled.
        GetIntermediateRendererManager().ClearRenderers(GetInstanceID(), 0);
        if (stereoEye)
        {
            if (GetCameraType() != kCubemapCameraTypePreview)
                RunCameraStandaloneFrameHooks(*this);
            context.keywords.Disable(kCameraKeywordStereoCubemap);
        }

        // Copy the face out.
        if (cubemap)
        {
            // ReadPixels takes its pixels from the active target.
            RenderTexture::SetActive(work, 0, -1, 0, 0);
            cubemap->ReadPixels(face, 0, 0, faceSize, faceSize, 0, 0, 0);
        }
        else
        {
            device.CopyTextureElement(work->GetTextureID(), 0, 0, cubeTexture->GetTextureID(), face, 0);
        }
    }

    // Step 8: the camera as it was.
    if (stereoChanged)
    {
        m_State.m_CameraType = saved.cameraType;
        m_StereoEyeRendering = saved.stereoEyeRendering;
    }
    // Puts the view back under the transform's control after the explicit face matrices.
    ResetWorldToCameraMatrix();
    m_State.m_RenderingPath = saved.renderingPath;
    m_State.m_FieldOfView = saved.fieldOfView;
    m_State.m_Aspect = saved.aspect;
    m_State.m_ImplicitAspect = !saved.explicitAspect;
    // Needed once more, or the square 90 degree projection would outlive the restored values.
    MarkProjectionDirty();
    // The ID goes first, because GetTargetTexture on the next line looks the texture up from it.
    SetTargetTextureInstanceID(saved.targetTextureID);
    m_CurrentTargetTexture = GetTargetTexture();
    RestoreRenderState(savedRenderState);
    device.SetUserBackfaceMode(userBackface);
    RenderBufferManager::Get()->ReleaseTempBuffer(work);

    // Step 9: the cubemap's pixels go up.
    if (cubemap)
        cubemap->Apply(false, false);
    stack.ReleaseTextures();
    // The stack is a local variable, so the render manager must not keep a pointer to it after the
    // return.
    if (GetRenderManager().GetCurrentCameraState() == &stack)
        GetRenderManager().SetCurrentCamera(nullptr, nullptr);
    if (beganFrame)
        device.EndFrame();
    return true;
}
