/*
 * Runs the loading splash as a sequence of steps: show a quad and start the first scene load with
 * activation held, wait out the minimum time, wait for the load, hide the quad, then let the scene
 * activate. XRSplashScreenControl owns the one instance. Its Step copies the centre eye pose to
 * the splash camera and calls Update, and Follow reads that camera back to place the quad. After
 * Create, Step is called repeatedly until it returns false, by which time it has destroyed the
 * instance.
 */
#include "Modules/XR/Subsystems/Display/XRSplashScreen.h"
#include <algorithm>
#include "Modules/XR/Subsystems/Input/XRInputTracking.h"
#include "Modules/XR/XRMemory.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectAddComponent.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/StereoSplashQuad.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr uint32_t kClearFlagSolidColor = 2;
// Below this angle between quad and head the follow rate shrinks instead of growing.
constexpr float kSlowFollowBelowDegrees = 7.5f;
constexpr float kFollowLimit = 0.05f;

XRSplashScreen* gSplash = nullptr;

// Only starts the load; Update is what holds the activation back.
PreloadManagerOperation* LoadFirstSceneHeldBack()
{
    // The player's asynchronous first-scene load is a preload manager operation.
    return static_cast<PreloadManagerOperation*>(PlayerLoadLevel(true));
}

XRSplashScreen::FirstSceneLoader gFirstSceneLoader = &LoadFirstSceneHeldBack;
} // namespace

// World-locked mode leaves m_FollowsHead false, which makes Follow keep the quad's direction.
// Either game object may be null here; without a camera the first Update ends the splash.
XRSplashScreen::XRSplashScreen(int32_t mode) :
    m_FollowsHead(mode == kModeFollowHead), m_FollowingStarted(mode == kModeFollowHead), m_Mode(mode)
{
    m_CameraObject = CreateGameObject("camera", "Transform", "Camera", nullptr);
    if (m_CameraObject)
    {
        m_CameraObject->GetTransformPtr()->SetPosition(Vector3f(0, 0, 0));
        if (auto* camera = static_cast<Camera*>(m_CameraObject->QueryComponentByType(Camera::GetClassType())))
        {
            camera->SetClearFlags(kClearFlagSolidColor);
            camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 0));
        }
    }
    m_RootObject = CreateGameObject("SplashRootObject", "Transform", nullptr);
    if (m_RootObject && m_CameraObject)
        m_RootObject->GetTransformPtr()->SetPosition(m_CameraObject->GetTransformPtr()->GetPosition());
}

// Matters when the splash goes before its load is done; a finished Update has already released the
// operation and nulled the pointer.
XRSplashScreen::~XRSplashScreen()
{
    if (m_LoadOperation)
        m_LoadOperation->Release();
}

void XRSplashScreen::CreateQuad(float scale)
{
    Texture2D* texture = ResolveStereoSplashTexture();
    if (!texture || !m_RootObject)
        return;
    const Vector3f quadScale = StereoSplashQuadScale(StereoSplashAspect(*texture), scale);
    CreateStereoSplashQuad(*m_RootObject->GetTransformPtr(), texture, Vector3f(0, 0, m_Distance), quadScale);
}

// If the first call comes at 10 s, the load starts and m_EndTime is 14.5 s. Until then calls only
// follow the head. Later calls wait for the load, one call hides the quad, and those after it
// allow activation and wait for IsDone.
bool XRSplashScreen::Update()
{
    if (!m_CameraObject)
        return false;
    const double now = GetTimeSinceStartup();
    if (!m_Started)
    {
        CreateQuad(1.0f);
        m_LoadOperation = gFirstSceneLoader();
        // Held right after the start, since a quick load could otherwise activate the scene before
        // the minimum time is up.
        if (m_LoadOperation)
            m_LoadOperation->SetAllowSceneActivation(false);
        m_StartTime = now;
        m_EndTime = m_StartTime + m_Duration;
        m_Started = true;
        return true;
    }
    if (now < m_EndTime)
    {
        if (m_Showing)
            Follow();
        return true;
    }
    if (m_Showing)
    {
        // A missing operation has nothing to wait for.
        if (!m_LoadOperation || m_LoadOperation->GetState() == PreloadManagerOperation::kOperationPerformed)
        {
            if (m_RootObject)
                m_RootObject->SetSelfActive(false);
            m_Showing = false;
        }
        // Activation is left to the next call, so the quad is already inactive when the scene may
        // take over.
        return true;
    }
    if (m_LoadOperation)
        m_LoadOperation->SetAllowSceneActivation(true);
    if (m_LoadOperation && !m_LoadOperation->IsDone())
        return true;
    m_CameraObject = nullptr;
    m_RootObject = nullptr;
    if (m_LoadOperation)
    {
        m_LoadOperation->Release();
        m_LoadOperation = nullptr;
    }
    return false;
}

// Turns the quad part of the way towards the head on each step. In world-locked mode the rotation
// stays as it was, yet the position still comes from the head, so the quad moves along when the
// head does.
void XRSplashScreen::Follow()
{
    if (!m_CameraObject || !m_RootObject)
        return;
    Transform* head = m_CameraObject->GetTransformPtr();
    Transform* root = m_RootObject->GetTransformPtr();
    Vector3f headPosition;
    Quaternionf headRotation;
    head->GetPositionAndRotation(headPosition, headRotation);
    const Quaternionf rootRotation = root->GetRotation();
    const double now = GetTimeSinceStartup();
    // m_LastStepTime starts at 0, so the first dt covers all the time since startup; the clamps
    // below bound what that step can do.
    const float dt = static_cast<float>(now - m_LastStepTime);
    m_LastStepTime = now;

    Quaternionf rotation = rootRotation;
    if (m_FollowsHead && m_FollowingStarted)
    {
        const float angle = StereoSplashDegreesBetween(rootRotation, headRotation);
        // With dt 0.02, a 20 degree gap raises the rate by 0.05 * 0.02 = 0.001, while a 4 degree
        // gap lowers it by 0.05 * 4 * 0.02 = 0.004. The rate may turn negative, but the amount
        // stays within 0 to 0.05, so one step closes at most 5% of the gap.
        m_FollowRate += (angle < kSlowFollowBelowDegrees ? -kFollowLimit * angle : kFollowLimit) * dt;
        m_FollowRate = std::clamp(m_FollowRate, -kFollowLimit, kFollowLimit);
        m_FollowAmount = std::clamp(m_FollowAmount + m_FollowRate * dt, 0.0f, kFollowLimit);
        rotation = Slerp(rootRotation, headRotation, m_FollowAmount);
    }
    else if (m_FollowsHead)
    {
        rotation = headRotation;
        m_FollowingStarted = true;
    }
    rotation = StereoSplashWithoutRoll(rotation);
    root->SetLocalPosition(headPosition + m_Distance * StereoSplashForward(rotation));
    root->SetLocalRotation(rotation);
}

void XRSplashScreen::SetFirstSceneLoaderForTests(FirstSceneLoader loader)
{
    gFirstSceneLoader = loader ? loader : &LoadFirstSceneHeldBack;
}

namespace XRSplashScreenControl
{
bool IsWanted()
{
    return IsSplashScreenEnabled() || ResolveVRSplashImage() != nullptr;
}

void Create(bool worldLocked)
{
    // An existing splash keeps its own mode, whatever worldLocked says.
    if (gSplash)
        return;
    gSplash = XRNew<XRSplashScreen>(__FILE__, __LINE__, worldLocked ? XRSplashScreen::kModeWorldLocked : XRSplashScreen::kModeFollowHead);
}

bool Step()
{
    if (!gSplash)
        return false;
    const XRInputTracking& tracking = XRInputTracking::Get();
    Vector3f position(0, 0, 0);
    Quaternionf rotation = Quaternionf::identity;
    const bool hasPosition = tracking.TryGetNodePosition(kXRNodeCenterEye, position);
    const bool hasRotation = tracking.TryGetNodeRotation(kXRNodeCenterEye, rotation);
    // One tracked half is enough: an untracked position stays at the origin and an untracked
    // rotation at identity. With neither, the camera keeps its last pose.
    if ((hasPosition || hasRotation) && gSplash->IsShowing())
    {
        if (GameObject* camera = gSplash->GetCameraObject())
            camera->GetTransformPtr()->SetPositionAndRotation(position, rotation);
    }
    if (gSplash->Update())
        return true;
    Destroy();
    return false;
}

void Destroy()
{
    XRDelete(gSplash);
    gSplash = nullptr;
}

XRSplashScreen* Get()
{
    return gSplash;
}
} // namespace XRSplashScreenControl
