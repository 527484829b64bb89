/*
 * Runs the splash image shown before the first scene: it builds a camera and a root object, then
 * moves through show, fade, hide and finish over repeated Update calls. Update returns true while
 * it wants to be called again. In asynchronous mode the scene loads behind the image but may not
 * activate until the image is hidden; in synchronous mode loading starts only after Finish.
 * FollowHead keeps the image in front of the viewer before the fade begins.
 */
#include "Modules/VR/Splash/VRSplashScreen.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GameObjectAddComponent.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/StereoSplashQuad.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr uint32_t kClearFlagSolidColor = 2;
constexpr int32_t kTargetEyeNone = 0;
constexpr float kSlowFollowBelowDegrees = 7.5f;
constexpr float kFollowLimit = 0.05f;

PreloadManagerOperation* LoadFirstScene(bool async)
{
    // The player's asynchronous first-scene load is a preload manager operation.
    return static_cast<PreloadManagerOperation*>(PlayerLoadLevel(async));
}

VRSplashScreen::FirstSceneLoader gFirstSceneLoader = &LoadFirstScene;

Camera* CameraOf(GameObject* object)
{
    return object ? static_cast<Camera*>(object->QueryComponentByType(Camera::GetClassType())) : nullptr;
}
} // namespace

// Only mode 1 follows the head. The root takes the camera's position, so the camera has to be
// created and placed first.
VRSplashScreen::VRSplashScreen(IVRDevice& device, const VRSplashScreenParameters& parameters) :
    m_Device(device), m_LoadAsync(parameters.loadAsync), m_DisplayTime(parameters.displayTime), m_FadeTime(parameters.fadeTime),
    m_Distance(parameters.distance), m_FollowHead(parameters.mode == 1), m_BackgroundColor(parameters.backgroundColor),
    m_Skippable(parameters.skippable)
{
    m_CameraObject = CreateGameObject("camera", "Transform", "Camera", nullptr);
    // A custom image is shown on a transparent background.
    if (ResolveVRSplashImage())
        m_BackgroundColor = ColorRGBAf(0, 0, 0, 0);
    if (m_CameraObject)
    {
        m_CameraObject->GetTransformPtr()->SetPosition(parameters.cameraPosition);
        if (Camera* camera = CameraOf(m_CameraObject))
        {
            camera->SetClearFlags(kClearFlagSolidColor);
            camera->SetBackgroundColor(m_BackgroundColor);
        }
    }
    m_RootObject = CreateGameObject("SplashRootObject", "Transform", nullptr);
    if (m_RootObject && m_CameraObject)
        m_RootObject->GetTransformPtr()->SetPosition(m_CameraObject->GetTransformPtr()->GetPosition());
}

VRSplashScreen::~VRSplashScreen()
{
    // Still held when Update ended early, for example on Escape during a load.
    if (m_LoadOperation)
        m_LoadOperation->Release();
}

bool VRSplashScreen::Update(VRSplashPoseCallback poseCallback)
{
    if (m_Skippable)
    {
        InputManager* input = GetInputManagerPtr();
        if (input && (input->GetKey(kEscapeKey) || input->GetKeyDown(kEscapeKey)))
        {
            input->RequestQuit(0);
            return false;
        }
    }
    // Finish clears this pointer, so a call after the end returns false and does not load the
    // scene twice.
    if (!m_CameraObject)
        return false;
    const double now = GetTimeSinceStartup();
    if (!m_Started)
    {
        ShowImage(nullptr, 1.0f);
        if (m_LoadAsync)
        {
            m_LoadOperation = gFirstSceneLoader(true);
            // Holds the loaded scene back so it cannot replace the splash before the fade is over.
            if (m_LoadOperation)
                m_LoadOperation->SetAllowSceneActivation(false);
        }
        m_StartTime = now;
        // The fade is part of the display time: started at 10 with 3 seconds of display and 1 of
        // fade, the image fades from 12 to 13.
        m_DisplayEnd = m_StartTime + (m_DisplayTime - m_FadeTime);
        m_FadeEnd = m_DisplayEnd + m_FadeTime;
        m_Started = true;
        return true;
    }
    if (now < m_DisplayEnd)
    {
        if (m_Showing && m_FollowHead)
            FollowHead(poseCallback);
        return true;
    }
    if (m_Showing)
    {
        if (m_FadeTime > 0.0)
        {
            // Runs from 0 at m_DisplayEnd to 1 at m_FadeEnd; with a fade from 12 to 13, a time of
            // 12.25 gives 0.25. Past 1 the code falls through to hide the image.
            const double t = 1.0 - (m_FadeEnd - now) / m_FadeTime;
            if (t <= 1.0)
            {
                Fade(static_cast<float>(t));
                return true;
            }
        }
        // The faded image stays up while the load is still running; once it is hidden, the scene
        // is activated on the next Update.
        if (m_LoadAsync && m_LoadOperation && m_LoadOperation->GetState() != PreloadManagerOperation::kOperationPerformed)
            return true;
        if (m_RootObject)
            m_RootObject->SetSelfActive(false);
        m_Showing = false;
        return true;
    }
    if (m_LoadAsync)
    {
        if (m_LoadOperation)
        {
            m_LoadOperation->SetAllowSceneActivation(true);
            if (!m_LoadOperation->IsDone())
                return true;
        }
        Finish();
        if (m_LoadOperation)
        {
            m_LoadOperation->Release();
            m_LoadOperation = nullptr;
        }
        return false;
    }
    Finish();
    gFirstSceneLoader(false);
    return false;
}

void VRSplashScreen::Finish()
{
    m_CameraObject = nullptr;
    m_RootObject = nullptr;
    m_Device.CallPluginEntry400();
}

void VRSplashScreen::ShowImage(Texture2D* texture, float scale)
{
    if (!texture)
        texture = ResolveStereoSplashTexture();
    if (!texture || !m_RootObject)
        return;
    const Vector3f size = StereoSplashQuadScale(StereoSplashAspect(*texture), scale);
    // The device gets copies it may change; the quad below is built from the untouched size.
    Vector3f devicePosition(0, 0, -3);
    Vector3f deviceSize = size;
    Transform& root = *m_RootObject->GetTransformPtr();
    if (m_Device.PlaceSplashQuad(texture, &devicePosition, &deviceSize))
    {
        // The device shows the image itself: the quad stays as a mono stand-in.
        CreateStereoSplashQuad(root, texture, Vector3f(0, 0, m_Distance), Vector3f(size.x * 0.5f, size.y, 1.0f));
        if (Camera* camera = CameraOf(m_CameraObject))
            camera->SetTargetEye(kTargetEyeNone);
        return;
    }
    CreateStereoSplashQuad(root, texture, Vector3f(0, 0, m_Distance), size);
}

void VRSplashScreen::Fade(float t)
{
    // Looked up by name among active objects, so the quad is found only while the root is active;
    // Update fades before it hides the root.
    if (Transform* quad = FindActiveGameObject("Quad"))
    {
        // The quad's value goes from 0.5 down to 0: a t of 0.25 gives 0.375.
        if (GameObject* object = quad->GetGameObjectPtr())
            SetStereoSplashQuadColor(*object, 0.5f * (1.0f - t));
    }
    if (Camera* camera = CameraOf(m_CameraObject))
    {
        const float k = 1.0f - t;
        camera->SetClearFlags(kClearFlagSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(m_BackgroundColor.r * k, m_BackgroundColor.g * k, m_BackgroundColor.b * k, m_BackgroundColor.a * k));
    }
}

// The first call turns the root straight to the head; later calls blend towards it by m_Lerp, so
// the image trails small head movements and speeds up after large turns.
void VRSplashScreen::FollowHead(VRSplashPoseCallback poseCallback)
{
    if (!m_CameraObject || !m_RootObject)
        return;
    Transform* head = m_CameraObject->GetTransformPtr();
    Transform* root = m_RootObject->GetTransformPtr();
    const Quaternionf headRotation = head->GetRotation();
    const Vector3f rootPosition = root->GetPosition();
    const Vector3f headPosition = head->GetPosition();
    const double now = GetTimeSinceStartup();
    const float dt = static_cast<float>(now - m_LastTime);
    m_LastTime = now;

    const bool firstStep = !m_FollowInitialised;
    Quaternionf rotation = headRotation;
    if (m_FollowInitialised)
    {
        const Quaternionf rootRotation = root->GetRotation();
        const float angle = StereoSplashDegreesBetween(rootRotation, headRotation);
        // From 7.5 degrees up the speed grows by 0.05 per second; below that it falls by 0.05
        // times the angle per second, so 4 degrees over 0.02 s takes off 0.004. Both the speed and
        // the blend are capped at 0.05, so one call covers at most 5% of the remaining angle.
        m_LerpSpeed = std::clamp(m_LerpSpeed + (angle < kSlowFollowBelowDegrees ? -kFollowLimit * angle : kFollowLimit) * dt, -kFollowLimit, kFollowLimit);
        m_Lerp += m_LerpSpeed * dt;
        if (m_Lerp < 0.0f)
        {
            m_Lerp = 0.0f;
            m_LerpSpeed = 0.0f;
        }
        m_Lerp = std::min(m_Lerp, kFollowLimit);
        rotation = Slerp(rootRotation, headRotation, m_Lerp);
    }
    m_FollowInitialised = true;
    rotation = StereoSplashWithoutRoll(rotation);
    const Vector3f offset = m_Distance * StereoSplashForward(rotation);
    root->SetLocalPosition(headPosition + offset);
    root->SetLocalRotation(rotation);
    if (!poseCallback)
        return;
    // A zero step (the first, or two in one instant) has no velocity.
    const Vector3f velocity = firstStep || dt <= 0.0f ? Vector3f(0, 0, 0) : (offset - (rootPosition - headPosition)) * (1.0f / dt);
    // The velocity works out as the root's new position minus its old one, over dt: 0.01 units in
    // 0.02 s gives 0.5 per second.
    poseCallback(headRotation, rotation, velocity);
}

// Null restores the player's own loader.
void VRSplashScreen::SetFirstSceneLoaderForTests(FirstSceneLoader loader)
{
    gFirstSceneLoader = loader ? loader : &LoadFirstScene;
}

// Pair with DeleteVRSplashScreen: the object sits in memory from AllocateMemory, which a plain
// delete must not free. Null when the allocation fails.
VRSplashScreen* NewVRSplashScreen(IVRDevice& device, const VRSplashScreenParameters& parameters)
{
    void* memory = AllocateMemory(sizeof(VRSplashScreen), alignof(VRSplashScreen), kMemVR, 0, __FILE__, __LINE__);
    return memory ? new (memory) VRSplashScreen(device, parameters) : nullptr;
}

void DeleteVRSplashScreen(VRSplashScreen* splash)
{
    if (!splash)
        return;
    // Placement new needs the destructor called by hand, before the memory goes back under the
    // same kMemVR label.
    splash->~VRSplashScreen();
    FreeMemory(splash, kMemVR);
}
